// The renderings' hexadecimal fields ("0x%x", "0x%08x", ...) as wide text.
#pragma once

#include <cstdint>
#include <string>

#include "core/format_text.h"

// A 32-bit value in a hexadecimal format such as "0x%08x".
inline std::u16string Hex(const char* format, uint32_t value) {
    return FormatWide(format, static_cast<unsigned>(value));
}
