/*
 * Groups the findings' indices by row in one flat array with a start per row, and keeps each row's
 * worst severity beside it, so that neither lookup searches the findings.
 */
#include "row_findings.h"

#include <algorithm>

RowFindings::RowFindings(std::vector<Finding> findings, std::size_t row_count)
    : m_findings(std::move(findings)),
      m_totals(CountFindings(m_findings)),
      m_worst(row_count, 0),
      m_first(row_count + 1, 0) {
    // Two passes: count the findings of each row, then place their indices.
    for (const Finding& finding : m_findings) {
        for (const std::size_t row : finding.rows) {
            if (row < row_count) ++m_first[row + 1];
        }
    }
    // The counts sit one place up, so the running sum leaves each row's start in its own slot:
    // counts of 2, 0 and 1 give 0, 2, 2, 3.
    for (std::size_t row = 0; row < row_count; ++row) m_first[row + 1] += m_first[row];
    m_indices.resize(m_first[row_count]);
    // A copy that advances as rows fill, since Of still needs the starts in m_first.
    std::vector<std::size_t> next(m_first.begin(), m_first.end() - 1);
    for (std::size_t i = 0; i < m_findings.size(); ++i) {
        const auto mark = static_cast<uint8_t>(1 + static_cast<int>(m_findings[i].severity));
        for (const std::size_t row : m_findings[i].rows) {
            if (row >= row_count) continue;
            m_indices[next[row]++] = i;
            // Errors are the lowest Severity: the smallest mark is the worst.
            if (m_worst[row] == 0 || mark < m_worst[row]) m_worst[row] = mark;
        }
    }
}

std::optional<Severity> RowFindings::Worst(std::size_t row) const {
    if (row >= m_worst.size() || m_worst[row] == 0) return std::nullopt;
    return static_cast<Severity>(m_worst[row] - 1);
}

std::span<const std::size_t> RowFindings::Of(std::size_t row) const {
    // Checked against m_worst because a default-constructed object has an empty m_first.
    if (row >= m_worst.size()) return {};
    return std::span<const std::size_t>(m_indices).subspan(m_first[row],
                                                           m_first[row + 1] - m_first[row]);
}
