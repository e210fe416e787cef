// The window's table compared with another table, indexed by the rows of the
// window's list: which row is new, which fields of a row differ from its
// partner in the other table, and what the other table holds there.
//
// The other table is the base (A of CompareTables) and the window's table the
// one shown (B): a partition only in the window's table is "added", one only
// in the other is "removed", and a change goes from the other's value to the
// shown one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pit_records.h"
#include "layout/table_diff.h"

class RowComparison {
public:
    // Compares `other` with `shown`; `shown` is not kept.
    RowComparison(std::shared_ptr<const PitTable> other, const PitTable& shown);

    const PitTable& Other() const { return *m_other; }
    const TableDiff& Diff() const { return m_diff; }
    std::size_t RowCount() const { return m_pair_of.size(); }

    // The pair of the shown table's `row`; null for an added row or a row
    // beyond the table.
    const RowPair* PairOf(std::size_t row) const;
    // True when `row` of the shown table has no partner in the other table.
    bool IsAdded(std::size_t row) const;
    // The change of `field` in `row`'s pair; null when the field is the same.
    const FieldChange* ChangeOf(std::size_t row, PitField field) const;

private:
    static constexpr uint32_t kNoPair = UINT32_MAX;

    std::shared_ptr<const PitTable> m_other;
    TableDiff m_diff;
    std::vector<uint32_t> m_pair_of;  // per shown row: index into Diff().pairs, or kNoPair
};
