/*
 * Compares the two tables once, on construction, and turns the list of pairs into a lookup by
 * shown row, so that later questions need no search through the pairs.
 */
#include "row_comparison.h"

#include <algorithm>

// The members' order matters: m_diff reads through m_other, which must be set first and not be
// null.
RowComparison::RowComparison(std::shared_ptr<const PitTable> other, const PitTable& shown)
    : m_other(std::move(other)),
      m_diff(CompareTables(*m_other, shown)),
      m_pair_of(shown.RowCount(), kNoPair) {
    for (std::size_t i = 0; i < m_diff.pairs.size(); ++i) {
        const std::size_t row = m_diff.pairs[i].b_row;
        if (row < m_pair_of.size()) m_pair_of[row] = static_cast<uint32_t>(i);
    }
}

const RowPair* RowComparison::PairOf(std::size_t row) const {
    if (row >= m_pair_of.size() || m_pair_of[row] == kNoPair) return nullptr;
    return &m_diff.pairs[m_pair_of[row]];
}

// False for a row beyond the table, though PairOf gives null there as well.
bool RowComparison::IsAdded(std::size_t row) const {
    return row < m_pair_of.size() && m_pair_of[row] == kNoPair;
}

const FieldChange* RowComparison::ChangeOf(std::size_t row, PitField field) const {
    const RowPair* pair = PairOf(row);
    if (pair == nullptr) return nullptr;
    const auto change = std::find_if(pair->changes.begin(), pair->changes.end(),
                                     [field](const FieldChange& c) { return c.field == field; });
    return change == pair->changes.end() ? nullptr : &*change;
}
