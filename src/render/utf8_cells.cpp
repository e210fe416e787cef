/*
 * Appends the building blocks of the text renderings to a UTF-8 string: numbers, MB figures, names
 * and code names. Numbers all pass through AppendNumber, which pads but does not cut. The name
 * functions return how many characters they wrote, so that a caller can pad a cell after writing
 * it.
 */
#include "utf8_cells.h"

#include <charconv>
#include <span>

#include "core/code_names.h"

namespace {

constexpr uint32_t kBlocksPerMb = 2048;  // 1 MB = 2048 blocks of 512 bytes

std::size_t AppendCodeName(std::string& out, std::span<const std::u16string_view> names,
                           uint32_t code) {
    const std::u16string_view name = code < names.size() ? names[code] : u"UNKNOWN";
    for (const char16_t c : name) out += static_cast<char>(c);  // the names are ASCII
    return name.size();
}

// The digits of `value` in `base` with at least `digits` of them, right-aligned
// in `width` characters.
void AppendNumber(std::string& out, uint64_t value, int base, int digits, int width) {
    // Enough for the bases used here: a 64-bit value has at most 20 decimal or 16 hexadecimal
    // digits, so to_chars cannot run out of room and its error code is not read.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value, base).ptr;
    const long length = end - text;
    const long zeros = digits > length ? digits - length : 0;
    // Blanks go outside the zeros: 0x2a with four digits in width 6 gives two blanks, two zeros
    // and "2a". A number wider than `width` makes the count negative, which adds nothing.
    AppendBlanks(out, width - zeros - length);
    out.append(static_cast<std::size_t>(zeros), '0');
    out.append(text, end);
}

}  // namespace

void AppendDecimal(std::string& out, uint64_t value) { AppendNumber(out, value, 10, 1, 0); }

void AppendHex(std::string& out, uint32_t value, int digits) {
    AppendNumber(out, value, 16, digits, 0);
}

void AppendRightAligned(std::string& out, std::string_view text, int width) {
    AppendBlanks(out, width - static_cast<long>(text.size()));
    out += text;
}

void AppendBlanks(std::string& out, long count) {
    if (count > 0) out.append(static_cast<std::size_t>(count), ' ');
}

void AppendMegabytes(std::string& out, uint32_t blocks) {
    // blocks / 2048 exactly: the whole MB, then the fraction in hundredths
    // rounded to nearest with halves to even, as printf rounds an exact value.
    uint64_t whole = blocks / kBlocksPerMb;
    const uint64_t scaled = uint64_t{blocks % kBlocksPerMb} * 100;
    uint64_t hundredths = scaled / kBlocksPerMb;
    const uint64_t rest = scaled % kBlocksPerMb;
    // A remainder of 256 blocks is 12.5 hundredths and stays at the even 12, while 768 blocks are
    // 37.5 and go up to 38.
    if (rest * 2 > kBlocksPerMb || (rest * 2 == kBlocksPerMb && hundredths % 2 == 1)) ++hundredths;
    // Rounding can reach a full MB: 2047 blocks are 99.95 hundredths, which become 100 and so
    // "1.00".
    if (hundredths == 100) {
        hundredths = 0;
        ++whole;
    }
    AppendDecimal(out, whole);
    out += '.';
    out += static_cast<char>('0' + hundredths / 10);
    out += static_cast<char>('0' + hundredths % 10);
}

std::size_t AppendNameField(std::string& out, const NameField& field) {
    std::size_t count = 0;
    for (const uint8_t b : field) {
        if (b == 0) break;
        AppendLatin1(out, b);
        ++count;
    }
    return count;
}

void AppendNumberCell(std::string& out, int width, uint32_t value, bool block_count,
                      NumberFormat format) {
    const int base = format.hex ? 16 : 10;
    AppendNumber(out, value, base, 1, width);
    if (!block_count || !format.mb) return;
    const uint32_t whole_mb = value / kBlocksPerMb;
    if (format.hex) {
        out += " (";
        // Hexadecimal has no fraction digits, so ".?" marks a size that is not whole: 0x1800
        // blocks give "(     3 MB)" and 0x1801 give "(   3.? MB)". Widths 6 and 4 keep both forms
        // aligned up to four digits of MB.
        if (value % kBlocksPerMb == 0) {
            AppendNumber(out, whole_mb, 16, 1, 6);
            out += " MB)";
        } else {
            AppendNumber(out, whole_mb, 16, 1, 4);
            out += ".? MB)";
        }
        return;
    }
    // "%7.2fMB": the size right-aligned in seven characters.
    std::string mb;
    AppendMegabytes(mb, value);
    out += " (";
    AppendRightAligned(out, mb, 7);
    out += "MB)";
}

// This function and the three after it are passed by name to templates in the table and JSON
// writers, so an overload of one would make those calls ambiguous.
std::size_t AppendImageTypeName(std::string& out, uint32_t code) {
    return AppendCodeName(out, ImageTypeNames(), code);
}
std::size_t AppendDevTypeName(std::string& out, uint32_t code) {
    return AppendCodeName(out, DevTypeNames(), code);
}
std::size_t AppendFsTypeName(std::string& out, uint32_t code) {
    return AppendCodeName(out, FsTypeNames(), code);
}
std::size_t AppendPartTypeName(std::string& out, uint32_t code) {
    return AppendCodeName(out, PartTypeNames(), code);
}
