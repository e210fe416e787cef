// Reads one member of a zip file (an .xlsx workbook) through its central
// directory, for tests that look inside the workbooks we write.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_dir.h"

namespace zip_entry_detail {

// Builds the little-endian number from its highest byte down, so the bytes 50 4B 05 06 give
// 0x06054b50. The caller keeps at + size within the vector.
inline uint32_t Le(const std::vector<uint8_t>& b, std::size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

inline std::optional<std::string> Inflate(const uint8_t* data, std::size_t size,
                                          std::size_t expected) {
    std::string out(expected, '\0');
    z_stream z{};
    // Negative window bits select raw deflate, which is how zip members are stored; with a
    // positive value zlib would expect its own header first.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // One call is enough because all the input and room for the whole output are there. A stream
    // that needs more of either does not reach Z_STREAM_END, and the total_out test refuses one
    // that ends early.
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (result != Z_STREAM_END || z.total_out != expected) return std::nullopt;
    return out;
}

}  // namespace zip_entry_detail

// The content of member `name`, or nothing when the file is not a zip file
// or has no such member.
inline std::optional<std::string> ReadZipEntry(const std::string& zip_path, std::string_view name) {
    using zip_entry_detail::Le;
    const std::vector<uint8_t> b = ReadBytes(zip_path);
    if (b.size() < 22) return std::nullopt;
    std::size_t end = b.size() - 22;
    // The end record is 22 bytes plus a comment of any length, so the search goes backwards from
    // the last place it fits. Testing for 0 first keeps the unsigned position from wrapping.
    while (Le(b, end, 4) != 0x06054b50) {
        if (end == 0) return std::nullopt;
        --end;
    }
    const std::size_t entries = Le(b, end + 10, 2);
    std::size_t at = Le(b, end + 16, 4);
    for (std::size_t i = 0; i < entries; ++i) {
        if (at + 46 > b.size() || Le(b, at, 4) != 0x02014b50) return std::nullopt;
        const uint32_t method = Le(b, at + 10, 2);
        const std::size_t packed = Le(b, at + 20, 4);
        const std::size_t plain = Le(b, at + 24, 4);
        const std::size_t name_size = Le(b, at + 28, 2);
        const std::size_t extra = Le(b, at + 30, 2);
        const std::size_t comment = Le(b, at + 32, 2);
        const std::size_t local = Le(b, at + 42, 4);
        const std::string_view member(reinterpret_cast<const char*>(&b[at + 46]), name_size);
        if (member == name) {
            if (local + 30 > b.size()) return std::nullopt;
            // The name and extra lengths come from the local header, as its extra field may differ
            // from the directory's. The packed size comes from the directory, since a local header
            // may leave it zero.
            const std::size_t data = local + 30 + Le(b, local + 26, 2) + Le(b, local + 28, 2);
            if (data + packed > b.size()) return std::nullopt;
            if (method == 0) return std::string(reinterpret_cast<const char*>(&b[data]), packed);
            if (method == 8) return zip_entry_detail::Inflate(&b[data], packed, plain);
            return std::nullopt;
        }
        at += 46 + name_size + extra + comment;
    }
    return std::nullopt;
}
