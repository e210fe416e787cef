// Typed text for the cells of the partition list: the text an editor starts
// with, and the text the user typed turned into the field's value, or a reason
// why it was refused. Numbers are typed in the list's current form: decimal,
// or hexadecimal (with or without "0x") while "Hex" is on; "0x" always means
// hexadecimal. The length also takes a size in MB or GB, rounded to whole
// blocks, and a leading '+' or '-' to grow or shrink by an amount.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pit_records.h"
#include "render/list_cells.h"

// A value read from typed text, or why the text was refused.
struct TypedValue {
    bool ok = false;
    uint32_t value = 0;
    std::string reason;  // for the user, UTF-8

    explicit operator bool() const { return ok; }
};

// A name read from typed text, or why the text was refused.
struct TypedName {
    bool ok = false;
    NameField field{};
    std::string reason;

    explicit operator bool() const { return ok; }
};

// A row with one cell changed, or why the typed text was refused.
struct CellEdit {
    bool ok = false;
    PitItem item{};
    std::string reason;

    explicit operator bool() const { return ok; }
};

// A 32-bit number: decimal, or hexadecimal when `hex` is set or the text
// starts with "0x". Blanks around it are ignored.
TypedValue ParseNumber(std::u16string_view text, bool hex);

// A length in blocks of 512 bytes: a block count, or a size with "MB" or
// "GB" (any case, 1 MB = 2048 blocks) rounded to the nearest whole block; a
// decimal size may have a fraction ("1.5 GB"). A leading '+' or '-' adds to
// or takes from `current`. The result must fit in 32 bits.
TypedValue ParseBlockCount(std::u16string_view text, bool hex, uint32_t current);

// A 32-byte name: at most 32 characters, each in ISO-8859-1 (one byte each).
TypedName ParseName(std::u16string_view text);

// A code typed as one of `names` (exactly, or in another letter case when
// that matches one name only) or as a number.
TypedValue ParseCode(std::u16string_view text, std::span<const std::u16string_view> names,
                     bool hex);

// False for "Idx", the row number, which is not a field of the row.
bool IsEditableColumn(int column);

// The names a code column offers, in code order (empty for other columns).
std::span<const std::u16string_view> CodeNamesOfColumn(int column);

// The text an editor of the cell starts with: the value in the list's current
// form, without padding or the size in MB; a code by its name, or its number
// when it has none.
std::u16string CellEditText(const PitItem& item, int column, NumberFormat format);

// `item` with the cell of `column` set from `text`. Text that gives the value
// the cell already shows leaves the row exactly as it was.
CellEdit ApplyCellText(const PitItem& item, int column, std::u16string_view text,
                       NumberFormat format);
