// printf-style formatting into text of any length: the one place where the
// program calls snprintf. Formats are ASCII, so the wide form holds the same
// characters.
#pragma once

#include <cstdio>
#include <string>

// Formats into `Text` (std::string or std::u16string). Short results, the
// usual case, are made without a second pass.
template <class Text, class... Args>
Text FormatAs(const char* format, Args... args) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return Text();
    const auto size = static_cast<std::size_t>(n);
    if (size < sizeof buffer) return Text(buffer, buffer + size);
    std::string long_text(size, '\0');
    std::snprintf(long_text.data(), size + 1, format, args...);
    return Text(long_text.begin(), long_text.end());
}

template <class... Args>
std::string FormatText(const char* format, Args... args) {
    return FormatAs<std::string>(format, args...);
}

template <class... Args>
std::u16string FormatWide(const char* format, Args... args) {
    return FormatAs<std::u16string>(format, args...);
}
