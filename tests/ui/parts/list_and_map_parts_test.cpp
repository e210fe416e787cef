// The partition list part and the layout map part: the list selects the
// rows a change concerns, fits its columns at a load and at a change of
// format, and rests its boxes in edit mode; the map shows the table with
// the findings it is given, selects a clicked partition's rows, keeps the
// "Map" box's choice and rests in edit mode.
#include <QCheckBox>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "layout/layout_check.h"
#include "layout/row_findings.h"
#include "layout_map_part.h"
#include "layout_map_widget.h"
#include "part_suites.h"
#include "partition_list_part.h"
#include "partition_model.h"
#include "partition_view.h"

namespace {

struct ListWindow : PartWindow {
    PartitionListPart* list = new PartitionListPart(*document, QFont(), window.get());
};

struct MapWindow : ListWindow {
    LayoutMapPart* part = new LayoutMapPart(*document, *list, Settings(), window.get());
};

std::vector<int> Selected(const PartitionListPart& list) { return list.View()->SelectedRows(); }

// The findings of the document's table, given to the map as the check gives them.
void CheckFor(MapWindow& w) {
    const PitTable& table = w.document->Table();
    w.part->SetFindings(std::make_shared<const RowFindings>(
        CheckLayout(table.Header(), table.Rows()), table.RowCount()));
}

}  // namespace

class ListAndMapPartsTest : public QObject {
    Q_OBJECT
private slots:
    void listSelectsTheRowsAChangeConcerns();
    void listFitsColumnsAtLoadAndFormat();
    void listBoxesRestInEditMode();
    void mapFollowsFindingsAndSelection();
    void mapBoxKeepsItsChoice();
    void largeTableIsDrawnOffTheWindowsThread();
    void mapOfAFailedCheckShowsTheTable();
};

void ListAndMapPartsTest::listSelectsTheRowsAChangeConcerns() {
    ListWindow w;
    w.Load(SixRows());
    w.document->HintRows({2, 3});
    QCOMPARE(Selected(*w.list), (std::vector<int>{2, 3}));
    QCOMPARE(w.list->CurrentRow(), std::optional<std::size_t>(2));
    w.list->ChooseRows({4});
    QCOMPARE(w.list->SelectedRows(), std::vector<std::size_t>{4});
}

void ListAndMapPartsTest::listFitsColumnsAtLoadAndFormat() {
    ListWindow w;
    QSignalSpy fitted(w.list, &PartitionListPart::ColumnsFitted);
    w.Load(SixRows());
    QCOMPARE(fitted.count(), 1);
    w.list->HexBox()->click();
    QCOMPARE(fitted.count(), 2);
    QCOMPARE(w.list->Format().hex, true);
    w.document->HintRows({1});  // not a load: the widths stay
    QCOMPARE(fitted.count(), 2);
}

void ListAndMapPartsTest::listBoxesRestInEditMode() {
    ListWindow w;
    for (const bool editing : {true, false}) {
        w.list->SetEditing(editing);
        QCOMPARE(w.list->HexBox()->isEnabled(), !editing);
        QCOMPARE(w.list->MbBox()->isEnabled(), !editing);
    }
}

void ListAndMapPartsTest::mapFollowsFindingsAndSelection() {
    MapWindow w;
    w.part->SetVisible(true);
    w.window->show();
    w.Load(SixRows());
    const PitTable& table = w.document->Table();
    w.part->SetFindings(std::make_shared<const RowFindings>(
        CheckLayout(table.Header(), table.Rows()), table.RowCount()));
    QTRY_VERIFY(!w.part->Map()->Scene().strips.empty());

    w.list->View()->SelectRowList({1, 2});
    QCOMPARE(w.part->Map()->PaintState().selected, (std::set<std::size_t>{1, 2}));
    emit w.part->Map()->RowsClicked({4});
    QCOMPARE(Selected(*w.list), std::vector<int>{4});

    for (const bool editing : {true, false}) {
        w.part->SetEditing(editing);
        QCOMPARE(w.part->Map()->isEnabled(), !editing);
    }
}

void ListAndMapPartsTest::mapBoxKeepsItsChoice() {
    MapWindow w;
    w.part->MapBox()->setChecked(false);
    QVERIFY(!w.part->Map()->isVisibleTo(w.window.get()));
    QFile settings(QFile::decodeName(QByteArray::fromStdString(w.Settings())));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("[LAYOUT_MAP]\nvisible=0\n"));

    LayoutMapPart again(*w.document, *w.list, w.Settings(), w.window.get());
    QVERIFY(!again.MapBox()->isChecked());
    again.SetVisible(true);
    QVERIFY(again.MapBox()->isChecked());
}

void ListAndMapPartsTest::largeTableIsDrawnOffTheWindowsThread() {
    MapWindow w;
    w.part->SetVisible(true);
    w.window->show();
    LayoutMapWidget* map = w.part->Map();
    w.Load(LargeTable());
    w.part->SetFindings(nullptr, true);  // as the check says while it runs
    QVERIFY(map->Scene().strips.empty());
    QCOMPARE(map->Scene().empty_text, std::u16string(u"Waiting for the layout check..."));

    CheckFor(w);
    while (!map->BuildRunning()) QCoreApplication::processEvents();
    QVERIFY(map->Scene().strips.empty());  // not before the worker's scene comes
    // The table changes while its map is drawn: that map is dropped, and the
    // map shows the changed table's.
    w.document->EditRows(0, 0, [](PitTable& table) {
        PitItem first = table.Row(0);
        first.blklen += 5;
        table.SetRow(0, first);
    });
    CheckFor(w);
    QTRY_VERIFY(map->ShowsTable());
    const PitTable& table = w.document->Table();
    const LayoutScene expected =
        BuildLayoutScene(table, map->Scene().metrics, CheckLayout(table.Header(), table.Rows()));
    QCOMPARE(map->Scene().strips.size(), std::size_t{1});
    QCOMPARE(map->Scene().strips[0].caption, expected.strips[0].caption);
    QCOMPARE(map->Scene().strips[0].notes, expected.strips[0].notes);
    QCOMPARE(map->Scene().strips[0].items.size(), expected.strips[0].items.size());
    QVERIFY(map->Scene().strips[0].caption.find(u"1 overlap") != std::u16string::npos);
}

// A check that ran out of memory gives no findings and runs no more: the map
// draws the table without notes instead of waiting for them for ever.
void ListAndMapPartsTest::mapOfAFailedCheckShowsTheTable() {
    MapWindow w;
    w.part->SetVisible(true);
    w.window->show();
    LayoutMapWidget* map = w.part->Map();
    w.Load(SixRows());
    w.part->SetFindings(nullptr, true);
    QVERIFY(map->Scene().strips.empty());
    w.part->SetFindings(nullptr, false);
    QTRY_VERIFY(map->ShowsTable());
    QCOMPARE(map->Scene().strips.size(), std::size_t{1});
    QVERIFY(map->Scene().empty_text.empty());
    QVERIFY(map->Scene().strips[0].notes.empty());
}

VARN_PART_SUITE(ListAndMapPartsTest);
#include "list_and_map_parts_test.moc"
