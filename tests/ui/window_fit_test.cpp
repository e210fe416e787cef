// A window that fits: its first size on the screen, the size, place and
// column widths it remembers in the [WINDOW] section of the settings file
// (leaving the other sections as they were), the columns widened to fit the
// table at load, and texts elided where a user narrows a column.
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "main_dialog.h"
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
    static QTableView* List(const Cvarn_pit_viewerDlg& dialog) {
        return dialog.findChild<QTableView*>(QStringLiteral("partitionList"));
    }
    // The size a new dialog starts at on this screen.
    static QSize FirstSize(const Cvarn_pit_viewerDlg& dialog) {
        return FirstWindowSize(dialog.sizeHint(),
                               QGuiApplication::primaryScreen()->availableGeometry().size());
    }
};

}  // namespace

Q_DECLARE_METATYPE(OptionalRect)

class WindowFitTest : public QObject {
    Q_OBJECT
private slots:
    void firstSize_data();
    void firstSize();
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
};

void WindowFitTest::firstSize_data() {
    QTest::addColumn<QSize>("laidOut");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("fits") << QSize(1244, 673) << QSize(1920, 1050) << QSize(1244, 673);
    QTest::newRow("exactly") << QSize(1244, 673) << QSize(1244, 673) << QSize(1244, 673);
    // 1920x1080 at scale 2 is 960x540 device-independent pixels, less a panel.
    QTest::newRow("scale 2") << QSize(1244, 673) << QSize(960, 508) << QSize(960, 508);
    QTest::newRow("too wide") << QSize(1244, 673) << QSize(1024, 768) << QSize(1024, 673);
    QTest::newRow("too high") << QSize(1244, 673) << QSize(1600, 600) << QSize(1244, 600);
}

void WindowFitTest::firstSize() {
    QFETCH(QSize, laidOut);
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(FirstWindowSize(laidOut, available), expected);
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

    // The list takes the room the window gains; the recent list keeps its height.
    auto* recent = dialog->findChild<QWidget*>(QStringLiteral("recentList"));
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
        dialog->setGeometry(40, 30, 760, 560);
        QTest::qWait(20);
        QHeaderView* header = runs.List(*dialog)->horizontalHeader();
        header->resizeSection(kColFileName, 50);  // as the user drags its edge
        header->resizeSection(kColBlkSize, 150);
        dialog->close();
    }
    const QByteArray text = ReadAll(runs.Settings());
    QVERIFY2(text.contains("[WINDOW]\n"), text.constData());
    QVERIFY2(text.contains("GEOMETRY=40,30,760,560\n"), text.constData());
    QVERIFY2(text.contains("COLUMNS=0,0,0,150,0,0,0,50,0,0,0,0\n"), text.constData());

    const auto again = runs.Open();
    QCOMPARE(again->geometry(), QRect(40, 30, 760, 560));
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

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
