#include "file_chooser.h"

#include <QFileDialog>
#include <QStringList>

namespace {

const QStringList kPitFilters{QStringLiteral("PIT Files (*.pit)"), QStringLiteral("All Files (*)")};
const QStringList kWorkbookFilters{QStringLiteral("Excel Files (*.xls *.xlsx)"),
                                   QStringLiteral("All Files (*)")};

// Runs one file dialog; the question before replacing a file is the caller's.
QString Ask(QWidget* parent, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode,
            const QStringList& filters, const QString& suffix) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setDirectory(QDir::currentPath());
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

class DialogFileChooser : public FileChooser {
public:
    QString OpenPitFile(QWidget* parent) override {
        return Ask(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, kPitFilters,
                   QStringLiteral("pit"));
    }
    QString SavePitFile(QWidget* parent) override {
        return Ask(parent, QFileDialog::AcceptSave, QFileDialog::AnyFile, kPitFilters,
                   QStringLiteral("pit"));
    }
    QString SaveWorkbookFile(QWidget* parent) override {
        return Ask(parent, QFileDialog::AcceptSave, QFileDialog::AnyFile, kWorkbookFilters, {});
    }
};

}  // namespace

std::unique_ptr<FileChooser> MakeDialogFileChooser() {
    return std::make_unique<DialogFileChooser>();
}
