// A window that fits: its first size on the screen, the size, place and
// column widths it remembers in the [WINDOW] section of the settings file
// (leaving the other sections as they were), the columns widened to fit the
// table at load, and texts elided where a user narrows a column.
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QListWidget>
#include <QSplitter>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "comparison_panel.h"
#include "main_dialog.h"
#include "window_parts.h"
#include "partition_view.h"
#include "pit_document.h"
#include "pit_fixtures.h"
#include "render/list_cells.h"
#include "small_tables.h"
#include "window_geometry.h"
#include "window_test_helpers.h"

namespace {

using OptionalRect = std::optional<QRect>;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Dialogs on one settings file in a scratch folder, opened and closed in turn
// as the program is started and ended.
struct Runs {
    QTemporaryDir dir;
    QString Settings() const { return dir.filePath("varn_pit_viewer.ini"); }
    std::unique_ptr<Cvarn_pit_viewerDlg> Open() const {
        auto dialog = std::make_unique<Cvarn_pit_viewerDlg>(
            Bytes(Settings()),
            std::make_unique<ScriptedChooser>(std::make_shared<ScriptedChooser::Answers>()));
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) qFatal("no window");
        return dialog;
    }
    static QSplitter* Splitter(const Cvarn_pit_viewerDlg& dialog) {
        return dialog.findChild<QSplitter*>(QStringLiteral("listSplitter"));
    }
    static QListWidget* Recent(const Cvarn_pit_viewerDlg& dialog) {
        return dialog.findChild<QListWidget*>(QStringLiteral("recentList"));
    }
    static QTableView* List(const Cvarn_pit_viewerDlg& dialog) {
        return dialog.findChild<QTableView*>(QStringLiteral("partitionList"));
    }
    // The size a new dialog starts at on this screen.
    static QSize FirstSize(const Cvarn_pit_viewerDlg& dialog) {
        return FirstWindowSize(dialog.sizeHint(),
                               QGuiApplication::primaryScreen()->availableGeometry().size(),
                               kAssumedFrame);
    }
};

// Drags the splitter's handle above pane `index` by `dy` pixels, as a user does.
void DragHandle(QSplitter* splitter, int index, int dy) {
    QSplitterHandle* handle = splitter->handle(index);
    // In screen coordinates: the handle moves along while it is dragged.
    const QPoint grip = handle->mapToGlobal(handle->rect().center());
    const QPoint end = grip + QPoint(0, dy);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(grip));
    QTest::mouseMove(handle, handle->mapFromGlobal(grip + QPoint(0, dy / 2)));
    QTest::mouseMove(handle, handle->mapFromGlobal(end));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(end));
    QTest::qWait(20);
}

// The window's controls that lie outside `area` (global coordinates).
QStringList OutsideOf(const QWidget& window, const QRect& area) {
    QStringList outside;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisible() || child->objectName().isEmpty() || child->isWindow()) continue;
        const QRect global(child->mapToGlobal(QPoint(0, 0)), child->size());
        if (!area.contains(global)) outside << child->objectName();
    }
    return outside;
}

}  // namespace

Q_DECLARE_METATYPE(OptionalRect)

class WindowFitTest : public QObject {
    Q_OBJECT
private slots:
    void firstSize_data();
    void firstSize();
    void fittedWithFrame_data();
    void fittedWithFrame();
    void rememberedGeometryOnScreens_data();
    void rememberedGeometryOnScreens();
    void startsLaidOutWithinTheScreen();
    void remembersSizePlaceAndColumns();
    void remembersMaximised();
    void otherSectionsStayByteForByte();
    void unusableValuesFallBack_data();
    void unusableValuesFallBack();
    void columnsFitTheTableAtLoad();
    void narrowedColumnsElide();
    void growsToShowTheColumnsUntilSized();
    void splitterGivesTheRoom();
    void remembersTheSplitter();
    void foreignSplitterValuesAreHarmless_data();
    void foreignSplitterValuesAreHarmless();
    void fitsTheScreenWithItsFrame();
    void rememberedGeometryFitsWithItsFrame();
};

