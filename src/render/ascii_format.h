// printf-style formatting of numbers into wide text, for the renderings'
// fixed formats ("%8x", "0x%08x", ...). Every format used is short and ASCII.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

template <typename... Args>
std::u16string FormatAscii(const char* format, Args... args) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    const std::size_t length = n < 0 ? 0 : std::min<std::size_t>(n, sizeof buffer - 1);
    return std::u16string(buffer, buffer + length);
}
