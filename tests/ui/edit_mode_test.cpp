// Edit mode: every row of the mode state table, round trips through the XML
// text, the reader's messages, and the keys of the XML editor.
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "main_dialog.h"
#include "pit_document.h"
#include "pit_fixtures.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

// Drives the dialog between its list and its XML editor through one mode button, then compares the
// table, the editor's text and the controls with what is expected. A test loads a table into a
// Window of its own, presses once to enter edit mode and, where the answer matters, presses again
// to leave it. The answer handed to that second press decides whether the text reaches the table,
// is dropped or stays open. The table has to be loaded before the first press, because the
// editor's text is made from it.
struct Window : ScratchWindow {
    // The header goes into the file as given: `count` is not derived from `items`, so a caller
    // that changes the rows sets it too. That also lets a test load a count that disagrees with
    // its rows.
    void Load(const PitHdr& header, const std::vector<PitItem>& items) {
        const QString path = dir.filePath("table.pit");
        WritePit(path, header, items);
        QVERIFY(dialog->Document().Load(Bytes(path)).ok);
    }
    void Load(const PitTable& table) { Load(table.Header(), table.Rows()); }
    // The lookup goes by object name, so renaming the widget in the dialog gives null here and no
    // compile error.
    QPlainTextEdit* Editor() const { return dialog->findChild<QPlainTextEdit*>("xmlEdit"); }
    QPushButton* ModeButton() const { return dialog->findChild<QPushButton*>("editModeButton"); }
    // The six controls that edit mode disables, in their order.
    QList<QWidget*> ViewControls() const {
        QList<QWidget*> controls;
        for (const char* name :
             {"recentList", "hexBox", "mbBox", "loadButton", "saveButton", "memoryMapButton"})
            controls << dialog->findChild<QWidget*>(QString::fromLatin1(name));
        return controls;
    }
    // True only when all six agree, so passing false is not the opposite of passing true: with
    // three on and three off, both calls return false.
    bool ViewControlsEnabled(bool enabled) const {
        for (QWidget* control : ViewControls())
            if (control->isEnabled() != enabled) return false;
        return true;
    }
    // Presses the mode button and answers the box that follows (if any).
    SeenBox Press(QMessageBox::StandardButton answer) {
        // The answerer has to live before the click, since a modal box holds click() until
        // something closes it.
        BoxAnswerer answerer(answer);
        ModeButton()->click();
        return answerer.Seen();
    }
};

// Replaces the first occurrence of `from` in the editor's text.
void EditText(QPlainTextEdit* editor, const QString& from, const QString& to) {
    QString text = editor->toPlainText();
    const int at = text.indexOf(from);
    // When `from` is missing, the failure shows that text and the editor stays as it was; the
    // return leaves only this helper.
    QVERIFY2(at >= 0, qPrintable(from));
    text.replace(at, from.size(), to);
    editor->setPlainText(text);
}

}  // namespace

class EditModeTest : public QObject {
    Q_OBJECT
private slots:
    void stateTable_data();
    void stateTable();
    void unchangedRoundTripKeepsRowsAndNameBytes();
    void headerWithZeroTextsCanBeEdited();
    void countMismatchShowsReaderMessage();
    void editedNameReachesTheSavedFile();
    void editorKeepsKeysAwayFromTheDialog();
};

void EditModeTest::stateTable_data() {
    QTest::addColumn<bool>("good");  // the edited text parses
    // A button held as int, which needs no registration as a test data type; stateTable() casts it
    // back.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("editMode");  // still in edit mode afterwards
    QTest::addColumn<bool>("applied");   // the edit reached the table
    // Yes on text that parses is the one row that changes the table. Cancel stays in edit mode
    // whether or not the text parses; No and OK leave it and drop the edit.
    QTest::newRow("parsed, Yes") << true << int(QMessageBox::Yes) << false << true;
    QTest::newRow("parsed, No") << true << int(QMessageBox::No) << false << false;
    QTest::newRow("parsed, Cancel") << true << int(QMessageBox::Cancel) << true << false;
    QTest::newRow("failed, OK") << false << int(QMessageBox::Ok) << false << false;
    QTest::newRow("failed, Cancel") << false << int(QMessageBox::Cancel) << true << false;
}

