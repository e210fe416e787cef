#include "shell_quote.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

#include "core/format_text.h"

namespace {

// One character of the name: its bytes and whether it is shown as it is.
struct Piece {
    std::string_view bytes;
    bool printable = false;
};

// Printable as the C.UTF-8 locale sees it: a valid UTF-8 character that is
// not a control, a non-character or unassigned.
bool IsPrintable(char32_t c) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (utf8 != static_cast<locale_t>(0)) return iswprint_l(static_cast<wint_t>(c), utf8) != 0;
    return true;
}

// The next character of `text` at `at`: a whole UTF-8 sequence, or one byte
// that does not start a valid one.
Piece NextPiece(std::string_view text, std::size_t at) {
    const auto b0 = static_cast<uint8_t>(text[at]);
    if (b0 < 0x80) return {text.substr(at, 1), IsPrintable(b0)};
    const int extra = b0 >= 0xF0 && b0 <= 0xF4 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 ? 1 : -1;
    if (extra < 0 || b0 > 0xF4 || at + static_cast<std::size_t>(extra) >= text.size()) {
        return {text.substr(at, 1), false};
    }
    char32_t c = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<uint8_t>(text[at + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) return {text.substr(at, 1), false};
        c = (c << 6) | (b & 0x3F);
    }
    const char32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {text.substr(at, 1), false};
    }
    return {text.substr(at, static_cast<std::size_t>(extra) + 1), IsPrintable(c)};
}

// Characters that a shell reads as something other than themselves; '#' and
// '~' only at the start, '{' and '}' only on their own. A colon separates
// the parts of a message.
bool IsShellSpecial(char c, std::size_t at, std::size_t size) {
    if (c == '#' || c == '~') return at == 0;
    if (c == '{' || c == '}') return size == 1;
    return std::string_view(" !\"$&()*;<=>?[\\^`|':").find(c) != std::string_view::npos;
}

// Characters that may stand inside double quotes as themselves.
bool FitsDoubleQuotes(const Piece& piece, std::size_t at) {
    if (!piece.printable) return false;
    if (piece.bytes.size() > 1) return true;
    const char c = piece.bytes[0];
    if (c == '#' || c == '~') return at == 0;
    return std::string_view("!\"$&()*;<=>?[\\^`|{}").find(c) == std::string_view::npos;
}

// A control character or a byte as the C escape that $'...' reads back.
std::string Escape(uint8_t byte) {
    switch (byte) {
        case '\a':
            return "\\a";
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\v':
            return "\\v";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        default:
            return FormatText("\\%03o", static_cast<unsigned>(byte));
    }
}

std::string Quote(std::string_view name, bool always) {
    bool needs_quotes = always || name.empty();
    bool has_single_quote = false;
    bool fits_double_quotes = true;
    for (std::size_t at = 0; at < name.size();) {
        const Piece piece = NextPiece(name, at);
        if (!piece.printable ||
            (piece.bytes.size() == 1 && IsShellSpecial(piece.bytes[0], at, name.size()))) {
            needs_quotes = true;
        }
        if (piece.bytes == "'") has_single_quote = true;
        if (piece.bytes != "'" && !FitsDoubleQuotes(piece, at)) fits_double_quotes = false;
        at += piece.bytes.size();
    }
    if (!needs_quotes) return std::string(name);
    if (has_single_quote && fits_double_quotes) return "\"" + std::string(name) + "\"";

    // Single quotes; a quote inside is '\'' and a run of escapes is $'...'.
    std::string out = "'";
    bool in_escapes = false;
    for (std::size_t at = 0; at < name.size();) {
        const Piece piece = NextPiece(name, at);
        at += piece.bytes.size();
        if (!piece.printable) {
            if (!in_escapes) out += "'$'";
            for (const char byte : piece.bytes) out += Escape(static_cast<uint8_t>(byte));
            in_escapes = true;
            continue;
        }
        if (piece.bytes == "'") {
            out += "'\\''";
            in_escapes = false;
            continue;
        }
        if (in_escapes) out += "''";
        in_escapes = false;
        out += piece.bytes;
    }
    return out + "'";
}

}  // namespace

std::string QuoteName(std::string_view name) { return Quote(name, false); }

std::string QuoteWord(std::string_view word) { return Quote(word, true); }
