#include "zip_check.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kEndRecord = 0x06054b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::size_t kChunk = 1 << 16;
constexpr std::size_t kKeptEnds = 256;  // bytes kept of each member's start and end

uint32_t Le(const uint8_t* at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}

FileResult Broken(const std::string& what) {
    return FileResult::Failure("the written workbook does not read back: " + what);
}

// Reads exactly `size` bytes at `offset`; false at the file's end or an error.
bool ReadAt(int fd, uint64_t offset, uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// What a member's data gave when read back.
struct MemberData {
    uint32_t crc = 0;
    uint64_t size = 0;
    std::string head;  // the first bytes
    std::string tail;  // the last bytes
};

void Keep(MemberData& data, const uint8_t* bytes, std::size_t size) {
    data.crc = static_cast<uint32_t>(crc32(data.crc, bytes, static_cast<uInt>(size)));
    data.size += size;
    const auto* text = reinterpret_cast<const char*>(bytes);
    if (data.head.size() < kKeptEnds) {
        data.head.append(text, std::min(size, kKeptEnds - data.head.size()));
    }
    data.tail.append(text, size);
    if (data.tail.size() > kKeptEnds) data.tail.erase(0, data.tail.size() - kKeptEnds);
}

// Reads `packed` bytes at `offset` as stored (method 0) or deflated (8).
bool ReadMember(int fd, uint64_t offset, uint64_t packed, uint32_t method, MemberData& data) {
    std::vector<uint8_t> in(kChunk);
    if (method == 0) {
        for (uint64_t done = 0; done < packed;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<uint64_t>(kChunk, packed - done));
            if (!ReadAt(fd, offset + done, in.data(), n)) return false;
            Keep(data, in.data(), n);
            done += n;
        }
        return true;
    }
    if (method != 8) return false;
    std::vector<uint8_t> out(kChunk);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    uint64_t fed = 0;
    bool whole = false;
    while (true) {
        if (z.avail_in == 0 && fed < packed) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<uint64_t>(kChunk, packed - fed));
            if (!ReadAt(fd, offset + fed, in.data(), n)) break;
            fed += n;
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        Keep(data, out.data(), out.size() - z.avail_out);
        if (status == Z_STREAM_END) {
            // The stream ends exactly where the stored data does.
            whole = fed == packed && z.avail_in == 0;
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) break;
        // All input used and room left over, yet no end: the data was cut.
        if (z.avail_in == 0 && fed == packed && z.avail_out != 0) break;
    }
    inflateEnd(&z);
    return whole;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// True when the XML text whose start is `head` and end is `tail` ends with
// the end tag of its root element (or its root is one empty element).
bool IsWholeXml(std::string_view head, std::string_view tail) {
    std::size_t at = 0;
    // Past the declaration, comments and white space to the root's name.
    while (true) {
        at = head.find('<', at);
        if (at == std::string_view::npos || at + 1 >= head.size()) return false;
        if (head[at + 1] != '?' && head[at + 1] != '!') break;
        at = head.find('>', at);
        if (at == std::string_view::npos) return false;
    }
    const std::size_t name_end = head.find_first_of(" \t\r\n/>", at + 1);
    if (name_end == std::string_view::npos) return false;
    const std::string_view root = head.substr(at + 1, name_end - at - 1);
    const auto trimmed = [](std::string_view text) {
        const std::size_t last = text.find_last_not_of(" \t\r\n");
        return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    };
    tail = trimmed(tail);
    if (EndsWith(tail, "</" + std::string(root) + ">")) return true;
    // A root written as one empty element: the whole text is in `head` and
    // ends with that element.
    const std::string_view whole = trimmed(head);
    return head.size() < kKeptEnds && whole.find('>', at) == whole.size() - 1 &&
           EndsWith(whole, "/>");
}

bool IsXmlPart(std::string_view name) { return EndsWith(name, ".xml") || EndsWith(name, ".rels"); }

}  // namespace

