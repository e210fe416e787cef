// "Compare with..." in the window: the sample against a copy with SYSTEM grown
// and the partitions after it shifted, marking exactly the changed cells;
// rows added and removed by edits while comparing; leaving (button, Escape,
// another load) clearing every mark; a failed read changing nothing; the
// table, its unsaved state and its history untouched throughout; and the
// list's picture the same with or without a comparison.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>
#include <set>
#include <utility>

#include "comparison_panel.h"
#include "core/pit_file.h"
#include "edit/table_edit.h"
#include "layout/row_comparison.h"
#include "main_dialog.h"
#include "partition_model.h"
#include "pit_document.h"
#include "render/list_cells.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

// Counts from 0, like the rows of the model and the row number shown in the panel.
constexpr std::size_t kSystemRow = 16;    // SYSTEM in the sample
// A block is 512 bytes, so 2048 blocks make 1 MB and the growth is 1048576 blocks.
constexpr uint32_t kGrowth = 512 * 2048;  // 512 MB in blocks

using Cell = std::pair<int, int>;  // row, column

// Reads the file anew on each call, so a caller can change its table without touching another's.
PitTable Sample() {
    PitTable table;
    if (!ReadPitTable(VARN_SAMPLE_PIT, table)) qFatal("cannot read the sample");
    return table;
}

// The sample with SYSTEM grown by 512 MB, the partitions after it moved along.
PitTable GrownSystem(ResizePlan* plan_out = nullptr) {
    PitTable table = Sample();
    // The plan is made on the unchanged table and then applied to it. Its shifted list names the
    // rows whose offset moves, and the tests build their expected marks from it.
    const ResizePlan plan =
        PlanResize(table, kSystemRow, table.Row(kSystemRow).blklen + kGrowth, true);
    if (!plan) qFatal("cannot grow SYSTEM: %s", plan.reason.c_str());
    ApplyResize(table, plan);
    // Handed out only once the plan has been applied; callers that need just the table pass
    // nothing.
    if (plan_out) *plan_out = plan;
    return table;
}

struct Window : ScratchWindow {
    void Load(const QString& name, const PitTable& table) {
        WritePit(File(name), table);
        // QVERIFY returns from this helper only. A failed load is recorded as a failure, but the
        // calling test goes on.
        QVERIFY(dialog->Document().Load(Bytes(File(name))).ok);
    }
    // Answers the file dialog with `path` and runs the command.
    void CompareWith(const QString& path) {
        // The answer has to be queued before the command runs, since the command asks for a file
        // at once.
        answers->open.push_back(path);
        dialog->Parts().comparison->OnCompareWith();
    }
    void Show() {
        dialog->show();
        dialog->activateWindow();
        // A widget has focus only while its window is active, so tests that check focus or send
        // keys by it need this wait.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    }
    QTableView* List() const { return dialog->findChild<QTableView*>("partitionList"); }
    QAbstractItemModel* Model() const { return List()->model(); }
    ComparisonPanel* Panel() const {
        return dialog->findChild<ComparisonPanel*>("comparisonPanel");
    }
    QVariant Data(int row, int column, int role) const {
        return Model()->index(row, column).data(role);
    }
    // Every cell with a mark of `mark`.
    std::set<Cell> Marked(PartitionListModel::DiffMark mark) const {
        std::set<Cell> cells;
        for (int row = 0; row < Model()->rowCount(); ++row) {
            for (int column = 0; column < kListColumnCount; ++column) {
                const QVariant value = Data(row, column, PartitionListModel::DiffMarkRole);
                // Validity is checked first because an invalid QVariant converts to 0, which could
                // be taken for a mark with that number.
                if (value.isValid() && value.toInt() == int(mark)) cells.insert({row, column});
            }
        }
        return cells;
    }
    std::set<Cell> AnyMark() const {
        std::set<Cell> cells = Marked(PartitionListModel::DiffMark::Changed);
        for (const Cell& cell : Marked(PartitionListModel::DiffMark::Added)) cells.insert(cell);
        return cells;
    }
    // Joins the first two columns of each line with a blank, as in: changed "SYSTEM" (row 16). The
    // third column holds the details and is left out.
    QStringList PanelLines() const {
        QStringList lines;
        QTreeWidget* list = Panel()->List();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            lines << list->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                         list->topLevelItem(i)->text(1);
        }
        return lines;
    }
};

