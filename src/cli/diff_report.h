// The comparison of two tables as varn_pit diff prints it: lines for people,
// or one JSON object for scripts.
#pragma once

#include <string>

#include "core/pit_records.h"
#include "layout/table_diff.h"
#include "render/row_output.h"

// One line per difference, then a summary line:
//   header project_name "SM8150" -> "SM8250"
//   changed "SYSTEM" (row 16): blklen 4194304 (2048.00 MB) -> 5242880 (2560.00 MB),
//                            +1048576 (+512.00 MB)                  (one line)
//   changed "VENDOR" (row 17): offset 4460612 (2178.03 MB) -> 5509188 (2690.03 MB),
//                            +1048576 (+512.00 MB)                  (one line)
//   moved "BOOT" (row 7 -> 9)
//   removed "OTA" (row 9): eMMC, offset 299042 (146.02 MB), blklen 4096 (2.00 MB)
//   added "NEW" (row 30): eMMC, offset 299042 (146.02 MB), blklen 4096 (2.00 MB)
//   1 header field, 1 changed, 1 moved, 1 removed, 1 added
// or "no differences" alone. Several fields of one pair are parted by "; ".
// UTF-8; control characters in texts as \xNN. Written line by line.
void WriteDiffReportText(const TableDiff& diff, const PitTable& a, const PitTable& b,
                         RowOutput& out);
std::string DiffReportText(const TableDiff& diff, const PitTable& a, const PitTable& b);

// One JSON object ending with a line feed:
//   {"same": false,
//    "header": [{"field": "project_name", "a": "SM8150", "b": "SM8250"}],
//    "changed": [{"name": "SYSTEM", "partition_id": 17, "row_a": 16, "row_b": 16,
//                 "moved": false, "fields": [{"field": "blklen", "a": 4194304,
//                 "b": 5242880, "a_mb": 2048.0, "b_mb": 2560.0}]}],
//    "removed": [{"row": 9, "name": "OTA", ...every field of the entry...}],
//    "added": [...]}
// "changed" lists every pair that differs (moved ones too). Code fields add
// "a_name" and "b_name"; texts are their bytes taken as ISO-8859-1. Written
// entry by entry.
void WriteDiffReportJson(const TableDiff& diff, const PitTable& a, const PitTable& b,
                         RowOutput& out);
std::string DiffReportJson(const TableDiff& diff, const PitTable& a, const PitTable& b);
