#include "pit_document.h"

#include <utility>

#include "core/pit_file.h"

PitDocument::PitDocument(QObject* parent) : QObject(parent) {
    connect(&m_undo, &QUndoStack::cleanChanged, this, &PitDocument::StateChanged);
}

FileResult PitDocument::Load(const std::string& path) {
    PitTable table;
    if (FileResult read = ReadPitTable(path, table); !read) return read;
    m_path = path;
    m_undo.clear();
    ReplaceTable(std::move(table));
    emit StateChanged();
    return FileResult::Success();
}

void PitDocument::Reset(PitTable table) {
    m_path.clear();
    m_undo.clear();
    ReplaceTable(std::move(table));
    emit StateChanged();
}

void PitDocument::ReplaceTable(PitTable table) {
    emit TableAboutToBeReset();
    m_table = std::move(table);
    emit TableReset();
    emit TableChanged();
}
