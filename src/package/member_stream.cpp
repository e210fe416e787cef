/*
 * Turns the blocks of PackageReader into a stream buffer's get area without copying them. Each
 * underflow() moves m_at past the area just used up, then serves zeros up to m_offset, the rest of
 * the block in hand, or a newly read block.
 */
#include "member_stream.h"

#include <algorithm>

MemberStream::int_type MemberStream::underflow() {
    if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
    m_at += static_cast<uint64_t>(egptr() - eback());
    while (true) {
        if (m_at < m_offset) {  // a hole before the current piece
            // From 100 to a piece at 10000, the 9900 zeros go out as 4096, 4096 and 1708.
            const auto size =
                static_cast<std::size_t>(std::min<uint64_t>(m_offset - m_at, sizeof m_zeros));
            setg(m_zeros, m_zeros, m_zeros + size);
            return traits_type::to_int_type(*gptr());
        }
        if (m_data != nullptr && m_at < m_offset + m_size) {
            char* begin =
                const_cast<char*>(reinterpret_cast<const char*>(m_data)) + (m_at - m_offset);
            char* end = const_cast<char*>(reinterpret_cast<const char*>(m_data)) + m_size;
            setg(begin, begin, end);
            return traits_type::to_int_type(*gptr());
        }
        if (m_end) return traits_type::eof();
        const PackageReader::Step step = m_reader.ReadBlock(m_data, m_size, m_offset);
        if (step == PackageReader::Step::Failed) {
            m_failure = m_reader.Reason();
            m_end = true;
            m_data = nullptr;
            setg(nullptr, nullptr, nullptr);
            return traits_type::eof();
        }
        if (step == PackageReader::Step::End) {
            m_end = true;
            m_data = nullptr;
            m_size = 0;
            // A member may end in a hole: while m_offset is still ahead, the loop goes round again
            // and serves zeros before end of file.
            if (m_at >= m_offset) {
                setg(nullptr, nullptr, nullptr);
                return traits_type::eof();
            }
        }
        setg(nullptr, nullptr, nullptr);
    }
}
