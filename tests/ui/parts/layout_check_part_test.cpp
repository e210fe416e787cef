// The layout check part: its findings follow every change of the table and
// are announced with it, the totals line rests in edit mode, and a table
// with errors is asked about before a save.
#include "layout_check_part.h"

#include <QSignalSpy>
#include <QTest>

#include "edit/table_edit.h"
#include "findings_panel.h"
#include "layout/layout_check.h"
#include "layout/row_findings.h"
#include "part_suites.h"
#include "pit_document.h"
#include "table_commands.h"

namespace {

using Findings = std::shared_ptr<const RowFindings>;

struct CheckWindow : PartWindow {
    LayoutCheckPart* part = new LayoutCheckPart(*document, window.get());
};

// SixRows() with BOOT grown into RECOVERY: one overlap error.
PitTable Overlapping() {
    PitTable table = SixRows();
    PitItem boot = table.Row(0);
    boot.blklen = 150;
    table.SetRow(0, boot);
    return table;
}

// Grows row 0 of the document's table over row 1: one overlap error.
void GrowFirstRow(PitDocument& document) {
    document.EditRows(0, 0, [](PitTable& table) {
        PitItem first = table.Row(0);
        first.blklen += 5;
        table.SetRow(0, first);
    });
}

// The messages of `findings`, beside those of a check of `table` now.
void CompareWithCheckOf(const RowFindings& findings, const PitTable& table) {
    std::vector<std::u16string> shown, expected;
    for (const Finding& finding : findings.All()) shown.push_back(finding.message);
    for (const Finding& finding : CheckLayout(table.Header(), table.Rows()))
        expected.push_back(finding.message);
    QCOMPARE(shown, expected);
    QCOMPARE(findings.RowCount(), table.RowCount());
}

// 300 rows that overlap their neighbours and share names and ids.
PitTable Crowded() {
    std::vector<PitItem> rows;
    for (uint32_t i = 0; i < 300; ++i)
        rows.push_back(fixtures::Entry("P" + std::to_string(i % 40), i % 97, 7 * i, 10 + i % 5));
    return fixtures::TableOf(rows);
}

}  // namespace

class LayoutCheckPartTest : public QObject {
    Q_OBJECT
private slots:
    void findingsFollowEveryChange();
    void totalsLineRestsInEditModeAndWithoutFindings();
    void saveWithErrorsIsAskedAbout();
    void everyKindOfCommandIsCheckedAsTheWholeTable();
    void largeTableIsCheckedOffTheWindowsThread();
    void resultForAChangedTableIsDropped();
    void saveWhileCheckingAsksAboutTheTableAsItIs();
};

void LayoutCheckPartTest::findingsFollowEveryChange() {
    CheckWindow w;
    QVERIFY(w.part->Findings() == nullptr);  // nothing to check before a load
    QSignalSpy announced(w.part, &LayoutCheckPart::FindingsChanged);

    w.Load(SixRows());
    w.document->UndoStack().push(
        new ReplaceTableCommand(*w.document, Overlapping(), QStringLiteral("grow")));
    w.document->UndoStack().undo();

    // One announcement per change, each with the findings of the table as
    // it was then, and the part answers the same findings afterwards.
    const std::vector<std::size_t> errors = {0, 1, 0};
    QCOMPARE(announced.count(), int(errors.size()));
    for (std::size_t i = 0; i < errors.size(); ++i) {
        const auto findings = announced.at(int(i)).at(0).value<Findings>();
        QVERIFY(findings != nullptr);
        QCOMPARE(findings->Totals().errors, errors[i]);
    }
    QCOMPARE(announced.last().at(0).value<Findings>(), w.part->Findings());
}

void LayoutCheckPartTest::totalsLineRestsInEditModeAndWithoutFindings() {
    CheckWindow w;
    QVERIFY(!w.part->Panel()->isEnabled());  // no findings yet
    w.part->SetEditing(true);
    w.Load(SixRows());  // a table checked while editing: still resting
    QVERIFY(!w.part->Panel()->isEnabled());
    w.part->SetEditing(false);
    QVERIFY(w.part->Panel()->isEnabled());
}

void LayoutCheckPartTest::saveWithErrorsIsAskedAbout() {
    CheckWindow w;
    w.Load(SixRows());
    {
        BoxAnswerer answerer(QMessageBox::No);
        QVERIFY(w.part->ConfirmSaveWithErrors());  // no errors: no question
        QCOMPARE(answerer.Seen().count, 0);
    }
    w.Load(Overlapping());
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        BoxAnswerer answerer(answer);
        QCOMPARE(w.part->ConfirmSaveWithErrors(), answer == QMessageBox::Yes);
        QCOMPARE(answerer.Seen().count, 1);
        QVERIFY(answerer.Seen().text.startsWith(QStringLiteral("The table has errors: \n")));
        QVERIFY(answerer.Seen().text.endsWith(QStringLiteral("\n\nSave anyway?")));
    }
}

