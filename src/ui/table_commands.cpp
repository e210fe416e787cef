/*
 * Each command records in its constructor what it needs and changes nothing yet; the undo stack's
 * push then calls redo() for the first time. Changes go through PitDocument, and all commands but
 * the whole-table one then hint the rows to select. Stored row numbers stay valid because the
 * stack undoes and redoes in strict order, so a command meets the table as it was when recorded,
 * or as it left it.
 */
#include "table_commands.h"

#include <algorithm>
#include <utility>

#include "pit_document.h"

namespace {

// Consecutive rows as the int indexes Qt uses: first 4 and count 3 give 4, 5, 6.
QList<int> AsList(std::size_t first, std::size_t count) {
    QList<int> rows;
    for (std::size_t i = 0; i < count; ++i) rows.append(static_cast<int>(first + i));
    return rows;
}

QList<int> AsList(const std::vector<std::size_t>& rows) {
    QList<int> list;
    for (std::size_t row : rows) list.append(static_cast<int>(row));
    return list;
}

}  // namespace

// ---- SetRowCommand ----

SetRowCommand::SetRowCommand(PitDocument& document, std::size_t row, const PitItem& after,
                             const QString& text)
    : QUndoCommand(text),
      m_document(document),
      m_row(row),
      m_before(document.Table().Row(row)),
      m_after(after) {}

// Shared by redo and undo, which differ only in the row written. The range given to EditRows
// includes both ends, so one row is named twice.
void SetRowCommand::Set(const PitItem& item) {
    m_document.EditRows(m_row, m_row, [&](PitTable& table) { table.SetRow(m_row, item); });
    m_document.HintRows(AsList(m_row, 1));
}

void SetRowCommand::redo() { Set(m_after); }
void SetRowCommand::undo() { Set(m_before); }

// ---- InsertRowsCommand ----

InsertRowsCommand::InsertRowsCommand(PitDocument& document, std::size_t at,
                                     std::vector<PitItem> rows, const QString& text)
    : QUndoCommand(text), m_document(document), m_at(at), m_rows(std::move(rows)) {}

void InsertRowsCommand::redo() {
    m_document.InsertRows(m_at, m_rows);
    m_document.HintRows(AsList(m_at, m_rows.size()));
}

void InsertRowsCommand::undo() {
    m_document.RemoveRows(m_at, m_rows.size());
    // Counted after the removal. Rows inserted at 4 lead back to row 3, those at 0 to row 0; a
    // table left empty gets no hint.
    const std::size_t rows = m_document.Table().RowCount();
    // The row the inserted ones followed.
    if (rows > 0) m_document.HintRows(AsList(std::min(m_at == 0 ? 0 : m_at - 1, rows - 1), 1));
}

// ---- RemoveRowsCommand ----

RemoveRowsCommand::RemoveRowsCommand(PitDocument& document, std::vector<std::size_t> rows)
    : QUndoCommand(QObject::tr("Delete rows")), m_document(document) {
    // Copies the rows while they are still in the table and joins neighbours into runs: 2, 3, 7
    // become a run at 2 with two items and one at 7, as 2 + 2 is not 7. `rows` must not be empty,
    // since redo() reads the first run.
    for (std::size_t row : rows) {
        if (m_runs.empty() || m_runs.back().first + m_runs.back().items.size() != row)
            m_runs.push_back(Run{row, {}});
        m_runs.back().items.push_back(document.Table().Row(row));
    }
}

void RemoveRowsCommand::redo() {
    // Runs are removed from the back so that the earlier ones keep their row numbers: with runs at
    // 2 (two rows) and 7, removing the first one first would move row 7 to 5.
    PitDocument::ChangeGroup group(m_document);
    for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run)
        m_document.RemoveRows(run->first, run->items.size());
    // The row that now stands where the first deleted one stood.
    const std::size_t rows = m_document.Table().RowCount();
    // Deleting the last rows leaves nothing at that place, so the hint is held to the new last
    // row: rows 6 and 7 of 8 deleted give row 5.
    if (rows > 0) m_document.HintRows(AsList(std::min(m_runs.front().first, rows - 1), 1));
}

void RemoveRowsCommand::undo() {
    PitDocument::ChangeGroup group(m_document);
    QList<int> restored;
    // Front to back, the reverse of redo(): a run's number counts in the full table, so it is
    // right only once the runs before it are back.
    for (const Run& run : m_runs) {
        m_document.InsertRows(run.first, run.items);
        restored += AsList(run.first, run.items.size());
    }
    m_document.HintRows(restored);
}

// ---- MoveRowsCommand ----

MoveRowsCommand::MoveRowsCommand(PitDocument& document, std::vector<std::size_t> rows, bool up)
    : QUndoCommand(up ? QObject::tr("Move up") : QObject::tr("Move down")),
      m_document(document),
      m_rows(std::move(rows)),
      m_up(up) {
    for (std::size_t row : m_rows) m_movedRows.push_back(up ? row - 1 : row + 1);
}

// The range also covers the row that changes places with the moved ones: rows 2 and 3 moved up
// touch 1 to 3, moved down 2 to 4.
void MoveRowsCommand::Move(const std::vector<std::size_t>& rows, bool up) {
    const std::size_t first = up ? rows.front() - 1 : rows.front();
    const std::size_t last = up ? rows.back() : rows.back() + 1;
    m_document.EditRows(first, last, [&](PitTable& table) {
        if (up)
            MoveRowsUp(table, rows);
        else
            MoveRowsDown(table, rows);
    });
}

void MoveRowsCommand::redo() {
    Move(m_rows, m_up);
    m_document.HintRows(AsList(m_movedRows));
}

// Moves the rows back from where they landed: 2 and 3 moved up stand at 1 and 2, and moving those
// down restores the order.
void MoveRowsCommand::undo() {
    Move(m_movedRows, !m_up);
    m_document.HintRows(AsList(m_rows));
}

// ---- ResizeCommand ----

ResizeCommand::ResizeCommand(PitDocument& document, ResizePlan plan, const QString& text)
    : QUndoCommand(!text.isEmpty()           ? text
                   : plan.shifted.empty() ? QObject::tr("Resize")
                                          : QObject::tr("Resize and shift")),
      m_document(document),
      m_plan(std::move(plan)),
      m_first(m_plan.row),
      m_last(m_plan.row) {
    // Widens the range to span the resized row and all shifted ones, in whatever order the plan
    // lists them: row 5 with 3 and 8 shifted gives 3 to 8. It reads m_plan because the parameter
    // has been moved from.
    for (std::size_t row : m_plan.shifted) {
        m_first = std::min(m_first, row);
        m_last = std::max(m_last, row);
    }
}

void ResizeCommand::redo() {
    m_document.EditRows(m_first, m_last, [&](PitTable& table) { ApplyResize(table, m_plan); });
    m_document.HintRows(AsList(m_plan.row, 1));
}

void ResizeCommand::undo() {
    m_document.EditRows(m_first, m_last, [&](PitTable& table) { RevertResize(table, m_plan); });
    m_document.HintRows(AsList(m_plan.row, 1));
}

// ---- ReplaceTableCommand ----

ReplaceTableCommand::ReplaceTableCommand(PitDocument& document, PitTable after, const QString& text)
    : QUndoCommand(text),
      m_document(document),
      m_before(document.Table()),
      m_after(std::move(after)) {}

// Both whole tables are kept, so neither direction needs to know which rows differ.
void ReplaceTableCommand::redo() { m_document.ReplaceTable(m_after); }
void ReplaceTableCommand::undo() { m_document.ReplaceTable(m_before); }
