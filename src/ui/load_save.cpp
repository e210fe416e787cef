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

void Cvarn_pit_viewerDlg::EnterFolderOf(const std::string& path) {
    // Relative names and the next file dialog start in the file's folder.
    if (const std::string folder = FolderOfPath(path); !folder.empty()) {
        [[maybe_unused]] const int ignored = chdir(folder.c_str());
    }
}

FileResult Cvarn_pit_viewerDlg::LoadPitFile(const std::string& path) {
    // A failed read leaves the table, the header line, the title and the
    // unsaved state as they were.
    const FileResult read = m_document->Load(path);
    if (!read) return read;
    LeaveComparison();  // a comparison is of the table it was started on
    EnterFolderOf(path);
    AddRecentFile(path);
    return read;
}

FileResult Cvarn_pit_viewerDlg::SavePitFile(const std::string& path, WriteMode mode) {
    const FileResult saved = m_document->Save(path, mode);
    if (!saved) return saved;
    EnterFolderOf(path);
    AddRecentFile(path);
    return saved;
}

bool Cvarn_pit_viewerDlg::MaybeSaveChanges() {
    if (!m_document->IsModified()) return true;
    const std::string& path = m_document->Path();
    const QString name = path.empty() ? QStringLiteral("the table") : PathText(path);
    switch (AskSaveChanges(this, name)) {
        case QMessageBox::Save:
            return SaveToChosenFile();
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

void Cvarn_pit_viewerDlg::ShowLoadFailure(const std::string& path, const FileResult& result) {
    ShowMessage(this, QStringLiteral("Load fail: %1\n%2")
                          .arg(PathText(path), QString::fromStdString(result.reason)));
}

void Cvarn_pit_viewerDlg::LoadAndReport(const std::string& path) {
    if (FileResult loaded = LoadPitFile(path); !loaded) ShowLoadFailure(path, loaded);
}

void Cvarn_pit_viewerDlg::OnLoad() {
    if (!MaybeSaveChanges()) return;
    const QString chosen = m_chooser->OpenPitFile(this, PathText(m_document->Path()));
    if (chosen.isEmpty()) return;
    LoadAndReport(PathBytes(chosen));
}

void Cvarn_pit_viewerDlg::OnSave() { SaveToChosenFile(); }

bool Cvarn_pit_viewerDlg::SaveToChosenFile() {
    if (!ConfirmSaveWithErrors()) return false;
    const QString chosen = m_chooser->SavePitFile(this, PathText(m_document->Path()));
    if (chosen.isEmpty()) return false;
    const std::string path = PathBytes(chosen);
    WriteMode mode = WriteMode::Create;
    if (FileExists(path)) {
        if (ShowMessage(this, QStringLiteral("over write?? !!!"),
                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return false;
        mode = WriteMode::Replace;
    }
    if (FileResult saved = SavePitFile(path, mode); !saved) {
        ShowMessage(this, QStringLiteral("Save fail: %1\n%2")
                              .arg(PathText(path), QString::fromStdString(saved.reason)));
        return false;
    }
    return true;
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
    // Taken first: saving the changes refills the list and deletes its items.
    const std::string path = selected.front()->data(Qt::UserRole).toByteArray().toStdString();
    if (MaybeSaveChanges()) LoadAndReport(path);
}
