// The window's keyboard: the Tab order follows the screen, Alt+letter presses
// the buttons and boxes, Ctrl+O loads and Ctrl+S saves as the buttons do, and
// the arrow keys walk the layout map.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "layout_map_widget.h"
#include "main_dialog.h"
#include "pit_document.h"
#include "pit_fixtures.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

// File dialogs that count what they were asked and answer from queues.
class CountingChooser : public ScriptedChooser {
public:
    struct Counts {
        int open = 0, save = 0, workbook = 0;
    };
    CountingChooser(std::shared_ptr<Answers> answers, std::shared_ptr<Counts> counts)
        : ScriptedChooser(std::move(answers)), m_counts(std::move(counts)) {}
    QString OpenPitFile(QWidget* parent, const QString& current) override {
        ++m_counts->open;
        return ScriptedChooser::OpenPitFile(parent, current);
    }
    QString SavePitFile(QWidget* parent, const QString& current) override {
        ++m_counts->save;
        return ScriptedChooser::SavePitFile(parent, current);
    }
    QString SaveWorkbookFile(QWidget* parent) override {
        ++m_counts->workbook;
        return ScriptedChooser::SaveWorkbookFile(parent);
    }

private:
    std::shared_ptr<Counts> m_counts;
};

struct Window {
    QTemporaryDir dir;
    std::shared_ptr<ScriptedChooser::Answers> answers =
        std::make_shared<ScriptedChooser::Answers>();
    std::shared_ptr<CountingChooser::Counts> asked = std::make_shared<CountingChooser::Counts>();
    std::unique_ptr<Cvarn_pit_viewerDlg> dialog =
        std::make_unique<Cvarn_pit_viewerDlg>(Bytes(dir.filePath("varn_pit_viewer.ini")),
                                              std::make_unique<CountingChooser>(answers, asked));
    PitTable table = fixtures::TypicalEmmcTable();

    Window() {
        WritePit(File("table.pit"), table);
        if (!dialog->Document().Load(Bytes(File("table.pit")))) qFatal("load failed");
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        if (!QTest::qWaitForWindowActive(dialog.get())) qFatal("no window");
    }
    QString File(const QString& name) const { return dir.filePath(name); }
    template <typename T>
    T* Child(const char* name) const {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    QTableView* List() const { return Child<QTableView>("partitionList"); }
    // A key pressed where the focus is.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : dialog.get(), Qt::Key(key), modifiers);
        QTest::qWait(10);
    }
    QString Focused() const {
        const QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QString();
    }
};

const QStringList kTabOrder = {QStringLiteral("layoutMap"),
                               QStringLiteral("partitionList"),   QStringLiteral("recentList"),
                               QStringLiteral("hexBox"),          QStringLiteral("mbBox"),
                               QStringLiteral("mapBox"),          QStringLiteral("loadButton"),
                               QStringLiteral("editModeButton"),  QStringLiteral("saveButton"),
                               QStringLiteral("memoryMapButton"), QStringLiteral("compareButton"),
                               QStringLiteral("findingsLine")};

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void tabOrderFollowsTheScreen();
    void mnemonics_data();
    void mnemonics();
    void mnemonicsAreDistinct();
    void ctrlOLoads();
    void ctrlSSaves();
    void shortcutsFollowTheButtons();
    void arrowKeysWalkTheMap();
    void mapDescribesTheFocusedBlock();
    void hiddenMapLeavesTheTabOrder();
};

void KeyboardTest::tabOrderFollowsTheScreen() {
    Window w;
    // The map above the list comes first; from a cell of the list, Tab
    // leaves the list at once; Shift+Tab walks back.
    w.List()->setCurrentIndex(w.List()->model()->index(3, 2));
    w.Child<QWidget>("layoutMap")->setFocus(Qt::TabFocusReason);
    QStringList forward = {w.Focused()};
    for (int i = 1; i < kTabOrder.size(); ++i) {
        w.Press(Qt::Key_Tab);
        forward << w.Focused();
    }
    QCOMPARE(forward, kTabOrder);
    w.Press(Qt::Key_Tab);
    QCOMPARE(w.Focused(), kTabOrder.front());  // round to the map

    QStringList backward;
    for (int i = 0; i < kTabOrder.size(); ++i) {
        w.Press(Qt::Key_Backtab, Qt::ShiftModifier);
        backward.prepend(w.Focused());
    }
    QCOMPARE(backward, kTabOrder);
    QCOMPARE(w.List()->currentIndex().row(), 3);  // Tab never moved between cells
}

