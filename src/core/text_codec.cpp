/*
 * Converts text between UTF-16 and UTF-8 and checks whether bytes are well-formed UTF-8. FromUtf8
 * and IsValidUtf8 share one strict decoder, so the bytes that the check refuses are the ones that
 * the conversion replaces. ToUtf8 joins surrogate pairs itself and passes whole code points to the
 * encoder. Both conversions copy ASCII in blocks where a full block is left and otherwise go one
 * character at a time.
 */
#include "text_codec.h"

#include <cstdint>
#include <type_traits>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The caller must pass a code point of at most 0x10FFFF that is no surrogate, since nothing is
// checked here. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at `i`; returns the code point and advances `i`,
// or returns kInvalid and advances `i` by one byte.
constexpr char32_t kInvalid = 0xFFFFFFFF;
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kInvalid;
    }
    // The index of the sequence's last byte must lie inside the text. A lead byte cut off by the
    // end costs one byte, and the bytes after it are then judged by themselves.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return kInvalid;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The lower bound refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes
    // must reach. F4 90 80 80 gives 0x110000 and ED A0 80 gives the surrogate 0xD800, both refused
    // too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Text is converted in blocks of this many code units while it is ASCII.
constexpr std::size_t kAsciiBlock = 16;

// True when the kAsciiBlock code units at `p` are all ASCII.
template <class Char>
bool IsAsciiBlock(const Char* p) {
    using Unit = std::make_unsigned_t<Char>;
    // Unsigned, because a signed char of 0x80 or more would be negative and pass the test below.
    Unit any = 0;
    for (std::size_t k = 0; k < kAsciiBlock; ++k) any |= static_cast<Unit>(p[k]);
    return any < 0x80;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            // ASCII goes a block at a time where it can (loops the compiler
            // vectorises), else one character.
            if (i + kAsciiBlock <= text.size() && IsAsciiBlock(text.data() + i)) {
                char block[kAsciiBlock];
                for (std::size_t k = 0; k < kAsciiBlock; ++k)
                    block[k] = static_cast<char>(text[i + k]);
                out.append(block, kAsciiBlock);
                // One less than the block, as the loop's own increment adds the last step.
                i += kAsciiBlock - 1;
            } else {
                out.push_back(static_cast<char>(c));
            }
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            AppendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: no byte yields more than one unit, and four-byte sequences yield two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + kAsciiBlock <= text.size() && IsAsciiBlock(text.data() + i)) {
            // ASCII goes a block at a time (loops the compiler vectorises).
            char16_t block[kAsciiBlock];
            for (std::size_t k = 0; k < kAsciiBlock; ++k) {
                block[k] = static_cast<char16_t>(static_cast<uint8_t>(text[i + k]));
            }
            out.append(block, kAsciiBlock);
            i += kAsciiBlock;
            continue;
        }
        char32_t cp = DecodeUtf8(text, i);
        // Must come before the range test below, which kInvalid would pass and so be split into
        // two surrogates.
        if (cp == kInvalid) cp = kReplacement;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (DecodeUtf8(text, i) == kInvalid) return false;
    }
    return true;
}
