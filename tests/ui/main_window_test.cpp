// The main window: start state, Load and Save, Hex and MB, the recent list,
// the About box, a dropped file and the MemoryMap command, offscreen.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "about_dialog.h"
#include "core/atomic_file_internal.h"
#include "main_dialog.h"
#include "pit_document.h"
#include "pit_fixtures.h"
#include "render/header_line.h"
#include "render/list_cells.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

// One dialog in a scratch folder, with scripted file dialogs.
struct Window {
    QTemporaryDir dir;
    std::shared_ptr<ScriptedChooser::Answers> answers =
        std::make_shared<ScriptedChooser::Answers>();
    std::unique_ptr<Cvarn_pit_viewerDlg> dialog;

    Window() {
        dialog = std::make_unique<Cvarn_pit_viewerDlg>(Bytes(Settings()),
                                                       std::make_unique<ScriptedChooser>(answers));
    }
    QString Settings() const { return dir.filePath("varn_pit_viewer.ini"); }
    QString File(const QString& name) const { return dir.filePath(name); }

    template <typename T>
    T* Child(const char* name) const {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    QTableView* List() const { return Child<QTableView>("partitionList"); }
    QListWidget* Recent() const { return Child<QListWidget>("recentList"); }
    QString HeaderLine() const { return Child<QLabel>("headerLine")->text(); }
    QString Cell(int row, int column) const {
        return List()->model()->index(row, column).data().toString();
    }
    QStringList RecentTexts() const {
        QStringList texts;
        for (int i = 0; i < Recent()->count(); ++i) texts << Recent()->item(i)->text();
        return texts;
    }
    QStringList AllCells() const {
        QStringList cells;
        for (int r = 0; r < List()->model()->rowCount(); ++r)
            for (int c = 0; c < kListColumnCount; ++c) cells << Cell(r, c);
        return cells;
    }
};

QString Title(const QString& path) { return QStringLiteral("VARN_PIT_VIEWER_v1.04 - ") + path; }

// Drags `url` onto the window and drops it there, as the desktop does; false
// when the window refuses the drag. The load the drop asks for runs once the
// event loop is back.
bool DropUrl(QWidget* window, const QUrl& url) {
    QMimeData data;
    data.setUrls({url});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &dropped);
    QCoreApplication::processEvents();
    return true;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startState();
    void loadFillsListTitleRecentAndHeader();
    void hexAndMbRefreshEveryRow();
    void failedLoadAfterGoodOne();
    void save_data();
    void save();
    void recentDoubleClick();
    void aboutBoxOnF1();
    void keysThatEndTheWindow_data();
    void keysThatEndTheWindow();
    void droppedFileLoads();
    void dropOfEveryPathLength();
    void dropWithUnsavedChangesAsks();
    void saveRacingAnotherWriter();
    void largeTables();
    void memoryMap_data();
    void memoryMap();
};

