// The checksum line that a package may carry after its archive, as md5sum
// prints it: 32 hexadecimal digits, two spaces, a name and a line feed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The most bytes of a file's end that can hold a checksum line: the digits,
// the spaces, a name of up to 4096 bytes and the line feed.
inline constexpr std::size_t kChecksumTailSize = 32 + 2 + 4096 + 1;

struct ChecksumLine {
    uint64_t archive_size = 0;         // the archive: every byte before the digits
    std::array<uint8_t, 16> digest{};  // the MD5 the line gives
    std::string name;                  // the name after the two spaces
};

struct ChecksumTail {
    bool ok = true;
    std::string reason;  // when not ok: why the file's last line is no checksum line
    std::optional<ChecksumLine> line;
};

// Reads the checksum line from `tail`, the last bytes of a file of
// `file_size` bytes (all of them for a small file, else at least
// kChecksumTailSize). A file without one gives no line; a last line that
// looks meant as one but is malformed (digits too few or too many, a
// character that is not hexadecimal) is refused with the reason.
ChecksumTail ReadChecksumTail(std::span<const uint8_t> tail, uint64_t file_size);

// 32 lower-case hexadecimal digits.
std::string DigestHex(const std::array<uint8_t, 16>& digest);