void WindowFitTest::firstSize_data() {
    QTest::addColumn<QSize>("laidOut");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("expected");
    const QMargins frame(4, 30, 4, 4);
    QTest::newRow("fits") << QSize(1244, 673) << QSize(1920, 1050) << frame << QSize(1244, 673);
    QTest::newRow("exactly with the frame")
        << QSize(1244, 673) << QSize(1252, 707) << frame << QSize(1244, 673);
    QTest::newRow("fits only without the frame")
        << QSize(1244, 673) << QSize(1244, 673) << frame << QSize(1236, 639);
    // 1920x1080 at scale 2 is 960x540 device-independent pixels, less a panel.
    QTest::newRow("scale 2") << QSize(1244, 673) << QSize(960, 508) << frame << QSize(952, 474);
    // 1600x1000 at scale 1.5 is 1067x667.
    QTest::newRow("scale 1.5")
        << QSize(1244, 673) << QSize(1067, 667) << frame << QSize(1059, 633);
    QTest::newRow("too wide") << QSize(1244, 673) << QSize(1024, 768) << frame << QSize(1016, 673);
    QTest::newRow("too high") << QSize(1244, 673) << QSize(1600, 600) << frame << QSize(1244, 566);
    QTest::newRow("no frame") << QSize(1244, 673) << QSize(1600, 600) << QMargins()
                              << QSize(1244, 600);
}

void WindowFitTest::firstSize() {
    QFETCH(QSize, laidOut);
    QFETCH(QSize, available);
    QFETCH(QMargins, frame);
    QFETCH(QSize, expected);
    QCOMPARE(FirstWindowSize(laidOut, available, frame), expected);
}

void WindowFitTest::fittedWithFrame_data() {
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect area(0, 0, 1067, 667);
    QTest::newRow("inside") << QRect(100, 80, 700, 500) << area << QRect(100, 80, 700, 500);
    QTest::newRow("title bar above the area: moved down")
        << QRect(100, 10, 700, 500) << area << QRect(100, 30, 700, 500);
    QTest::newRow("bottom edge below: moved up")
        << QRect(100, 300, 700, 500) << area << QRect(100, 163, 700, 500);
    QTest::newRow("as high as the area: shrunk by the frame")
        << QRect(0, 0, 1067, 667) << area << QRect(4, 30, 1059, 633);
    QTest::newRow("panel on top")
        << QRect(0, 0, 1000, 600) << QRect(0, 40, 1067, 627) << QRect(4, 70, 1000, 593);
}

void WindowFitTest::fittedWithFrame() {
    QFETCH(QRect, geometry);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(FittedWithFrame(geometry, QMargins(4, 30, 4, 4), available), expected);
}

void WindowFitTest::rememberedGeometryOnScreens_data() {
    QTest::addColumn<QRect>("remembered");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<OptionalRect>("expected");
    const QList<QRect> one = {QRect(0, 0, 1920, 1050)};
    const QList<QRect> two = {QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1024)};
    QTest::newRow("on the screen")
        << QRect(100, 80, 900, 600) << one << OptionalRect(QRect(100, 80, 900, 600));
    QTest::newRow("on the second screen")
        << QRect(2000, 50, 900, 600) << two << OptionalRect(QRect(2000, 50, 900, 600));
    QTest::newRow("second screen gone") << QRect(2000, 50, 900, 600) << one << OptionalRect();
    QTest::newRow("sticks out right: moved in")
        << QRect(1500, 80, 900, 600) << one << OptionalRect(QRect(1020, 80, 900, 600));
    QTest::newRow("larger than the screen: shrunk")
        << QRect(0, 0, 2488, 1346) << one << OptionalRect(QRect(0, 0, 1920, 1050));
    QTest::newRow("title bar above the screen")
        << QRect(100, -300, 900, 600) << one << OptionalRect();
    QTest::newRow("below the screen") << QRect(100, 1100, 900, 600) << one << OptionalRect();
    QTest::newRow("only 50 pixels on the screen")
        << QRect(1870, 80, 900, 600) << one << OptionalRect();
    QTest::newRow("far off") << QRect(50000, 50000, 900, 600) << one << OptionalRect();
    QTest::newRow("empty") << QRect(100, 80, 0, 600) << one << OptionalRect();
}

