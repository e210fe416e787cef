/*
 * Runs a state machine over image bytes that may arrive in pieces of any size. Feed gathers a
 * header in the buffer and hands it to HeaderDone or ChunkHeaderDone; chunk data is only counted
 * down, through Skip, until ChunkDone picks the next state. Finish, called after the last byte,
 * turns a state that still awaits input into a fault. Once Failed, the walk ignores further input,
 * so the first fault is the one kept.
 */
#include "sparse_walk.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr std::size_t kChunkHeaderSize = 12;

constexpr uint16_t kChunkRaw = 0xCAC1;
constexpr uint16_t kChunkFill = 0xCAC2;
constexpr uint16_t kChunkDontCare = 0xCAC3;
constexpr uint16_t kChunkCrc = 0xCAC4;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Each byte is widened before its shift: a top byte of 0x80 or more, moved up 24 bits as an int,
// would not fit.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string Hex16(uint16_t value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", value);
    return buffer;
}

}  // namespace

void SparseWalk::Fail(std::string what, uint64_t offset) {
    m_fault = ImageFault{offset, std::move(what)};
    m_state = State::Failed;
}

// Each pass uses up input, changes the state or returns. A header may span calls: 20 bytes and
// then 8 complete the 28-byte one on the second call.
void SparseWalk::Feed(const uint8_t* data, std::size_t size) {
    while (size > 0) {
        switch (m_state) {
            case State::Header:
            case State::ChunkHeader: {
                const std::size_t want =
                    m_state == State::Header ? kSparseHeaderSize : kChunkHeaderSize;
                const std::size_t take = std::min(size, want - m_buffered);
                std::copy(data, data + take, m_buffer.begin() + static_cast<long>(m_buffered));
                m_buffered += take;
                m_offset += take;
                data += take;
                size -= take;
                if (m_buffered < want) return;
                // Cleared before the handlers run, so that the next header is gathered from the
                // start of the buffer.
                m_buffered = 0;
                if (m_state == State::Header) {
                    HeaderDone();
                } else {
                    ChunkHeaderDone();
                }
                break;
            }
            case State::ChunkData: {
                const uint64_t take = std::min<uint64_t>(size, m_dataLeft);
                Skip(take);
                data += take;
                size -= static_cast<std::size_t>(take);
                break;
            }
            case State::End:
                Fail("data goes on after the last chunk", m_offset);
                return;
            case State::Failed:
                return;
        }
    }
}

// A fault in a header is placed where that header begins.
void SparseWalk::HeaderDone() {
    const uint8_t* h = m_buffer.data();
    const auto fail = [this](std::string what) { SparseWalk::Fail(std::move(what), 0); };
    if (Le32(h) != Le32(kSparseMagic.data())) {
        fail("the sparse header's magic is wrong");
        return;
    }
    const uint16_t file_hdr_sz = Le16(h + 8);
    const uint16_t chunk_hdr_sz = Le16(h + 10);
    // Both sizes must match exactly because Feed gathers fixed lengths; other sizes would put
    // every later header at the wrong offset.
    if (file_hdr_sz != kSparseHeaderSize) {
        fail("the sparse header gives a header size of " + std::to_string(file_hdr_sz) +
             " bytes, not 28");
        return;
    }
    if (chunk_hdr_sz != kChunkHeaderSize) {
        fail("the sparse header gives a chunk header size of " + std::to_string(chunk_hdr_sz) +
             " bytes, not 12");
        return;
    }
    m_blockSize = Le32(h + 12);
    m_totalBlocks = Le32(h + 16);
    m_totalChunks = Le32(h + 20);
    if (m_blockSize == 0) {
        fail("the sparse header gives a block size of 0 bytes");
        return;
    }
    m_state = State::ChunkHeader;
    // With no chunks no header will follow, so the totals are checked now: 0 blocks ends the walk
    // well, any other number is a fault.
    if (m_totalChunks == 0) ChunkDone();
}

