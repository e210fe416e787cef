#include "memory_map_result.h"

#include <cstdio>

std::string PhaseFailureMessage(const SheetError& error) {
    const char* title = error.phase == SheetPhase::Write ? "Excel write fail" : "Excel Init fail";
    constexpr const char* kLayout = "%s\r\nError 0x%08X; (%s)\r\n";
    const int size = std::snprintf(nullptr, 0, kLayout, title, error.code, error.text.c_str());
    std::string text(static_cast<std::size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, kLayout, title, error.code, error.text.c_str());
    return text;
}