void WindowFitTest::rememberedGeometryOnScreens() {
    QFETCH(QRect, remembered);
    QFETCH(QList<QRect>, screens);
    QFETCH(OptionalRect, expected);
    QCOMPARE(PlaceRememberedGeometry(remembered, screens), expected);
}

void WindowFitTest::startsLaidOutWithinTheScreen() {
    Runs runs;
    const auto dialog = runs.Open();
    // Resizable, with the buttons of a main window.
    QVERIFY(dialog->minimumSize() != dialog->maximumSize());
    QVERIFY(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(dialog->isWindow());
    // The laid-out size is the list's laid-out size with the rest around it.
    const QSize laid_out = dialog->sizeHint();
    QVERIFY(laid_out.width() > PartitionListView::kLaidOutHeight);
    QCOMPARE(runs.List(*dialog)->sizeHint().height(), PartitionListView::kLaidOutHeight);
    QCOMPARE(dialog->size(), runs.FirstSize(*dialog));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(dialog->width() <= available.width());
    QVERIFY(dialog->height() <= available.height());

    // The recent list at its laid-out height, or lower where the window
    // could not have its laid-out height.
    auto* recent = dialog->findChild<QWidget*>(QStringLiteral("recentList"));
    if (dialog->height() == laid_out.height())
        QCOMPARE(recent->height(), FileCommands::kRecentListHeight);
    else
        QVERIFY(recent->height() < FileCommands::kRecentListHeight);

    // The list takes the room the window gains; the recent list keeps its height.
    const QSize list = runs.List(*dialog)->size();
    const int recent_height = recent->height();
    dialog->resize(dialog->size() + QSize(200, 150));
    QTest::qWait(20);
    QCOMPARE(runs.List(*dialog)->size(), list + QSize(200, 150));
    QCOMPARE(recent->height(), recent_height);
    QCOMPARE(recent->width(), runs.List(*dialog)->width());
    QVERIFY(!QFile::exists(runs.Settings()));  // nothing written until the window ends
}

void WindowFitTest::remembersSizePlaceAndColumns() {
    Runs runs;
    {
        const auto dialog = runs.Open();
        dialog->setGeometry(40, 30, 720, 540);
        QTest::qWait(20);
        QHeaderView* header = runs.List(*dialog)->horizontalHeader();
        header->resizeSection(kColFileName, 50);  // as the user drags its edge
        header->resizeSection(kColBlkSize, 150);
        dialog->close();
    }
    const QByteArray text = ReadAll(runs.Settings());
    QVERIFY2(text.contains("[WINDOW]\n"), text.constData());
    QVERIFY2(text.contains("GEOMETRY=40,30,720,540\n"), text.constData());
    QVERIFY2(text.contains("COLUMNS=0,0,0,150,0,0,0,50,0,0,0,0\n"), text.constData());

    const auto again = runs.Open();
    QCOMPARE(again->geometry(), QRect(40, 30, 720, 540));
    const QHeaderView* header = runs.List(*again)->horizontalHeader();
    QCOMPARE(header->sectionSize(kColFileName), 50);
    QCOMPARE(header->sectionSize(kColBlkSize), 150);
    QCOMPARE(header->sectionSize(kColIdx), ListColumns()[kColIdx].width);  // as laid out

    // A load keeps what the user set, and a third run still has it.
    WritePit(runs.dir.filePath("t.pit"), fixtures::TypicalEmmcTable());
    QVERIFY(again->Document().Load(Bytes(runs.dir.filePath("t.pit"))));
    QCOMPARE(header->sectionSize(kColFileName), 50);
    again->close();
    QVERIFY(ReadAll(runs.Settings()).contains("COLUMNS=0,0,0,150,0,0,0,50,0,0,0,0\n"));
}

void WindowFitTest::remembersMaximised() {
    Runs runs;
    {
        const auto dialog = runs.Open();
        dialog->setGeometry(60, 20, 700, 540);
        QTest::qWait(20);
        dialog->showMaximized();
        QTest::qWait(20);
        dialog->close();
    }
    const QByteArray text = ReadAll(runs.Settings());
    QVERIFY2(text.contains("MAXIMIZED=1\n"), text.constData());
    QVERIFY2(text.contains("GEOMETRY=60,20,700,540\n"), text.constData());  // the normal one
    const auto again = runs.Open();
    QVERIFY(again->isMaximized());
    again->showNormal();
    QTest::qWait(20);
    QCOMPARE(again->geometry(), QRect(60, 20, 700, 540));
}

void WindowFitTest::otherSectionsStayByteForByte() {
    Runs runs;
    // The recent list and the file dialogs' folders, with bytes a careless
    // writer would change: blanks, a comma, a semicolon, a quote, a comment.
    const QByteArray others =
        "; kept\n"
        "[RECENT]\n"
        "FILE_0=/data/a, b;c \"d\".pit \n"
        "FILE_1=/data/é.pit\n"
        "\n"
        "[FILE_DIALOGS]\n"
        "PIT_FOLDER= /data/pits\n"
        "WORKBOOK_FOLDER=/data/maps\n";
    WriteAll(runs.Settings(), others);
    for (int run = 0; run < 2; ++run) {
        const auto dialog = runs.Open();
        dialog->resize(720 + run * 10, 460);
        runs.List(*dialog)->horizontalHeader()->resizeSection(kColPartName, 120 + run);
        QTest::qWait(20);
        dialog->close();
        const QByteArray text = ReadAll(runs.Settings());
        QVERIFY2(text.startsWith(others), text.constData());
        const QByteArray added = text.mid(others.size());
        QVERIFY2(added.startsWith("[WINDOW]\n"), added.constData());
        QCOMPARE(added.count('['), 1);  // nothing but the [WINDOW] section follows
    }
}

void WindowFitTest::unusableValuesFallBack_data() {
    QTest::addColumn<QByteArray>("window");
    QTest::newRow("empty section") << QByteArray("[WINDOW]\n");
    QTest::newRow("empty values") << QByteArray("[WINDOW]\nGEOMETRY=\nCOLUMNS=\n");
    QTest::newRow("words") << QByteArray("[WINDOW]\nGEOMETRY=a,b,c,d\nCOLUMNS=wide\n");
    QTest::newRow("too few") << QByteArray("[WINDOW]\nGEOMETRY=10,10,700\nCOLUMNS=60,60\n");
    QTest::newRow("too many") << QByteArray(
        "[WINDOW]\nGEOMETRY=10,10,700,450,1\nCOLUMNS=60,60,60,60,60,60,60,60,60,60,60,60,60\n");
    QTest::newRow("blanks") << QByteArray("[WINDOW]\nGEOMETRY=10, 10, 700, 450\n");
    QTest::newRow("negative size") << QByteArray("[WINDOW]\nGEOMETRY=10,10,-700,450\n");
    QTest::newRow("huge") << QByteArray(
        "[WINDOW]\nGEOMETRY=99999999999,0,700,450\n"
        "COLUMNS=1,1,1,1,1,1,1,1,1,1,1,99999999999\n");
    QTest::newRow("off every screen") << QByteArray("[WINDOW]\nGEOMETRY=20000,20000,700,450\n");
    QTest::newRow("negative width") << QByteArray("[WINDOW]\nCOLUMNS=0,0,0,0,0,0,0,-50,0,0,0,0\n");
}

void WindowFitTest::unusableValuesFallBack() {
    QFETCH(QByteArray, window);
    Runs runs;
    std::vector<int> fitted;
    {
        const auto dialog = runs.Open();  // no settings file: the defaults
        for (int c = 0; c < kListColumnCount; ++c)
            fitted.push_back(runs.List(*dialog)->columnWidth(c));
    }
    WriteAll(runs.Settings(), window);
    const auto dialog = runs.Open();
    QCOMPARE(dialog->size(), runs.FirstSize(*dialog));
    for (int c = 0; c < kListColumnCount; ++c)
        QCOMPARE(runs.List(*dialog)->columnWidth(c), fitted[static_cast<std::size_t>(c)]);
}

void WindowFitTest::columnsFitTheTableAtLoad() {
    Runs runs;
    const auto dialog = runs.Open();
    QTableView* list = runs.List(*dialog);
    const QHeaderView* header = list->horizontalHeader();
    // Before any load: laid out, widened where a title needs it ("delta name").
    for (int c = 0; c < kListColumnCount; ++c) {
        const int laid_out = ListColumns()[static_cast<std::size_t>(c)].width;
        QCOMPARE(header->sectionSize(c), std::max(laid_out, header->sectionSizeHint(c)));
    }
    QVERIFY(header->sectionSize(kColDeltaName) > ListColumns()[kColDeltaName].width);

    // A 32-character name and a long delta name widen their columns to fit;
    // the columns whose texts fit keep their widths.
    PitItem longest = fixtures::Entry("LONGEST_PARTITION_NAME_OF_32_CHR", 1, 0, 2048);
    longest.deltaname = fixtures::Name("delta_of_the_longest.bin");
    const PitTable wide = fixtures::TableOf({fixtures::Entry("BOOT", 0, 0, 2048), longest});
    WritePit(runs.dir.filePath("wide.pit"), wide);
    QVERIFY(dialog->Document().Load(Bytes(runs.dir.filePath("wide.pit"))));
    for (int c : {kColPartName, kColDeltaName}) {
        QVERIFY2(header->sectionSize(c) > ListColumns()[static_cast<std::size_t>(c)].width,
                 qPrintable(QString::number(c)));
        // As wide as the view itself would size the column for its cells.
        QCOMPARE(header->sectionSize(c),
                 std::max(static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(c),
                          header->sectionSizeHint(c)));
    }
    QCOMPARE(header->sectionSize(kColIdx), ListColumns()[kColIdx].width);

    // The next load fits its own texts: short names give the laid-out width back.
    WritePit(runs.dir.filePath("short.pit"),
             fixtures::TableOf({fixtures::Entry("BOOT", 0, 0, 2048)}));
    QVERIFY(dialog->Document().Load(Bytes(runs.dir.filePath("short.pit"))));
    QCOMPARE(header->sectionSize(kColPartName), ListColumns()[kColPartName].width);
}

void WindowFitTest::narrowedColumnsElide() {
    Runs runs;
    const auto dialog = runs.Open();
    QTableView* list = runs.List(*dialog);
    QCOMPARE(list->textElideMode(), Qt::ElideRight);
    QCOMPARE(list->horizontalHeader()->textElideMode(), Qt::ElideRight);

    // A narrowed "file name" cell paints its text cut with "…": the painted
    // cell differs from one drawn with the text cut plainly.
    WritePit(runs.dir.filePath("t.pit"), fixtures::TypicalEmmcTable());
    QVERIFY(dialog->Document().Load(Bytes(runs.dir.filePath("t.pit"))));
    list->horizontalHeader()->resizeSection(kColFileName, 60);
    QTest::qWait(20);
    const QRect cell = list->visualRect(list->model()->index(0, kColFileName));
    const QImage elided = list->viewport()->grab(cell).toImage();
    list->setTextElideMode(Qt::ElideNone);
    QTest::qWait(20);
    const QImage cut = list->viewport()->grab(cell).toImage();
    QVERIFY(elided != cut);
}

// Run on a 1920x1080 screen (ctest's window_fit_test_wide): a window at the
// size it gave itself grows at load so the widened columns show without a
// sideways scroll bar; a size the user chose or a remembered one stays.
void WindowFitTest::growsToShowTheColumnsUntilSized() {
    if (QGuiApplication::primaryScreen()->availableGeometry().width() < 1600)
        QSKIP("needs a screen at least 1600 pixels wide");
    Runs runs;
    WritePit(runs.dir.filePath("t.pit"), fixtures::TypicalEmmcTable());
    const std::string pit = Bytes(runs.dir.filePath("t.pit"));
    {
        const auto dialog = runs.Open();
        QTableView* list = runs.List(*dialog);
        const int first_width = dialog->width();
        QCOMPARE(dialog->size(), runs.FirstSize(*dialog));
        QVERIFY(dialog->Document().Load(pit));
        QTest::qWait(20);
        QVERIFY(dialog->width() > first_width);
        QVERIFY2(list->horizontalHeader()->length() <= list->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(list->horizontalHeader()->length())
                                .arg(list->viewport()->width())));
        QVERIFY(dialog->geometry().right() <=
                QGuiApplication::primaryScreen()->availableGeometry().right());

        // Sized by the user: a load leaves the size alone.
        dialog->resize(1000, dialog->height());
        QTest::qWait(20);
        QVERIFY(dialog->Document().Load(pit));
        QTest::qWait(20);
        QCOMPARE(dialog->width(), 1000);
        dialog->close();
    }
    const auto again = runs.Open();  // at the remembered size
    QCOMPARE(again->width(), 1000);
    QVERIFY(again->Document().Load(pit));
    QTest::qWait(20);
    QCOMPARE(again->width(), 1000);
}

