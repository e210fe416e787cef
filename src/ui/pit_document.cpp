#include "pit_document.h"

#include <utility>

#include "core/pit_file.h"
#include "own_copy.h"

PitDocument::PitDocument(QObject* parent) : QObject(parent) {
    connect(&m_undo, &QUndoStack::cleanChanged, this, &PitDocument::StateChanged);
}

PitDocument::~PitDocument() {
    // The stack empties itself as it goes and would say so to a window that
    // is itself being taken down.
    m_undo.blockSignals(true);
}

PitDocument::ChangeGroup::~ChangeGroup() {
    if (--m_document.m_groupDepth == 0 && m_document.m_changePending) {
        m_document.m_changePending = false;
        emit m_document.TableChanged();
    }
}

void PitDocument::NoteChange() {
    if (m_groupDepth > 0)
        m_changePending = true;
    else
        emit TableChanged();
}

PitTable& PitDocument::Writable() { return OwnCopy(m_table); }

std::string PitDocument::Place() const {
    return m_member.empty() ? m_path : m_path + ":" + m_member;
}

std::string PitDocument::SaveProposal() const {
    if (m_member.empty()) return m_path;
    const std::size_t slash = m_path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1);
    const std::size_t member_slash = m_member.rfind('/');
    return folder +
           (member_slash == std::string::npos ? m_member : m_member.substr(member_slash + 1));
}

FileResult PitDocument::Load(const std::string& path) {
    PitTable table;
    TableReadControl control;
    control.max_records = kMaxWindowRows;
    if (FileResult read = ReadPitTable(path, table, control); !read) return read;
    Adopt(path, std::move(table));
    return FileResult::Success();
}

void PitDocument::Adopt(const std::string& path, PitTable table, const std::string& member) {
    m_path = path;
    m_member = member;
    m_undo.clear();
    {
        ChangeGroup group(*this);  // TableChanged() after Loaded()
        ReplaceTable(std::move(table));
        emit Loaded(path);
    }
    emit StateChanged();
}

FileResult PitDocument::Save(const std::string& path, WriteMode mode) {
    // The header is written as held except its count, which states the
    // records actually written, so the file never claims records it lacks.
    PitHdr header = m_table->Header();
    header.count = static_cast<uint32_t>(m_table->RowCount());
    if (FileResult written = WritePitFile(path, mode, header, m_table->Rows()); !written)
        return written;
    // What counts as saved is what was written, not what the path holds now:
    // another program may already have replaced the file.
    m_path = path;
    m_member.clear();
    if (header != m_table->Header()) {
        Writable().SetHeader(header);  // the count the file now states
        NoteChange();
    }
    m_undo.setClean();
    emit StateChanged();
    emit Saved(path);
    return FileResult::Success();
}

void PitDocument::Reset(PitTable table) {
    m_path.clear();
    m_member.clear();
    m_undo.clear();
    ReplaceTable(std::move(table));
    emit StateChanged();
}

void PitDocument::ReplaceTable(PitTable table) {
    emit TableAboutToBeReset();
    // A new table of its own: a snapshot of the old one stays as it was.
    m_table = std::make_shared<PitTable>(std::move(table));
    emit TableReset();
    NoteChange();
}

void PitDocument::EditRows(std::size_t first, std::size_t last,
                           const std::function<void(PitTable&)>& edit) {
    edit(Writable());
    emit RowsChanged(static_cast<int>(first), static_cast<int>(last));
    NoteChange();
}

void PitDocument::InsertRows(std::size_t at, std::span<const PitItem> rows) {
    if (rows.empty()) return;
    emit RowsAboutToBeInserted(static_cast<int>(at), static_cast<int>(at + rows.size() - 1));
    Writable().InsertRows(at, rows);
    emit RowsInserted();
    NoteChange();
}

void PitDocument::RemoveRows(std::size_t first, std::size_t count) {
    if (count == 0) return;
    emit RowsAboutToBeRemoved(static_cast<int>(first), static_cast<int>(first + count - 1));
    Writable().RemoveRows(first, count);
    emit RowsRemoved();
    NoteChange();
}
