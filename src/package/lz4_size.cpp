#include "lz4_size.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr std::size_t kOutSize = 64 * 1024;

// "ERROR_contentChecksum_invalid" becomes "content checksum invalid".
std::string Lz4ErrorText(std::size_t code) {
    std::string name = LZ4F_getErrorName(code);
    if (name.rfind("ERROR_", 0) == 0) name.erase(0, 6);
    std::string text;
    for (const char c : name) {
        if (c == '_') {
            text += ' ';
        } else if (c >= 'A' && c <= 'Z') {
            text += ' ';
            text += static_cast<char>(c - 'A' + 'a');
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

Lz4Size::Lz4Size(uint64_t limit) : m_limit(limit), m_out(new uint8_t[kOutSize]) {
    if (LZ4F_isError(LZ4F_createDecompressionContext(&m_context, LZ4F_VERSION))) {
        m_context = nullptr;
        Fail("the LZ4 decoder could not be made", 0);
    }
}

Lz4Size::~Lz4Size() {
    if (m_context != nullptr) LZ4F_freeDecompressionContext(m_context);
}

void Lz4Size::Fail(std::string what, uint64_t offset) {
    if (!m_fault) m_fault = ImageFault{offset, std::move(what)};
}

void Lz4Size::Feed(const uint8_t* data, std::size_t size) {
    while ((size > 0 || m_outPending) && !m_fault && !m_stopped) {
        if (m_ended) {
            if (size > 0) Fail("data goes on after the LZ4 frame's end mark", m_offset);
            return;
        }
        // The decoder gives out what it holds before it takes more input,
        // and takes the bytes of one part of the frame at a time.
        const std::size_t give = m_outPending ? 0 : std::min(size, m_parts.Left());
        std::size_t out_size = kOutSize;
        std::size_t in_size = give;
        const std::size_t hint =
            LZ4F_decompress(m_context, m_out.get(), &out_size, data, &in_size, nullptr);
        if (LZ4F_isError(hint) && m_claimed &&
            std::strcmp(LZ4F_getErrorName(hint), "ERROR_frameSize_wrong") == 0) {
            // The library checks the size field against the blocks it reads.
            Fail("the LZ4 frame's content size field says " + std::to_string(*m_claimed) +
                     " bytes, but its data does not agree",
                 m_offset);
            return;
        }
        if (LZ4F_isError(hint)) {
            Fail("the LZ4 frame does not decode (" + Lz4ErrorText(hint) + ")", m_offset);
            return;
        }
        m_parts.Take(data, in_size);
        m_offset += in_size;
        data += in_size;
        size -= in_size;
        if (!m_haveInfo) {
            // Once the frame header is decoded, its fields can be asked for
            // without taking more input.
            LZ4F_frameInfo_t info{};
            std::size_t none = 0;
            if (!LZ4F_isError(LZ4F_getFrameInfo(m_context, &info, nullptr, &none)) &&
                (in_size > 0 || out_size > 0)) {
                m_haveInfo = true;
                if (info.contentSize != 0) m_claimed = info.contentSize;
            }
        }
        m_outPending = out_size == kOutSize;
        if (out_size > 0) TakeOutput(m_out.get(), out_size);
        if (hint == 0) m_ended = true;
        if (give > 0 && in_size == 0 && out_size == 0 && !m_ended) return;  // needs more input
    }
}

// The content is looked at in pieces that end where something is decided:
// the sparse magic, the end of a sparse header, one byte past the content
// size field and one byte past the limit. So the first thing to happen in
// the content decides, however the decoder cut its output.
void Lz4Size::TakeOutput(const uint8_t* data, std::size_t size) {
    while (size > 0 && !m_fault && !m_stopped) {
        const auto take =
            static_cast<std::size_t>(std::min<uint64_t>(size, NextMark() - m_decoded));
        TakePiece(data, take);
        data += take;
        size -= take;
    }
}

uint64_t Lz4Size::NextMark() const {
    constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
    uint64_t next = kNone;
    const auto consider = [&](uint64_t mark) {
        if (mark > m_decoded) next = std::min(next, mark);
    };
    consider(m_head.size());
    consider(kSparseHeaderSize);
    if (m_claimed && *m_claimed < kNone) consider(*m_claimed + 1);
    if (m_limit < kNone) consider(m_limit + 1);
    return next;
}

void Lz4Size::TakePiece(const uint8_t* data, std::size_t size) {
    const uint64_t before = m_decoded;
    m_decoded += size;
    if (before < m_head.size()) {
        const std::size_t take = std::min<std::size_t>(size, m_head.size() - before);
        std::memcpy(m_head.data() + before, data, take);
        if (m_decoded >= m_head.size() && m_head == kSparseMagic) {
            m_sparse = true;
            m_walk.emplace();
            m_walk->Feed(m_head.data(), m_head.size());
            data += m_head.size() - before;
            size -= m_head.size() - before;
        }
    }
    if (m_walk && size > 0) m_walk->Feed(data, size);
    if (m_walk && m_walk->Fault()) {
        const ImageFault& inner = *m_walk->Fault();
        Fail("the sparse image inside the LZ4 frame: " + inner.what + " (byte " +
                 std::to_string(inner.offset) + " of the content)",
             m_offset);
        return;
    }
    if (m_claimed && m_decoded > *m_claimed) {
        Fail("the LZ4 frame's content size field says " + std::to_string(*m_claimed) +
                 " bytes, but more come out",
             m_offset);
        return;
    }
    CheckStop();
}

void Lz4Size::CheckStop() {
    if (m_walk) {
        m_stopped = m_walk->HeaderRead() && m_walk->FlashedSize() > m_limit;
    } else if (m_decoded >= m_head.size()) {
        m_stopped = m_decoded > m_limit;
    }
}

void Lz4Size::Finish() {
    if (m_finished) return;
    m_finished = true;
    if (m_fault || m_stopped) return;
    if (!m_ended) {
        Fail("the LZ4 input ends before the frame's end mark", m_offset);
        return;
    }
    if (m_claimed && *m_claimed != m_decoded) {
        Fail("the LZ4 frame's content size field says " + std::to_string(*m_claimed) +
                 " bytes, but " + std::to_string(m_decoded) + " come out",
             m_offset);
        return;
    }
    if (m_walk) {
        m_walk->Finish();
        if (m_walk->Fault()) {
            const ImageFault& inner = *m_walk->Fault();
            Fail("the sparse image inside the LZ4 frame: " + inner.what + " (byte " +
                     std::to_string(inner.offset) + " of the content)",
                 m_offset);
            return;
        }
    }
    // Content shorter than 4 bytes is never stopped early; check it now.
    if (!m_walk && m_decoded > m_limit) m_stopped = true;
}

std::optional<uint64_t> Lz4Size::FlashedSize() const {
    if (!m_finished || m_fault || m_stopped) return std::nullopt;
    return m_walk ? m_walk->FlashedSize() : m_decoded;
}
