// Writes the README's screenshots: the main window with a PIT file loaded, the
// same table in edit mode, the table broken by two edits with the layout
// check's marks and list of findings, the layout map with a row selected, and
// a comparison (SYSTEM grown, the sample as the other file), grabbed from the
// windows' own painting. The sample is copied to a scratch home folder as
// ~/firmware/sample.pit, and the pictures show it so, as a user's file.
//   make_screenshots SAMPLE.pit OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "comparison_panel.h"
#include "edit/table_edit.h"
#include "findings_panel.h"
#include "main_dialog.h"
#include "pit_document.h"
#include "render/list_cells.h"
#include "window_parts.h"

namespace {

// Shows the window at its laid-out size, widened by what the columns grew to
// fit the table, so the pictures show every column whatever screen they are
// made on.
void ShowLaidOut(Cvarn_pit_viewerDlg& dialog) {
    const auto* list = dialog.findChild<QTableView*>(QStringLiteral("partitionList"));
    int grown = 0;
    for (int c = 0; c < kListColumnCount; ++c)
        grown += list->columnWidth(c) - ListColumns()[static_cast<std::size_t>(c)].width;
    dialog.resize(dialog.sizeHint() + QSize(std::max(grown, 0), 0));
    dialog.show();
}

// The scratch home folder written "~" in the window's texts (the recent
// list, the status bar, the comparison's line), as a user reads them.
void ShowHomeAsTilde(QWidget& window, const QString& home) {
    const auto tilde = [&](QString text) { return text.replace(home, QStringLiteral("~")); };
    for (QLabel* label : window.findChildren<QLabel*>()) label->setText(tilde(label->text()));
    for (QListWidget* list : window.findChildren<QListWidget*>()) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(tilde(list->item(i)->text()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/varn_pit_viewer/icon-256.png")));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) return 2;
    const QString out = QFileInfo(args[2]).absoluteFilePath();  // loading changes the folder

    QTemporaryDir scratch;
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString sample = home + QStringLiteral("/firmware/sample.pit");
    if (!QDir().mkpath(home + QStringLiteral("/firmware")) || !QFile::copy(args[1], sample))
        return 1;
    Cvarn_pit_viewerDlg dialog(
        QFile::encodeName(scratch.filePath("varn_pit_viewer.ini")).toStdString());
    if (!dialog.Document().Load(QFile::encodeName(sample).toStdString())) return 1;
    ShowLaidOut(dialog);
    if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
    ShowHomeAsTilde(dialog, home);
    auto* list = dialog.findChild<QTableView*>(QStringLiteral("partitionList"));
    list->selectRow(4);
    QTest::qWait(100);
    if (!dialog.grab().save(out + "/main-window.png")) return 1;

    dialog.Parts().xmlEdit->OnEditMode();
    QTest::qWait(100);
    if (!dialog.grab().save(out + "/edit-mode.png")) return 1;

    // BOOT grown by 1 MB into RECOVERY, and BOTA1 given BOTA0's id.
    Cvarn_pit_viewerDlg checked(
        QFile::encodeName(scratch.filePath("varn_pit_viewer.ini")).toStdString());
    if (!checked.Document().Load(QFile::encodeName(sample).toStdString())) return 1;
    PitTable broken;
    broken.SetHeader(checked.Table().Header());
    std::vector<PitItem> rows = checked.Table().Rows();
    rows[7].blklen += 2048;
    rows[4].partition_id = rows[3].partition_id;
    for (const PitItem& item : rows) broken.AppendRow(item);
    checked.Document().ReplaceTable(broken);
    ShowLaidOut(checked);
    if (!QTest::qWaitForWindowExposed(&checked)) return 1;
    ShowHomeAsTilde(checked, home);
    auto* line = checked.findChild<FindingsPanel*>(QStringLiteral("findingsLine"));
    line->ShowList();
    FindingsListDialog* findings = line->ListDialog();
    if (!QTest::qWaitForWindowExposed(findings)) return 1;
    findings->resize(760, 150);
    checked.findChild<QTableView*>(QStringLiteral("partitionList"))->selectRow(7);
    QTest::qWait(100);
    if (!checked.grab().save(out + "/layout-check.png")) return 1;
    if (!findings->grab().save(out + "/findings-list.png")) return 1;
    findings->close();

    // The layout map above the list, SYSTEM selected in the list.
    Cvarn_pit_viewerDlg mapped(
        QFile::encodeName(scratch.filePath("varn_pit_viewer.ini")).toStdString());
    if (!mapped.Document().Load(QFile::encodeName(sample).toStdString())) return 1;
    mapped.Parts().layoutMap->SetVisible(true);
    ShowLaidOut(mapped);
    if (!QTest::qWaitForWindowExposed(&mapped)) return 1;
    ShowHomeAsTilde(mapped, home);
    mapped.findChild<QTableView*>(QStringLiteral("partitionList"))->selectRow(16);
    QTest::qWait(100);
    if (!mapped.grab().save(out + "/layout-map.png")) return 1;

    // SYSTEM grown by 512 MB with the partitions after it moved along,
    // compared with the sample.
    PitTable grown = mapped.Table();
    const ResizePlan plan = PlanResize(grown, 16, grown.Row(16).blklen + 512 * 2048, true);
    if (!plan) return 1;
    ApplyResize(grown, plan);
    mapped.Document().ReplaceTable(grown);
    mapped.Parts().layoutMap->SetVisible(false);
    if (!mapped.Parts().comparison->CompareWithFile(QFile::encodeName(sample).toStdString()))
        return 1;
    mapped.findChild<QTableView*>(QStringLiteral("partitionList"))
        ->scrollTo(
            mapped.findChild<QTableView*>(QStringLiteral("partitionList"))->model()->index(20, 0));
    ShowHomeAsTilde(mapped, home);
    QTest::qWait(100);
    if (!mapped.grab().save(out + "/comparison.png")) return 1;
    return 0;
}
