// The menu bar, the status bar and the column titles' tooltips: every menu
// entry shows its key and runs the same command as its button, box or key.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include "about_dialog.h"
#include "findings_panel.h"
#include "layout_map_widget.h"
#include "pit_document.h"
#include "pit_fixtures.h"
#include "resize_dialog.h"
#include "shortcuts_dialog.h"
#include "window_menus.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

// Test fixture: a scratch window with a table already written to disk and loaded. The member table
// stays as first written, so tests can compare the document with it after commands have changed
// the document.
struct Window : ScratchWindow {
    PitTable table = fixtures::TypicalEmmcTable();

    // Failures here end the run with qFatal, because QVERIFY only returns from the function it
    // stands in. In a constructor that would let the test go on with a half-built window.
    Window() {
        WritePit(File("table.pit"), table);
        if (!dialog->Document().Load(Bytes(File("table.pit")))) qFatal("load failed");
        dialog->show();
        // The window has to be active before a test body runs: Qt gives a widget the keyboard
        // focus only inside the active window, and the tests call setFocus on the list.
        QApplication::setActiveWindow(dialog.get());
        if (!QTest::qWaitForWindowActive(dialog.get())) qFatal("no window");
    }
    const WindowParts& Parts() const { return dialog->Parts(); }
    QTableView* List() const {
        return dialog->findChild<QTableView*>(QStringLiteral("partitionList"));
    }
    std::size_t Rows() const { return dialog->Document().Table().RowCount(); }
    // The entry named `name` of the menu named `menu` (searched in its submenus too).
    QAction* Entry(const QString& menu, const QString& name) const {
        // findChild looks through all descendants of the dialog, so a nested menu is found by its
        // own object name. The loop below then goes over that one menu's direct actions. Null
        // means no such menu or entry, which callers must check.
        const auto* shown = dialog->findChild<QMenu*>(menu);
        if (shown == nullptr) return nullptr;
        for (QAction* action : shown->actions())
            if (action->objectName() == name) return action;
        return nullptr;
    }
};

// Closes the next modal dialog that opens and records its class.
class ModalCloser {
public:
    // A dialog run with exec() keeps trigger() from returning until it is closed, so the closing
    // has to come from a timer that ticks inside the dialog's own event loop. Create the closer
    // before triggering the command. The timer goes on ticking for as long as the object lives, so
    // a later modal is closed as well and replaces the recorded name.
    ModalCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            // The class name is read before close(), while the dialog is certain to exist still.
            m_seen = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        m_timer.start(5);
    }
    // Empty until a modal dialog has been met. Checks on it poll with QTRY_COMPARE, since the
    // dialog may open some event loop turns after the trigger.
    QString Seen() const { return m_seen; }

private:
    QString m_seen;
    QTimer m_timer;
};

}  // namespace

// Qt Test runs each private slot as a test, and calls a slot ending in _data first to fill the
// table for its namesake. Each test builds its own Window, so rows and undo steps don't carry over
// from one to the next.
class MenusTest : public QObject {
    Q_OBJECT
private slots:
    void everyEntryRunsItsCommand_data();
    void everyEntryRunsItsCommand();
    void recentFilesMenuLoads();
    void entriesRestInEditMode();
    void menuTitlesKeepTheButtonsMnemonics();
    void shortcutsListNamesTheMenusKeys();
    void statusBarTellsFileCountAndFindings();
    void columnTitlesHaveFullNames();
    void accessibleNames_data();
    void accessibleNames();
};

