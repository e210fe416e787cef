/*
 * Copies text byte by byte, putting a four-character escape in place of each control character.
 */
#include "terminal_text.h"

namespace {

void AppendEscape(std::string& text, unsigned code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    text += "\\x";
    // High digit first: 0x1B gives '1', then 'B'.
    text += kHex[(code >> 4) & 0xF];
    text += kHex[code & 0xF];
}

bool IsShownAsIs(unsigned char c, std::string_view rest) {
    if (c == '\t' || c == '\n') return true;
    // `rest` starts at the carriage return itself, so one that ends the text is escaped.
    if (c == '\r') return rest.size() > 1 && rest[1] == '\n';
    return c >= 0x20 && c != 0x7F;
}

}  // namespace

std::string ShowControlsVisibly(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // A C1 control in UTF-8 is 0xC2 followed by 0x80..0x9F.
        if (c == 0xC2 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                AppendEscape(text, next);
                // Skips the second byte too: C2 9B becomes one "\x9B".
                ++i;
                continue;
            }
        }
        // Bytes from 0x80 up bypass this test, which keeps multi-byte characters whole.
        if (c < 0x80 && !IsShownAsIs(c, utf8.substr(i))) {
            AppendEscape(text, c);
            continue;
        }
        text += static_cast<char>(c);
    }
    return text;
}
