// The layout check in the window: a broken table loaded, its rows marked with
// the style's icons and tooltips, the totals line, the findings list whose
// double click selects rows, the check after every change, and the question
// before a table with errors is saved.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "findings_panel.h"
#include "layout/row_findings.h"
#include "main_dialog.h"
#include "partition_model.h"
#include "pit_document.h"
#include "pit_fixtures.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

// Each test builds its own window, with the settings file in a temporary directory, so no state
// passes from one test to the next. Members are destroyed in reverse order: the dialog goes before
// the directory that holds its files.
struct Window {
    QTemporaryDir dir;
    // Shared with the chooser that the dialog takes over, so a test can still queue paths after
    // the window is built.
    std::shared_ptr<ScriptedChooser::Answers> answers =
        std::make_shared<ScriptedChooser::Answers>();
    std::unique_ptr<Cvarn_pit_viewerDlg> dialog;

    Window() {
        dialog = std::make_unique<Cvarn_pit_viewerDlg>(Bytes(dir.filePath("varn_pit_viewer.ini")),
                                                       std::make_unique<ScriptedChooser>(answers));
    }
    QString File(const QString& name) const { return dir.filePath(name); }
    QTableView* List() const { return dialog->findChild<QTableView*>("partitionList"); }
    FindingsPanel* Line() const { return dialog->findChild<FindingsPanel*>("findingsLine"); }
    // An invalid QVariant means the row has no finding; otherwise the value is the Severity as an
    // int.
    QVariant Severity(int row) const {
        return List()->model()->index(row, 0).data(PartitionListModel::FindingSeverityRole);
    }
    // The marks column is the list's vertical header, so the icon comes from headerData and not
    // from a cell.
    QVariant Mark(int row) const {
        return List()->model()->headerData(row, Qt::Vertical, Qt::DecorationRole);
    }
    QString ToolTip(int row, int column) const {
        return List()->model()->index(row, column).data(Qt::ToolTipRole).toString();
    }
    // Sorted because the selection model promises no row order, and the tests compare with
    // ascending lists.
    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        for (const QModelIndex& index : List()->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// The typical table with BOOT (row 7) grown into RECOVERY (row 8), BOTA1
// (row 4) carrying BOTA0's id and DQMDBG (row 20) without a name: two
// errors, one warning, and the note about USERDATA's zero length (row 30).
PitTable BrokenTable() {
    const PitTable typical = fixtures::TypicalEmmcTable();
    PitTable broken;
    broken.SetHeader(typical.Header());
    std::vector<PitItem> rows = typical.Rows();
    // BOOT grows from 0x8000 to 0x8800 blocks. It ended right where RECOVERY begins, so all 2048
    // added blocks are shared. everyChangeIsChecked searches for the grown length in the XML, so
    // the two must change together.
    rows[7].blklen += 2048;
    rows[4].partition_id = rows[3].partition_id;
    rows[20].partname = fixtures::Name("");
    for (const PitItem& item : rows) broken.AppendRow(item);
    return broken;
}

}  // namespace

// QtTest runs each private slot as a test and feeds savingAskedWithErrors from the slot of the
// same name ending in _data.
class LayoutCheckViewTest : public QObject {
    Q_OBJECT
private slots:
    void nothingLoadedNothingShown();
    void brokenTableIsMarked();
    void findingsListSelectsRows();
    void everyChangeIsChecked();
    void savingAskedWithErrors_data();
    void savingAskedWithErrors();
};

void LayoutCheckViewTest::nothingLoadedNothingShown() {
    Window w;
    QVERIFY(w.Line() != nullptr);
    QVERIFY(!w.Line()->isEnabled());
    QCOMPARE(w.Line()->text(), QString());
    // Findings() is null until a table is loaded, so code that reads it must allow for that.
    QVERIFY(w.dialog->Parts().layoutCheck->Findings() == nullptr);
}

void LayoutCheckViewTest::brokenTableIsMarked() {
    Window w;
    // Attached before the load, so the tester also watches the model while the table comes in; a
    // broken model rule fails this test.
    QAbstractItemModelTester tester(w.List()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString file = w.File("broken.pit");
    WritePit(file, BrokenTable());
    QVERIFY(w.dialog->Document().Load(Bytes(file)).ok);

    QVERIFY(w.Line()->isEnabled());
    QCOMPARE(w.Line()->text(), QStringLiteral("2 errors, 1 warning, 1 note"));
    QVERIFY(!w.Line()->icon().isNull());

    // An invalid severity stands for an unmarked row. A finding about two rows marks both: 3 and 4
    // share an id, 7 and 8 overlap. Row 9 shows that the mark does not run on past RECOVERY.
    const struct {
        int row;
        QVariant severity;
    } rows[] = {
        {0, QVariant()},
        {3, int(Severity::Error)},
        {4, int(Severity::Error)},
        {7, int(Severity::Error)},
        {8, int(Severity::Error)},
        {9, QVariant()},
        {20, int(Severity::Warning)},
        {30, int(Severity::Note)},
    };
    for (const auto& r : rows) {
        QCOMPARE(w.Severity(r.row), r.severity);
        // The marks column shows an icon exactly on the marked rows.
        QCOMPARE(w.Mark(r.row).isValid(), r.severity.isValid());
        if (r.severity.isValid()) {
            QVERIFY(!w.Mark(r.row).value<QIcon>().isNull());
            QVERIFY(!w.ToolTip(r.row, 6).isEmpty());
        } else {
            QCOMPARE(w.ToolTip(r.row, 6), QString());
        }
    }
    // Both block numbers are inclusive: 67651 - 65604 + 1 = 2048 blocks, and at 512 bytes each
    // that is 1.00 MB.
    QCOMPARE(w.ToolTip(7, 0),
             QStringLiteral("error overlap: \"BOOT\" (row 7) and \"RECOVERY\" (row 8) share 2048 "
                            "blocks (1.00 MB) on eMMC: blocks 65604 to 67651"));
    QCOMPARE(w.List()->model()->headerData(7, Qt::Vertical, Qt::ToolTipRole).toString(),
             w.ToolTip(7, 0));
    // The marks column sits before "Idx"; the twelve columns keep their widths.
    QVERIFY(!w.List()->verticalHeader()->isHidden());
    QCOMPARE(w.List()->columnWidth(0), 46);
}

void LayoutCheckViewTest::findingsListSelectsRows() {
    Window w;
    const QString file = w.File("broken.pit");
    WritePit(file, BrokenTable());
    QVERIFY(w.dialog->Document().Load(Bytes(file)).ok);
    // The window must be laid out and exposed before the clicks below, which are aimed by widget
    // geometry.
    w.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.dialog.get()));

