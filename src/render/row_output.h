// Where a rendering writes: UTF-8 appended row by row to a buffer, which goes
// on to its destination each time it holds a chunk's worth, so that a
// rendering of a million rows holds one chunk and never the whole document.
// A rendering that is wanted whole (the clipboard, a test) collects it
// instead.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class RowOutput {
public:
    // Takes the bytes written so far; false when they could not be written,
    // after which nothing more is passed on.
    using Sink = std::function<bool(std::string_view bytes)>;

    static constexpr std::size_t kChunk = std::size_t{1} << 16;

    // Passes the bytes on to `sink` in chunks of about `chunk` bytes, each
    // ending at the end of a row.
    explicit RowOutput(Sink sink, std::size_t chunk = kChunk);
    // Collects the whole document in `document` (appended to it).
    explicit RowOutput(std::string& document);

    RowOutput(const RowOutput&) = delete;
    RowOutput& operator=(const RowOutput&) = delete;

    // The text a rendering appends to.
    std::string& Text() { return *m_text; }
    // Called after each whole row: passes the chunk on once it is full.
    void EndRow() {
        if (m_sink && m_text->size() >= m_chunk) Drain();
    }
    // Passes on what is left; false when any write failed.
    bool Finish();
    // False once a write failed: a rendering may stop early.
    bool Ok() const { return m_ok; }

private:
    void Drain();

    std::string m_buffer;
    std::string* m_text;
    Sink m_sink;
    std::size_t m_chunk = 0;
    bool m_ok = true;
};
