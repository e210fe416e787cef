// The Load and Save commands and the recent list of the main window.
#include <unistd.h>

#include <QFile>
#include <QListWidget>

#include "core/paths.h"
#include "core/pit_file.h"
#include "file_chooser.h"
#include "main_dialog.h"
#include "message_box.h"
#include "pit_document.h"

namespace {

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

FileResult Cvarn_pit_viewerDlg::LoadPitFile(const std::string& path) {
    // A failed read leaves the list empty, no file named in the title and the
    // previous header in place.
    PitTable emptied;
    emptied.SetHeader(Table().Header());
    m_document->Reset(std::move(emptied));
    // Relative names and the next file dialog start in the file's folder.
    if (const std::string folder = FolderOfPath(path); !folder.empty()) {
        [[maybe_unused]] const int ignored = chdir(folder.c_str());
    }

    const FileResult read = m_document->Load(path);
    if (read) AddRecentFile(path);
    return read;
}

FileResult Cvarn_pit_viewerDlg::SavePitFile(const std::string& path, WriteMode mode) {
    // The header is written as held except its count, which states the
    // records actually written, so the file never claims records it lacks.
    PitHdr header = Table().Header();
    header.count = static_cast<uint32_t>(Table().RowCount());
    if (FileResult written = WritePitFile(path, mode, header, Table().Rows()); !written)
        return written;
    if (FileResult reloaded = LoadPitFile(path); !reloaded)
        return FileResult::Failure("saved, but reading it back failed: " + reloaded.reason);
    return FileResult::Success();
}

void Cvarn_pit_viewerDlg::ShowLoadFailure(const std::string& path, const FileResult& result) {
    ShowMessage(this, QStringLiteral("Load fail: %1\n%2")
                          .arg(PathText(path), QString::fromStdString(result.reason)));
}

void Cvarn_pit_viewerDlg::LoadAndReport(const std::string& path) {
    if (FileResult loaded = LoadPitFile(path); !loaded) ShowLoadFailure(path, loaded);
}

void Cvarn_pit_viewerDlg::OnLoad() {
    const QString chosen = m_chooser->OpenPitFile(this, PathText(m_document->Path()));
    if (chosen.isEmpty()) return;
    LoadAndReport(PathBytes(chosen));
}

void Cvarn_pit_viewerDlg::OnSave() {
    const QString chosen = m_chooser->SavePitFile(this, PathText(m_document->Path()));
    if (chosen.isEmpty()) return;
    const std::string path = PathBytes(chosen);
    WriteMode mode = WriteMode::Create;
    if (FileExists(path)) {
        if (ShowMessage(this, QStringLiteral("over write?? !!!"),
                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        mode = WriteMode::Replace;
    }
    if (FileResult saved = SavePitFile(path, mode); !saved) {
        ShowMessage(this, QStringLiteral("Save fail: %1\n%2")
                              .arg(PathText(path), QString::fromStdString(saved.reason)));
    }
}

void Cvarn_pit_viewerDlg::FillRecentList() {
    m_recentList->clear();
    for (const std::string& path : m_recent.Entries()) {
        auto* item = new QListWidgetItem(PathText(path), m_recentList);
        item->setData(Qt::UserRole, QByteArray::fromStdString(path));
    }
}

void Cvarn_pit_viewerDlg::AddRecentFile(const std::string& path) {
    // The list in the window changes even when the settings file cannot be
    // written; that file is then left as it was.
    m_recent.AddRecentFile(path);
    FillRecentList();
}

void Cvarn_pit_viewerDlg::OnRecentDoubleClick() {
    const QList<QListWidgetItem*> selected = m_recentList->selectedItems();
    if (selected.isEmpty()) return;
    LoadAndReport(selected.front()->data(Qt::UserRole).toByteArray().toStdString());
}