void MainWindowTest::startState() {
    Window w;
    QCOMPARE(w.dialog->windowTitle(), QStringLiteral("VARN_PIT_VIEWER_v1.04"));
    QCOMPARE(w.List()->model()->rowCount(), 0);
    QCOMPARE(w.HeaderLine(), QString());
    QCOMPARE(w.Recent()->count(), 0);
    QVERIFY(!w.Child<QCheckBox>("hexBox")->isChecked());
    QVERIFY(w.Child<QCheckBox>("mbBox")->isChecked());
    QCOMPARE(ShownText(w.Child<QPushButton>("editModeButton")), QStringLiteral("Edit Mode"));
    for (const char* name : {"loadButton", "saveButton", "memoryMapButton"})
        QVERIFY(w.Child<QPushButton>(name)->isEnabled());
    const auto* header = w.List()->horizontalHeader();
    QCOMPARE(header->count(), int(kListColumnCount));
    for (int c = 0; c < kListColumnCount; ++c) {
        const ListColumnInfo& info = ListColumns()[static_cast<std::size_t>(c)];
        QCOMPARE(w.List()->model()->headerData(c, Qt::Horizontal).toString(),
                 QString::fromStdU16String(std::u16string(info.title)));
        // The laid-out width, widened where the title needs more ("delta name").
        QCOMPARE(header->sectionSize(c), std::max(info.width, header->sectionSizeHint(c)));
    }
    QVERIFY(w.List()->showGrid());
    QCOMPARE(w.List()->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(w.List()->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(!w.List()->isSortingEnabled());
    QVERIFY(!QFile::exists(w.Settings()));  // nothing written at start
    for (int size : {32, 48, 256})
        QVERIFY(!QIcon(QStringLiteral(":/varn_pit_viewer/icon-%1.png").arg(size))
                     .pixmap(size)
                     .isNull());
}

void MainWindowTest::loadFillsListTitleRecentAndHeader() {
    const QString working = QDir::currentPath();
    Window w;
    QAbstractItemModelTester tester(w.List()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const PitTable table = fixtures::TypicalEmmcTable();
    const QString path = w.File("typical.pit");
    WritePit(path, table);
    w.answers->open.push_back(path);
    w.Child<QPushButton>("loadButton")->click();

    QCOMPARE(w.List()->model()->rowCount(), int(table.RowCount()));
    for (std::size_t r : {std::size_t{0}, std::size_t{10}, table.RowCount() - 1})
        for (int c = 0; c < kListColumnCount; ++c)
            QCOMPARE(w.Cell(int(r), c),
                     QString::fromStdU16String(ListCellText(table.Row(r), r, c, NumberFormat{})));
    QCOMPARE(w.dialog->windowTitle(), Title(path));
    QCOMPARE(w.RecentTexts(), QStringList{path});
    QCOMPARE(w.HeaderLine(), QString::fromStdU16String(HeaderLineText(table.Header())));
    QCOMPARE(QDir::currentPath(), working);  // a load never changes the working folder
    QFile settings(w.Settings());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), QByteArray("[RECENT]\nFILE_0=") + QFile::encodeName(path) + "\n");

    // Loading the same file again keeps one entry and the same rows.
    const QStringList first = w.AllCells();
    QVERIFY(w.dialog->Document().Load(Bytes(path)).ok);
    QCOMPARE(w.AllCells(), first);
    QCOMPARE(w.RecentTexts(), QStringList{path});
}

void MainWindowTest::hexAndMbRefreshEveryRow() {
    Window w;
    const QString path = w.File("typical.pit");
    WritePit(path, fixtures::TypicalEmmcTable());
    QVERIFY(w.dialog->Document().Load(Bytes(path)).ok);
    const QStringList start = w.AllCells();
    auto* hex = w.Child<QCheckBox>("hexBox");
    auto* mb = w.Child<QCheckBox>("mbBox");

    QSignalSpy resets(w.List()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(w.List()->model(), &QAbstractItemModel::dataChanged);
    hex->click();
    QCOMPARE(changes.count(), 1);  // one refresh of every cell
    QCOMPARE(w.Cell(10, kColIdx), QStringLiteral("  a"));
    QVERIFY(w.AllCells() != start);
    hex->click();
    QCOMPARE(w.Cell(10, kColIdx), QStringLiteral(" 10"));
    QCOMPARE(w.AllCells(), start);

    mb->click();
    for (int r = 0; r < w.List()->model()->rowCount(); ++r)
        QVERIFY(!w.Cell(r, kColBlkLength).contains(QStringLiteral("MB")));
    mb->click();
    QCOMPARE(w.AllCells(), start);
    QCOMPARE(resets.count(), 0);  // the rows stay, only their texts change
}

void MainWindowTest::failedLoadAfterGoodOne() {
    Window w;
    const PitTable table = fixtures::TypicalEmmcTable();
    const QString good = w.File("good.pit");
    WritePit(good, table);
    QVERIFY(w.dialog->Document().Load(Bytes(good)).ok);
    const QString header_line = w.HeaderLine();

    const QString missing = w.File("missing.pit");
    w.answers->open.push_back(missing);
    BoxAnswerer answerer(QMessageBox::Ok);
    w.Child<QPushButton>("loadButton")->click();

    QCOMPARE(answerer.Seen().count, 1);
    QCOMPARE(answerer.Seen().caption, QStringLiteral("varn_pit_viewer"));
    QCOMPARE(answerer.Seen().icon, QMessageBox::Warning);
    QVERIFY(answerer.Seen().text.contains(missing));
    QVERIFY(answerer.Seen().text.contains(QStringLiteral("No such file or directory")));
    // The window stays as it was: the table shown, its title and header line.
    QCOMPARE(w.List()->model()->rowCount(), int(table.RowCount()));
    QCOMPARE(w.dialog->Table().Rows(), table.Rows());
    QCOMPARE(w.dialog->windowTitle(), Title(good));
    QCOMPARE(w.HeaderLine(), header_line);
    QCOMPARE(w.dialog->Table().Header(), table.Header());
    QCOMPARE(w.RecentTexts(), QStringList{good});
}

void MainWindowTest::save_data() {
    QTest::addColumn<bool>("existing");  // a longer file is already there
    QTest::addColumn<int>("answer");     // the answer to "over write?? !!!"
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << false << int(QMessageBox::NoButton) << true;
    QTest::newRow("over a longer file, OK") << true << int(QMessageBox::Ok) << true;
    QTest::newRow("over a longer file, Cancel") << true << int(QMessageBox::Cancel) << false;
}

void MainWindowTest::save() {
    QFETCH(bool, existing);
    QFETCH(int, answer);
    QFETCH(bool, written);
    Window w;
    // Loaded from a file whose count also covers dropped records: the save
    // states the records it writes.
    const fixtures::OddTable odd = fixtures::OddCasesTable();
    const QString source = w.File("odd.pit");
    WritePit(source, odd.header, odd.records);
    QVERIFY(w.dialog->Document().Load(Bytes(source)).ok);

    const QString target = w.File("copy.pit");
    PitTable longer = fixtures::TypicalEmmcTable();
    for (const PitItem& item : odd.records) longer.AppendRow(item);
    if (existing) WritePit(target, longer);
    const QByteArray before = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    w.answers->save.push_back(target);
    // The odd table has layout errors (its full-name row copies another's id
    // and blocks): the first question is "Save anyway?", answered Yes.
    BoxAnswerer answerer({QMessageBox::Yes, static_cast<QMessageBox::StandardButton>(answer)});
    w.Child<QPushButton>("saveButton")->click();

    QCOMPARE(answerer.Seen().count, existing ? 2 : 1);
    QVERIFY(answerer.Seen().texts.front().startsWith(QStringLiteral("The table has errors: ")));
    if (existing) {
        QCOMPARE(answerer.Seen().text, QStringLiteral("over write?? !!!"));
        QCOMPARE(answerer.Seen().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(answerer.Seen().icon, QMessageBox::Warning);
    }
    QFile file(target);
    if (!written) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(w.dialog->windowTitle(), Title(source));
        return;
    }
    QCOMPARE(file.size(), qint64(28 + 132 * odd.kept.size()));
    QCOMPARE(w.dialog->windowTitle(), Title(target));
    QCOMPARE(w.RecentTexts(), (QStringList{target, source}));
    QCOMPARE(w.dialog->Table().Rows(), odd.kept);
    PitHdr expected = odd.header;
    expected.count = static_cast<uint32_t>(odd.kept.size());
    QCOMPARE(w.dialog->Table().Header(), expected);
}

void MainWindowTest::recentDoubleClick() {
    Window w;
    const QString a = w.File("a.pit"), b = w.File("b.pit");
    WritePit(a, fixtures::TypicalEmmcTable());
    WritePit(b, fixtures::TypicalEmmcTable());
    QVERIFY(w.dialog->Document().Load(Bytes(a)).ok);
    QVERIFY(w.dialog->Document().Load(Bytes(b)).ok);
    QCOMPARE(w.RecentTexts(), (QStringList{b, a}));

    w.dialog->Parts().files->OnRecentDoubleClick();  // nothing selected: nothing happens
    QCOMPARE(w.dialog->windowTitle(), Title(b));

    w.Recent()->setCurrentRow(1);
    w.dialog->Parts().files->OnRecentDoubleClick();
    QCOMPARE(w.dialog->windowTitle(), Title(a));
    QCOMPARE(w.RecentTexts(), (QStringList{a, b}));

    QFile::remove(b);  // an entry whose file is gone loads nothing and stays
    w.Recent()->setCurrentRow(1);
    BoxAnswerer answerer(QMessageBox::Ok);
    w.dialog->Parts().files->OnRecentDoubleClick();
    QCOMPARE(answerer.Seen().count, 1);
    QCOMPARE(w.RecentTexts(), (QStringList{a, b}));
    QCOMPARE(w.dialog->windowTitle(), Title(a));  // the table of a is still shown
    QCOMPARE(w.List()->model()->rowCount(), int(fixtures::TypicalEmmcTable().RowCount()));
}

void MainWindowTest::aboutBoxOnF1() {
    Window w;
    QString title, text;
    QTimer::singleShot(20, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (about == nullptr) return;
        title = about->windowTitle();
        text = about->findChild<QLabel*>(QStringLiteral("aboutText"))->text();
        const auto buttons = about->findChildren<QPushButton*>();
        if (buttons.size() == 1 && buttons.front()->text() == QStringLiteral("확인"))
            buttons.front()->click();
    });
    QTest::keyClick(w.List(), Qt::Key_F1);
    QCOMPARE(title, QStringLiteral("varn_pit_viewer 정보"));
    QCOMPARE(text, QStringLiteral("varn_pit_viewer 버전 1.0"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void MainWindowTest::keysThatEndTheWindow_data() {
    QTest::addColumn<QString>("target");  // object name of the focused control
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Escape on the list") << "partitionList" << int(Qt::Key_Escape) << true;
    QTest::newRow("Escape on the recent list") << "recentList" << int(Qt::Key_Escape) << true;
    // Enter never ends the window: a row's Enter cannot drop the table.
    QTest::newRow("Enter on the list") << "partitionList" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter on the recent list") << "recentList" << int(Qt::Key_Enter) << false;
    QTest::newRow("Enter on Hex") << "hexBox" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter on Load presses Load") << "loadButton" << int(Qt::Key_Return) << false;
}

void MainWindowTest::keysThatEndTheWindow() {
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(bool, ends);
    Window w;
    w.answers->open.push_back(QString());  // the Load dialog, if asked, is cancelled
    w.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.dialog.get()));
    auto* control = w.dialog->findChild<QWidget*>(target);
    control->setFocus();
    QTest::keyClick(control, static_cast<Qt::Key>(key));
    QCOMPARE(w.dialog->isVisible(), !ends);
    QCOMPARE(w.answers->open.empty(), target == QStringLiteral("loadButton"));
}

void MainWindowTest::droppedFileLoads() {
    Window w;
    const QString pit = w.File("dropped.pit"), other = w.File("notes.txt");
    WritePit(pit, fixtures::TypicalEmmcTable());
    {
        // Not taken: neither its name nor its first bytes say PIT.
        QFile notes(other);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        QVERIFY(notes.write("notes about the table\n") > 0);
    }
    QVERIFY(!DropUrl(w.dialog.get(), QUrl::fromLocalFile(other)));
    QVERIFY(!DropUrl(w.dialog.get(), QUrl(QStringLiteral("https://example.org/a.pit"))));
    QCOMPARE(w.List()->model()->rowCount(), 0);
    QVERIFY(DropUrl(w.dialog.get(), QUrl::fromLocalFile(pit)));
    QCOMPARE(w.dialog->windowTitle(), Title(pit));
    QCOMPARE(w.List()->model()->rowCount(), int(fixtures::TypicalEmmcTable().RowCount()));
}

void MainWindowTest::dropOfEveryPathLength() {
    // Paths of every length from 1 to 300 bytes: a file that exists where the
    // scratch folder's name leaves room for it, a missing one (its load
    // fails with a message) where it does not.
    Window w;
    const QByteArray folder = QFile::encodeName(w.dir.path()) + '/';
    int loaded = 0, refused = 0;
    BoxAnswerer answerer(QMessageBox::Ok);
    for (int length = 1; length <= 300; ++length) {
        QByteArray path = "/";
        if (length >= folder.size() + 5) {
            // Names longer than a folder entry may be: they go into a subfolder.
            path = folder;
            qsizetype rest = length - folder.size();
            if (rest > 200) {
                path += QByteArray(99, 's') + '/';
                rest -= 100;
                QDir().mkpath(QFile::decodeName(path));
            }
            path += QByteArray(rest - 4, 'p') + ".pit";
            WritePit(QFile::decodeName(path), fixtures::TypicalEmmcTable());
        } else {
            path += QByteArray(std::max(0, length - 1), 'm');
            if (length >= 5) path.replace(length - 4, 4, ".pit");
        }
        const QString shown = QFile::decodeName(path);
        if (!DropUrl(w.dialog.get(), QUrl::fromLocalFile(shown))) {
            ++refused;
            continue;
        }
        if (QFileInfo::exists(shown)) {
            QCOMPARE(w.dialog->windowTitle(), Title(shown));
            ++loaded;
        }
    }
    QVERIFY(loaded > 0);
    QCOMPARE(refused, 4);  // "/", "/m", "/mm" and "/mmm" do not end in ".pit"
    QCOMPARE(w.List()->model()->rowCount(), int(fixtures::TypicalEmmcTable().RowCount()));
}

void MainWindowTest::dropWithUnsavedChangesAsks() {
    Window w;
    const QString first = w.File("first.pit"), second = w.File("second.pit");
    WritePit(first, fixtures::TypicalEmmcTable());
    PitTable other = fixtures::TypicalEmmcTable();
    other.RemoveRows(0, 1);
    WritePit(second, other);
    w.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.dialog.get()));
    QVERIFY(w.dialog->Document().Load(Bytes(first)).ok);
    auto* model = w.List()->model();
    QVERIFY(model->setData(model->index(5, kColId), QStringLiteral("77"), Qt::EditRole));

    {  // Cancel keeps the edited table
        BoxAnswerer answerer(QMessageBox::Cancel);
        QVERIFY(DropUrl(w.dialog.get(), QUrl::fromLocalFile(second)));
        QTRY_COMPARE(answerer.Seen().count, 1);
        QVERIFY(w.dialog->isVisible());
        QCOMPARE(w.dialog->windowTitle(), Title(first) + QLatin1Char('*'));
        QCOMPARE(w.Cell(5, kColId).trimmed(), QStringLiteral("77"));
    }
    {  // Discard loads the dropped file
        BoxAnswerer answerer(QMessageBox::Discard);
        QVERIFY(DropUrl(w.dialog.get(), QUrl::fromLocalFile(second)));
        QTRY_COMPARE(w.dialog->windowTitle(), Title(second));
        QCOMPARE(answerer.Seen().count, 1);
        QCOMPARE(w.List()->model()->rowCount(), int(other.RowCount()));
    }
}