    QTest::mouseClick(w.Line(), Qt::LeftButton);
    FindingsListDialog* list = w.Line()->ListDialog();
    QVERIFY(list != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QTreeWidget* tree = list->List();
    // Two errors, one warning and one note, in that order, so index 2 is the warning about the
    // nameless row 20 and index 3 the note.
    QCOMPARE(tree->topLevelItemCount(), 4);
    QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("duplicate-id"));
    QCOMPARE(tree->topLevelItem(1)->text(1), QStringLiteral("overlap"));
    QCOMPARE(tree->topLevelItem(1)->text(2), QStringLiteral("7, 8"));
    QCOMPARE(tree->topLevelItem(3)->text(0), QStringLiteral("note"));

    // A double click on the overlap selects both of its rows in the list.
    tree->scrollToItem(tree->topLevelItem(1));
    // visualItemRect answers in viewport coordinates, so the clicks go to the tree's viewport and
    // not to the tree itself. The scroll comes first because it can move the item.
    const QRect rect = tree->visualItemRect(tree->topLevelItem(1));
    // As a real double click arrives: a click, then the double click.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QCOMPARE(w.SelectedRows(), (std::vector<int>{7, 8}));
    // The first row of the finding also becomes the current one.
    QCOMPARE(w.List()->currentIndex().row(), 7);

    // Enter on a finding does the same.
    tree->setCurrentItem(tree->topLevelItem(2));
    QTest::keyClick(tree, Qt::Key_Return);
    // The new selection replaces rows 7 and 8 instead of adding to them.
    QCOMPARE(w.SelectedRows(), (std::vector<int>{20}));

    // A new check refreshes the open list.
    PitTable fixed = fixtures::TypicalEmmcTable();
    // The dialog is still open here. The typical table leaves one finding, USERDATA's zero length,
    // so the three others must go.
    w.dialog->Document().ReplaceTable(fixed);
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("zero-length"));
}

