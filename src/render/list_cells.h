// The texts of the partition list's cells: the number format that the "Hex"
// and "MB" boxes select, and the twelve column texts of a row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/pit_records.h"

// The states of the "Hex" and "MB" check boxes.
struct NumberFormat {
    bool hex = false;  // hexadecimal instead of decimal
    bool mb = true;    // block counts also in MB
};

// A number right-aligned in at least `width` characters, never cut. With
// `block_count` set and MB on, the size in MB follows in parentheses.
// Decimal numbers are unsigned; MB figures use 64-bit arithmetic.
std::u16string FormatNumberCell(int width, uint32_t value, bool block_count, NumberFormat format);

enum ListColumn {
    kColIdx,
    kColType,
    kColId,
    kColBlkSize,
    kColBlkOffset,
    kColBlkLength,
    kColPartName,
    kColFileName,
    kColDeltaName,
    kColDevType,
    kColFsType,
    kColPartType,
    kListColumnCount
};

struct ListColumnInfo {
    std::u16string_view title;
    int width;  // in pixels
};

// Titles and widths of the twelve columns, in column order.
const std::array<ListColumnInfo, kListColumnCount>& ListColumns();

// The text of one cell of row `row` that shows `item`.
std::u16string ListCellText(const PitItem& item, std::size_t row, int column, NumberFormat format);

// The twelve cell texts of a row, in column order.
std::array<std::u16string, kListColumnCount> ListRowTexts(const PitItem& item, std::size_t row,
                                                          NumberFormat format);

// A longest cell text of each column over all rows of `table` (empty for a
// table without rows). Found without writing
// every cell, so that a list of a million rows can size its columns at load.
std::array<std::u16string, kListColumnCount> LongestColumnTexts(const PitTable& table,
                                                                NumberFormat format);