void SparseWalk::ChunkHeaderDone() {
    const uint8_t* h = m_buffer.data();
    // The header is already counted in m_offset, so its start lies 12 bytes back.
    const uint64_t start = m_offset - kChunkHeaderSize;
    const auto fail = [this, start](std::string what) { SparseWalk::Fail(std::move(what), start); };
    const uint16_t type = Le16(h);
    const uint32_t chunk_sz = Le32(h + 4);
    const uint32_t total_sz = Le32(h + 8);
    const std::string name =
        "chunk " + std::to_string(m_chunk + 1) + " of " + std::to_string(m_totalChunks);
    uint64_t expected = kChunkHeaderSize;
    switch (type) {
        case kChunkRaw:
            // Multiplied in 64 bits: 0x100000 blocks of 4096 bytes would wrap to 0 in 32 bits and
            // match a chunk without data. Two such blocks give 8192 + 12 = 8204.
            expected += uint64_t{chunk_sz} * m_blockSize;
            break;
        case kChunkFill:
        case kChunkCrc:
            expected += 4;
            break;
        case kChunkDontCare:
            break;
        default:
            fail(name + " has type " + Hex16(type) +
                 ", not raw (0xCAC1), fill (0xCAC2), don't care (0xCAC3) or CRC (0xCAC4)");
            return;
    }
    if (total_sz != expected) {
        fail(name + " gives " + std::to_string(total_sz) + " bytes where its type takes " +
             std::to_string(expected));
        return;
    }
    m_blocks += chunk_sz;
    if (m_blocks > m_totalBlocks) {
        fail(name + " brings the blocks to " + std::to_string(m_blocks) +
             ", more than the header's " + std::to_string(m_totalBlocks));
        return;
    }
    m_dataLeft = total_sz - kChunkHeaderSize;
    m_state = State::ChunkData;
    // A chunk without data ends here; if it is the last one, no further Feed would come to end it.
    if (m_dataLeft == 0) ChunkDone();
}

void SparseWalk::ChunkDone() {
    // The state tells a finished chunk from the call HeaderDone makes for an empty list, which
    // must not count one.
    if (m_state == State::ChunkData) ++m_chunk;
    if (m_chunk < m_totalChunks) {
        m_state = State::ChunkHeader;
        return;
    }
    if (m_blocks != m_totalBlocks) {
        // Placed where the last chunk ends.
        Fail("the chunks add up to " + std::to_string(m_blocks) + " blocks, the header says " +
                 std::to_string(m_totalBlocks),
             m_offset);
        return;
    }
    m_state = State::End;
}

// Gives 0 while a header is due, since header bytes must go through Feed.
uint64_t SparseWalk::Skippable() const { return m_state == State::ChunkData ? m_dataLeft : 0; }

void SparseWalk::Skip(uint64_t count) {
    if (m_state != State::ChunkData) return;
    // Held to the current chunk, so that a count too large cannot run over the next header.
    count = std::min(count, m_dataLeft);
    m_dataLeft -= count;
    m_offset += count;
    if (m_dataLeft == 0) ChunkDone();
}

void SparseWalk::Finish() {
    // Only the first call judges the state; later ones change nothing.
    if (m_finished) return;
    m_finished = true;
    switch (m_state) {
        case State::Header:
            Fail("the image ends inside the 28-byte sparse header", m_offset);
            break;
        case State::ChunkHeader:
            Fail("the image ends before the header of chunk " + std::to_string(m_chunk + 1) +
                     " of " + std::to_string(m_totalChunks) + " is whole",
                 m_offset);
            break;
        case State::ChunkData:
            Fail("the image ends inside chunk " + std::to_string(m_chunk + 1) + " of " +
                     std::to_string(m_totalChunks) + ", " + std::to_string(m_dataLeft) +
                     " bytes short",
                 m_offset);
            break;
        case State::End:
        case State::Failed:
            break;
    }
}
