/*
 * Builds the quoted names and row labels of messages, widening each ISO-8859-1 byte to the UTF-16
 * unit of equal value.
 */
#include "finding_text.h"

#include <cstdio>
#include <string>

std::u16string QuotedName(const NameField& field) {
    std::u16string text = u"\"";
    for (const uint8_t b : field) {
        if (b == 0) break;
        if (b < 0x20 || (b >= 0x7F && b < 0xA0)) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", b);
            // The escape is four characters, as 0x0A gives \x0a, so the terminating zero is left
            // out.
            text.append(buffer, buffer + 4);
        } else {
            if (b == '"' || b == '\\') text.push_back(u'\\');
            text.push_back(static_cast<char16_t>(b));
        }
    }
    text.push_back(u'"');
    return text;
}

std::u16string RowName(std::span<const PitItem> rows, std::size_t row) {
    const std::string number = std::to_string(row);
    return QuotedName(rows[row].partname) + u" (row " +
           std::u16string(number.begin(), number.end()) + u")";
}