void KeyboardTest::mnemonics_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Alt+H") << int(Qt::Key_H) << QStringLiteral("hexBox") << QStringLiteral("Hex");
    QTest::newRow("Alt+B") << int(Qt::Key_B) << QStringLiteral("mbBox") << QStringLiteral("MB");
    QTest::newRow("Alt+L") << int(Qt::Key_L) << QStringLiteral("loadButton")
                           << QStringLiteral("Load");
    QTest::newRow("Alt+D") << int(Qt::Key_D) << QStringLiteral("editModeButton")
                           << QStringLiteral("Edit Mode");
    QTest::newRow("Alt+S") << int(Qt::Key_S) << QStringLiteral("saveButton")
                           << QStringLiteral("Save");
    QTest::newRow("Alt+M") << int(Qt::Key_M) << QStringLiteral("memoryMapButton")
                           << QStringLiteral("MemoryMap");
}

void KeyboardTest::mnemonics() {
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    Window w;
    auto* pressed = w.dialog->findChild<QAbstractButton*>(button);
    QCOMPARE(ShownText(pressed), caption);  // the caption as it always was
    int clicks = 0;
    QObject::connect(pressed, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    w.List()->setFocus();
    w.Press(key, Qt::AltModifier);
    QTRY_COMPARE(clicks, 1);  // a mnemonic clicks as a pressed and released button
    if (button == QStringLiteral("editModeButton")) {
        QVERIFY(w.dialog->Parts().xmlEdit->IsEditing());
        QCOMPARE(ShownText(pressed), QStringLiteral("View Mode"));
        BoxAnswerer no(QMessageBox::No);  // "Update list?"
        w.Press(Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(!w.dialog->Parts().xmlEdit->IsEditing());
    }
}

void KeyboardTest::mnemonicsAreDistinct() {
    Window w;
    // Every button and box of the window, shown or not (the comparison's
    // "Leave comparison" shows only while comparing).
    QStringList letters;
    for (const QAbstractButton* button : w.dialog->findChildren<QAbstractButton*>()) {
        const qsizetype at = button->text().indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= button->text().size()) continue;
        letters << button->text().mid(at + 1, 1).toLower();
    }
    letters << QStringLiteral("v");  // the mode button's other caption
    QVERIFY2(letters.size() >= 7, qPrintable(letters.join(QLatin1Char(' '))));
    const QStringList all = letters;
    letters.removeDuplicates();
    QCOMPARE(letters, all);
}

void KeyboardTest::ctrlOLoads() {
    Window w;
    PitTable other = fixtures::TypicalEmmcTable();
    std::vector<PitItem> rows = other.Rows();
    rows.resize(5);
    WritePit(w.File("other.pit"), other.Header(), rows);
    w.answers->open.push_back(w.File("other.pit"));
    w.List()->setFocus();
    w.Press(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w.asked->open, 1);
    QCOMPARE(w.dialog->Table().RowCount(), std::size_t(5));

    // With unsaved changes it asks first, as the button does; Cancel stays.
    w.dialog->Parts().rows->OnDeleteRows();  // nothing selected: no change
    w.List()->selectRow(0);
    w.dialog->Parts().rows->OnDeleteRows();
    QVERIFY(w.dialog->Document().IsModified());
    BoxAnswerer cancel(QMessageBox::Cancel);
    w.Press(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(cancel.Seen().count, 1);
    QCOMPARE(w.asked->open, 1);
}

void KeyboardTest::ctrlSSaves() {
    Window w;
    w.answers->save.push_back(w.File("saved.pit"));
    w.Child<QWidget>("recentList")->setFocus();
    w.Press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.asked->save, 1);
    QVERIFY(QFile::exists(w.File("saved.pit")));
    QCOMPARE(w.dialog->Document().Path(), Bytes(w.File("saved.pit")));
}

void KeyboardTest::shortcutsFollowTheButtons() {
    Window w;
    w.dialog->Parts()
        .xmlEdit->OnEditMode();  // Load and Save are off in edit mode, and so are their keys
    QVERIFY(!w.Child<QPushButton>("loadButton")->isEnabled());
    QVERIFY(!w.Child<QPushButton>("saveButton")->isEnabled());
    w.answers->open.push_back(w.File("table.pit"));
    w.answers->save.push_back(w.File("saved.pit"));
    for (int key : {Qt::Key_O, Qt::Key_S, Qt::Key_L}) {
        w.Press(key, key == Qt::Key_L ? Qt::AltModifier : Qt::ControlModifier);
    }
    QTest::qWait(200);  // a mnemonic's click would come after its press
    QCOMPARE(w.asked->open, 0);
    QCOMPARE(w.asked->save, 0);
    QVERIFY(w.dialog->Parts().xmlEdit->IsEditing());
}

// Shift+Tab from the list reaches the map; the arrows, Home and End move its
// focus from block to block (the table's rows lie one after another), the
// focused block is drawn, and Enter selects its row in the list.
void KeyboardTest::arrowKeysWalkTheMap() {
    Window w;
    auto* map = w.Child<LayoutMapWidget>("layoutMap");
    w.List()->selectRow(2);
    w.List()->setFocus();
    w.Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(w.Focused(), QStringLiteral("layoutMap"));
    QCOMPARE(map->FocusedRow(), std::optional<std::size_t>(2));  // where the list is

    const std::size_t last = w.table.RowCount() - 1;
    struct Step {
        int key;
        std::size_t row;
    };
    const Step steps[] = {{Qt::Key_Right, 3}, {Qt::Key_Right, 4}, {Qt::Key_Left, 3},
                          {Qt::Key_Home, 0},  {Qt::Key_Left, 0},  {Qt::Key_Up, 0},
                          {Qt::Key_End, last}, {Qt::Key_Right, last}, {Qt::Key_Down, last}};
    for (const Step& step : steps) {
        w.Press(step.key);
        QCOMPARE(map->FocusedRow(), std::optional<std::size_t>(step.row));
        QCOMPARE(w.Focused(), QStringLiteral("layoutMap"));  // the arrows never leave the map
    }

    // The focused block is drawn otherwise than without the focus.
    w.Press(Qt::Key_Home);
    const MapItem* block = ItemOfRow(map->Scene(), 0);
    QVERIFY(block != nullptr);
    const QRect area = QRectF(block->rect.x, block->rect.y, block->rect.width, block->rect.height)
                           .toAlignedRect()
                           .adjusted(-3, -3, 3, 3);
    const QImage focused = map->Canvas()->grab(area).toImage();
    w.List()->setFocus();
    QTest::qWait(20);
    const QImage unfocused = map->Canvas()->grab(area).toImage();
    QVERIFY(focused != unfocused);

    // Back on the map the focus is where it was; Enter selects its row.
    w.Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(map->FocusedRow(), std::optional<std::size_t>(0));
    w.Press(Qt::Key_Right);
    w.Press(Qt::Key_Return);
    QCOMPARE(w.List()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(w.List()->selectionModel()->selectedRows().front().row(), 1);
}

// What the accessibility bridge (at-spi on Linux) reads: the map is
// focusable, and its description names the focused block, its offset and
// its length at every step (Qt announces each change as DescriptionChanged).
void KeyboardTest::mapDescribesTheFocusedBlock() {
    Window w;
    auto* map = w.Child<LayoutMapWidget>("layoutMap");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(map);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Layout map"));
    QVERIFY(accessible->state().focusable);
    QVERIFY(accessible->text(QAccessible::Description).contains(QStringLiteral("arrow keys")));

    w.List()->setFocus();
    w.Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(accessible->state().focused);
    for (const std::size_t row : {std::size_t(0), std::size_t(1), std::size_t(2)}) {
        if (row > 0) w.Press(Qt::Key_Right);
        const PitItem& item = w.table.Row(row);
        const QString name =
            QString::fromLatin1(reinterpret_cast<const char*>(item.partname.data()));
        const QString text = accessible->text(QAccessible::Description);
        QVERIFY2(text.startsWith(QStringLiteral("\"%1\" (row %2), ").arg(name).arg(row)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("offset %1").arg(item.offset)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("length %1 blocks").arg(item.blklen)),
                 qPrintable(text));
    }
}

// With the "Map" box off, Tab goes from the bottom row round to the list.
void KeyboardTest::hiddenMapLeavesTheTabOrder() {
    Window w;
    w.Child<QCheckBox>("mapBox")->setChecked(false);
    w.Child<QWidget>("findingsLine")->setFocus(Qt::TabFocusReason);
    w.Press(Qt::Key_Tab);
    QCOMPARE(w.Focused(), QStringLiteral("partitionList"));
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
