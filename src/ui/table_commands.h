// The undo steps of the table: each change made in the list (a cell, a row
// command, a resize) and each applied XML edit is one command on the
// document's undo stack. A command keeps what it needs to undo itself
// exactly, and tells the view which rows to select after redo and undo.
#pragma once

#include <QUndoCommand>
#include <cstddef>
#include <vector>

#include "core/pit_records.h"
#include "edit/table_edit.h"

class PitDocument;

// One cell edited: the row before and after.
class SetRowCommand : public QUndoCommand {
public:
    SetRowCommand(PitDocument& document, std::size_t row, const PitItem& after,
                  const QString& text);
    void redo() override;
    void undo() override;

private:
    void Set(const PitItem& item);
    PitDocument& m_document;
    std::size_t m_row;
    PitItem m_before, m_after;
};

// Rows inserted at one place ("Insert row", "Duplicate").
class InsertRowsCommand : public QUndoCommand {
public:
    InsertRowsCommand(PitDocument& document, std::size_t at, std::vector<PitItem> rows,
                      const QString& text);
    void redo() override;
    void undo() override;

private:
    PitDocument& m_document;
    std::size_t m_at;
    std::vector<PitItem> m_rows;
};

// Rows deleted, anywhere in the table; undo puts each back in its place.
class RemoveRowsCommand : public QUndoCommand {
public:
    // `rows` ascending and distinct.
    RemoveRowsCommand(PitDocument& document, std::vector<std::size_t> rows);
    void redo() override;
    void undo() override;

private:
    struct Run {
        std::size_t first;
        std::vector<PitItem> items;
    };
    PitDocument& m_document;
    std::vector<Run> m_runs;  // ascending, each a block of adjacent rows
};

// Rows moved one place up or down.
class MoveRowsCommand : public QUndoCommand {
public:
    // `rows` ascending and distinct, and movable that way.
    MoveRowsCommand(PitDocument& document, std::vector<std::size_t> rows, bool up);
    void redo() override;
    void undo() override;

private:
    void Move(const std::vector<std::size_t>& rows, bool up);
    PitDocument& m_document;
    std::vector<std::size_t> m_rows, m_movedRows;
    bool m_up;
};

// A partition's length changed, with the later partitions of its device
// moved along when the plan says so.
class ResizeCommand : public QUndoCommand {
public:
    // `text` names the step in the undo history ("Resize", "Resize and
    // shift" when empty).
    ResizeCommand(PitDocument& document, ResizePlan plan, const QString& text = {});
    void redo() override;
    void undo() override;

private:
    PitDocument& m_document;
    ResizePlan m_plan;
    std::size_t m_first, m_last;  // the rows the change touches
};

// The whole table replaced (an applied XML edit).
class ReplaceTableCommand : public QUndoCommand {
public:
    ReplaceTableCommand(PitDocument& document, PitTable after, const QString& text);
    void redo() override;
    void undo() override;

private:
    PitDocument& m_document;
    PitTable m_before, m_after;
};
