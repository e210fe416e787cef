// A firmware package read through libarchive: tar (plain or compressed with
// gzip, bzip2, xz, zstd or lz4), zip and the other archive formats that
// libarchive reads, whatever the file's name. Members come one by one as
// streams and are never unpacked to disk. The checksum line after the
// archive, when there is one, is checked against the archive's MD5, hashed
// with Nettle while libarchive reads the bytes: one pass over the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "package/checksum_line.h"

struct PackageOpenResult {
    enum class Status {
        Ok,
        NotPackage,  // the file is readable but no archive libarchive reads
        Failed,      // the file cannot be read, or is a damaged package
    };
    Status status = Status::Failed;
    std::string reason;  // for NotPackage and Failed
    explicit operator bool() const { return status == Status::Ok; }
};

// The outcome of checking the checksum line once the package is read.
struct ChecksumCheck {
    bool present = false;  // the package has a checksum line
    bool matches = false;
    std::string expected;  // the line's digits, lower case
    std::string actual;    // the archive's MD5
};

class PackageReader {
public:
    enum class Step { Member, End, Failed };

    ~PackageReader();
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    // Opens the file at `path` as a package. With `verify`, the archive's
    // bytes are hashed as they are read, for CheckChecksum(); without, the
    // data of members that are not read is passed over with a seek.
    static PackageOpenResult Open(const std::string& path, bool verify,
                                  std::unique_ptr<PackageReader>& reader);

    // Moves to the next regular file member; links, folders and devices are
    // passed over. `path` is the member's path as the archive stores it.
    Step Next(std::string& path, std::optional<uint64_t>& size);

    // The current member's next piece, `offset` its place in the member (a
    // sparse tar member can leave holes between pieces). End gives no data.
    Step ReadBlock(const uint8_t*& data, std::size_t& size, uint64_t& offset);

    // Why Next() or ReadBlock() failed.
    const std::string& Reason() const { return m_reason; }

    // After Next() gave End: reads what is left of the archive and compares
    // its MD5 with the checksum line. Needs `verify`.
    ChecksumCheck CheckChecksum();

    // Bytes of the file read so far, and its archive's size, for progress.
    uint64_t BytesRead() const { return m_position; }
    uint64_t ArchiveSize() const { return m_archiveSize; }

private:
    struct State;
    PackageReader();
    static long ReadCallback(struct archive* archive, void* self, const void** buffer);
    static int64_t SkipCallback(struct archive* archive, void* self, int64_t request);

    std::unique_ptr<State> m_state;
    int m_fd = -1;
    bool m_verify = false;
    uint64_t m_position = 0;
    uint64_t m_archiveSize = 0;
    std::optional<ChecksumLine> m_line;
    std::string m_reason;
    bool m_firstPending = false;  // Open() read the first header already
    int m_firstStatus = 0;
};
