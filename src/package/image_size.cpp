/*
 * Holds back the first four bytes of a stream, picks a sparse walker, an LZ4 reader or neither by
 * them, and passes the rest on to that reader. Feed() and Skip() may be mixed in any number, in
 * stream order; one call of Finish() or Cut() then ends the stream. Both gather the answer through
 * Result(), which turns the reader's state into a size, a fault or a stop past the limit.
 */
#include "image_size.h"

#include <algorithm>

std::string_view ImageKindName(ImageKind kind) {
    switch (kind) {
        case ImageKind::Sparse:
            return "sparse";
        case ImageKind::Lz4:
            return "lz4";
        case ImageKind::Lz4Sparse:
            return "lz4+sparse";
        case ImageKind::Raw:
            break;
    }
    return "raw";
}

// Chooses the reader once the first four bytes are in (or the content ended
// before them) and gives it those bytes.
void ImageSizer::Start() {
    m_started = true;
    // Content shorter than four bytes stays raw: m_head is then only partly filled and must not be
    // compared.
    if (m_headSize == m_head.size() && m_head == kSparseMagic) {
        m_kind = ImageKind::Sparse;
        m_sparse.emplace();
        m_sparse->Feed(m_head.data(), m_headSize);
    } else if (m_headSize == m_head.size() && m_head == kLz4Magic) {
        m_kind = ImageKind::Lz4;
        m_lz4.emplace(m_limit);
        m_lz4->Feed(m_head.data(), m_headSize);
    }
}

void ImageSizer::Feed(const uint8_t* data, std::size_t size) {
    m_stored += size;
    if (!m_started) {
        // Pieces of 3 and 10 bytes: the first only fills the head; the second gives it 1 byte,
        // Start() replays all four, and 9 go on below.
        const std::size_t take = std::min(size, m_head.size() - m_headSize);
        std::copy(data, data + take, m_head.begin() + static_cast<long>(m_headSize));
        m_headSize += take;
        data += take;
        size -= take;
        if (m_headSize < m_head.size()) return;
        Start();
    }
    if (size == 0 || Done()) return;
    if (m_sparse) m_sparse->Feed(data, size);
    if (m_lz4) m_lz4->Feed(data, size);
}

bool ImageSizer::Done() const {
    if (!m_started) return false;
    if (m_sparse) return m_sparse->Fault().has_value();
    if (m_lz4) return m_lz4->Stopped() || m_lz4->Fault().has_value();
    return true;  // raw: the size is all that counts
}

uint64_t ImageSizer::Skippable() const {
    // Nothing may be skipped before the head is full, or the kind would be chosen from the wrong
    // bytes.
    if (!m_started) return 0;
    if (Done()) return kNoLimit;
    if (m_sparse) return m_sparse->Skippable();
    return 0;
}

void ImageSizer::Skip(uint64_t count) {
    m_stored += count;
    if (m_sparse && !Done()) m_sparse->Skip(count);
}

ImageSize ImageSizer::Result() const {
    ImageSize size;
    size.kind = m_kind;
    size.stored = m_stored;
    size.limit = m_limit;
    if (m_cut) {
        size.fault = *m_cut;
    } else if (m_sparse) {
        if (m_sparse->Fault()) {
            size.fault = FaultText(*m_sparse->Fault());
        } else {
            size.flashed = m_sparse->FlashedSize();
        }
    } else if (m_lz4) {
        // Known only from the decoded content, so Start() could not set it.
        if (m_lz4->Sparse()) size.kind = ImageKind::Lz4Sparse;
        if (m_lz4->Fault()) {
            size.fault = FaultText(*m_lz4->Fault());
        } else if (m_lz4->Stopped()) {
            size.past_limit = true;
        } else {
            size.flashed = m_lz4->FlashedSize();
        }
    } else {
        size.flashed = m_stored;
    }
    return size;
}

ImageSize ImageSizer::Finish() {
    // Empty content gets here unstarted and comes out as raw with size 0.
    if (!m_started) Start();
    if (m_sparse) m_sparse->Finish();
    if (m_lz4) m_lz4->Finish();
    return Result();
}

ImageSize ImageSizer::Cut(const std::string& why) {
    if (!m_started) Start();
    // A fault met before the cut stands, and so does a decoding stopped
    // past the limit: what comes after that point is not looked at.
    if (m_sparse && m_sparse->Fault()) return Result();
    if (m_lz4 && (m_lz4->Stopped() || m_lz4->Fault())) return Result();
    m_cut = why;
    return Result();
}