// One row for each menu entry. A new entry needs a row here and a branch in
// everyEntryRunsItsCommand, which fails for an entry it has no check for.
void MenusTest::everyEntryRunsItsCommand_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("key");  // as the menu shows it
    auto row = [](const char* menu, const char* entry, const char* key) {
        // The entry's object name doubles as the row's name, so a failure report tells which entry
        // broke.
        QTest::newRow(entry) << QString::fromLatin1(menu) << QString::fromLatin1(entry)
                             << QString::fromLatin1(key);
    };
    row("fileMenu", "loadAction", "Ctrl+O");
    row("fileMenu", "saveAction", "Ctrl+S");
    row("fileMenu", "memoryMapAction", "");
    row("fileMenu", "quitAction", "Ctrl+Q");
    row("editMenu", "undoAction", "Ctrl+Z");
    row("editMenu", "redoAction", "Ctrl+Shift+Z");
    row("editMenu", "insertRowAction", "Ins");
    row("editMenu", "duplicateAction", "Ctrl+D");
    row("editMenu", "deleteAction", "Del");
    row("editMenu", "moveUpAction", "Alt+Up");
    row("editMenu", "moveDownAction", "Alt+Down");
    row("editMenu", "resizeAction", "Ctrl+R");
    row("editMenu", "copyTextAction", "");
    row("editMenu", "copyXmlAction", "");
    row("editMenu", "copyPictureAction", "");
    row("viewMenu", "hexAction", "");
    row("viewMenu", "mbAction", "");
    row("viewMenu", "mapAction", "");
    row("viewMenu", "editModeAction", "");
    row("toolsMenu", "showFindingsAction", "");
    row("toolsMenu", "compareAction", "");
    row("toolsMenu", "checkImagesAction", "");
    row("helpMenu", "shortcutsAction", "");
    row("helpMenu", "aboutAction", "F1");
}

