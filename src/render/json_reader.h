// Reads the JSON form of a table (json_writer.h) back into a header and
// entries. The syntax is parsed by nlohmann-json as a stream of events, so a
// large document never exists as a whole JSON tree in memory; the reader
// checks every value and stops at the first problem with a one-line reason
// that names the partition's index and the field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/pit_records.h"

struct JsonReadResult {
    bool ok = false;
    std::string reason;  // one line, UTF-8: "partition 7: field \"blklen\" is missing"

    explicit operator bool() const { return ok; }
};

// True when the first character after white space (and a byte order mark) is
// '{': the input is taken as the JSON form rather than an XML document.
bool LooksLikeJson(std::string_view bytes);

// Parses `text` (UTF-8). Every field of the header and of each partition must
// be there: numbers are integers in 0..2^32-1, texts have at most as many
// characters as their field has bytes (8 or 32), each U+0000 to U+00FF, which
// become the bytes 0x00 to 0xFF; the rest of the field is zero. A partition's
// "row" and "names" are not read; any other field that the form does not
// have is refused. On failure `header` and `items` may hold a partial result.
JsonReadResult ReadJsonDocument(std::string_view text, PitHdr& header, std::vector<PitItem>& items);
