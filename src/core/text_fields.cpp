/*
 * Pads text, folds hexadecimal digits into a number and widens byte fields to UTF-16, using a
 * digit table built at compile time.
 */
#include "text_fields.h"

#include <array>

namespace {

// 0 to 15 for a hexadecimal digit, -1 for any other character below U+0100.
constexpr std::array<int8_t, 256> MakeDigitTable() {
    std::array<int8_t, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 10);
    return table;
}
constexpr std::array<int8_t, 256> kDigits = MakeDigitTable();

}  // namespace

std::u16string PadRight(std::u16string text, int width) {
    // The sign is tested before the cast, which would turn a negative width into a huge length.
    if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
        text.append(static_cast<std::size_t>(width) - text.size(), u' ');
    }
    return text;
}

uint32_t HexTextToValue(std::u16string_view text) {
    uint32_t value = 0;
    for (const char16_t c : text) {
        // The range test comes first because the table has only 256 entries.
        if (c > 0xFF || kDigits[c] < 0) continue;
        // Unsigned overflow drops the oldest digits, so "123456789" gives 0x23456789.
        value = value * 16 + static_cast<uint32_t>(kDigits[c]);
    }
    return value;
}

std::u16string NameFieldToText(const NameField& field) {
    std::u16string text;
    for (const uint8_t b : field) {
        if (b == 0) break;
        text.push_back(static_cast<char16_t>(b));
    }
    return text;
}

std::u16string ShortFieldToText(const ShortField& field) {
    std::u16string text;
    for (const uint8_t b : field) {
        if (b == 0) continue;
        // The step through int8_t makes the sign extend; without it 0xC1 would stay U+00C1.
        text.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(b))));
    }
    return text;
}