FileResult CheckZipFile(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return FileResult::FromErrno(errno);
    const auto file_size = static_cast<uint64_t>(st.st_size);
    if (file_size < kEndRecordSize) return Broken("no zip end record");

    // The end record: the last one whose comment reaches the file's end.
    const std::size_t tail_size =
        static_cast<std::size_t>(std::min<uint64_t>(file_size, kEndRecordSize + kMaxComment));
    std::vector<uint8_t> tail(tail_size);
    if (!ReadAt(fd, file_size - tail_size, tail.data(), tail_size)) {
        return Broken("the file cannot be read");
    }
    std::size_t end = tail_size - kEndRecordSize;
    while (Le(&tail[end], 4) != kEndRecord ||
           end + kEndRecordSize + Le(&tail[end + 20], 2) != tail_size) {
        if (end == 0) return Broken("no zip end record");
        --end;
    }
    const uint8_t* record = &tail[end];
    const uint64_t end_offset = file_size - tail_size + end;
    const uint32_t entries = Le(record + 10, 2);
    const uint64_t directory_size = Le(record + 12, 4);
    const uint64_t directory_offset = Le(record + 16, 4);
    if (Le(record + 4, 2) != 0 || Le(record + 6, 2) != 0 || Le(record + 8, 2) != entries ||
        directory_offset + directory_size != end_offset) {
        return Broken("the zip directory is not where its end record says");
    }

    std::vector<uint8_t> directory(static_cast<std::size_t>(directory_size));
    if (!ReadAt(fd, directory_offset, directory.data(), directory.size())) {
        return Broken("the zip directory cannot be read");
    }
    std::size_t at = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        if (at + kCentralHeaderSize > directory.size() || Le(&directory[at], 4) != kCentralHeader) {
            return Broken("the zip directory is cut short");
        }
        const uint8_t* h = &directory[at];
        const uint32_t method = Le(h + 10, 2);
        const uint32_t crc = Le(h + 16, 4);
        const uint64_t packed = Le(h + 20, 4);
        const uint64_t plain = Le(h + 24, 4);
        const std::size_t name_size = Le(h + 28, 2);
        const std::size_t extra_size = Le(h + 30, 2);
        const std::size_t comment_size = Le(h + 32, 2);
        const uint64_t local = Le(h + 42, 4);
        const std::size_t next = at + kCentralHeaderSize + name_size + extra_size + comment_size;
        if (next > directory.size()) return Broken("the zip directory is cut short");
        const std::string name(reinterpret_cast<const char*>(h + kCentralHeaderSize), name_size);

        // The local header says what the directory says: readers that
        // stream the file go by it.
        std::vector<uint8_t> local_header(kLocalHeaderSize + name_size);
        if (local + local_header.size() > directory_offset ||
            !ReadAt(fd, local, local_header.data(), local_header.size()) ||
            Le(&local_header[0], 4) != kLocalHeader || Le(&local_header[26], 2) != name_size ||
            name.compare(0, name_size, reinterpret_cast<const char*>(&local_header[30]),
                         name_size) != 0) {
            return Broken(name + " has no local header");
        }
        const bool sizes_follow_data = (Le(&local_header[6], 2) & 0x8) != 0;
        if (Le(&local_header[8], 2) != method ||
            (!sizes_follow_data &&
             (Le(&local_header[14], 4) != crc || Le(&local_header[18], 4) != packed ||
              Le(&local_header[22], 4) != plain))) {
            return Broken(name + " has a local header that differs from the directory");
        }
        const uint64_t data = local + kLocalHeaderSize + name_size + Le(&local_header[28], 2);
        if (data + packed > directory_offset) return Broken(name + " runs past its end");
        MemberData read;
        if (!ReadMember(fd, data, packed, method, read))
            return Broken(name + " cannot be inflated");
        if (read.crc != crc || read.size != plain) return Broken(name + " does not match its CRC");
        if (IsXmlPart(name) && !IsWholeXml(read.head, read.tail)) {
            return Broken(name + " is cut short");
        }
        at = next;
    }
    if (at != directory.size()) return Broken("the zip directory holds more than its entries");
    return FileResult::Success();
}
