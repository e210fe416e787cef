/*
 * Builds the message for one failed phase by putting a title chosen by phase into a shared layout.
 */
#include "memory_map_result.h"

#include "core/format_text.h"

std::string PhaseFailureMessage(const SheetError& error) {
    const char* title = error.phase == SheetPhase::Write ? "Excel write fail" : "Excel Init fail";
    constexpr const char* kLayout = "%s\r\nError 0x%08X; (%s)\r\n";
    return FormatText(kLayout, title, error.code, error.text.c_str());
}
