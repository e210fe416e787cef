// The partition list as lines of text, for scripts: one row per line, the
// cells of the window's list parted by TAB.
#pragma once

#include "core/pit_records.h"
#include "render/list_cells.h"
#include "render/row_output.h"

// Every row of `table`, its twelve cells (ListCellText) in column order, in
// UTF-8; each line ends with LF.
void WriteListLines(const PitTable& table, NumberFormat format, RowOutput& out);
