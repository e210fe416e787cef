// Images and packages made at test time: sparse images from a list of
// chunks, LZ4 frames through liblz4, archives through libarchive's writer,
// and md5sum's checksum line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline constexpr uint16_t kRaw = 0xCAC1;
inline constexpr uint16_t kFill = 0xCAC2;
inline constexpr uint16_t kDontCare = 0xCAC3;
inline constexpr uint16_t kCrc = 0xCAC4;

struct SparseChunk {
    uint16_t type = kRaw;
    uint32_t blocks = 0;
    std::optional<uint32_t> total_size;  // the byte size written; the right one by default
    std::optional<Bytes> data;           // the data after the header; the right length by default
};

struct SparseHeader {
    uint32_t block_size = 4096;
    uint32_t total_blocks = 0;
    std::optional<uint32_t> total_chunks;  // the number of chunks by default
    uint16_t file_header_size = 28;
    uint16_t chunk_header_size = 12;
};

Bytes SparseImage(const SparseHeader& header, const std::vector<SparseChunk>& chunks);

// One LZ4 frame of `content`; with `content_size` the frame carries the
// content's size (or `claimed`, a lie, when given).
Bytes Lz4Frame(const Bytes& content, bool content_size = true,
               std::optional<uint64_t> claimed = std::nullopt);

enum class MemberType { File, Folder, Symlink, HardLink, Fifo };

struct Member {
    std::string path;
    Bytes data;
    MemberType type = MemberType::File;
};

enum class ArchiveKind { Tar, TarGz, Zip };

// Writes an archive of `members` to `path`.
void WriteArchive(const std::string& path, ArchiveKind kind, const std::vector<Member>& members);

// The MD5 of the file's bytes, in hexadecimal.
std::string FileMd5(const std::string& path);

// Appends "MD5  NAME\n" for the file's current bytes, as md5sum prints it.
void AppendChecksumLine(const std::string& path, const std::string& name);

Bytes Pattern(std::size_t size, uint8_t seed = 1);