// The part checks from an index that follows each change of the rows: after
// every kind of command, done, undone and done again, its findings are those
// of the whole table checked anew.
void LayoutCheckPartTest::everyKindOfCommandIsCheckedAsTheWholeTable() {
    CheckWindow w;
    w.Load(Crowded());
    PitDocument& document = *w.document;
    QUndoStack& undo = document.UndoStack();
    const auto row_with = [&](std::size_t row, auto change) {
        PitItem item = document.Table().Row(row);
        change(item);
        return item;
    };
    const auto check = [&](const char* step) {
        QVERIFY2(w.part->Findings() != nullptr, step);
        CompareWithCheckOf(*w.part->Findings(), document.Table());
    };
    const std::vector<std::size_t> removed_rows = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50, 299};
    const std::vector<std::pair<const char*, std::function<QUndoCommand*()>>> commands = {
        {"offset",
         [&] {
             return new SetRowCommand(document, 20, row_with(20, [](PitItem& i) { i.offset = 3; }),
                                      {});
         }},
        {"length",
         [&] {
             return new SetRowCommand(document, 21, row_with(21, [](PitItem& i) { i.blklen = 0; }),
                                      {});
         }},
        {"device",
         [&] {
             return new SetRowCommand(document, 22,
                                      row_with(22, [](PitItem& i) { i.device_type = 9; }), {});
         }},
        {"name",
         [&] {
             return new SetRowCommand(
                 document, 23, row_with(23, [](PitItem& i) { i.partname = fixtures::Name("P1"); }),
                 {});
         }},
        {"id",
         [&] {
             return new SetRowCommand(document, 24,
                                      row_with(24, [](PitItem& i) { i.partition_id = 0; }), {});
         }},
        {"insert one",
         [&] { return new InsertRowsCommand(document, 0, {document.Table().Row(5)}, {}); }},
        {"insert many",
         [&] {
             return new InsertRowsCommand(document, 100,
                                          std::vector<PitItem>(12, document.Table().Row(7)), {});
         }},
        {"remove", [&] { return new RemoveRowsCommand(document, removed_rows); }},
        {"move up",
         [&] {
             return new MoveRowsCommand(document, {30, 31, 40}, true);
         }},
        {"move down",
         [&] {
             return new MoveRowsCommand(document, {0, 1}, false);
         }},
        {"resize and shift",
         [&] { return new ResizeCommand(document, PlanResize(document.Table(), 60, 40, true)); }},
        {"replace", [&] { return new ReplaceTableCommand(document, SixRows(), {}); }},
    };
    for (const auto& [step, make] : commands) {
        undo.push(make());
        check(step);
    }
    while (undo.canUndo()) {
        undo.undo();
        check("undo");
    }
    while (undo.canRedo()) {
        undo.redo();
        check("redo");
    }
}

void LayoutCheckPartTest::largeTableIsCheckedOffTheWindowsThread() {
    CheckWindow w;
    QSignalSpy announced(w.part, &LayoutCheckPart::FindingsChanged);
    w.Load(LargeTable());
    // Nothing shown while the check runs: the old findings were about other rows.
    QVERIFY(w.part->CheckRunning());
    QVERIFY(w.part->Findings() == nullptr);
    QCOMPARE(w.part->Panel()->text(), QStringLiteral("Checking the layout..."));
    QTRY_VERIFY(!w.part->CheckRunning());
    QVERIFY(w.part->Findings() != nullptr);
    CompareWithCheckOf(*w.part->Findings(), w.document->Table());
    QCOMPARE(announced.count(), 2);
    QVERIFY(announced.at(0).at(0).value<Findings>() == nullptr);
    QCOMPARE(announced.at(1).at(0).value<Findings>(), w.part->Findings());
}

void LayoutCheckPartTest::resultForAChangedTableIsDropped() {
    CheckWindow w;
    QSignalSpy announced(w.part, &LayoutCheckPart::FindingsChanged);
    w.Load(LargeTable());
    // The table changes before the check of the loaded one can be taken:
    // that result is dropped, and only the changed table's findings come.
    GrowFirstRow(*w.document);
    QTRY_VERIFY(!w.part->CheckRunning());
    QTest::qWait(50);  // nothing more comes
    QCOMPARE(announced.count(), 3);
    QVERIFY(announced.at(0).at(0).value<Findings>() == nullptr);
    QVERIFY(announced.at(1).at(0).value<Findings>() == nullptr);
    const auto findings = announced.at(2).at(0).value<Findings>();
    QVERIFY(findings != nullptr);
    QCOMPARE(findings->Totals().errors, std::size_t{1});
    CompareWithCheckOf(*findings, w.document->Table());
}

void LayoutCheckPartTest::saveWhileCheckingAsksAboutTheTableAsItIs() {
    CheckWindow w;
    w.Load(LargeTable());
    GrowFirstRow(*w.document);
    QVERIFY(w.part->CheckRunning());
    QSignalSpy announced(w.part, &LayoutCheckPart::FindingsChanged);
    BoxAnswerer answerer(QMessageBox::No);
    QVERIFY(!w.part->ConfirmSaveWithErrors());
    QCOMPARE(answerer.Seen().count, 1);
    QVERIFY(answerer.Seen().text.contains(QStringLiteral("\"P0\" (row 0)")));
    // The check was done for the question; the worker's result is not shown.
    QVERIFY(!w.part->CheckRunning());
    QCOMPARE(announced.count(), 1);
    CompareWithCheckOf(*w.part->Findings(), w.document->Table());
    QTest::qWait(100);
    QCOMPARE(announced.count(), 1);
}

VARN_PART_SUITE(LayoutCheckPartTest);
#include "layout_check_part_test.moc"
