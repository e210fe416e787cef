// The table the window shows and edits: header and rows, the file it came
// from, the undo history of its changes, and whether it differs from what was
// last loaded or saved. Every change of the table goes through here and ends
// with TableChanged(), the one signal that the list, the layout check and the
// layout map follow. The finer signals before it are for the list model,
// which must announce a change before it happens.
#pragma once

#include <QObject>
#include <QUndoStack>
#include <string>

#include "core/file_result.h"
#include "core/pit_records.h"

class PitDocument : public QObject {
    Q_OBJECT
public:
    explicit PitDocument(QObject* parent = nullptr);

    const PitTable& Table() const { return m_table; }
    // The file the table was last loaded from or saved to; empty before the first.
    const std::string& Path() const { return m_path; }
    // True while the table differs from what was last loaded or saved.
    bool IsModified() const { return !m_undo.isClean(); }
    // Every change made to the table, one step per command.
    QUndoStack& UndoStack() { return m_undo; }

    // Reads `path` as the new table, with a fresh history and nothing unsaved.
    // A failed read leaves the document exactly as it was.
    FileResult Load(const std::string& path);
    // The loaded state without a file: `table` shown, no path, no history.
    void Reset(PitTable table);

    // Replaces the header and the rows. The undo commands call this; the
    // history is theirs to keep.
    void ReplaceTable(PitTable table);

signals:
    void TableAboutToBeReset();
    void TableReset();
    // After every change of the header or the rows, whatever its kind.
    void TableChanged();
    // The path or the unsaved state changed (the window's title follows).
    void StateChanged();

private:
    PitTable m_table;
    std::string m_path;
    QUndoStack m_undo;
};