// The list, the comparison and the recent list share a splitter: the recent
// list shrinks to one line or collapses, the comparison takes its room from
// the list and gives it back, and the list takes what the window gains.
void WindowFitTest::splitterGivesTheRoom() {
    Runs runs;
    WritePit(runs.dir.filePath("t.pit"), fixtures::TypicalEmmcTable());
    const auto dialog = runs.Open();
    QVERIFY(dialog->Document().Load(Bytes(runs.dir.filePath("t.pit"))));
    dialog->resize(760, 640);
    QTest::qWait(20);
    QSplitter* splitter = runs.Splitter(*dialog);
    QListWidget* recent = runs.Recent(*dialog);
    QTableView* list = runs.List(*dialog);
    // The findings line under the list shows with the load's check.
    QTRY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("findingsLine"))->isVisible());
    splitter->widget(0)->layout()->activate();
    QTest::qWait(20);
    const int recent_before = recent->height();

    // Down to one line: the recent file's row still shows whole.
    const int list_before = list->height();
    DragHandle(splitter, 2, recent->height() - recent->minimumHeight());
    QCOMPARE(splitter->sizes().at(2), recent->minimumHeight());
    QCOMPARE(recent->height(), recent->minimumHeight());
    QVERIFY(recent->visualItemRect(recent->item(0)).height() <= recent->viewport()->height());
    QCOMPARE(list->height(), list_before + recent_before - recent->height());
    // Further down, it collapses and the list has the room.
    DragHandle(splitter, 2, recent->height());
    QCOMPARE(splitter->sizes().at(2), 0);

    // A comparison opens under the list at its laid-out height, taken from
    // the list; dragged taller, it keeps that height while the window grows.
    QVERIFY(dialog->Parts().comparison->CompareWithFile(Bytes(runs.dir.filePath("t.pit"))).ok);
    QTest::qWait(20);
    QWidget* panel = dialog->Parts().comparison->Panel();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->height(), panel->sizeHint().height());
    const int list_with_panel = list->height();
    DragHandle(splitter, 1, -60);
    QCOMPARE(panel->height(), panel->sizeHint().height() + 60);
    QCOMPARE(list->height(), list_with_panel - 60);
    dialog->resize(760, 740);
    QTest::qWait(20);
    QCOMPARE(panel->height(), panel->sizeHint().height() + 60);
    QCOMPARE(list->height(), list_with_panel + 40);
    // Left, the comparison gives the list its room back.
    dialog->Parts().comparison->Leave();
    QTest::qWait(20);
    QVERIFY(!panel->isVisible());
    QCOMPARE(list->height(), list_with_panel + 40 + 60 + panel->sizeHint().height() +
                                 splitter->handleWidth());
}

