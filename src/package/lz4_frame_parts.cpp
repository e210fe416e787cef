/*
 * Follows the layout of an LZ4 frame without decoding its blocks. Take() counts bytes off the
 * current part and calls Next() when it is used up; Next() picks the following part and its length
 * from the flag byte or the block size just gathered. Parts may be split over any number of calls.
 */
#include "lz4_frame_parts.h"

#include <algorithm>
#include <limits>

namespace {

// Bits of the frame's flag byte.
constexpr uint8_t kContentSize = 0x08;
constexpr uint8_t kDictionaryId = 0x01;
constexpr uint8_t kBlockChecksum = 0x10;
constexpr uint8_t kContentChecksum = 0x04;
constexpr uint32_t kUncompressedBit = 0x80000000u;

}  // namespace

std::size_t Lz4FrameParts::Left() const {
    // After the frame's end no boundary is left to stop at, and Take() ignores what comes.
    if (m_part == Part::End) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(
        std::min<uint64_t>(m_left, std::numeric_limits<std::size_t>::max()));
}

void Lz4FrameParts::Take(const uint8_t* data, std::size_t size) {
    while (size > 0 && m_part != Part::End) {
        const std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(size, m_left));
        if (m_part == Part::Start && take == m_left) m_flags = data[take - 1];  // the flag byte
        if (m_part == Part::BlockSize) {
            // The four bytes may arrive in several pieces, so they are gathered at m_fieldSize.
            std::copy(data, data + take, m_field.begin() + static_cast<long>(m_fieldSize));
            m_fieldSize += take;
        }
        m_left -= take;
        data += take;
        size -= take;
        if (m_left == 0) Next();
    }
}

void Lz4FrameParts::StartBlockSize() {
    m_part = Part::BlockSize;
    m_left = 4;
    m_fieldSize = 0;
}

// Moves on to the part after the one just ended (parts of no bytes are passed over).
void Lz4FrameParts::Next() {
    switch (m_part) {
        case Part::Start:
            m_part = Part::HeaderRest;
            // BD byte and header checksum, then the optional fields.
            m_left = 2 + ((m_flags & kContentSize) ? 8 : 0) + ((m_flags & kDictionaryId) ? 4 : 0);
            return;
        case Part::HeaderRest:
        case Part::BlockChecksum:
            StartBlockSize();
            return;
        case Part::BlockSize: {
            // Little-endian on any machine: bytes 00 00 01 80 give 0x80010000, an uncompressed
            // block of 65536 bytes.
            const uint32_t field = uint32_t{m_field[0]} | uint32_t{m_field[1]} << 8 |
                                   uint32_t{m_field[2]} << 16 | uint32_t{m_field[3]} << 24;
            // A size of zero is the end mark, not an empty block.
            if (field == 0) {
                m_part = (m_flags & kContentChecksum) ? Part::ContentChecksum : Part::End;
                m_left = 4;
                return;
            }
            m_part = Part::BlockData;
            m_left = field & ~kUncompressedBit;
            // 0x80000000 is a block of no bytes. Take() moves on only after using up bytes, so the
            // step is made here.
            if (m_left == 0) Next();
            return;
        }
        case Part::BlockData:
            if (m_flags & kBlockChecksum) {
                m_part = Part::BlockChecksum;
                m_left = 4;
            } else {
                StartBlockSize();
            }
            return;
        case Part::ContentChecksum:
        case Part::End:
            m_part = Part::End;
            return;
    }
}
