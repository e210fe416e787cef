// The comparison part: it keeps the other file's table and compares again
// after every change, leaves at a load before anything compares the new
// table, says why a file cannot be compared, and rests in edit mode.
#include "comparison_part.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

#include "comparison_panel.h"
#include "layout/row_comparison.h"
#include "part_suites.h"
#include "partition_list_part.h"
#include "partition_model.h"
#include "table_commands.h"

namespace {

struct CompareWindow : PartWindow {
    std::shared_ptr<ScriptedChooser::Answers> answers =
        std::make_shared<ScriptedChooser::Answers>();
    ScriptedChooser chooser{answers};
    PartitionListPart* list = new PartitionListPart(*document, QFont(), window.get());
    ComparisonPart* part = new ComparisonPart(*document, *list, chooser, window.get());

    // Whether any cell of the list is marked as differing.
    bool AnyMark() const {
        const PartitionListModel* model = list->Model();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->data(model->index(r, c), PartitionListModel::DiffMarkRole).isValid())
                    return true;
        return false;
    }
};

// SixRows() without CACHE.
PitTable FiveRows() {
    PitTable table = SixRows();
    table.RemoveRows(3, 1);
    return table;
}

}  // namespace

class ComparisonPartTest : public QObject {
    Q_OBJECT
private slots:
    void comparesAgainAfterEveryEdit();
    void loadLeavesBeforeTheNewTableIsShown();
    void unreadableFileChangesNothing();
    void restsInEditMode();
};

void ComparisonPartTest::comparesAgainAfterEveryEdit() {
    CompareWindow w;
    WritePit(w.File("other.pit"), FiveRows());
    w.Load(SixRows());
    QVERIFY(w.part->CompareWithFile(Bytes(w.File("other.pit"))).ok);
    QVERIFY(w.part->Comparison() != nullptr);
    QVERIFY(w.AnyMark());  // CACHE is only in the table shown
    QVERIFY(w.part->Panel()->isVisibleTo(w.window.get()));

    // CACHE removed: the two tables are the same, the comparison stays.
    w.document->UndoStack().push(new RemoveRowsCommand(*w.document, {3}));
    QVERIFY(w.part->Comparison() != nullptr);
    QVERIFY(!w.AnyMark());
    w.document->UndoStack().undo();
    QVERIFY(w.AnyMark());
    QVERIFY(!w.document->IsModified());  // comparing never changes the table

    w.part->Leave();
    QVERIFY(w.part->Comparison() == nullptr);
    QVERIFY(!w.AnyMark());
    QVERIFY(!w.part->Panel()->isVisibleTo(w.window.get()));
}

void ComparisonPartTest::loadLeavesBeforeTheNewTableIsShown() {
    CompareWindow w;
    WritePit(w.File("other.pit"), FiveRows());
    w.Load(SixRows());
    QVERIFY(w.part->CompareWithFile(Bytes(w.File("other.pit"))).ok);

    // Whatever follows the table sees no comparison left by the load: none
    // is made of the new table and thrown away.
    std::vector<bool> comparing_at_change;
    QObject::connect(w.document, &PitDocument::TableChanged, w.window.get(),
                     [&] { comparing_at_change.push_back(w.part->Comparison() != nullptr); });
    w.Load(SixRows(), QStringLiteral("again.pit"));
    QCOMPARE(comparing_at_change, std::vector<bool>{false});
    QVERIFY(!w.AnyMark());
    QVERIFY(!w.part->Panel()->isVisibleTo(w.window.get()));
}

void ComparisonPartTest::unreadableFileChangesNothing() {
    CompareWindow w;
    w.Load(SixRows());
    WritePit(w.File("other.pit"), FiveRows());
    QVERIFY(w.part->CompareWithFile(Bytes(w.File("other.pit"))).ok);
    const auto before = w.part->Comparison();

    w.answers->open.push_back(w.File("missing.pit"));
    BoxAnswerer answerer(QMessageBox::Ok);
    w.part->OnCompareWith();
    QCOMPARE(answerer.Seen().count, 1);
    QCOMPARE(
        answerer.Seen().text,
        QStringLiteral("Compare fail: %1\nNo such file or directory").arg(w.File("missing.pit")));
    QCOMPARE(w.part->Comparison(), before);
    QVERIFY(w.AnyMark());
}

void ComparisonPartTest::restsInEditMode() {
    CompareWindow w;
    w.Load(SixRows());
    w.part->SetEditing(true);
    QVERIFY(!w.part->CompareButton()->isEnabled());
    QVERIFY(!w.part->CompareAction()->isEnabled());
    w.answers->open.push_back(w.File("table.pit"));
    w.part->OnCompareWith();  // not even asked for a file
    QCOMPARE(w.answers->open.size(), std::size_t{1});
    w.part->SetEditing(false);
    QVERIFY(w.part->CompareButton()->isEnabled());
    QVERIFY(w.part->CompareAction()->isEnabled());
}

VARN_PART_SUITE(ComparisonPartTest);
#include "comparison_part_test.moc"
