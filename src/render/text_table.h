// The fixed-width text table of chosen rows, as copied to the clipboard.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "core/pit_records.h"
#include "render/list_cells.h"

// Two rules around a title line, then one line per row; every line ends with
// CR LF. `rows` are row numbers of `table` in list order; the numbers follow
// `format` exactly as the partition list shows them.
std::u16string MakeTextTable(const PitTable& table, std::span<const std::size_t> rows,
                             NumberFormat format);
