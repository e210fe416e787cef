#include "zip_check.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr off_t kEndRecordSize = 22;  // the smallest zip file
constexpr std::size_t kChunk = 1 << 16;
constexpr std::size_t kKeptEnds = 256;  // bytes kept of each member's start and end

FileResult Broken(const std::string& what) {
    return FileResult::Failure("the written workbook does not read back: " + what);
}

// The file as a libzip source read with pread, so the descriptor's offset
// stays where the caller left it.
struct DescriptorSource {
    int fd;
    uint64_t size;
    uint64_t offset = 0;
    zip_error_t error{};
};

zip_int64_t ReadSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<DescriptorSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            source.offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const std::size_t wanted = static_cast<std::size_t>(
                std::min<uint64_t>(length, source.size - std::min(source.offset, source.size)));
            std::size_t done = 0;
            while (done < wanted) {
                const ssize_t n = pread(source.fd, static_cast<char*>(data) + done, wanted - done,
                                        static_cast<off_t>(source.offset + done));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    zip_error_set(&source.error, ZIP_ER_READ, errno);
                    return -1;
                }
                if (n == 0) break;
                done += static_cast<std::size_t>(n);
            }
            source.offset += done;
            return static_cast<zip_int64_t>(done);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = source.size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source.error, data, length);
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(source.offset, source.size, data,
                                                                  length, &source.error);
            if (to < 0) return -1;
            source.offset = static_cast<uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(source.offset);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

std::string ZipErrorText(zip_error_t* error) { return zip_error_strerror(error); }

// What a member's data gave when read back.
struct MemberData {
    uint64_t size = 0;
    std::string head;  // the first bytes
    std::string tail;  // the last bytes
};

void Keep(MemberData& data, const char* bytes, std::size_t size) {
    data.size += size;
    if (data.head.size() < kKeptEnds) {
        data.head.append(bytes, std::min(size, kKeptEnds - data.head.size()));
    }
    data.tail.append(bytes, size);
    if (data.tail.size() > kKeptEnds) data.tail.erase(0, data.tail.size() - kKeptEnds);
}

// Reads member `index` whole; libzip inflates it and checks its CRC at the end.
bool ReadMember(zip_t* archive, zip_uint64_t index, MemberData& data) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) return false;
    std::vector<char> buffer(kChunk);
    bool whole = true;
    while (true) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            whole = false;
            break;
        }
        if (n == 0) break;
        Keep(data, buffer.data(), static_cast<std::size_t>(n));
    }
    zip_fclose(file);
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
    // libzip takes an empty file for an empty archive; a workbook is never one.
    if (st.st_size < kEndRecordSize) return Broken("no zip end record");
    DescriptorSource state{fd, static_cast<uint64_t>(st.st_size)};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&ReadSource, &state, &error);
    if (source == nullptr) {
        const std::string why = ZipErrorText(&error);
        zip_error_fini(&error);
        return Broken(why);
    }
    // Stricter checks than a reader needs: every local header agrees with
    // the central directory, and the directory is where the end record says.
    zip_t* opened = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (opened == nullptr) {
        zip_source_free(source);
        const std::string why = ZipErrorText(&error);
        zip_error_fini(&error);
        return Broken(why);
    }
    zip_error_fini(&error);
    const std::unique_ptr<zip_t, void (*)(zip_t*)> archive(opened, zip_discard);

    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t member;
        if (zip_stat_index(archive.get(), index, 0, &member) != 0 ||
            (member.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE)) {
            return Broken("the zip directory cannot be read");
        }
        const std::string name = member.name;
        MemberData read;
        if (!ReadMember(archive.get(), index, read)) {
            return Broken(name + " cannot be inflated or does not match its CRC");
        }
        if (read.size != member.size) return Broken(name + " does not match its size");
        if (IsXmlPart(name) && !IsWholeXml(read.head, read.tail)) {
            return Broken(name + " is cut short");
        }
    }
    return FileResult::Success();
}