void EditModeTest::stateTable() {
    QFETCH(bool, good);
    QFETCH(int, answer);
    QFETCH(bool, editMode);
    QFETCH(bool, applied);
    Window w;
    const PitTable table = fixtures::TypicalEmmcTable();
    w.Load(table);

    QCOMPARE(w.Press(QMessageBox::NoButton).count, 0);  // entering asks nothing
    // The button names the mode it leads to, so it reads "View Mode" while editing.
    QCOMPARE(ShownText(w.ModeButton()), QStringLiteral("View Mode"));
    QVERIFY(w.ViewControlsEnabled(false));
    // A child of a hidden window is never visible, so this check only bites when the dialog is
    // shown.
    QVERIFY(w.Editor()->isVisible() || !w.dialog->isVisible());
    const QString original = w.Editor()->toPlainText();
    QVERIFY(original.contains(QStringLiteral("BOOTLOADER")));

    // A good edit renames a partition; a bad one breaks the markup.
    EditText(w.Editor(), QStringLiteral("BOOTLOADER"),
             good ? QStringLiteral("BOOTLOADEX") : QStringLiteral("BOOT<LOADER"));
    const QString edited = w.Editor()->toPlainText();
    const SeenBox box = w.Press(static_cast<QMessageBox::StandardButton>(answer));

    QCOMPARE(box.count, 1);
    QCOMPARE(box.caption, QStringLiteral("varn_pit_viewer"));
    if (good) {
        QCOMPARE(box.text, QStringLiteral("Update list?"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.icon, QMessageBox::Question);
    } else {
        QVERIFY(box.text.endsWith(QStringLiteral("Continue? (will be lost your modification)")));
        // Being longer than the question proves that a reader's message stands before it; endsWith
        // alone would also pass for the bare question.
        QVERIFY(box.text.size() > int(strlen("Continue? (will be lost your modification)")));
        QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.icon, QMessageBox::Warning);
    }
    QCOMPARE(w.dialog->Parts().xmlEdit->IsEditing(), editMode);
    QCOMPARE(ShownText(w.ModeButton()),
             editMode ? QStringLiteral("View Mode") : QStringLiteral("Edit Mode"));
    QVERIFY(w.ViewControlsEnabled(!editMode));
    // Cancel must leave the typed text alone, broken markup included.
    if (editMode) QCOMPARE(w.Editor()->toPlainText(), edited);
    QCOMPARE(w.dialog->Table().Header(), table.Header());
    const auto& rows = w.dialog->Table().Rows();
    // Renaming neither adds nor drops a row, so the count holds in every case.
    QCOMPARE(rows.size(), table.RowCount());
    const bool renamed = std::any_of(rows.begin(), rows.end(), [](const PitItem& item) {
        return item.partname == fixtures::Name("BOOTLOADEX");
    });
    QCOMPARE(renamed, applied);

    if (!editMode) {  // the next entry shows the table as it is now
        w.Press(QMessageBox::NoButton);
        // Entering fills the editor from the table: after Yes the new name comes back out of it,
        // after No the typed one must be gone.
        QCOMPARE(w.Editor()->toPlainText().contains(QStringLiteral("BOOTLOADEX")), applied);
    }
}

