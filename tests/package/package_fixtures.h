// Images and packages made at test time: sparse images from a list of
// chunks, LZ4 frames through liblz4, archives through libarchive's writer,
// and md5sum's checksum line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using ByteVector = std::vector<uint8_t>;

inline constexpr uint16_t kRaw = 0xCAC1;
inline constexpr uint16_t kFill = 0xCAC2;
inline constexpr uint16_t kDontCare = 0xCAC3;
inline constexpr uint16_t kCrc = 0xCAC4;

struct SparseChunk {
    SparseChunk(uint16_t type_, uint32_t blocks_, std::optional<uint32_t> total_size_ = {},
                std::optional<ByteVector> data_ = {})
        : type(type_), blocks(blocks_), total_size(total_size_), data(std::move(data_)) {}
    uint16_t type;
    uint32_t blocks;
    std::optional<uint32_t> total_size;  // the byte size written; the right one by default
    std::optional<ByteVector> data;      // the data after the header; the right length by default
};

struct SparseHeader {
    SparseHeader(uint32_t block_size_, uint32_t total_blocks_,
                 std::optional<uint32_t> total_chunks_ = {}, uint16_t file_header_size_ = 28,
                 uint16_t chunk_header_size_ = 12)
        : block_size(block_size_),
          total_blocks(total_blocks_),
          total_chunks(total_chunks_),
          file_header_size(file_header_size_),
          chunk_header_size(chunk_header_size_) {}
    uint32_t block_size;
    uint32_t total_blocks;
    std::optional<uint32_t> total_chunks;  // the number of chunks by default
    uint16_t file_header_size;
    uint16_t chunk_header_size;
};

ByteVector SparseImage(const SparseHeader& header, const std::vector<SparseChunk>& chunks);

// One LZ4 frame of `content`; with `content_size` the frame carries the
// content's size (or `claimed`, a lie, when given).
ByteVector Lz4Frame(const ByteVector& content, bool content_size = true,
                    std::optional<uint64_t> claimed = std::nullopt);

enum class MemberType { File, Folder, Symlink, HardLink, Fifo };

struct Member {
    std::string path;
    ByteVector data;
    MemberType type = MemberType::File;
};

enum class ArchiveKind { Tar, TarGz, Zip };

// Writes an archive of `members` to `path`.
void WriteArchive(const std::string& path, ArchiveKind kind, const std::vector<Member>& members);

// The MD5 of the file's bytes, in hexadecimal.
std::string FileMd5(const std::string& path);

// Appends "MD5  NAME\n" for the file's current bytes, as md5sum prints it.
void AppendChecksumLine(const std::string& path, const std::string& name);

ByteVector Pattern(std::size_t size, uint8_t seed = 1);
