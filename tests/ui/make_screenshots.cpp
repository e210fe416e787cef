// Writes the README's screenshots: the main window with a PIT file loaded and
// the same table in edit mode, grabbed from the window's own painting.
//   make_screenshots SAMPLE.pit OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "main_dialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/varn_pit_viewer/icon-256.png")));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) return 2;
    const QString sample = QFileInfo(args[1]).absoluteFilePath();
    const QString out = QFileInfo(args[2]).absoluteFilePath();  // loading changes the folder

    QTemporaryDir scratch;
    Cvarn_pit_viewerDlg dialog(
        QFile::encodeName(scratch.filePath("varn_pit_viewer.ini")).toStdString());
    if (!dialog.LoadPitFile(QFile::encodeName(sample).toStdString())) return 1;
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
    auto* list = dialog.findChild<QTableView*>(QStringLiteral("partitionList"));
    list->selectRow(4);
    QTest::qWait(100);
    if (!dialog.grab().save(out + "/main-window.png")) return 1;

    dialog.OnEditMode();
    QTest::qWait(100);
    if (!dialog.grab().save(out + "/edit-mode.png")) return 1;
    return 0;
}