// The panes' heights are remembered in [WINDOW] SPLITTER= and given back at
// the next start; the comparison opens at the height it was given.
void WindowFitTest::remembersTheSplitter() {
    Runs runs;
    WritePit(runs.dir.filePath("t.pit"), fixtures::TypicalEmmcTable());
    QList<int> sizes;
    int comparison_height = 0;
    {
        const auto dialog = runs.Open();
        dialog->setGeometry(40, 30, 720, 700);
        QTest::qWait(20);
        QSplitter* splitter = runs.Splitter(*dialog);
        const int recent_before = splitter->sizes().at(2);
        DragHandle(splitter, 2, 40);
        QVERIFY(dialog->Parts().comparison->CompareWithFile(Bytes(runs.dir.filePath("t.pit"))).ok);
        QTest::qWait(20);
        DragHandle(splitter, 1, -50);
        comparison_height = dialog->Parts().comparison->Panel()->height();
        dialog->Parts().comparison->Leave();
        QTest::qWait(20);
        sizes = splitter->sizes();
        QCOMPARE(sizes.at(2), recent_before - 40);
        dialog->close();
    }
    const QByteArray text = ReadAll(runs.Settings());
    QVERIFY2(text.contains(QStringLiteral("SPLITTER=%1,%2\n")
                               .arg(comparison_height)
                               .arg(sizes.at(2))
                               .toLatin1()),
             text.constData());
    {
        const auto again = runs.Open();
        QCOMPARE(again->geometry(), QRect(40, 30, 720, 700));
        QCOMPARE(runs.Splitter(*again)->sizes(), sizes);
        QVERIFY(again->Parts().comparison->CompareWithFile(Bytes(runs.dir.filePath("t.pit"))).ok);
        QTest::qWait(20);
        QCOMPARE(again->Parts().comparison->Panel()->height(), comparison_height);
        again->Parts().comparison->Leave();
        // Collapsed, the recent list stays collapsed.
        DragHandle(runs.Splitter(*again), 2, 400);
        QCOMPARE(runs.Splitter(*again)->sizes().at(2), 0);
        again->close();
    }
    QVERIFY(ReadAll(runs.Settings()).contains(
        QStringLiteral("SPLITTER=%1,0\n").arg(comparison_height).toLatin1()));
    const auto third = runs.Open();
    QCOMPARE(runs.Splitter(*third)->sizes().at(2), 0);
    QVERIFY(runs.List(*third)->height() > runs.List(*third)->minimumHeight());
}