void MainWindowTest::saveRacingAnotherWriter() {
    // Another program replaces the file the moment the save has put it in
    // place: the window keeps the header it wrote, and its next save writes
    // that header again, not the other program's.
    Window w;
    const QString source = w.File("ours.pit"), target = w.File("saved.pit");
    const PitTable ours = fixtures::TypicalEmmcTable();
    WritePit(source, ours);
    QVERIFY(w.dialog->Document().Load(Bytes(source)).ok);

    PitTable theirs = fixtures::TypicalEmmcTable();
    PitHdr their_header = theirs.Header();
    their_header.ap_vendor = fixtures::Short("OTHER");
    their_header.project_name = fixtures::Short("INTRUDER");
    their_header.opt = 0xDEAD;
    theirs.SetHeader(their_header);
    bool swapped = false;  // the swap's own write puts a file in place too
    atomic_file_internal::SetAfterRenameHook([&](const std::string& path) {
        if (std::exchange(swapped, true)) return;
        WritePit(QFile::decodeName(QByteArray::fromStdString(path)), theirs);
    });
    w.answers->save.push_back(target);
    w.Child<QPushButton>("saveButton")->click();
    atomic_file_internal::SetAfterRenameHook({});

    QVERIFY(swapped);
    QCOMPARE(w.dialog->windowTitle(), Title(target));  // saved: no '*'
    PitHdr written = ours.Header();
    written.count = static_cast<uint32_t>(ours.RowCount());
    QCOMPARE(w.dialog->Table().Header(), written);

    const QString again = w.File("again.pit");
    w.answers->save.push_back(again);
    w.Child<QPushButton>("saveButton")->click();
    PitTable reread;
    QVERIFY(ReadPitTable(Bytes(again), reread).ok);
    QCOMPARE(reread.Header(), written);
    QCOMPARE(reread.Rows(), ours.Rows());
}