// Sets up a state in which every command has something to act on, triggers the entry once, then
// checks that command's own effect. Commands that ask for a file find no queued answer the first
// time, which must do no harm; their branches queue an answer and trigger again.
void MenusTest::everyEntryRunsItsCommand() {
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(QString, key);
    Window w;
    QAction* action = w.Entry(menu, entry);
    QVERIFY(action != nullptr);
    QCOMPARE(action->shortcut().toString(), key);

    // Counted before the undo and redo preparation below, so the expected counts are relative to
    // the loaded table.
    const std::size_t rows = w.Rows();
    // Row 2 has a neighbour on both sides, so moving it up or down both have a visible result.
    w.List()->selectRow(2);
    w.List()->setFocus();
    PitTable other = w.table;
    other.RemoveRows(0, 1);
    WritePit(w.File("other.pit"), other);
    const QString e = entry;
    // Undo needs a step to take back, and redo needs one already taken back. With 10 rows, undo
    // starts at 9 and must give 10; redo starts at 10 again and must give 9.
    if (e == QLatin1String("undoAction") || e == QLatin1String("redoAction")) {
        w.Parts().rows->OnDeleteRows();
        if (e == QLatin1String("redoAction")) w.Parts().rows->OnUndo();
    }
    // The clipboard outlives a single test, so text or a picture left from an earlier row could
    // otherwise satisfy the copy checks.
    QApplication::clipboard()->clear();
    ModalCloser closer;
    // Checked after the preparation, since trigger() does nothing on a disabled action and the
    // failure would then show up only as a missing effect.
    QVERIFY(action->isEnabled());
    action->trigger();
    // Lets queued events and several of the closer's 5 ms ticks run before the effect is checked.
    QTest::qWait(20);

    if (e == QLatin1String("loadAction")) {
        // Asked for a file and loaded none (the chooser answered Cancel): the
        // next one is loaded.
        w.answers->open.push_back(w.File("other.pit"));
        action->trigger();
        QCOMPARE(w.Rows(), other.RowCount());
    } else if (e == QLatin1String("saveAction")) {
        w.answers->save.push_back(w.File("saved.pit"));
        action->trigger();
        QVERIFY(QFile::exists(w.File("saved.pit")));
    } else if (e == QLatin1String("memoryMapAction")) {
        w.answers->workbook.push_back(w.File("map.xlsx"));
        action->trigger();
        QVERIFY(QFile::exists(w.File("map.xlsx")));
    } else if (e == QLatin1String("quitAction")) {
        QTRY_VERIFY(!w.dialog->isVisible());
    } else if (e == QLatin1String("undoAction") || e == QLatin1String("redoAction")) {
        QCOMPARE(w.Rows(), e == QLatin1String("undoAction") ? rows : rows - 1);
    } else if (e == QLatin1String("insertRowAction") || e == QLatin1String("duplicateAction")) {
        QCOMPARE(w.Rows(), rows + 1);
    } else if (e == QLatin1String("deleteAction")) {
        QCOMPARE(w.Rows(), rows - 1);
    } else if (e == QLatin1String("moveUpAction") || e == QLatin1String("moveDownAction")) {
        // The row selected at 2 must end at 1 or at 3, and is compared with the untouched copy in
        // w.table.
        const std::size_t moved_to = e == QLatin1String("moveUpAction") ? 1 : 3;
        QVERIFY(w.dialog->Document().Table().Row(moved_to) == w.table.Row(2));
    } else if (e == QLatin1String("resizeAction")) {
        QTRY_COMPARE(closer.Seen(), QStringLiteral("ResizeDialog"));
    } else if (e == QLatin1String("copyTextAction") || e == QLatin1String("copyXmlAction")) {
        const QString text = QApplication::clipboard()->text();
        QVERIFY(!text.isEmpty());
        // One comparison covers both commands: the XML copy must start with an angle bracket and
        // the plain text copy must not.
        QCOMPARE(text.startsWith(QLatin1Char('<')), e == QLatin1String("copyXmlAction"));
    } else if (e == QLatin1String("copyPictureAction")) {
        QVERIFY(!QApplication::clipboard()->image().isNull());
    } else if (e == QLatin1String("hexAction")) {
        QVERIFY(w.Parts().list->HexBox()->isChecked());
        QVERIFY(action->isChecked());
    } else if (e == QLatin1String("mbAction")) {
        QVERIFY(!w.Parts().list->MbBox()->isChecked());
        QVERIFY(!action->isChecked());
    } else if (e == QLatin1String("mapAction")) {
        // Compared with the action's state and not with a fixed value, so the check holds whether
        // the map starts shown or hidden.
        QCOMPARE(w.Parts().layoutMap->MapBox()->isChecked(), action->isChecked());
        QCOMPARE(w.Parts().layoutMap->Map()->isVisible(), action->isChecked());
    } else if (e == QLatin1String("editModeAction")) {
        QVERIFY(w.Parts().xmlEdit->IsEditing());
        QCOMPARE(action->text(), QStringLiteral("&View Mode"));
    } else if (e == QLatin1String("showFindingsAction")) {
        FindingsListDialog* list = w.Parts().layoutCheck->Panel()->ListDialog();
        // The closer has been ticking all this time, so the list is still visible only if it isn't
        // modal.
        QVERIFY(list != nullptr && list->isVisible());
    } else if (e == QLatin1String("compareAction")) {
        w.answers->open.push_back(w.File("other.pit"));
        action->trigger();
        QVERIFY(w.Parts().comparison->Comparison() != nullptr);
    } else if (e == QLatin1String("checkImagesAction")) {
        QDir().mkpath(w.File("images"));
        w.answers->sources.push_back({w.File("images")});
        action->trigger();
        // Polled, so the catalog may also arrive some time after the trigger.
        QTRY_VERIFY(w.Parts().images->Catalog() != nullptr);
    } else if (e == QLatin1String("shortcutsAction")) {
        QTRY_COMPARE(closer.Seen(), QStringLiteral("ShortcutsDialog"));
    } else if (e == QLatin1String("aboutAction")) {
        QTRY_COMPARE(closer.Seen(), QStringLiteral("CAboutDlg"));
    } else {
        // Catches a data row added without a branch, which would otherwise pass with nothing
        // checked.
        QFAIL("no effect checked");
    }
}