void WindowFitTest::foreignSplitterValuesAreHarmless_data() {
    QTest::addColumn<QByteArray>("value");
    // What another program's settings (QSettings) would write, and numbers
    // no window of this program writes.
    QTest::newRow("QSettings bytes")
        << QByteArray("@ByteArray(\\0\\0\\0\\xff\\0\\0\\0\\x1)");
    QTest::newRow("words") << QByteArray("tall,short");
    QTest::newRow("negative") << QByteArray("-40,-80");
    QTest::newRow("three") << QByteArray("10,20,30");
    QTest::newRow("blanks") << QByteArray("10, 20");
    QTest::newRow("huge") << QByteArray("999999,999999");
    QTest::newRow("too large") << QByteArray("99999999999,1");
    QTest::newRow("empty") << QByteArray("");
}

void WindowFitTest::foreignSplitterValuesAreHarmless() {
    QFETCH(QByteArray, value);
    Runs runs;
    WriteAll(runs.Settings(), "[RECENT]\nFILE_0=/data/a.pit\n[WINDOW]\nSPLITTER=" + value +
                                  "\nGEOMETRY=40,30,720,540\n");
    WritePit(runs.dir.filePath("t.pit"), fixtures::TypicalEmmcTable());
    {
        const auto dialog = runs.Open();
        QCOMPARE(dialog->geometry(), QRect(40, 30, 720, 540));
        // The list keeps at least its minimum height, the recent list its
        // line or its collapse, and everything lies within the window.
        QTableView* list = runs.List(*dialog);
        QVERIFY(list->height() >= list->minimumHeight());
        const int recent = runs.Splitter(*dialog)->sizes().at(2);
        QVERIFY(recent == 0 || recent >= runs.Recent(*dialog)->minimumHeight());
        QVERIFY2(OutsideOf(*dialog, dialog->geometry()).isEmpty(),
                 qPrintable(OutsideOf(*dialog, dialog->geometry()).join(QLatin1Char(' '))));
        QVERIFY(dialog->Parts().comparison->CompareWithFile(Bytes(runs.dir.filePath("t.pit"))).ok);
        QTest::qWait(20);
        QVERIFY(list->height() >= list->minimumHeight());
        QVERIFY(dialog->Parts().comparison->Panel()->height() <= dialog->height());
        dialog->close();
    }
    // The next save writes a value of this program's own and keeps the rest.
    const QByteArray text = ReadAll(runs.Settings());
    QVERIFY2(text.startsWith("[RECENT]\nFILE_0=/data/a.pit\n[WINDOW]\nSPLITTER="), text.constData());
    QVERIFY2(!text.contains("SPLITTER=" + value + "\n") || value == "999999,999999",
             text.constData());
}

