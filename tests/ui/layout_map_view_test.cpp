// The layout map in the window: the scene it shows for a table of two devices
// with a gap, an overlap and a zero-length row, a click selecting the row,
// the list's selection and the pointer shown on the map, the map following an
// edit and its undo, an edit painting only what it changed, edit mode, and
// hiding it remembered in the settings file.
#include <QCheckBox>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QToolTip>
#include <QUndoStack>
#include <string>

#include "draw/layout_painter.h"
#include "draw/scene_changes.h"
#include "layout/row_findings.h"
#include "layout_check_part.h"
#include "layout_map_widget.h"
#include "main_dialog.h"
#include "pit_document.h"
#include "render/list_cells.h"
#include "row_commands.h"
#include "settings/layout_map_setting.h"
#include "small_tables.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

using fixtures::Entry;
using fixtures::kEmmc;
using fixtures::kSpi;

// eMMC: BOOT, a gap of 100 blocks, DATA overlapped by EXTRA over blocks
// 400..499, EMPTY of no blocks; SPI: two partitions end to end.
PitTable MapTable() {
    return fixtures::TableOf({
        Entry("BOOT", 1, 0, 100),
        Entry("DATA", 2, 200, 300),
        Entry("EXTRA", 3, 400, 200),
        Entry("EMPTY", 4, 600, 0),
        Entry("SPI0", 5, 0, 50, kSpi),
        Entry("SPI1", 6, 50, 50, kSpi),
    });
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

struct Window {
    QTemporaryDir dir;
    std::unique_ptr<Cvarn_pit_viewerDlg> dialog;

    Window() { Open(); }
    void Open() {
        dialog = std::make_unique<Cvarn_pit_viewerDlg>(
            Bytes(Settings()),
            std::make_unique<ScriptedChooser>(std::make_shared<ScriptedChooser::Answers>()));
    }
    QString Settings() const { return dir.filePath("varn_pit_viewer.ini"); }
    void Load(const PitTable& table) {
        const QString file = dir.filePath("map.pit");
        WritePit(file, table);
        QVERIFY(dialog->Document().Load(Bytes(file)).ok);
    }
    void Show() {
        dialog->resize(dialog->sizeHint());  // laid out, beyond the small offscreen screen
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }
    LayoutMapWidget* Map() const { return dialog->findChild<LayoutMapWidget*>("layoutMap"); }
    QCheckBox* MapBox() const { return dialog->findChild<QCheckBox*>("mapBox"); }
    QTableView* List() const { return dialog->findChild<QTableView*>("partitionList"); }
    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        for (const QModelIndex& index : List()->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Makes a first edit, which marks the window modified and lays it out
    // again, and waits until the map shows it.
    void MarkModified() {
        QAbstractItemModel* model = List()->model();
        QVERIFY(model->setData(model->index(0, kColFileName), QStringLiteral("first.img")));
        QTRY_VERIFY(Map()->ShowsTable());
    }
    // The centre of the block or marker of `row`, in the map's coordinates.
    QPoint CentreOf(std::size_t row) const {
        const MapItem* item = ItemOfRow(Map()->Scene(), row);
        if (item == nullptr) qFatal("row %zu is not on the map", row);
        return QPoint(int(item->rect.x + item->rect.width / 2),
                      int(item->rect.y + item->rect.height / 2));
    }
};

// Eight partitions of 1,000 blocks with gaps of 1,000 between them, and one
// partition on each of two more devices.
PitTable SpacedPartitions() {
    std::vector<PitItem> rows;
    for (uint32_t i = 0; i < 8; ++i)
        rows.push_back(Entry("P" + std::to_string(i), i + 1, i * 2000, 1000));
    rows.push_back(Entry("SPI", 9, 0, 100, kSpi));
    rows.push_back(Entry("OTHER", 10, 0, 100, 7));
    return fixtures::TableOf(rows);
}

// The scene's items of one strip, as "kind first..end rows" texts.
QStringList ItemTexts(const MapStrip& strip) {
    QStringList texts;
    for (const MapItem& item : strip.items) {
        QString rows;
        for (const std::size_t row : RowsOf(item)) rows += QString::number(row);
        const char* kind = item.kind == MapItemKind::Gap         ? "gap"
                           : item.kind == MapItemKind::Partition ? "partition"
                           : item.kind == MapItemKind::Overlap   ? "overlap"
                                                                 : "marker";
        texts << QStringLiteral("%1 %2..%3 %4")
                     .arg(QLatin1String(kind))
                     .arg(item.first_block)
                     .arg(item.end_block)
                     .arg(rows);
    }
    return texts;
}

// The regions of a widget's paint events.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    QRegion Painted() const { return m_painted; }
    int Count() const { return m_count; }
    void Clear() {
        m_painted = {};
        m_count = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            m_painted += static_cast<QPaintEvent*>(event)->region();
            ++m_count;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QRegion m_painted;
    int m_count = 0;
};

double Area(const QRegion& region) {
    double area = 0;
    for (const QRect& rect : region) area += double(rect.width()) * rect.height();
    return area;
}

// What the window shows of the canvas: its backing store, as painted so far.
QImage OnScreen(QWidget* canvas) {
    QWidget* window = canvas->window();
    const QPoint at = canvas->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), canvas->width(), canvas->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class LayoutMapViewTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheScene();
    void clickSelectsRow();
    void selectionAndPointerShown();
    void followsEditAndUndo();
    void editPaintsWhatItChanged_data();
    void editPaintsWhatItChanged();
    void renumberedMarkedBlocksArePaintedAgain();
    void insertedRowPaintsLittle_data();
    void insertedRowPaintsLittle();
    void largeTableEditDrawnWhileChecked_data();
    void largeTableEditDrawnWhileChecked();
    void editModeGreysIt();
    void hidingIsRemembered();
};

void LayoutMapViewTest::showsTheScene() {
    Window w;
    w.Load(MapTable());
    w.Show();
    LayoutMapWidget* map = w.Map();
    QVERIFY(map != nullptr && map->isVisible());
    const LayoutScene& scene = map->Scene();

    // As wide as the map, as the core builds it with the check's findings.
    QCOMPARE(scene.width, double(map->Canvas()->width()));
    QVERIFY(scene.width > 900);
    const LayoutScene expected =
        BuildLayoutScene(w.dialog->Table(), MapMetricsFor(map->font(), scene.width),
                         w.dialog->Parts().layoutCheck->Findings()->All());
    QCOMPARE(scene.height, expected.height);
    QCOMPARE(map->height(), int(std::ceil(scene.height)));

    QCOMPARE(scene.strips.size(), std::size_t(2));
    QCOMPARE(scene.strips[0].device_type, kEmmc);
    QCOMPARE(ItemTexts(scene.strips[0]),
             (QStringList{"gap 100..200 ", "partition 0..100 0", "partition 200..500 1",
                          "partition 400..600 2", "overlap 400..500 12", "marker 600..600 3"}));
    QCOMPARE(scene.strips[0].lanes, std::size_t(2));  // EXTRA below DATA
    QCOMPARE(scene.strips[1].device_type, kSpi);
    QCOMPARE(ItemTexts(scene.strips[1]), (QStringList{"partition 0..50 4", "partition 50..100 5"}));
    // The check's overlap error is said under the eMMC strip.
    QCOMPARE(scene.strips[0].notes.size(), std::size_t(1));
    QVERIFY(QString::fromStdU16String(scene.strips[0].notes[0]).startsWith("overlap: "));
    for (std::size_t s = 0; s < 2; ++s) {
        QCOMPARE(scene.strips[s].bar.width, expected.strips[s].bar.width);
        QCOMPARE(scene.strips[s].items.size(), expected.strips[s].items.size());
        for (std::size_t i = 0; i < scene.strips[s].items.size(); ++i) {
            QCOMPARE(scene.strips[s].items[i].rect.x, expected.strips[s].items[i].rect.x);
            QCOMPARE(scene.strips[s].items[i].rect.width, expected.strips[s].items[i].rect.width);
        }
    }
    // The gap is a gap: wider than its minimum, in proportion to its 100 blocks.
    const MapItem& gap = scene.strips[0].items[0];
    QVERIFY(gap.rect.width > scene.metrics.min_gap);
}

void LayoutMapViewTest::clickSelectsRow() {
    Window w;
    w.Load(MapTable());
    w.Show();
    QWidget* canvas = w.Map()->Canvas();

    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, w.CentreOf(0));
    QCOMPARE(w.SelectedRows(), std::vector<int>{0});
    QCOMPARE(w.List()->currentIndex().row(), 0);
    QVERIFY(w.List()->hasFocus());

    // EXTRA in the second lane, under the overlap band: the partition is chosen.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, w.CentreOf(2));
    QCOMPARE(w.SelectedRows(), std::vector<int>{2});
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, w.CentreOf(5));
    QCOMPARE(w.SelectedRows(), std::vector<int>{5});
    // The zero-length marker is hit beside its line, too.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, w.CentreOf(3) + QPoint(2, 0));
    QCOMPARE(w.SelectedRows(), std::vector<int>{3});

    // A gap selects nothing and keeps the selection.
    const MapItem& gap = w.Map()->Scene().strips[0].items[0];
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(gap.rect.x + gap.rect.width / 2), int(gap.rect.y + 5)));
    QCOMPARE(w.SelectedRows(), std::vector<int>{3});

    // A row far down the list is scrolled to.
    std::vector<PitItem> rows;
    for (uint32_t i = 0; i < 200; ++i)
        rows.push_back(Entry("P" + std::to_string(i), i + 1, i * 2048, 2048));
    w.Load(fixtures::TableOf(rows));
    QTRY_VERIFY(ItemOfRow(w.Map()->Scene(), 199) != nullptr);  // rebuilt once the loop turns
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, w.CentreOf(199));
    QCOMPARE(w.SelectedRows(), std::vector<int>{199});
    QVERIFY(w.List()->viewport()->rect().intersects(
        w.List()->visualRect(w.List()->model()->index(199, 0))));
}