// The files are loaded in the order table, other, table. The menu must then hold two entries and
// not three, with table.pit first and other.pit second. Choosing the second loads it and moves it
// to the front.
void MenusTest::recentFilesMenuLoads() {
    Window w;
    PitTable other = w.table;
    other.RemoveRows(0, 3);
    WritePit(w.File("other.pit"), other);
    QVERIFY(w.dialog->Document().Load(Bytes(w.File("other.pit"))));
    QVERIFY(w.dialog->Document().Load(Bytes(w.File("table.pit"))));
    QMenu* recent = w.Parts().files->RecentMenu();
    QCOMPARE(recent->actions().size(), 2);
    QCOMPARE(recent->actions().at(1)->text(), QStringLiteral("&2 ") + w.File("other.pit"));
    recent->actions().at(1)->trigger();
    QCOMPARE(w.Rows(), other.RowCount());
    // The action is fetched anew, so the check doesn't depend on the old action outliving the
    // reload.
    QCOMPARE(recent->actions().at(0)->text(), QStringLiteral("&1 ") + w.File("other.pit"));
}

void MenusTest::entriesRestInEditMode() {
    Window w;
    w.Parts().xmlEdit->OnEditMode();
    for (const char* name :
         {"loadAction", "saveAction", "memoryMapAction", "hexAction", "mbAction", "copyTextAction",
          "insertRowAction", "undoAction", "compareAction", "showFindingsAction"}) {
        auto* action = w.dialog->findChild<QAction*>(QString::fromLatin1(name));
        QVERIFY2(action != nullptr, name);
        QVERIFY2(!action->isEnabled(), name);
    }
    // A submenu is greyed through its menuAction, so this one check covers access to all the
    // recent files.
    QVERIFY(!w.Parts().files->RecentMenu()->menuAction()->isEnabled());
    QVERIFY(w.Parts().xmlEdit->ModeAction()->isEnabled());  // the way back
    QVERIFY(w.dialog->Menus().QuitAction()->isEnabled());
}

// Collects the letter after the ampersand in every button's caption, then requires that no menu
// title uses one of them. A letter shared by two widgets makes Alt+letter ambiguous, and Qt then
// no longer presses the button.
void MenusTest::menuTitlesKeepTheButtonsMnemonics() {
    Window w;
    QStringList letters;
    for (const QAbstractButton* button : w.dialog->findChildren<QAbstractButton*>()) {
        const qsizetype at = button->text().indexOf(QLatin1Char('&'));
        // An ampersand at the very end has no letter after it and is skipped.
        if (at >= 0 && at + 1 < button->text().size())
            letters << button->text().mid(at + 1, 1).toLower();
    }
    letters << QStringLiteral("v");  // the mode button's other caption
    QStringList titles;
    for (const QAction* top : w.dialog->Menus().Bar()->actions()) {
        titles << QString(top->text()).remove(QLatin1Char('&'));
        const qsizetype at = top->text().indexOf(QLatin1Char('&'));
        // With "v" in the list, the View title has to take another of its letters.
        if (at >= 0)
            QVERIFY2(!letters.contains(top->text().mid(at + 1, 1).toLower()),
                     qPrintable(top->text()));
    }
    QCOMPARE(titles, (QStringList{"File", "Edit", "View", "Tools", "Help"}));
}

void MenusTest::shortcutsListNamesTheMenusKeys() {
    Window w;
    QStringList listed;
    for (const ShortcutRow& row : ShortcutRows(*w.dialog->Menus().Bar()))
        listed << row.keys + QStringLiteral(" = ") + row.command;
    // Only a sample of the keys, so a new shortcut doesn't break the test, but renaming one of
    // these commands or moving it to another menu does.
    for (const char* expected :
         {"Ctrl+O = File > Load...", "Ctrl+S = File > Save...", "Ctrl+Q = File > Quit",
          "Ctrl+Z = Edit > Undo", "Ins = Edit > Insert row", "F1 = Help > About"})
        QVERIFY2(listed.contains(QString::fromLatin1(expected)), expected);
}

