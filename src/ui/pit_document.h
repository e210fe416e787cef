// The table the window shows and edits: header and rows, the file it came
// from, the undo history of its changes, and whether it differs from what was
// last loaded or saved. Every change of the table goes through here and ends
// with TableChanged(), the one signal that the list, the layout check and the
// layout map follow. The finer signals before it are for the list model,
// which must announce a change before it happens. Loaded() and Saved() tell
// what a load or a save means beyond the table: the recent list, where the
// file dialogs start, and the end of a comparison follow them.
#pragma once

#include <QList>
#include <QObject>
#include <QUndoStack>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/atomic_file.h"
#include "core/file_result.h"
#include "core/pit_records.h"

// The most entries a table in the window may have: the list, the layout
// check and the map hold a few hundred bytes for each, and a larger table
// would exhaust the memory of the machines the window runs on. varn_pit
// reads tables of any size.
inline constexpr std::size_t kMaxWindowRows = 2'000'000;

class PitDocument : public QObject {
    Q_OBJECT
public:
    explicit PitDocument(QObject* parent = nullptr);
    ~PitDocument() override;

    const PitTable& Table() const { return *m_table; }
    // The table as it is now, shared with work done off the window's thread
    // (the layout check and map of a large table): a later change leaves
    // it as it is (the document then changes a copy of its own).
    std::shared_ptr<const PitTable> Snapshot() const { return m_table; }
    // The file the table was last loaded from or saved to; empty before the first.
    // For a table read from a package, the package.
    const std::string& Path() const { return m_path; }
    // The package member the table was read from, as the archive stores its
    // path; empty for a table read from (or saved to) a PIT file.
    const std::string& Member() const { return m_member; }
    // "PATH", or "PACKAGE:MEMBER" for a table read from a package: the title
    // and the status line name the table so.
    std::string Place() const;
    // The file Save proposes: the file shown, or for a table read from a
    // package the member's name beside the package (a save never writes
    // into a package).
    std::string SaveProposal() const;
    // True while the table differs from what was last loaded or saved.
    bool IsModified() const { return !m_undo.isClean(); }
    // Every change made to the table, one step per command.
    QUndoStack& UndoStack() { return m_undo; }

    // Reads `path` as the new table, with a fresh history and nothing unsaved,
    // and says Loaded(path) before TableChanged(). A failed read leaves the
    // document exactly as it was and says nothing. A file of more than
    // kMaxWindowRows records is refused before it is read.
    FileResult Load(const std::string& path);
    // The same with a table already read from `path` (on another thread),
    // or from its package member `member`.
    void Adopt(const std::string& path, PitTable table, const std::string& member = {});
    // Writes the table to `path` with `count` set to the rows written; from
    // then on the table, as written, counts as saved there (the history
    // stays, so the steps before the save can still be undone), and says
    // Saved(path). A failed save changes nothing.
    FileResult Save(const std::string& path, WriteMode mode);
    // The loaded state without a file: `table` shown, no path, no history.
    void Reset(PitTable table);

    // ---- changes, made by the undo commands (the history is theirs) ----
    void ReplaceTable(PitTable table);
    // Runs `edit` on the table, which changes rows first..last in place.
    void EditRows(std::size_t first, std::size_t last, const std::function<void(PitTable&)>& edit);
    void InsertRows(std::size_t at, std::span<const PitItem> rows);
    void RemoveRows(std::size_t first, std::size_t count);
    // Tells the view which rows a change concerns (it selects them).
    void HintRows(const QList<int>& rows) { emit RowsToSelect(rows); }

    // Makes the changes made while it lives end in one TableChanged().
    class ChangeGroup {
    public:
        explicit ChangeGroup(PitDocument& document) : m_document(document) {
            ++m_document.m_groupDepth;
        }
        ~ChangeGroup();
        ChangeGroup(const ChangeGroup&) = delete;
        ChangeGroup& operator=(const ChangeGroup&) = delete;

    private:
        PitDocument& m_document;
    };

signals:
    void TableAboutToBeReset();
    void TableReset();
    void RowsAboutToBeInserted(int first, int last);
    void RowsInserted();
    void RowsAboutToBeRemoved(int first, int last);
    void RowsRemoved();
    void RowsChanged(int first, int last);
    // After every change of the header or the rows, whatever its kind.
    void TableChanged();
    // The path or the unsaved state changed (the window's title follows).
    void StateChanged();
    // A load from `path` (a PIT file or a package) replaced the table; TableChanged() follows, so
    // whatever belongs to the old table can be dropped before anything
    // recomputes for the new one.
    void Loaded(const std::string& path);
    // The table was saved to `path`.
    void Saved(const std::string& path);
    void RowsToSelect(const QList<int>& rows);

private:
    void NoteChange();
    // The table to change: a copy of its own while a snapshot is shared.
    PitTable& Writable();

    std::shared_ptr<PitTable> m_table = std::make_shared<PitTable>();
    std::string m_path;
    std::string m_member;
    QUndoStack m_undo;
    int m_groupDepth = 0;
    bool m_changePending = false;
};
