#include "file_chooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "settings/ini_file.h"

namespace {

const QStringList kPitFilters{QStringLiteral("PIT Files (*.pit)"), QStringLiteral("All Files (*)")};
// Load opens a PIT file or the firmware package that holds one.
const QStringList kOpenFilters{
    QStringLiteral("PIT Files and Packages (*.pit *.tar *.md5 *.gz *.tgz *.zip)"),
    QStringLiteral("PIT Files (*.pit)"), QStringLiteral("All Files (*)")};
const QStringList kPackageFilters{QStringLiteral("Packages (*.tar *.md5 *.gz *.tgz *.zip)"),
                                  QStringLiteral("All Files (*)")};
const QStringList kWorkbookFilters{QStringLiteral("Excel Workbook (*.xlsx)"),
                                   QStringLiteral("All Files (*)")};

// What one dialog asks for, and where it starts.
struct Request {
    QFileDialog::AcceptMode accept;
    QFileDialog::FileMode mode;
    const QStringList& filters;
    QString suffix;
    QString folder;  // the folder to start in; empty for the folder of the file shown
    QString name;    // the file name proposed in it; empty for none
};

// Runs one file dialog; the question before replacing a file is the caller's.
// `fallback` is where it starts when the request names no folder.
QString Ask(QWidget* parent, const Request& request, const QString& fallback) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(request.accept);
    dialog.setFileMode(request.mode);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setDirectory(!request.folder.isEmpty() ? request.folder
                        : !fallback.isEmpty()     ? fallback
                                                  : QDir::currentPath());
    if (!request.name.isEmpty()) dialog.selectFile(request.name);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

class DialogFileChooser : public FileChooser {
public:
    explicit DialogFileChooser(std::string settings_path)
        : m_settings_path(std::move(settings_path)) {}

    QString OpenPitFile(QWidget* parent, const QString& current) override {
        return Remember(kPitFolderKey, Ask(parent,
                                           {QFileDialog::AcceptOpen,
                                            QFileDialog::ExistingFile,
                                            kOpenFilters,
                                            QStringLiteral("pit"),
                                            PitFolder(current),
                                            {}},
                                           ShownFolder()));
    }
    QString SavePitFile(QWidget* parent, const QString& current) override {
        const QString name = current.isEmpty() ? QString() : QFileInfo(current).fileName();
        return Remember(kPitFolderKey,
                        Ask(parent,
                            {QFileDialog::AcceptSave, QFileDialog::AnyFile, kPitFilters,
                             QStringLiteral("pit"), PitFolder(current), name},
                            ShownFolder()));
    }
    QString SaveWorkbookFile(QWidget* parent) override {
        return Remember(kWorkbookFolderKey, Ask(parent,
                                                {QFileDialog::AcceptSave,
                                                 QFileDialog::AnyFile,
                                                 kWorkbookFilters,
                                                 {},
                                                 SavedFolder(kWorkbookFolderKey),
                                                 {}},
                                                ShownFolder()));
    }

    QString ChoosePackageMember(QWidget* parent, const QString& package,
                                const QStringList& members) override {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Choose the table"));
        dialog.setLabelText(
            QStringLiteral("%1 holds %2 PIT tables. Open:")
                .arg(QFileInfo(package).fileName())
                .arg(members.size()));
        dialog.setComboBoxItems(members);
        dialog.setComboBoxEditable(false);
        dialog.setOption(QInputDialog::UseListViewForComboBoxItems, true);
        if (dialog.exec() != QDialog::Accepted) return {};
        return dialog.textValue();
    }

    QStringList ChooseImageSources(QWidget* parent, const QString& current) override {
        // A file dialog chooses files or a folder, never both: the kind comes first.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Check images"),
                        QStringLiteral("Where are the partition images?"), QMessageBox::Cancel,
                        parent);
        QPushButton* folder =
            box.addButton(QStringLiteral("In a &folder..."), QMessageBox::AcceptRole);
        QPushButton* packages =
            box.addButton(QStringLiteral("In &packages..."), QMessageBox::AcceptRole);
        box.setDefaultButton(packages);
        box.exec();
        const QString start = !current.isEmpty() ? PitFolder(current) : SavedFolder(kImagesFolderKey);
        if (box.clickedButton() == folder) {
            QFileDialog dialog(parent, QStringLiteral("Check images: the folder of the images"));
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            dialog.setDirectory(!start.isEmpty() ? start : QDir::currentPath());
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
            const QString chosen = dialog.selectedFiles().front();
            RememberFolder(kImagesFolderKey, chosen + QStringLiteral("/."));
            return {chosen};
        }
        if (box.clickedButton() != packages) return {};
        QFileDialog dialog(parent, QStringLiteral("Check images: the packages"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(kPackageFilters);
        dialog.setDirectory(!start.isEmpty() ? start : QDir::currentPath());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        const QStringList chosen = dialog.selectedFiles();
        RememberFolder(kImagesFolderKey, chosen.front());
        return chosen;
    }

    void FollowFile(const QString& path) override { m_shown = path; }

private:
    // The folder of the file the window shows last, when it still exists.
    QString ShownFolder() const {
        if (m_shown.isEmpty()) return {};
        const QString folder = QFileInfo(m_shown).absolutePath();
        return QFileInfo(folder).isDir() ? folder : QString();
    }

    // The PIT dialogs start beside the file shown, else where the last one ended.
    QString PitFolder(const QString& current) const {
        if (!current.isEmpty()) {
            const QString folder = QFileInfo(current).absolutePath();
            if (QFileInfo(folder).isDir()) return folder;
        }
        return SavedFolder(kPitFolderKey);
    }

    // The folder kept under `key`, when it still exists.
    QString SavedFolder(const char* key) const {
        IniFile ini;
        ini.Load(m_settings_path);
        const std::optional<std::string> saved = ini.Value(kFileDialogSection, key);
        if (!saved || saved->empty()) return {};
        const QString folder = QFile::decodeName(QByteArray::fromStdString(*saved));
        return QFileInfo(folder).isDir() ? folder : QString();
    }

    // Keeps the folder of a chosen file for the next run, and passes the choice on.
    // A settings file that cannot be written is left as it was.
    QString Remember(const char* key, const QString& chosen) const {
        if (chosen.isEmpty()) return chosen;
        RememberFolder(key, chosen);
        return chosen;
    }

    // Keeps the folder of `chosen` under `key`.
    void RememberFolder(const char* key, const QString& chosen) const {
        const std::string folder =
            QFile::encodeName(QFileInfo(chosen).absolutePath()).toStdString();
        IniFile::Update(m_settings_path,
                        [&](IniFile& ini) { ini.SetValue(kFileDialogSection, key, folder); });
    }

    std::string m_settings_path;
    QString m_shown;  // the file the window shows (last loaded or saved)
};

}  // namespace

std::unique_ptr<FileChooser> MakeDialogFileChooser(std::string settings_path) {
    return std::make_unique<DialogFileChooser>(std::move(settings_path));
}
