// The fixed-width text table of chosen rows, as copied to the clipboard.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "core/pit_records.h"
#include "render/list_cells.h"
#include "render/row_output.h"

// Two rules around a title line, then one line per row, in UTF-8; every line
// ends with CR LF. `rows` are row numbers of `table` in list order; the
// numbers follow `format` exactly as the partition list shows them.
void WriteTextTable(const PitTable& table, std::span<const std::size_t> rows, NumberFormat format,
                    RowOutput& out);

// The whole text table as one UTF-8 document.
std::string MakeTextTable(const PitTable& table, std::span<const std::size_t> rows,
                          NumberFormat format);
