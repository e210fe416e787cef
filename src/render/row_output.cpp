#include "row_output.h"

RowOutput::RowOutput(Sink sink, std::size_t chunk)
    : m_text(&m_buffer), m_sink(std::move(sink)), m_chunk(chunk) {
    // A row past the chunk's end is at most a few hundred bytes.
    m_buffer.reserve(chunk + 4096);
}

RowOutput::RowOutput(std::string& document) : m_text(&document) {}

void RowOutput::Drain() {
    if (m_ok && !m_text->empty()) m_ok = m_sink(*m_text);
    m_text->clear();
}

bool RowOutput::Finish() {
    if (m_sink) Drain();
    return m_ok;
}