// On any screen the window opens with its frame within the available area
// and every control on it. ctest runs it on the default screen and on a
// 1600x1000 screen at QT_SCALE_FACTOR=1.5 (window_fit_test_scaled), with the
// map shown above a loaded table.
void WindowFitTest::fitsTheScreenWithItsFrame() {
    Runs runs;
    WritePit(runs.dir.filePath("t.pit"), fixtures::TypicalEmmcTable());
    const auto dialog = runs.Open();
    QVERIFY(dialog->Document().Load(Bytes(runs.dir.filePath("t.pit"))));
    QTest::qWait(50);
    const QRect available = dialog->screen()->availableGeometry();
    QVERIFY2(available.contains(dialog->frameGeometry()),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                            .arg(dialog->frameGeometry().x())
                            .arg(dialog->frameGeometry().y())
                            .arg(dialog->frameGeometry().width())
                            .arg(dialog->frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
    QVERIFY(dialog->frameGeometry().height() > dialog->height());  // the frame is counted
    QVERIFY2(OutsideOf(*dialog, available).isEmpty(),
             qPrintable(OutsideOf(*dialog, available).join(QLatin1Char(' '))));
    // The bottom row and the status bar show whole.
    for (const char* name : {"loadButton", "compareButton", "statusBar"}) {
        const auto* control = dialog->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(control->isVisible() && control->height() >= control->minimumSizeHint().height(),
                 name);
    }
    QVERIFY(runs.List(*dialog)->viewport()->height() > 0);
    // Lower than laid out, the window took the room from the recent list first.
    if (dialog->height() < dialog->sizeHint().height()) {
        const int recent = runs.Splitter(*dialog)->sizes().at(2);
        QVERIFY2(recent < FileCommands::kRecentListHeight, qPrintable(QString::number(recent)));
        QVERIFY(recent >= 2 * runs.Recent(*dialog)->minimumHeight());
    }
}

// A remembered geometry as large as the screen's free area (a window closed
// while it filled the screen) comes back with its frame on the screen.
void WindowFitTest::rememberedGeometryFitsWithItsFrame() {
    Runs runs;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    WriteAll(runs.Settings(), QStringLiteral("[WINDOW]\nGEOMETRY=%1,%2,%3,%4\n")
                                  .arg(available.x())
                                  .arg(available.y())
                                  .arg(available.width())
                                  .arg(available.height())
                                  .toLatin1());
    const auto dialog = runs.Open();
    QTRY_VERIFY(dialog->frameGeometry() != dialog->geometry());  // framed
    QTRY_VERIFY2(available.contains(dialog->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(dialog->frameGeometry().x())
                                .arg(dialog->frameGeometry().y())
                                .arg(dialog->frameGeometry().width())
                                .arg(dialog->frameGeometry().height())));
}

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
