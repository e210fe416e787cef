// Where the parts of an LZ4 frame end: the header, each block's size field,
// data and checksum, the end mark and the content checksum. The size reader
// gives the decoder the bytes of one part per call. liblz4 drops the output
// of a call that fails, so a call that decoded a block and then met a broken
// size field of the next would hide that block; part by part, output and
// failure never share a call, and the answer does not depend on where the
// input was cut into pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Lz4FrameParts {
public:
    // Bytes left in the current part; no limit once the frame has ended.
    std::size_t Left() const;
    // Takes the next `size` bytes of the frame, at most Left().
    void Take(const uint8_t* data, std::size_t size);

private:
    enum class Part { Start, HeaderRest, BlockSize, BlockData, BlockChecksum, ContentChecksum, End };

    void Next();
    // The next block's size field (or the end mark) comes.
    void StartBlockSize();

    Part m_part = Part::Start;
    uint64_t m_left = 5;  // the magic number and the flag byte
    uint8_t m_flags = 0;
    std::array<uint8_t, 4> m_field{};  // the block size field being gathered
    std::size_t m_fieldSize = 0;
};
