// The Load and Save commands and the recent list of the main window.
#include <unistd.h>

#include <QFile>
#include <QListWidget>

#include "file_chooser.h"
#include "main_dialog.h"
#include "message_box.h"
#include "partition_model.h"

namespace {

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

FileResult Cvarn_pit_viewerDlg::LoadPitFile(const std::string& path) {
    m_model->ClearRows();
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    // Relative names and the next file dialog start in the file's folder.
    if (const std::string folder = FolderOfPath(path); !folder.empty()) {
        [[maybe_unused]] const int ignored = chdir(folder.c_str());
    }

    PitHdr header = m_model->Header();
    std::vector<PitItem> rows;
    const FileResult read =
        ReadPitFile(path, header, [&rows](const PitItem& item) { rows.push_back(item); });
    // A failed read leaves the list empty and the previous header in place.
    if (!read) return read;

    m_model->SetHeader(header);
    m_model->SetRows(std::move(rows));
    setWindowTitle(QString::fromLatin1(kWindowTitle) + QStringLiteral(" - ") + PathText(path));
    AddRecentFile(path);
    UpdateHeaderLine();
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

void Cvarn_pit_viewerDlg::OnLoad() {
    const QString chosen = m_chooser->OpenPitFile(this);
    if (chosen.isEmpty()) return;
    const std::string path = PathBytes(chosen);
    if (FileResult loaded = LoadPitFile(path); !loaded) ShowLoadFailure(path, loaded);
}

void Cvarn_pit_viewerDlg::OnSave() {
    const QString chosen = m_chooser->SavePitFile(this);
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

void Cvarn_pit_viewerDlg::LoadRecentList() {
    m_recent.LoadRecentList();
    FillRecentList();
}

void Cvarn_pit_viewerDlg::FillRecentList() {
    m_recentList->clear();
    for (const std::string& path : m_recent.Entries()) {
        auto* item = new QListWidgetItem(PathText(path), m_recentList);
        item->setData(Qt::UserRole, QByteArray::fromStdString(path));
    }
}

void Cvarn_pit_viewerDlg::SaveRecentList() {
    m_recent.SaveRecentList();  // a settings file that cannot be written is left as it was
}

void Cvarn_pit_viewerDlg::AddRecentFile(const std::string& path) {
    m_recent.AddRecentFile(path);  // the list in the window changes even when the file cannot
    FillRecentList();
}

void Cvarn_pit_viewerDlg::OnRecentDoubleClick() {
    const QList<QListWidgetItem*> selected = m_recentList->selectedItems();
    if (selected.isEmpty()) return;
    const std::string path = selected.front()->data(Qt::UserRole).toByteArray().toStdString();
    if (FileResult loaded = LoadPitFile(path); !loaded) ShowLoadFailure(path, loaded);
}
