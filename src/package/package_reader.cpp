/*
 * Feeds an archive file to libarchive through callbacks and hands out its regular members as
 * streams, hashing the raw bytes on the way when asked. Open() finds where the archive ends, sets
 * up libarchive and reads the first header; Next() and ReadBlock() then move forward only. The
 * callbacks and CheckChecksum() share m_position, the file offset up to which bytes were read or
 * skipped, so the final check goes on exactly where libarchive stopped reading.
 */
#include "package_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <nettle/md5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Pieces of this size go from the file to libarchive: large enough that
// system calls cost nothing next to hashing, small enough to stay in cache.
constexpr std::size_t kReadSize = 256 * 1024;

std::string SystemReason(int error) { return std::strerror(error); }

// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
bool ReadAt(int fd, uint8_t* out, std::size_t size, uint64_t offset, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
        // A signal came before any byte was read, so the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// "archive error" when libarchive gives no text.
std::string ArchiveReason(struct archive* archive) {
    const char* text = archive_error_string(archive);
    return text != nullptr && *text != '\0' ? text : "the archive cannot be read";
}

}  // namespace

// The entry belongs to the archive handle and is not freed here. The buffer lives as long as the
// reader because libarchive works directly on the bytes that ReadCallback() points it to.
struct PackageReader::State {
    struct archive* archive = nullptr;
    struct archive_entry* entry = nullptr;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kReadSize);
    md5_ctx md5{};
};

PackageReader::PackageReader() : m_state(std::make_unique<State>()) {}

// Early returns in Open() destroy a half-made reader, so the archive and the descriptor may each
// be unset.
PackageReader::~PackageReader() {
    if (m_state->archive != nullptr) archive_read_free(m_state->archive);
    if (m_fd >= 0) close(m_fd);
}

// Reading stops at m_archiveSize, not at the end of the file, so libarchive never sees a checksum
// line that follows the archive. An archive of 600 KiB goes out as 256, 256 and 88 KiB; the next
// call returns 0, which libarchive takes as the end of input.
long PackageReader::ReadCallback(struct archive* archive, void* self, const void** buffer) {
    auto* reader = static_cast<PackageReader*>(self);
    State& state = *reader->m_state;
    const uint64_t left = reader->m_archiveSize - reader->m_position;
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(left, kReadSize));
    std::size_t got = 0;
    if (!ReadAt(reader->m_fd, state.buffer.data(), want, reader->m_position, got)) {
        archive_set_error(archive, errno, "%s", std::strerror(errno));
        return -1;
    }
    if (reader->m_verify) md5_update(&state.md5, got, state.buffer.data());
    reader->m_position += got;
    *buffer = state.buffer.data();
    return static_cast<long>(got);
}

int64_t PackageReader::SkipCallback(struct archive*, void* self, int64_t request) {
    auto* reader = static_cast<PackageReader*>(self);
    if (request <= 0) return 0;
    // The skip is cut at the archive's end, which keeps the subtraction in ReadCallback() from
    // wrapping below zero. Libarchive accepts a skip shorter than it asked for.
    const uint64_t step = std::min<uint64_t>(static_cast<uint64_t>(request),
                                             reader->m_archiveSize - reader->m_position);
    reader->m_position += step;
    return static_cast<int64_t>(step);
}

PackageOpenResult PackageReader::Open(const std::string& path, bool verify,
                                      std::unique_ptr<PackageReader>& out) {
    using Status = PackageOpenResult::Status;
    std::unique_ptr<PackageReader> reader(new PackageReader());
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the file type check
    // below then refuses it.
    reader->m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (reader->m_fd < 0) return {Status::Failed, SystemReason(errno)};
    struct stat st {};
    if (fstat(reader->m_fd, &st) != 0) return {Status::Failed, SystemReason(errno)};
    if (S_ISDIR(st.st_mode)) return {Status::Failed, SystemReason(EISDIR)};
    if (!S_ISREG(st.st_mode)) return {Status::Failed, "not a regular file"};
    const auto file_size = static_cast<uint64_t>(st.st_size);

    // The checksum line, if any, is read first: it tells where the archive ends.
    const std::size_t tail_size =
        static_cast<std::size_t>(std::min<uint64_t>(file_size, kChecksumTailSize));
    std::vector<uint8_t> tail(tail_size);
    std::size_t got = 0;
    if (!ReadAt(reader->m_fd, tail.data(), tail_size, file_size - tail_size, got)) {
        return {Status::Failed, SystemReason(errno)};
    }
    tail.resize(got);
    // The second argument is the file offset where the bytes actually read end, which is the file
    // size unless the file shrank meanwhile.
    ChecksumTail checksum = ReadChecksumTail(tail, file_size - tail_size + got);
    reader->m_archiveSize = file_size;
    // A bad checksum line is not reported yet: a file that is no archive at all must come out as
    // NotPackage, so checksum.ok is looked at only after the format is known.
    if (checksum.ok && checksum.line) {
        reader->m_archiveSize = checksum.line->archive_size;
        reader->m_line = std::move(checksum.line);
    }
    // Without a checksum line there is nothing to compare with, so no hashing is done even if
    // asked for, and skipping stays allowed. This and the hash state must be set before
    // archive_read_open1(), which already calls the read callback.
    reader->m_verify = verify && reader->m_line.has_value();
    md5_init(&reader->m_state->md5);

    struct archive* archive = archive_read_new();
    if (archive == nullptr) return {Status::Failed, SystemReason(ENOMEM)};
    // Handed to the state at once, so that every return below frees it through the destructor.
    reader->m_state->archive = archive;
    // Filters that libarchive runs through its linked libraries only, never
    // through an outside program.
    archive_read_support_filter_gzip(archive);
    archive_read_support_filter_bzip2(archive);
    archive_read_support_filter_xz(archive);
    archive_read_support_filter_lzma(archive);
    archive_read_support_filter_zstd(archive);
    archive_read_support_filter_lz4(archive);
    archive_read_support_filter_compress(archive);
    archive_read_support_format_all(archive);
    // No seek callback: zip is read as a stream. When the archive is hashed
    // there is no skip callback either, so every byte passes the read
    // callback in order and the hash sees the archive whole.
    archive_read_set_callback_data(archive, reader.get());
    archive_read_set_read_callback(archive, &PackageReader::ReadCallback);
    if (!reader->m_verify) archive_read_set_skip_callback(archive, &PackageReader::SkipCallback);
    if (archive_read_open1(archive) != ARCHIVE_OK) {
        return {Status::NotPackage, ArchiveReason(archive)};
    }
    // Libarchive settles the format only while reading the first header. That header cannot be
    // read twice, so its status is kept for the first Next() call, which judges it like any other.
    const int first = archive_read_next_header(archive, &reader->m_state->entry);
    // The mask drops the variant bits, so ustar and pax archives both count as tar.
    const int format = archive_format(archive) & ARCHIVE_FORMAT_BASE_MASK;
    // The empty and raw formats read any file; mtree describes files
    // without holding them.
    if (format == 0 || format == ARCHIVE_FORMAT_EMPTY || format == ARCHIVE_FORMAT_RAW ||
        format == ARCHIVE_FORMAT_MTREE) {
        return {Status::NotPackage, "not an archive that can be read"};
    }
    if (!checksum.ok) return {Status::Failed, checksum.reason};
    reader->m_firstPending = true;
    reader->m_firstStatus = first;
    // The callbacks hold the reader's address; moving the unique_ptr leaves the object where it
    // is. The caller's pointer is set on success only.
    out = std::move(reader);
    return {Status::Ok, {}};
}