void MenusTest::statusBarTellsFileCountAndFindings() {
    Window w;
    const WindowParts& parts = w.Parts();
    QCOMPARE(parts.status->FileLabel()->text(), w.File("table.pit"));
    QCOMPARE(parts.status->CountLabel()->text(),
             QStringLiteral("%1 partitions").arg(w.table.RowCount()));
    // The totals must repeat the findings line's text exactly, whatever its wording.
    QCOMPARE(parts.status->TotalsLabel()->text(), parts.layoutCheck->Panel()->text());
    w.List()->selectRow(0);
    parts.rows->OnDeleteRows();
    QCOMPARE(parts.status->FileLabel()->text(), w.File("table.pit") + QStringLiteral(" (changed)"));
    QCOMPARE(parts.status->CountLabel()->text(),
             QStringLiteral("%1 partitions").arg(w.table.RowCount() - 1));

    // A window that never loaded a file, for the texts shown at the start.
    ScratchWindow fresh;
    QCOMPARE(fresh.dialog->Parts().status->FileLabel()->text(), QStringLiteral("No file loaded"));
    QCOMPARE(fresh.dialog->Parts().status->CountLabel()->text(), QStringLiteral("0 partitions"));
}

void MenusTest::columnTitlesHaveFullNames() {
    Window w;
    const QAbstractItemModel* model = w.List()->model();
    const struct {
        const char* title;
        const char* tip;
    } cases[] = {{"Typ", "Image type (AP or CP)"},
                 {"part nam", "Partition name"},
                 {"part typ", "Partition type"},
                 {"blk off", "Block offset: the first block"}};
    // Columns are looked up by title, so reordering them doesn't break the test. The found flag
    // makes a renamed title fail here, where the loop alone would just match nothing and pass.
    for (const auto& c : cases) {
        bool found = false;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString() != QLatin1String(c.title))
                continue;
            found = true;
            QCOMPARE(model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(),
                     QString::fromLatin1(c.tip));
        }
        QVERIFY2(found, c.title);
    }
    // Covers the columns not named above: each must have some tooltip.
    for (int column = 0; column < model->columnCount(); ++column)
        QVERIFY(!model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
}

void MenusTest::accessibleNames_data() {
    QTest::addColumn<QString>("widget");  // object name
    QTest::addColumn<QString>("name");    // what a screen reader says it is
    auto row = [](const char* widget, const char* name) {
        QTest::newRow(widget) << QString::fromLatin1(widget) << QString::fromLatin1(name);
    };
    row("partitionList", "Partitions");
    row("recentList", "Recent files");
    row("layoutMap", "Layout map");
    row("comparisonList", "Differences");
    row("comparisonPanel", "Comparison");
    row("xmlEdit", "XML text");
    row("headerLine", "Header");
    row("findingsLine", "Layout check");
    row("statusBar", "Status");
    row("menuBar", "Menu bar");
    row("signatureWarning", "Warning");
    row("loadButton", "Load");
    row("saveButton", "Save");
    row("memoryMapButton", "MemoryMap");
    row("editModeButton", "Edit Mode");
    row("compareButton", "Compare with...");
    row("hexBox", "Hex");
    row("mbBox", "MB");
    row("mapBox", "Map");
}

void MenusTest::accessibleNames() {
    QFETCH(QString, widget);
    QFETCH(QString, name);
    Window w;
    QWidget* shown = w.dialog->findChild<QWidget*>(widget);
    QVERIFY(shown != nullptr);
    // What the accessibility bridge (at-spi on Linux) reads.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(accessible != nullptr);
    // The name may carry the caption's mnemonic mark, so "&Load" is compared as "Load".
    QCOMPARE(accessible->text(QAccessible::Name).remove(QLatin1Char('&')), name);
    // A description is required too, except for the status bar and menu bar, told by their type,
    // and the two widgets named here.
    QVERIFY2(!accessible->text(QAccessible::Description).isEmpty() ||
                 qobject_cast<QStatusBar*>(shown) || qobject_cast<QMenuBar*>(shown) ||
                 widget == QLatin1String("signatureWarning") ||
                 widget == QLatin1String("comparisonPanel"),
             "no description");
}

QTEST_MAIN(MenusTest)
#include "menus_test.moc"