void LayoutMapViewTest::selectionAndPointerShown() {
    Window w;
    w.Load(MapTable());
    w.Show();
    LayoutMapWidget* map = w.Map();
    QItemSelectionModel* selection = w.List()->selectionModel();
    const auto model = w.List()->model();
    selection->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(model->index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(map->PaintState().selected, (std::set<std::size_t>{1, 4}));

    // Drawn in the highlight colour: a point inside SPI0's block, off its label.
    const MapItem* spi0 = ItemOfRow(map->Scene(), 4);
    const QPoint inside(int(spi0->rect.x) + 3, int(spi0->rect.y) + 3);
    const QColor highlight = map->Canvas()->palette().color(QPalette::Highlight);
    QCOMPARE(map->Canvas()->grab().toImage().pixelColor(inside * map->devicePixelRatioF()),
             highlight);
    selection->clearSelection();
    QCOMPARE(map->PaintState().selected, std::set<std::size_t>{});
    QVERIFY(map->Canvas()->grab().toImage().pixelColor(inside * map->devicePixelRatioF()) !=
            highlight);

    // The pointer over BOOT: outlined, and its tooltip says what it is.
    QTest::mouseMove(map->Canvas(), w.CentreOf(0));
    QTRY_COMPARE(map->PaintState().hover, std::optional<std::size_t>(0));
    QHelpEvent help(QEvent::ToolTip, w.CentreOf(0), map->Canvas()->mapToGlobal(w.CentreOf(0)));
    QApplication::sendEvent(map->Canvas(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(
        QToolTip::text(),
        QStringLiteral("\"BOOT\" (row 0)\noffset 0 (0.00 MB)\nlength 100 blocks\nsize 0.05 MB"));
    // Over the overlap band: the band first, then the partition under it.
    const MapItem& overlap = map->Scene().strips[0].items[4];
    const QPoint band(int(overlap.rect.x + overlap.rect.width / 2), int(overlap.rect.y + 4));
    QHelpEvent over(QEvent::ToolTip, band, map->Canvas()->mapToGlobal(band));
    QApplication::sendEvent(map->Canvas(), &over);
    QTRY_VERIFY(
        QToolTip::text().startsWith("overlap: \"DATA\" (row 1) and \"EXTRA\" (row 2) share"));
    QVERIFY(QToolTip::text().contains("\n\n\"DATA\" (row 1)\noffset 200"));
    QToolTip::hideText();

    // Two thousand markers a block apart, about ten under one pointer:
    // three are described and the rest counted, so the tooltip fits the
    // screen.
    std::vector<PitItem> crowded{Entry("WIDE", 1, 0, 100'000)};
    for (uint32_t i = 0; i < 2000; ++i) crowded.push_back(Entry("Z", 2 + i, 5000 + i, 0));
    w.Load(fixtures::TableOf(crowded));
    QTRY_VERIFY(map->ShowsTable());
    const QPoint marker = w.CentreOf(1);
    QHelpEvent crowd(QEvent::ToolTip, marker, map->Canvas()->mapToGlobal(marker));
    QApplication::sendEvent(map->Canvas(), &crowd);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QRegularExpression("\n\nand [1-9][0-9]* more here$")),
             qPrintable(QToolTip::text()));
    QCOMPARE(QToolTip::text().count(QStringLiteral("\nlength 0 blocks")), 3);
    QToolTip::hideText();
}

void LayoutMapViewTest::followsEditAndUndo() {
    Window w;
    w.Load(MapTable());
    w.Show();
    LayoutMapWidget* map = w.Map();
    QAbstractItemModel* model = w.List()->model();
    const auto end_of = [&](std::size_t row) { return ItemOfRow(map->Scene(), row)->end_block; };

    // BOOT grown into DATA: a second overlap band, and no gap left. The map
    // is rebuilt once the event loop turns, after the list shows the edit.
    QVERIFY(model->setData(model->index(0, kColBlkLength), QStringLiteral("250"), Qt::EditRole));
    QTRY_COMPARE(end_of(0), uint64_t(250));
    QCOMPARE(ItemTexts(map->Scene().strips[0]).filter("overlap").size(), 2);
    QCOMPARE(ItemTexts(map->Scene().strips[0]).filter("gap").size(), 0);
    QCOMPARE(map->Scene().strips[0].notes.size(), std::size_t(2));

    w.dialog->Document().UndoStack().undo();
    QTRY_COMPARE(end_of(0), uint64_t(100));
    QCOMPARE(ItemTexts(map->Scene().strips[0]).filter("gap").size(), 1);

    // A row deleted: the map loses it; undone, it comes back selected.
    w.List()->selectRow(5);
    w.dialog->findChild<QAction*>("deleteAction")->trigger();
    QTRY_COMPARE(ItemTexts(map->Scene().strips[1]), QStringList{"partition 0..50 4"});
    w.dialog->Document().UndoStack().undo();
    QTRY_COMPARE(ItemTexts(map->Scene().strips[1]).size(), 2);
    QCOMPARE(map->PaintState().selected, std::set<std::size_t>{5});
}

void LayoutMapViewTest::editPaintsWhatItChanged_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("painted");
    // Row 5 grows into the gap after it: its block, the gap and the caption.
    QTest::newRow("length") << 5 << int(kColBlkLength) << QStringLiteral("1500") << true;
    // The label alone changes, of the row selected already: the scene is the
    // same.
    QTest::newRow("name") << 0 << int(kColPartName) << QStringLiteral("R") << true;
    // Nothing the map shows, on the row selected already: the map shows the
    // table without a paint.
    QTest::newRow("file name") << 0 << int(kColFileName) << QStringLiteral("other.img") << false;
}

// Eight partitions of 1,000 blocks with gaps of 1,000 between them, and two
// more devices: an edit of one row paints a small part of the map, and what
// the window then shows is the picture of the new scene painted whole.
void LayoutMapViewTest::editPaintsWhatItChanged() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(bool, painted);
    Window w;
    w.Load(SpacedPartitions());
    w.Show();
    LayoutMapWidget* map = w.Map();
    QWidget* canvas = map->Canvas();
    QAbstractItemModel* model = w.List()->model();
    w.MarkModified();
    QTest::qWait(20);
    const QImage before = OnScreen(canvas);
    PaintRecorder recorder(canvas);

    // The edited row is selected after the edit.
    QVERIFY(model->setData(model->index(row, column), value, Qt::EditRole));
    QVERIFY(!map->ShowsTable());
    QTRY_VERIFY(map->ShowsTable());
    QCoreApplication::processEvents();  // a paint that may follow
    const QImage after = OnScreen(canvas);
    if (painted) {
        QVERIFY(recorder.Count() > 0);
        QVERIFY(after != before);
        const double share = Area(recorder.Painted()) / (canvas->width() * canvas->height());
        QVERIFY2(share < 0.25, qPrintable(QString::number(share)));
    } else {
        QCOMPARE(recorder.Count(), 0);
    }
    // The whole canvas painted with the new scene, as a first paint would.
    QCOMPARE(after, canvas->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// A row inserted before a selected one: the blocks after it keep their
// place and only change their numbers, but the selection, by number, now
// marks another block. Both blocks are painted again; the others are not.
void LayoutMapViewTest::renumberedMarkedBlocksArePaintedAgain() {
    const PitTable before_table = SpacedPartitions();
    std::vector<PitItem> rows(before_table.Rows().begin(), before_table.Rows().end());
    rows.insert(rows.begin() + 2, Entry("NEW", 9, 3000, 0));
    const PitTable after_table = fixtures::TableOf(rows);
    MapMetrics metrics;
    metrics.width = 1016;
    const LayoutScene before = BuildLayoutScene(before_table, metrics, {});
    const LayoutScene after = BuildLayoutScene(after_table, metrics, {});
    const RowMoves moves{{2, 1, true}};
    MapPaintState state;
    state.selected = {5};
    const std::optional<QRegion> changed =
        ChangedRegion(before, LabelsOf(before, before_table), after, LabelsOf(after, after_table),
                      moves, state);
    QVERIFY(changed.has_value());
    const auto centre = [](const LayoutScene& scene, std::size_t row) {
        const MapRect& r = ItemOfRow(scene, row)->rect;
        return QPoint(int(r.x + r.width / 2), int(r.y + r.height / 2));
    };
    QVERIFY(changed->contains(centre(before, 5)));  // row 5 before: now row 6, not selected
    QVERIFY(changed->contains(centre(after, 5)));   // row 5 now: row 4 before, selected
    QVERIFY(changed->contains(centre(after, 2)));   // the new row's marker
    QVERIFY(!changed->contains(centre(after, 7)));  // row 6 before, neither selected
    QVERIFY(!changed->contains(centre(after, 1)));  // before the new row
}

void LayoutMapViewTest::insertedRowPaintsLittle_data() {
    QTest::addColumn<int>("selected");
    // The row before the new one selected (the new row is selected after it).
    QTest::newRow("row before selected") << 1;
    // A row after it selected: its number changes, and its highlight stays
    // on its block.
    QTest::newRow("row after selected") << 5;
}

// A row inserted (it has no blocks yet) and taken out again by Undo: the
// blocks after it only change their row numbers, so only the new row's
// marker, the caption and the notes are painted again, and what the window
// shows is the new scene painted whole.
void LayoutMapViewTest::insertedRowPaintsLittle() {
    QFETCH(int, selected);
    Window w;
    w.Load(SpacedPartitions());
    w.Show();
    LayoutMapWidget* map = w.Map();
    QWidget* canvas = map->Canvas();
    w.MarkModified();
    w.List()->selectRow(selected);
    QTRY_VERIFY(map->ShowsTable());
    QTest::qWait(20);
    PaintRecorder recorder(canvas);

    for (const bool insert : {true, false}) {
        recorder.Clear();
        if (insert) {
            w.dialog->Parts().rows->OnInsertRow();
            QCOMPARE(w.dialog->Table().RowCount(), std::size_t(11));
        } else {
            w.dialog->Parts().rows->OnUndo();
            QCOMPARE(w.dialog->Table().RowCount(), std::size_t(10));
        }
        QTRY_VERIFY(map->ShowsTable() && map->viewport()->width() == canvas->width());
        QCoreApplication::processEvents();  // a paint that may follow
        const double share = Area(recorder.Painted()) / (canvas->width() * canvas->height());
        QVERIFY2(share < 0.25, qPrintable(QString::number(share)));
        QCOMPARE(OnScreen(canvas), canvas->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
}

void LayoutMapViewTest::largeTableEditDrawnWhileChecked_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("rows_count");
    QTest::newRow("cell edit") << QStringLiteral("length") << 30'000;
    QTest::newRow("two cell edits at once") << QStringLiteral("two lengths") << 30'000;
    QTest::newRow("insert row") << QStringLiteral("insert") << 30'000;
    QTest::newRow("resized meanwhile") << QStringLiteral("resize") << 30'000;
    // Checked off the window's thread as well.
    const int checked_apart = int(kBackgroundEditRows) + 10'000;
    QTest::newRow("cell edit, checked apart") << QStringLiteral("length") << checked_apart;
    QTest::newRow("resized, checked apart") << QStringLiteral("resize") << checked_apart;
}

// A table of more rows than the window draws at once: after an edit, its
// blocks are drawn off the window's thread while the table is checked, and
// a paint meanwhile shows the scene before, with its own names. Once drawn,
// the map shows the scene of the table as it is now, with the check's
// notes, painted as a first paint would. A table checked off the window's
// thread too keeps the scene before meanwhile, in place of a note, and a
// click on it chooses nothing: its blocks stand for the rows before.
void LayoutMapViewTest::largeTableEditDrawnWhileChecked() {
    QFETCH(QString, command);
    QFETCH(int, rows_count);
    std::vector<PitItem> rows;
    for (uint32_t i = 0; i < uint32_t(rows_count); ++i)
        rows.push_back(Entry("P" + std::to_string(i), i % 20'000, i * 10, 10 + i % 7));
    rows.push_back(Entry("SPI", 1, 0, 100, kSpi));
    Window w;
    w.Load(fixtures::TableOf(rows));
    w.Show();
    LayoutMapWidget* map = w.Map();
    QWidget* canvas = map->Canvas();
    LayoutCheckPart* check = w.dialog->Parts().layoutCheck;
    QTRY_VERIFY(!check->CheckRunning() && map->ShowsTable());
    QAbstractItemModel* model = w.List()->model();
    w.MarkModified();
    QTest::qWait(20);

    QVERIFY(model->setData(model->index(5, kColPartName), QStringLiteral("RENAMED")));
    QTRY_VERIFY(!check->CheckRunning() && map->ShowsTable());
    const QStringList items_before = ItemTexts(map->Scene().strips[0]);
    if (command == "insert") {
        w.List()->selectRow(5);
        w.dialog->Parts().rows->OnInsertRow();
    } else {
        QVERIFY(model->setData(model->index(5, kColBlkLength), QStringLiteral("25")));
        if (command == "two lengths")
            QVERIFY(model->setData(model->index(7, kColBlkLength), QStringLiteral("3")));
    }
    QVERIFY(map->BuildRunning());
    if (check->CheckRunning()) {
        QCOMPARE(ItemTexts(map->Scene().strips[0]), items_before);
        const auto block = std::find_if(
            map->Scene().strips[0].items.begin(), map->Scene().strips[0].items.end(),
            [](const MapItem& item) { return item.kind == MapItemKind::Partition; });
        QVERIFY(block != map->Scene().strips[0].items.end());
        w.List()->clearSelection();
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(block->rect.x + 1), int(block->rect.y + 1)));
        QVERIFY(w.SelectedRows().empty());
    }
    // Painted meanwhile: the scene before, without building the new one here.
    canvas->repaint();
    if (command == "resize") w.dialog->resize(w.dialog->width() - 40, w.dialog->height());
    else QVERIFY(map->BuildRunning());
    // A scene of another height is laid out again (its scroll bar comes and
    // goes) before the window settles.
    QTRY_VERIFY(map->ShowsTable() && map->viewport()->width() == canvas->width());
    QCoreApplication::processEvents();  // a paint that may follow

    const PitTable& table = w.dialog->Table();
    const LayoutScene expected = BuildLayoutScene(
        table, MapMetricsFor(map->font(), map->Scene().width), check->Findings()->All());
    const LayoutScene& scene = map->Scene();
    QCOMPARE(scene.height, expected.height);
    QCOMPARE(scene.strips.size(), expected.strips.size());
    for (std::size_t s = 0; s < scene.strips.size(); ++s) {
        QVERIFY(scene.strips[s].caption == expected.strips[s].caption);
        QVERIFY(scene.strips[s].notes == expected.strips[s].notes);
        QCOMPARE(ItemTexts(scene.strips[s]), ItemTexts(expected.strips[s]));
        for (std::size_t i = 0; i < scene.strips[s].items.size(); ++i) {
            const MapRect& a = scene.strips[s].items[i].rect;
            const MapRect& b = expected.strips[s].items[i].rect;
            QVERIFY(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height);
        }
    }
    QVERIFY(!scene.strips[0].notes.empty());
    QCOMPARE(OnScreen(canvas), canvas->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void LayoutMapViewTest::editModeGreysIt() {
    Window w;
    w.Load(MapTable());
    w.Show();
    w.dialog->Parts().xmlEdit->OnEditMode();
    QVERIFY(w.Map()->isVisible());
    QVERIFY(!w.Map()->isEnabled());  // the table as applied, not the text being edited
    QVERIFY(w.MapBox()->isEnabled());
    BoxAnswerer no(QMessageBox::No);  // "Update list?": leave without applying
    w.dialog->Parts().xmlEdit->OnEditMode();
    QVERIFY(!w.dialog->Parts().xmlEdit->IsEditing());
    QVERIFY(w.Map()->isEnabled());
}

void LayoutMapViewTest::hidingIsRemembered() {
    Window w;
    // Other sections, with their odd bytes, stay exactly as they are.
    const QByteArray before =
        "; kept\r\n[RECENT]\r\nFILE_0=/tmp/a b.pit \r\n\r\n[FILE_DIALOGS]\r\nPIT_FOLDER=/tmp\r\n"
        "[LAYOUT_MAP]\r\n";
    WriteAll(w.Settings(), before);
    w.Open();
    QVERIFY(w.MapBox()->isChecked());  // no value: shown
    QCOMPARE(w.MapBox()->text(), QStringLiteral("Ma&p"));
    w.Load(MapTable());
    const QByteArray loaded = ReadAll(w.Settings());  // the recent list was written
    w.Show();
    QVERIFY(w.Map()->isVisible());
    const int shown_height = w.dialog->height();
    const int list_height = w.List()->height();

    QTest::mouseClick(w.MapBox(), Qt::LeftButton);
    QVERIFY(!w.MapBox()->isChecked());
    QVERIFY(!w.Map()->isVisible());
    QTRY_VERIFY(w.List()->height() > list_height);  // the room goes to the list
    QCOMPARE(w.dialog->height(), shown_height);
    QCOMPARE(ReadAll(w.Settings()), loaded + "visible=0\r\n");
    QCOMPARE(LoadLayoutMapVisible(Bytes(w.Settings())), false);

    // A new window with the same settings file starts without the map.
    w.Open();
    w.Show();
    QVERIFY(!w.MapBox()->isChecked());
    QVERIFY(!w.Map()->isVisible());
    // Shown again: it is built for the table it missed while hidden.
    w.Load(MapTable());
    QTest::mouseClick(w.MapBox(), Qt::LeftButton);
    QVERIFY(w.Map()->isVisible());
    QCOMPARE(w.Map()->Scene().strips.size(), std::size_t(2));
    QCOMPARE(ReadAll(w.Settings()), loaded + "visible=1\r\n");
}

QTEST_MAIN(LayoutMapViewTest)
#include "layout_map_view_test.moc"
