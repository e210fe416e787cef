// The sparse image format, walked as a stream: a 28-byte header that gives
// the block size and the number of blocks, then chunks (raw data, a fill
// value, blocks left as they are, a CRC) each with a 12-byte header. The walk
// checks that the chunks add up to the header's blocks, that each chunk's
// byte size matches its type and that the data ends where the last chunk
// ends. It keeps no more than one header in memory whatever the image size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "package/image_fault.h"

// The first four bytes of a sparse image: 0xED26FF3A little-endian.
inline constexpr std::array<uint8_t, 4> kSparseMagic = {0x3A, 0xFF, 0x26, 0xED};
// The file header's size, which the header must also give as its own.
inline constexpr std::size_t kSparseHeaderSize = 28;

class SparseWalk {
public:
    // Takes the next bytes of the image.
    void Feed(const uint8_t* data, std::size_t size);

    // Chunk data that the walk passes over without looking at it: a reader
    // that can seek may skip this many bytes and call Skip().
    uint64_t Skippable() const;
    void Skip(uint64_t count);

    // The input has ended: an image that stops before its last chunk is a fault.
    void Finish();

    bool HeaderRead() const { return m_state != State::Header; }
    // blk_sz x total_blks of the header, once the header is read.
    uint64_t FlashedSize() const { return m_blockSize * m_totalBlocks; }
    const std::optional<ImageFault>& Fault() const { return m_fault; }
    // Finished with the chunk list walked whole and no fault.
    bool Whole() const { return m_finished && !m_fault; }

private:
    enum class State { Header, ChunkHeader, ChunkData, End, Failed };

    void Fail(std::string what, uint64_t offset);
    void HeaderDone();
    void ChunkHeaderDone();
    void ChunkDone();

    State m_state = State::Header;
    std::array<uint8_t, kSparseHeaderSize> m_buffer{};  // the header being gathered
    std::size_t m_buffered = 0;
    uint64_t m_offset = 0;  // bytes of the image taken so far
    uint32_t m_blockSize = 0;
    uint32_t m_totalBlocks = 0;
    uint32_t m_totalChunks = 0;
    uint32_t m_chunk = 0;     // chunks walked whole
    uint64_t m_blocks = 0;    // blocks of the chunks walked so far
    uint64_t m_dataLeft = 0;  // bytes of the current chunk's data still to come
    bool m_finished = false;
    std::optional<ImageFault> m_fault;
};