PackageReader::Step PackageReader::Next(std::string& path, std::optional<uint64_t>& size) {
    State& state = *m_state;
    while (true) {
        int status = ARCHIVE_OK;
        if (m_firstPending) {
            m_firstPending = false;
            status = m_firstStatus;
        } else {
            status = archive_read_next_header(state.archive, &state.entry);
        }
        if (status == ARCHIVE_EOF) return Step::End;
        // Libarchive's codes fall as trouble grows: a warning still gives a usable entry, while
        // anything below it ends the walk.
        if (status < ARCHIVE_WARN) {
            m_reason = ArchiveReason(state.archive);
            return Step::Failed;
        }
        archive_entry* entry = state.entry;
        // A hard link is stored with a regular file's type but names another member's data, so it
        // needs its own test. The next header call passes over whatever data a refused entry has.
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
            continue;
        }
        const char* name = archive_entry_pathname(entry);
        path = name != nullptr ? name : "";
        // The size stays empty when the header does not hold it, as in a zip written as a stream,
        // where the length follows the data.
        size.reset();
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0) {
            size = static_cast<uint64_t>(archive_entry_size(entry));
        }
        return Step::Member;
    }
}

// The piece stays in libarchive's memory and is valid only until the next call on the archive. On
// Failed, data and offset keep their old values.
PackageReader::Step PackageReader::ReadBlock(const uint8_t*& data, std::size_t& size,
                                             uint64_t& offset) {
    const void* block = nullptr;
    la_int64_t at = 0;
    const int status = archive_read_data_block(m_state->archive, &block, &size, &at);
    if (status == ARCHIVE_EOF) {
        data = nullptr;
        size = 0;
        // The end offset is passed on because MemberStream needs it to fill a hole after the last
        // piece.
        offset = at < 0 ? 0 : static_cast<uint64_t>(at);
        return Step::End;
    }
    if (status < ARCHIVE_WARN) {
        m_reason = ArchiveReason(m_state->archive);
        return Step::Failed;
    }
    data = static_cast<const uint8_t*>(block);
    offset = at < 0 ? 0 : static_cast<uint64_t>(at);
    return Step::Member;
}

// Returns with present false when there is no line or Open() was not asked to verify. Call it
// once, after the last member: it reads past libarchive's back, and md5_digest() resets the hash
// state.
ChecksumCheck PackageReader::CheckChecksum() {
    ChecksumCheck check;
    if (!m_line || !m_verify) return check;
    check.present = true;
    // Whatever libarchive did not need (the padding after the end of a tar).
    State& state = *m_state;
    while (m_position < m_archiveSize) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<uint64_t>(m_archiveSize - m_position, kReadSize));
        std::size_t got = 0;
        // A read error or a file cut short leaves m_position below m_archiveSize, which makes
        // matches false below whatever the digest is.
        if (!ReadAt(m_fd, state.buffer.data(), want, m_position, got) || got == 0) break;
        md5_update(&state.md5, got, state.buffer.data());
        m_position += got;
    }
    std::array<uint8_t, 16> digest{};
    md5_digest(&state.md5, digest.size(), digest.data());
    check.expected = DigestHex(m_line->digest);
    check.actual = DigestHex(digest);
    check.matches = m_position == m_archiveSize && digest == m_line->digest;
    return check;
}