void MainWindowTest::largeTables() {
    // Files of zeroed records (all kept), sparse: a table too large for the
    // window is refused at once; a large one is read on a worker thread.
    Window w;
    auto sparse = [&](const char* name, uint32_t count, qint64 records) {
        const QString path = w.File(name);
        PitHdr header;
        header.count = count;
        WritePit(path, header, {});
        QFile file(path);
        if (!file.resize(28 + records * 132)) qFatal("cannot resize %s", qPrintable(path));
        return path;
    };
    const QString huge = sparse("huge.pit", 0x7FFFFFFF, 32'500'000);  // 4.3 GB
    const QString large = sparse("large.pit", 250'000, 250'000);
    {
        w.answers->open.push_back(huge);
        BoxAnswerer answerer(QMessageBox::Ok);
        w.Child<QPushButton>("loadButton")->click();
        QCOMPARE(answerer.Seen().count, 1);
        QCOMPARE(answerer.Seen().text,
                 QStringLiteral("Load fail: %1\nthe file holds 32500000 entries, more than the "
                                "2000000 that can be shown; varn_pit reads any number")
                     .arg(huge));
        QCOMPARE(w.List()->model()->rowCount(), 0);
    }
    w.answers->open.push_back(large);
    w.Child<QPushButton>("loadButton")->click();
    QCOMPARE(w.List()->model()->rowCount(), 250'000);
    QCOMPARE(w.dialog->windowTitle(), Title(large));

    // Cancel in the progress dialog stops the read: the table shown stays,
    // and no message follows. The button is clicked as soon as the window's
    // loop turns during the read, before the dialog shows itself (after
    // 400 ms), so that a fast machine, which reads the file sooner, still
    // gets to cancel.
    const QString largest = sparse("largest.pit", 1'900'000, 1'900'000);
    int cancels = 0;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(top);
            if (progress == nullptr) continue;
            if (auto* button = progress->findChild<QPushButton*>()) {
                button->click();
                ++cancels;
            }
        }
    });
    canceller.start(0);
    BoxAnswerer answerer(QMessageBox::Ok);
    w.answers->open.push_back(largest);
    w.Child<QPushButton>("loadButton")->click();
    canceller.stop();
    QVERIFY(cancels >= 1);
    QCOMPARE(answerer.Seen().count, 0);
    QCOMPARE(w.List()->model()->rowCount(), 250'000);
    QCOMPARE(w.dialog->windowTitle(), Title(large));
}