void EditModeTest::unchangedRoundTripKeepsRowsAndNameBytes() {
    Window w;
    // Names with bytes of 0x80 and more, XML's special characters and all 32
    // bytes used, and values of 2^31 and more.
    fixtures::OddTable odd = fixtures::OddCasesTable();
    // An unknown file-system code is written as its fallback name, which the
    // XML form reads back as code 0; the known codes go round unchanged.
    for (PitItem& item : odd.kept)
        if (item.fs_type > 5) item.fs_type = 5;
    PitHdr header = odd.header;
    // The count must match the rows kept, or the reader would refuse the text with its item count
    // message.
    header.count = static_cast<uint32_t>(odd.kept.size());
    w.Load(header, odd.kept);
    w.Press(QMessageBox::NoButton);
    // The question comes even though nothing was edited.
    QCOMPARE(w.Press(QMessageBox::Yes).text, QStringLiteral("Update list?"));
    QVERIFY(!w.dialog->Parts().xmlEdit->IsEditing());
    QCOMPARE(w.dialog->Table().Header(), header);
    QCOMPARE(w.dialog->Table().Rows(), odd.kept);
}

void EditModeTest::headerWithZeroTextsCanBeEdited() {
    Window w;
    PitTable table = fixtures::TypicalEmmcTable();
    PitHdr header = table.Header();
    // Both fields become all zero bytes, and the XML form has to bring them back just so.
    header.ap_vendor = {};
    header.project_name = {};
    w.Load(header, table.Rows());
    w.Press(QMessageBox::NoButton);
    const SeenBox box = w.Press(QMessageBox::Yes);
    QCOMPARE(box.text, QStringLiteral("Update list?"));
    QCOMPARE(w.dialog->Table().Header(), header);
    QCOMPARE(w.dialog->Table().Rows(), table.Rows());
}

void EditModeTest::countMismatchShowsReaderMessage() {
    Window w;
    const fixtures::OddTable odd = fixtures::OddCasesTable();  // count covers dropped records
    // The count stays too high on purpose here, unlike in the round trip above, so even unedited
    // text fails to parse.
    w.Load(odd.header, odd.records);
    w.Press(QMessageBox::NoButton);
    const SeenBox box = w.Press(QMessageBox::Cancel);
    QVERIFY2(box.text.startsWith(QStringLiteral("ProcessXmlParse_PitItem : item count fail.")),
             qPrintable(box.text));
    QVERIFY(w.dialog->Parts().xmlEdit->IsEditing());
}

void EditModeTest::editedNameReachesTheSavedFile() {
    Window w;
    w.Load(fixtures::TypicalEmmcTable());
    w.Press(QMessageBox::NoButton);
    EditText(w.Editor(), QStringLiteral("BOOTLOADER"), QStringLiteral("RENAMED"));
    w.Press(QMessageBox::Yes);

    const QString saved = w.dir.filePath("saved.pit");
    // Queued before the click, because saving asks for its path during it.
    w.answers->save.push_back(saved);
    w.dialog->findChild<QPushButton*>("saveButton")->click();
    PitTable back;
    // Reads the file afresh, so the rename is proved on disk and not only in the window's table.
    QVERIFY(ReadPitTable(Bytes(saved), back).ok);
    QVERIFY(std::any_of(back.Rows().begin(), back.Rows().end(), [](const PitItem& item) {
        return item.partname == fixtures::Name("RENAMED");
    }));
    QCOMPARE(back.Rows(), w.dialog->Table().Rows());
}

void EditModeTest::editorKeepsKeysAwayFromTheDialog() {
    Window w;
    w.Load(fixtures::TypicalEmmcTable());
    w.dialog->show();
    // Keyboard focus needs a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w.dialog.get()));
    w.Press(QMessageBox::NoButton);
    QPlainTextEdit* editor = w.Editor();
    editor->setFocus();
    // With the cursor at the start, typed characters land before the old text, as the last
    // comparison expects.
    editor->moveCursor(QTextCursor::Start);
    const QString before = editor->toPlainText();

    // In a dialog, Tab would move the focus, Return could press the default button and Escape
    // would close the window.
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(w.dialog->isVisible());
    QVERIFY(editor->hasFocus());
    // Tab and Return add one character each, Escape none.
    QCOMPARE(editor->toPlainText(), QStringLiteral("\t\n") + before);
}

QTEST_MAIN(EditModeTest)
#include "edit_mode_test.moc"
