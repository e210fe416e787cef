#include "checksum_line.h"

#include <algorithm>

namespace {

constexpr std::size_t kDigits = 32;

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAlnum(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsPrintable(uint8_t c) { return c >= 0x20 && c != 0x7F; }

}  // namespace

ChecksumTail ReadChecksumTail(std::span<const uint8_t> tail, uint64_t file_size) {
    ChecksumTail result;
    if (tail.empty() || tail.back() != '\n') return result;
    // The line: the bytes after the line feed before the last one (the
    // archive may end with one), without its own line feed.
    const std::size_t end = tail.size() - 1;
    std::size_t start = end;
    while (start > 0 && tail[start - 1] != '\n') --start;
    const std::span<const uint8_t> line = tail.subspan(start, end - start);

    // The digits come first: the leftmost place where 32 hexadecimal digits
    // and two spaces begin a non-empty name. Bytes before it are the archive's.
    for (std::size_t p = 0; p + kDigits + 2 < line.size(); ++p) {
        if (line[p + kDigits] != ' ' || line[p + kDigits + 1] != ' ') continue;
        const auto digits = line.subspan(p, kDigits);
        if (!std::all_of(digits.begin(), digits.end(),
                         [](uint8_t c) { return HexValue(c) >= 0; })) {
            continue;
        }
        ChecksumLine found;
        for (std::size_t i = 0; i < found.digest.size(); ++i) {
            found.digest[i] =
                static_cast<uint8_t>(HexValue(digits[2 * i]) << 4 | HexValue(digits[2 * i + 1]));
        }
        found.name.assign(line.begin() + static_cast<long>(p + kDigits + 2), line.end());
        found.archive_size = file_size - (tail.size() - start - p);
        result.line = std::move(found);
        return result;
    }

    // A line that starts with a word, two spaces and a name, after the
    // archive's binary end: meant as a checksum line, and malformed.
    for (std::size_t q = 1; q + 2 < line.size(); ++q) {
        if (line[q] != ' ' || line[q + 1] != ' ' || !IsAlnum(line[q - 1])) continue;
        std::size_t word = q;
        while (word > 0 && IsAlnum(line[word - 1])) --word;
        if (word > 0 && IsPrintable(line[word - 1])) continue;
        const auto text = line.subspan(word, q - word);
        const auto bad =
            std::find_if(text.begin(), text.end(), [](uint8_t c) { return HexValue(c) < 0; });
        result.ok = false;
        if (text.size() != kDigits) {
            result.reason = "the last line is no checksum line: " + std::to_string(text.size()) +
                            " characters before the two spaces, where md5sum writes 32 "
                            "hexadecimal digits";
        } else {
            result.reason = "the last line is no checksum line: '" + std::string(1, char(*bad)) +
                            "' is not a hexadecimal digit";
        }
        return result;
    }
    return result;
}

std::string DigestHex(const std::array<uint8_t, 16>& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t b : digest) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}