// What must not change under a comparison.
struct DocumentState {
    // A copy, not a reference, so that a later change in the document shows up as a difference.
    std::vector<PitItem> rows;
    PitHdr header;
    bool modified = false;
    // Both numbers are needed: an undo moves the index but leaves the count of steps as it was.
    int steps = 0;
    int index = 0;

    explicit DocumentState(Cvarn_pit_viewerDlg& dialog)
        : rows(dialog.Table().Rows()),
          header(dialog.Table().Header()),
          modified(dialog.Document().IsModified()),
          steps(dialog.Document().UndoStack().count()),
          index(dialog.Document().UndoStack().index()) {}
    // Compares member by member, so a field added here is included without further work.
    bool operator==(const DocumentState&) const = default;
};

}  // namespace

class CompareViewTest : public QObject {
    Q_OBJECT
private slots:
    void grownSystemMarksExactlyItsCells();
    void followsEditsUntilLeft();
    void leavingClearsEveryMark();
    void failedReadChangesNothing();
    void contextMenuCompares();
    void pictureLeavesMarksOut_data();
    void pictureLeavesMarksOut();
};

void CompareViewTest::grownSystemMarksExactlyItsCells() {
    Window w;
    // Watches the model for the rest of the test and reports a broken model rule, such as a wrong
    // change signal, as a test failure.
    QAbstractItemModelTester tester(w.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    ResizePlan plan;
    w.Load("grown.pit", GrownSystem(&plan));
    QVERIFY(plan.shifted.size() >= 5);
    WritePit(w.File("sample.pit"), Sample());
    // An edit before comparing: the unsaved state and the history must stay.
    w.dialog->Document().UndoStack().push(new QUndoCommand(QStringLiteral("nothing")));
    const DocumentState before(*w.dialog);
    // isVisibleTo asks whether the panel would show along with the dialog, so the result does not
    // depend on the dialog being on screen.
    QVERIFY(!w.Panel()->isVisibleTo(w.dialog.get()));

    w.CompareWith(w.File("sample.pit"));
    QVERIFY(w.dialog->Parts().comparison->Comparison() != nullptr);
    QVERIFY(DocumentState(*w.dialog) == before);

    // Growing changes SYSTEM's length and the offsets of the rows behind it, and nothing else.
    // Comparing whole sets catches a surplus mark as well as a missing one.
    std::set<Cell> expected{{int(kSystemRow), kColBlkLength}};
    for (const std::size_t row : plan.shifted) expected.insert({int(row), kColBlkOffset});
    QCOMPARE(w.Marked(PartitionListModel::DiffMark::Changed), expected);
    QCOMPARE(w.Marked(PartitionListModel::DiffMark::Added), std::set<Cell>{});

    // Marked by more than colour, and the tooltip tells the other file's value.
    const int system = int(kSystemRow);
    const QFont font = w.Data(system, kColBlkLength, Qt::FontRole).value<QFont>();
    QVERIFY(font.bold() && font.underline());
    QCOMPARE(w.Data(system, kColBlkLength, Qt::BackgroundRole).value<QBrush>().color(),
             QGuiApplication::palette().color(QPalette::ToolTipBase));
    QCOMPARE(w.Data(system, kColBlkLength, Qt::ToolTipRole).toString(),
             QStringLiteral("In sample.pit: 4194304 (2048.00MB)"));
    const int shifted = int(plan.shifted.front());
    // Growing adds and removes no rows, so the same row number finds the old value in the sample.
    // The cell text may carry padding, hence the trim.
    QCOMPARE(w.Data(shifted, kColBlkOffset, Qt::ToolTipRole).toString(),
             QStringLiteral("In sample.pit: ") +
                 QString::fromStdU16String(ListCellText(Sample().Row(shifted), shifted,
                                                        kColBlkOffset, NumberFormat{false, true}))
                     .trimmed());
    // SYSTEM keeps its offset, so this cell next to a changed one must have neither a font nor a
    // tooltip of its own.
    QVERIFY(!w.Data(system, kColBlkOffset, Qt::FontRole).isValid());
    QVERIFY(!w.Data(system, kColBlkOffset, Qt::ToolTipRole).isValid());

    QVERIFY(w.Panel()->isVisibleTo(w.dialog.get()));
    // The shifted rows plus one for SYSTEM itself.
    QCOMPARE(w.Panel()->Summary()->text(),
             QStringLiteral("Compared with sample.pit: %1 changed").arg(plan.shifted.size() + 1));
    QCOMPARE(w.PanelLines().front(), QStringLiteral("changed \"SYSTEM\" (row 16)"));
    // "There" is the other file and "here" the loaded table: 4194304 + 1048576 = 5242880 blocks.
    QCOMPARE(w.Panel()->List()->topLevelItem(0)->text(2),
             QStringLiteral("blklen 4194304 (2048.00 MB) there, 5242880 (2560.00 MB) here"));
    QCOMPARE(w.PanelLines().size(), int(plan.shifted.size()) + 1);

    // A double click on a listed partition selects its row.
    QTreeWidget* list = w.Panel()->List();
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(w.List()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(w.List()->currentIndex().row(), shifted);
    // Jumping to a row is only a selection and must leave the document alone as well.
    QVERIFY(DocumentState(*w.dialog) == before);
}

void CompareViewTest::followsEditsUntilLeft() {
    Window w;
    w.Load("sample.pit", Sample());
    WritePit(w.File("other.pit"), Sample());
    w.CompareWith(w.File("other.pit"));
    QCOMPARE(w.Panel()->Summary()->text(),
             QStringLiteral("Compared with other.pit: no differences"));
    QCOMPARE(w.AnyMark(), std::set<Cell>{});

    // Deleting row 3 removes a partition, a new row is added after row 0.
    const QString removed_name = QString::fromLatin1(
        reinterpret_cast<const char*>(w.dialog->Table().Row(3).partname.data()));
    // The order counts: row 3 goes first, while the numbers still match the sample, and the new
    // row then lands at index 1, right after row 0.
    w.List()->selectRow(3);
    w.dialog->Parts().rows->OnDeleteRows();
    w.List()->selectRow(0);
    w.dialog->Parts().rows->OnInsertRow();
    QCOMPARE(w.Panel()->Summary()->text(),
             QStringLiteral("Compared with other.pit: 1 removed, 1 added"));
    // Removed partitions are listed before added ones. The removed line has no row number, since
    // the partition has no row in the loaded table.
    QCOMPARE(w.PanelLines(),
             (QStringList{"removed \"" + removed_name + "\"",
                          "added id " + QString::number(w.dialog->Table().Row(1).partition_id)}));
    // An added row has nothing to be compared with, so each of its cells is marked.
    std::set<Cell> added_row;
    for (int column = 0; column < kListColumnCount; ++column) added_row.insert({1, column});
    QCOMPARE(w.Marked(PartitionListModel::DiffMark::Added), added_row);
    // The old rows 1 and 2 now stand at 2 and 3, yet none of their cells counts as changed: a
    // position pushed along by an added or removed row is not a difference.
    QCOMPARE(w.Marked(PartitionListModel::DiffMark::Changed), std::set<Cell>{});
    QVERIFY(w.Data(1, kColPartName, Qt::FontRole).value<QFont>().italic());
    // After the layout check's notes about the new row.
    QVERIFY(w.Data(1, kColPartName, Qt::ToolTipRole)
                .toString()
                .endsWith(QStringLiteral("\n\nAdded: not in other.pit")));

    // Undone, the tables are the same again; a cell edit marks its cell.
    w.dialog->Document().UndoStack().undo();
    // The delete and the insert are one step each, so it takes two undos to get back to the
    // sample.
    w.dialog->Document().UndoStack().undo();
    QCOMPARE(w.AnyMark(), std::set<Cell>{});
    QVERIFY(w.Model()->setData(w.Model()->index(5, kColId), QStringLiteral("77"), Qt::EditRole));
    // The comparison is still on and follows the edit without being started again.
    QCOMPARE(w.AnyMark(), (std::set<Cell>{{5, kColId}}));
    // Moving a row up swaps two: the one out of order marks its Idx cell.
    w.List()->selectRow(9);
    w.dialog->Parts().rows->OnMoveRows(true);
    const std::set<Cell> marks = w.AnyMark();
    // One mark is left from the id edit and one comes from the move. Of two swapped rows only one
    // needs to count as moved, since the other is then in order.
    QCOMPARE(marks.size(), std::size_t(2));
    QVERIFY(marks.count({5, kColId}));
    // Either row of the swapped pair may be the one marked, so the test accepts both. A mark on
    // row 8 means that the row was 9 in the other file, and a mark on row 9 that it was 8.
    const int moved = marks.count({8, kColIdx}) ? 8 : 9;
    QVERIFY(marks.count({moved, kColIdx}));
    QVERIFY(w.Data(moved, kColIdx, Qt::ToolTipRole)
                .toString()
                .endsWith(QStringLiteral(
                              "Moved: row %1 in other.pit, out of the order of the rows around it")
                              .arg(moved == 8 ? 9 : 8)));
}

void CompareViewTest::leavingClearsEveryMark() {
    Window w;
    w.Load("grown.pit", GrownSystem());
    WritePit(w.File("sample.pit"), Sample());
    w.Show();

    // Checks that marks and panel are really there first; otherwise the checks for their absence
    // after leaving would prove nothing.
    const auto compare = [&] {
        w.CompareWith(w.File("sample.pit"));
        QVERIFY(!w.AnyMark().empty());
        QVERIFY(w.Panel()->isVisible());
    };
    // The state expected after each way out: no comparison held, no marks, a hidden panel and no
    // tooltip on the cell that had one.
    const auto left = [&] {
        QVERIFY(w.dialog->Parts().comparison->Comparison() == nullptr);
        QCOMPARE(w.AnyMark(), std::set<Cell>{});
        QVERIFY(!w.Panel()->isVisible());
        QVERIFY(!w.Data(int(kSystemRow), kColBlkLength, Qt::ToolTipRole).isValid());
    };

    compare();
    QTest::mouseClick(w.Panel()->LeaveButton(), Qt::LeftButton);
    left();
    QVERIFY(w.dialog->isVisible());

    // Escape in the panel leaves the comparison, not the window.
    compare();
    // Escape has to reach the panel's list. The same key would close an ordinary dialog, so the
    // window is checked for still being open.
    w.Panel()->List()->setFocus();
    QTest::keyClick(w.Panel()->List(), Qt::Key_Escape);
    left();
    QVERIFY(w.dialog->isVisible());
    // The panel that had the focus is now hidden, so the focus must have moved on to the partition
    // list.
    QVERIFY(w.List()->hasFocus());

    // Loading another file leaves it; edits afterwards mark nothing.
    compare();
    w.Load("sample.pit", Sample());
    left();
    // The same kind of edit marks a cell while a comparison is on, so a comparison still held
    // somewhere would show up here.
    QVERIFY(w.Model()->setData(w.Model()->index(5, kColId), QStringLiteral("77"), Qt::EditRole));
    left();
}

void CompareViewTest::failedReadChangesNothing() {
    Window w;
    w.Load("grown.pit", GrownSystem());
    WritePit(w.File("sample.pit"), Sample());
    QFile garbage(w.File("garbage.pit"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(10, 'x'));  // shorter than a header
    garbage.close();

    const struct {
        const char* file;
        const char* reason;
    } cases[] = {{"missing.pit", "No such file or directory"},
                 {"garbage.pit", "shorter than its 28-byte header"}};
    // The first pass fails with no comparison on, the second while one is held: a failed read must
    // neither start a comparison nor end or change the one there.
    for (const bool comparing : {false, true}) {
        if (comparing) w.CompareWith(w.File("sample.pit"));
        const std::set<Cell> marks = w.AnyMark();
        const QString summary = w.Panel()->Summary()->text();
        // Taken anew in each pass, after the comparison has started and before the failing reads.
        const DocumentState before(*w.dialog);
        for (const auto& c : cases) {
            // Set up before the command, so that it can answer the message box the command opens.
            // Exactly one box is expected for each failure.
            BoxAnswerer ok(QMessageBox::Ok);
            w.CompareWith(w.File(c.file));
            QCOMPARE(ok.Seen().count, 1);
            // The message names the file in full on its first line, and the reason follows below
            // it.
            QVERIFY2(ok.Seen().text.startsWith("Compare fail: " + w.File(c.file) + "\n"),
                     qPrintable(ok.Seen().text));
            QVERIFY2(ok.Seen().text.contains(QLatin1String(c.reason)), qPrintable(ok.Seen().text));
            // Non-null exactly when a comparison was on before the failed read.
            QCOMPARE(w.dialog->Parts().comparison->Comparison() != nullptr, comparing);
            QCOMPARE(w.AnyMark(), marks);
            QCOMPARE(w.Panel()->Summary()->text(), summary);
            QVERIFY(DocumentState(*w.dialog) == before);
        }
    }
    // Cancelling the file dialog does nothing either.
    const std::set<Cell> marks = w.AnyMark();
    // Nothing was queued in answers->open this time, so the file dialog has no path to give back.
    w.dialog->Parts().comparison->OnCompareWith();
    QCOMPARE(w.AnyMark(), marks);
}

void CompareViewTest::contextMenuCompares() {
    Window w;
    w.Load("grown.pit", GrownSystem());
    WritePit(w.File("sample.pit"), Sample());
    w.Show();
    // The file is queued before the menu is opened, because choosing the entry leads straight to
    // the file dialog.
    w.answers->open.push_back(w.File("sample.pit"));
    MenuAnswerer menu(QStringLiteral("Compare with..."));
    // Sends the signal a right click on the list would cause, without depending on the platform to
    // turn a mouse click into one.
    emit w.List()->customContextMenuRequested(QPoint(10, 10));
    QVERIFY(menu.Seen().items.contains(QStringLiteral("Compare with...")));
    // Retries for a while, since the comparison need not be in place as soon as the signal
    // returns.
    QTRY_VERIFY(w.dialog->Parts().comparison->Comparison() != nullptr);
    QVERIFY(!w.AnyMark().empty());
}

void CompareViewTest::pictureLeavesMarksOut_data() {
    QTest::addColumn<std::vector<int>>("selected");
    ResizePlan plan;
    // Called only for the plan, which names the shifted rows to select; the table it returns is
    // dropped.
    GrownSystem(&plan);
    QTest::newRow("visible list") << std::vector<int>{};
    // SYSTEM, two shifted rows and an unmarked row before them.
    QTest::newRow("chosen rows") << std::vector<int>{1, int(kSystemRow), int(plan.shifted[0]),
                                                     int(plan.shifted[1])};
}

void CompareViewTest::pictureLeavesMarksOut() {
    QFETCH(std::vector<int>, selected);
    Window w;
    // SYSTEM's row overlaps the next: the layout check marks it as well.
    PitTable grown = GrownSystem();
    PitItem system = grown.Row(kSystemRow);
    // 2048 blocks more, or 1 MB, after the rows behind SYSTEM have already been placed for the
    // smaller size.
    system.blklen += 2048;
    grown.SetRow(kSystemRow, system);
    w.Load("grown.pit", grown);
    WritePit(w.File("sample.pit"), Sample());
    w.Show();
    QTableView* list = w.List();
    // A precondition: without an icon on this row, the width check below would not show that icons
    // are kept out of the picture.
    QVERIFY(list->model()->headerData(int(kSystemRow), Qt::Vertical, Qt::DecorationRole).isValid());
    // Brings SYSTEM into the viewport; if it were scrolled away, the grabbed images could look
    // alike even with its marks drawn.
    list->scrollTo(list->model()->index(int(kSystemRow), 0), QAbstractItemView::PositionAtTop);
    for (const int row : selected) {
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QCoreApplication::processEvents();
    // Both images are taken after scrolling and selecting, so that the comparison is the only
    // thing that differs from the later pair.
    const QImage plain = w.dialog->Parts().list->Picture();
    const QImage shown = list->viewport()->grab().toImage();
    // The columns only: the marks column, with SYSTEM's icon, is left out.
    int columns_width = 0;
    for (const ListColumnInfo& column : ListColumns()) columns_width += column.width;
    QCOMPARE(plain.width(), columns_width);

    w.CompareWith(w.File("sample.pit"));
    QVERIFY(!w.AnyMark().empty());
    QCoreApplication::processEvents();
    // The list shows the marks...
    QVERIFY(list->viewport()->grab().toImage() != shown);
    // ...its picture does not.
    const QImage compared = w.dialog->Parts().list->Picture();
    // Compared before the pixels, so that a wrong size is reported as such.
    QCOMPARE(compared.size(), plain.size());
    QCOMPARE(compared, plain);
}

QTEST_MAIN(CompareViewTest)
#include "compare_view_test.moc"