void MainWindowTest::memoryMap_data() {
    QTest::addColumn<QString>("name");     // as typed in the file dialog
    QTest::addColumn<QString>("written");  // the file expected afterwards ("" for none)
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");  // start of the message box text ("" for none)
    QTest::newRow("new name without extension") << "map"
                                                << "map.xlsx" << false << 0 << "";
    QTest::newRow("existing, OK") << "map.xlsx"
                                  << "map.xlsx" << true << int(QMessageBox::Ok)
                                  << "over write?? !!!";
    QTest::newRow("existing, Cancel")
        << "map.xlsx"
        << "" << true << int(QMessageBox::Cancel) << "over write?? !!!";
    QTest::newRow("folder missing") << "no/such/folder/map.xlsx"
                                    << "" << false << int(QMessageBox::Ok) << "Excel write fail";
}

void MainWindowTest::memoryMap() {
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(bool, existing);
    QFETCH(int, answer);
    QFETCH(QString, message);
    Window w;
    const QString pit = w.File("typical.pit");
    WritePit(pit, fixtures::TypicalEmmcTable());
    QVERIFY(w.dialog->Document().Load(Bytes(pit)).ok);
    if (existing) {
        QFile old(w.File(name));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    w.answers->workbook.push_back(w.File(name));
    BoxAnswerer answerer(static_cast<QMessageBox::StandardButton>(answer));
    w.Child<QPushButton>("memoryMapButton")->click();

    QCOMPARE(answerer.Seen().count, message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY2(answerer.Seen().text.startsWith(message), qPrintable(answerer.Seen().text));
    if (!written.isEmpty()) {
        QFile file(w.File(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("PK"));  // a zip package: the workbook
    } else if (existing) {
        QFile file(w.File(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    }
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
