// The JSON form of a table, for scripts: the header and the chosen rows as
// one JSON object (see json_reader.h for reading it back).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/pit_records.h"
#include "render/row_output.h"

// {"header":{...},"partitions":[\n{"row":0,...},\n...\n]}\n  in UTF-8, one
// partition per line, each written as PartitionJson (partition_json.h) dumps
// it. Numbers are the unsigned 32-bit values. Each name is its field's bytes
// up to the first zero byte, each header text its non-zero bytes; every byte
// b is the character U+00bb. Each partition also carries its row number and
// the names of its codes as the list shows them, for reading.
void WriteJsonDocument(const PitTable& table, std::span<const std::size_t> rows, RowOutput& out);

// The whole JSON form as one document.
std::string MakeJsonDocument(const PitTable& table, const std::vector<std::size_t>& rows);
