// The findings of one layout check, indexed by the rows they concern, for a
// list that marks its rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "layout/findings.h"

class RowFindings {
public:
    RowFindings() = default;
    // `findings` in report order; rows at `row_count` or beyond are not indexed.
    RowFindings(std::vector<Finding> findings, std::size_t row_count);

    const std::vector<Finding>& All() const { return m_findings; }
    const FindingTotals& Totals() const { return m_totals; }
    std::size_t RowCount() const { return m_worst.size(); }

    // The most severe finding that names `row`, if any.
    std::optional<Severity> Worst(std::size_t row) const;

    // Indices into All() of the findings that name `row`, in report order.
    std::span<const std::size_t> Of(std::size_t row) const;

private:
    std::vector<Finding> m_findings;
    FindingTotals m_totals;
    std::vector<uint8_t> m_worst;        // per row: 0 none, else 1 + Severity
    std::vector<std::size_t> m_first;    // per row and one more: start in m_indices
    std::vector<std::size_t> m_indices;  // finding indices, grouped by row
};