void LayoutCheckViewTest::everyChangeIsChecked() {
    Window w;
    const QString file = w.File("typical.pit");
    WritePit(file, fixtures::TypicalEmmcTable());
    QVERIFY(w.dialog->Document().Load(Bytes(file)).ok);
    QCOMPARE(w.Line()->text(), QStringLiteral("0 errors, 0 warnings, 1 note"));
    QCOMPARE(w.Severity(7), QVariant());

    // Replaces the table without a file, so the check has to follow the document and not only a
    // load.
    w.dialog->Document().ReplaceTable(BrokenTable());
    QCOMPARE(w.Line()->text(), QStringLiteral("2 errors, 1 warning, 1 note"));
    QCOMPARE(w.Severity(7), QVariant(int(Severity::Error)));

    // An applied XML edit: the broken table's text, made whole again.
    BoxAnswerer yes(QMessageBox::Yes);
    // OnEditMode toggles: this call opens the text, and the second one below applies it and
    // leaves. The answerer has to exist before that second call, whose question it answers with
    // Yes.
    w.dialog->Parts().xmlEdit->OnEditMode();
    QVERIFY(!w.Line()->isEnabled());  // the findings are about the list, not the text
    auto* editor = w.dialog->findChild<QPlainTextEdit*>("xmlEdit");
    QString text = editor->toPlainText();
    // Without this guard, a change in how the XML writes numbers would make the replacement do
    // nothing, and the failure would show only later.
    QVERIFY(text.contains(QStringLiteral("blklen=\"0x00008800\"")));
    text.replace(QStringLiteral("blklen=\"0x00008800\""), QStringLiteral("blklen=\"0x00008000\""));
    editor->setPlainText(text);
    w.dialog->Parts().xmlEdit->OnEditMode();
    QVERIFY(!w.dialog->Parts().xmlEdit->IsEditing());
    QVERIFY(w.Line()->isEnabled());
    // Only the overlap is mended: the shared id stays as the one error and the missing name as the
    // warning.
    QCOMPARE(w.Line()->text(), QStringLiteral("1 error, 1 warning, 1 note"));
    QCOMPARE(w.Severity(7), QVariant());
}

// The buttons travel as int, which QtTest can store in a column as it is, and are cast back in the
// test.
void LayoutCheckViewTest::savingAskedWithErrors_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("Save anyway") << int(QMessageBox::Yes) << true;
    QTest::newRow("No") << int(QMessageBox::No) << false;
}

void LayoutCheckViewTest::savingAskedWithErrors() {
    QFETCH(int, answer);
    QFETCH(bool, written);
    Window w;
    const QString file = w.File("broken.pit");
    WritePit(file, BrokenTable());
    QVERIFY(w.dialog->Document().Load(Bytes(file)).ok);
    const QString target = w.File("saved.pit");
    // The chooser takes its path from this queue, so a path still there at the end shows that it
    // was never asked.
    w.answers->save.push_back(target);

    // Must be in place before the click, since the question is modal and would otherwise wait for
    // a user.
    BoxAnswerer answerer(static_cast<QMessageBox::StandardButton>(answer));
    w.dialog->findChild<QPushButton*>("saveButton")->click();
    QCOMPARE(answerer.Seen().count, 1);
    QCOMPARE(answerer.Seen().caption, QStringLiteral("varn_pit_viewer"));
    QCOMPARE(answerer.Seen().icon, QMessageBox::Question);
    QCOMPARE(answerer.Seen().buttons, QMessageBox::Yes | QMessageBox::No);
    // Only the two errors are listed, in the order of the findings list; the warning and the note
    // are left out.
    QCOMPARE(answerer.Seen().text,
             QStringLiteral("The table has errors: \n"
                            "partition id 4 is carried by 2 rows: \"BOTA0\" (row 3), \"BOTA1\" "
                            "(row 4)\n"
                            "\"BOOT\" (row 7) and \"RECOVERY\" (row 8) share 2048 blocks (1.00 MB) "
                            "on eMMC: blocks 65604 to 67651\n\nSave anyway?"));
    QCOMPARE(QFile::exists(target), written);
    // The file chooser was asked only when the answer was to save.
    QCOMPARE(w.answers->save.empty(), written);
}

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class.
QTEST_MAIN(LayoutCheckViewTest)
#include "layout_check_view_test.moc"
