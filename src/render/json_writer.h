// The JSON form of a table, for scripts: the header and the chosen rows as
// one JSON object (see json_reader.h for reading it back).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/pit_records.h"

// {"header":{...},"partitions":[\n{"row":0,...},\n...\n]}\n  in UTF-8, one
// partition per line. Numbers are the unsigned 32-bit values. Each name is
// its field's bytes up to the first zero byte, each header text its non-zero
// bytes; every byte b is the character U+00bb. Each partition also carries its
// row number and the names of its codes as the list shows them, for reading.
std::string MakeJsonDocument(const PitTable& table, const std::vector<std::size_t>& rows);
