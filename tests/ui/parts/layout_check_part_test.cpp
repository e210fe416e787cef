// The layout check part: its findings follow every change of the table and
// are announced with it, the totals line rests in edit mode, and a table
// with errors is asked about before a save.
#include "layout_check_part.h"

#include <QSignalSpy>
#include <QTest>

#include "findings_panel.h"
#include "layout/row_findings.h"
#include "part_suites.h"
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

}  // namespace

class LayoutCheckPartTest : public QObject {
    Q_OBJECT
private slots:
    void findingsFollowEveryChange();
    void totalsLineRestsInEditModeAndWithoutFindings();
    void saveWithErrorsIsAskedAbout();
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

VARN_PART_SUITE(LayoutCheckPartTest);
#include "layout_check_part_test.moc"
