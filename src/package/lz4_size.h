// The size of an LZ4 frame's content, found by decoding it as a stream
// through liblz4's frame API: memory stays at one block whatever the size.
// Content that is a sparse image is walked as it comes out. Decoding stops
// once the answer to "does it fit in `limit` bytes" is known to be no.
#pragma once

#include <lz4frame.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "package/image_fault.h"
#include "package/lz4_frame_parts.h"
#include "package/sparse_walk.h"

// The first four bytes of an LZ4 frame: 0x184D2204 little-endian.
inline constexpr std::array<uint8_t, 4> kLz4Magic = {0x04, 0x22, 0x4D, 0x18};

class Lz4Size {
public:
    explicit Lz4Size(uint64_t limit);
    ~Lz4Size();
    Lz4Size(const Lz4Size&) = delete;
    Lz4Size& operator=(const Lz4Size&) = delete;

    // Takes the next bytes of the frame. Once Stopped(), or after a fault,
    // bytes are only counted.
    void Feed(const uint8_t* data, std::size_t size);
    // The input has ended.
    void Finish();

    // Decoding stopped: the flashed size is known to pass the limit.
    bool Stopped() const { return m_stopped; }
    // The content is a sparse image (known once its first 4 bytes are out).
    bool Sparse() const { return m_sparse; }
    // Bytes of content decoded.
    uint64_t Decoded() const { return m_decoded; }
    // The content's flashed size: its length, or the sparse image's size.
    // Known only when the frame was read whole without a fault.
    std::optional<uint64_t> FlashedSize() const;
    const std::optional<ImageFault>& Fault() const { return m_fault; }

private:
    void Fail(std::string what, uint64_t offset);
    void TakeOutput(const uint8_t* data, std::size_t size);
    uint64_t NextMark() const;
    void TakePiece(const uint8_t* data, std::size_t size);
    void CheckStop();

    uint64_t m_limit;
    LZ4F_dctx* m_context = nullptr;
    Lz4FrameParts m_parts;
    bool m_outPending = false;  // the last call filled the output: the decoder may hold more
    std::unique_ptr<uint8_t[]> m_out;  // one piece of decoded content
    uint64_t m_offset = 0;             // bytes of the frame taken so far
    uint64_t m_decoded = 0;
    std::optional<uint64_t> m_claimed;  // the frame's content size field, when set
    bool m_haveInfo = false;
    bool m_ended = false;  // the end mark was read
    bool m_stopped = false;
    bool m_finished = false;
    std::array<uint8_t, 4> m_head{};  // the content's first bytes, to tell a sparse image
    bool m_sparse = false;
    std::optional<SparseWalk> m_walk;
    std::optional<ImageFault> m_fault;
};
