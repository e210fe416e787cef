// Editing in the list: typed cell values accepted and refused, every kind of
// undo step back to the loaded bytes and forward again, resize-and-shift on
// two devices, the unsaved-changes questions with each answer, and the keys.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

#include "layout/layout_check.h"
#include "main_dialog.h"
#include "partition_model.h"
#include "pit_document.h"
#include "pit_fixtures.h"
#include "render/list_cells.h"
#include "resize_dialog.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

// Counted from 0, as the refusal message also counts it ("row 16 (SYSTEM)"). In the fixture the
// row starts at block 266308 and is 4194304 blocks long, so VENDOR in the next row starts at
// 4460612. The tests below rely on these numbers.
constexpr int kSystemRow = 16;  // SYSTEM in the typical table

// Gives an empty array when the file cannot be opened, so a caller that compares two results must
// first know that one is not empty.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A scratch window that already has a table written to disk and loaded, so each test starts with
// an unmodified document and an empty undo stack.
struct Window : ScratchWindow {
    QString loaded;  // the file loaded first

    explicit Window(const PitTable& table = fixtures::TypicalEmmcTable()) {
        loaded = File("start.pit");
        WritePit(loaded, table);
        // The load goes straight to the document, so no prepared file chooser answer is used up. A
        // QVERIFY would only leave the constructor and let the test go on with an empty window;
        // qFatal ends the program.
        if (!dialog->Document().Load(Bytes(loaded))) qFatal("cannot load the start table");
    }
    QTableView* List() const { return dialog->findChild<QTableView*>("partitionList"); }
    QAbstractItemModel* Model() const { return List()->model(); }
    QUndoStack& Undo() const { return dialog->Document().UndoStack(); }
    // Sets the text through the model's edit role, as a cell editor does when it commits, and
    // returns whether the model took it.
    bool SetCell(int row, int column, const QString& text) {
        return Model()->setData(Model()->index(row, column), text, Qt::EditRole);
    }
    // Makes the first row given the current one and selects all of them. The list must not be
    // empty, since its first element is read unconditionally.
    void Select(std::initializer_list<int> rows) {
        List()->clearSelection();
        // Setting the current index can itself replace the selection, so it comes before the rows
        // are added one by one.
        List()->setCurrentIndex(Model()->index(*rows.begin(), kColBlkLength));
        for (int row : rows)
            List()->selectionModel()->select(
                Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Saves to a new file of that name and gives its bytes.
    QByteArray SavedBytes(const QString& name) {
        // The name must be new in each call, as the file is written in Create mode. Saving also
        // marks the document unmodified, so a test has to check IsModified before it calls this.
        const QString path = File(name);
        if (!dialog->Document().Save(Bytes(path), WriteMode::Create)) return {};
        return FileBytes(path);
    }
    void Show() {
        dialog->show();
        dialog->activateWindow();
        // Key presses reach their shortcuts only in an active window. A failure here marks the
        // test as failed but leaves only this helper, not the test that called it.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    }
};

// Replaces the first occurrence of `from` in the XML editor's text.
void EditXml(QPlainTextEdit* editor, const QString& from, const QString& to) {
    QString text = editor->toPlainText();
    const int at = text.indexOf(from);
    // A missing text fails the test at this point; otherwise the caller would carry on with an
    // unchanged editor.
    QVERIFY2(at >= 0, qPrintable(from));
    text.replace(at, from.size(), to);
    editor->setPlainText(text);
}

}  // namespace

class TableEditingTest : public QObject {
    Q_OBJECT
private slots:
    void setDataAcceptsAndRefuses_data();
    void setDataAcceptsAndRefuses();
    void idxIsNotEditable();
    void undoRedoEachStep_data();
    void undoRedoEachStep();
    void resizeAndShiftOnTwoDevices();
    void resizeDialog();
    void growSystemUndoRedoSaveIsClean();
    void titleMarksUnsavedChanges();
    void unsavedChangesQuestion_data();
    void unsavedChangesQuestion();
    void nothingUnsavedAsksNothing();
    void failedLoadKeepsUnsavedWork();
    void keyboardEditing();
    void codeColumnOffersNames();
};

// Each row types one text into the SYSTEM row under a given number format. An empty reason means
// the text must be accepted, and then "cell" is the exact display text, with its padding.
void TableEditingTest::setDataAcceptsAndRefuses_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("mb");
    QTest::addColumn<QString>("cell");    // the cell afterwards ("" when refused)
    QTest::addColumn<QString>("reason");  // part of the message when refused

    QTest::newRow("decimal offset") << int(kColBlkOffset) << "266400" << false << true << "  266400"
                                    << "";
    QTest::newRow("hex offset") << int(kColBlkOffset) << "41000" << true << true << "   41000"
                                << "";
    QTest::newRow("hex offset with 0x")
        << int(kColBlkOffset) << "0x41000" << true << true << "   41000"
        << "";
    // The prefix wins over the column's format: 0x10 is read as 16 although numbers are shown in
    // decimal.
    QTest::newRow("0x in decimal form")
        << int(kColBlkOffset) << "0x10" << false << true << "      16"
        << "";
    // The largest 32-bit value is 4294967295, so this is the first number that must be refused.
    QTest::newRow("2^32") << int(kColBlkOffset) << "4294967296" << false << true << ""
                          << "does not fit in 32 bits";
    QTest::newRow("2^32 in hex") << int(kColId) << "100000000" << true << true << ""
                                 << "does not fit in 32 bits";
    QTest::newRow("hex digits in decimal form") << int(kColId) << "1f" << false << true << ""
                                                << "is not a decimal number";
    // One MB is 2048 blocks of 512 bytes, so 2560 MB is 5242880 blocks.
    QTest::newRow("length in MB") << int(kColBlkLength) << "2560 MB" << false << true
                                  << " 5242880 (2560.00MB)"
                                  << "";
    // 1.5 GB is 1536 MB, or 3145728 blocks. Units are understood in typed text even while the MB
    // display is off.
    QTest::newRow("length in GB, MB off")
        << int(kColBlkLength) << "1.5GB" << false << false << " 3145728"
        << "";
    // A leading plus adds to the present length: 4194304 + 512 * 2048 = 5242880 blocks.
    QTest::newRow("length grown") << int(kColBlkLength) << "+512MB" << false << true
                                  << " 5242880 (2560.00MB)"
                                  << "";
    // In hex form the number before the unit is hex as well: a00 is 2560, and 2560 MB is 0x500000
    // blocks.
    QTest::newRow("length in hex MB")
        << int(kColBlkLength) << "a00 MB" << true << true << "  500000 (   a00 MB)"
        << "";
    // 2048 GB is 2097152 MB, which times 2048 gives exactly 2^32 blocks, one more than the field
    // can hold. The limit applies to the converted value, not to the number typed.
    QTest::newRow("length past 32 bits") << int(kColBlkLength) << "2048 GB" << false << true << ""
                                         << "does not fit in 32 bits";
    // Exactly 32 characters still fit; the next row has one more and is refused.
    QTest::newRow("32-byte name") << int(kColPartName) << QString(32, QLatin1Char('N')) << false
                                  << true << QString(32, QLatin1Char('N')) << "";
    QTest::newRow("33-byte name") << int(kColPartName) << QString(33, QLatin1Char('N')) << false
                                  << true << ""
                                  << "at most 32 characters";
    QTest::newRow("Latin-1 name") << int(kColFileName) << QString::fromUtf8("système.img") << false
                                  << true << QString::fromUtf8("système.img") << "";
    QTest::newRow("non-Latin-1 name")
        << int(kColDeltaName) << QString::fromUtf8("시스템") << false << true << ""
        << "not in ISO-8859-1";
    QTest::newRow("device by name") << int(kColDevType) << "NAND" << false << true << "NAND"
                                    << "";
    // A number without a name is accepted and shown as UNKNOWN, while an unknown name is refused
    // in the row after it.
    QTest::newRow("device by number") << int(kColDevType) << "7" << false << true << "UNKNOWN"
                                      << "";
    QTest::newRow("unknown device name") << int(kColDevType) << "SDcard" << false << true << ""
                                         << "is neither a name";
    QTest::newRow("part type") << int(kColPartType) << "GPT" << false << true << "GPT"
                               << "";
    // Names match whatever their case, and the cell then shows the usual spelling.
    QTest::newRow("fs type") << int(kColFsType) << "yaffs2" << false << true << "Yaffs2"
                             << "";
    QTest::newRow("Typ CP") << int(kColType) << "CP" << false << true << "CP"
                            << "";
    // Unlike the device type, this column refuses a number that has no name.
    QTest::newRow("Typ 2") << int(kColType) << "2" << false << true << ""
                           << "AP or CP";
}

void TableEditingTest::setDataAcceptsAndRefuses() {
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(bool, mb);
    QFETCH(QString, cell);
    QFETCH(QString, reason);
    Window w;
    // The tester checks the model's consistency on every signal it sends and reports breaches as
    // test failures, so it has to be attached before the edit.
    QAbstractItemModelTester tester(w.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto* model = qobject_cast<PartitionListModel*>(w.Model());
    model->SetFormat(NumberFormat{hex, mb});
    // The model reports a refusal by signal, with the message as its first argument. An accepted
    // edit must send none.
    QSignalSpy refused(model, &PartitionListModel::EditRefused);
    const PitTable before = w.dialog->Table();

    const bool accepted = w.SetCell(kSystemRow, column, text);

    QCOMPARE(accepted, reason.isEmpty());
    if (accepted) {
        QCOMPARE(w.Model()->index(kSystemRow, column).data().toString(), cell);
        QCOMPARE(w.Undo().count(), 1);
        QVERIFY(w.dialog->Document().IsModified());
        QCOMPARE(refused.count(), 0);
    } else {
        // A refusal leaves no trace: the same rows, no undo step and no unsaved change.
        QCOMPARE(w.dialog->Table().Rows(), before.Rows());  // the cell keeps its value
        QCOMPARE(w.Undo().count(), 0);
        QVERIFY(!w.dialog->Document().IsModified());
        QCOMPARE(refused.count(), 1);
        const QString message = refused.front().front().toString();
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("row 16 (SYSTEM)")), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("The cell keeps its value.")));
    }
    // Every other row is untouched either way.
    for (std::size_t r = 0; r < before.RowCount(); ++r)
        if (int(r) != kSystemRow) QCOMPARE(w.dialog->Table().Row(r), before.Row(r));
}

void TableEditingTest::idxIsNotEditable() {
    Window w;
    const QModelIndex idx = w.Model()->index(3, kColIdx);
    QVERIFY(!(w.Model()->flags(idx) & Qt::ItemIsEditable));
    QVERIFY(w.Model()->flags(w.Model()->index(3, kColPartName)) & Qt::ItemIsEditable);
    // Clearing the editable flag only keeps the view from opening an editor. The model has to
    // refuse a direct setData as well.
    QVERIFY(!w.SetCell(3, kColIdx, QStringLiteral("9")));
    QCOMPARE(w.Undo().count(), 0);
    // The same text again is no step.
    QVERIFY(w.SetCell(3, kColPartName, QStringLiteral("BOTA0")));
    // The model answers true but pushes no command. Otherwise pressing Enter in an unchanged cell
    // would mark the file as modified.
    QCOMPARE(w.Undo().count(), 0);
}

// The names choose the branch in the test; "xml" has no comparison of its own and is handled by
// the final else.
void TableEditingTest::undoRedoEachStep_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"cell", "insert", "insert at end", "duplicate", "delete", "move up",
                             "move down", "resize", "resize and shift", "xml"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Each kind makes one change, then the files saved after the change, after undo and after redo are
// compared byte for byte. That covers the header as well as the rows.
void TableEditingTest::undoRedoEachStep() {
    QFETCH(QString, kind);
    Window w;
    const QByteArray loaded = FileBytes(w.loaded);
    const std::size_t rows = w.dialog->Table().RowCount();
    if (kind == QLatin1String("cell")) {
        QVERIFY(w.SetCell(kSystemRow, kColPartName, QStringLiteral("SYSTEM_A")));
    } else if (kind == QLatin1String("insert")) {
        w.Select({4});
        w.dialog->Parts().rows->OnInsertRow();
        // The new row goes below the selected one and starts where that one ends: 8260 + 2048 =
        // 10308.
        QCOMPARE(w.dialog->Table().Row(5).offset, 8260u + 2048u);  // BOTA1 ends there
        QCOMPARE(w.dialog->Table().Row(5).partition_id, 32u);
    } else if (kind == QLatin1String("insert at end")) {
        w.Select({int(rows) - 1});
        w.dialog->Parts().rows->OnInsertRow();
        QCOMPARE(w.dialog->Table().RowCount(), rows + 1);
    } else if (kind == QLatin1String("duplicate")) {
        // The two rows are not adjacent, yet duplicating both must be a single step.
        w.Select({2, 5});
        w.dialog->Parts().rows->OnDuplicateRows();
        QCOMPARE(w.dialog->Table().RowCount(), rows + 2);
    } else if (kind == QLatin1String("delete")) {
        // The first row, a pair in the middle and the last row: undo has to put three separate
        // groups back in their places.
        w.Select({0, 7, 8, int(rows) - 1});
        w.dialog->Parts().rows->OnDeleteRows();
        QCOMPARE(w.dialog->Table().RowCount(), rows - 4);
    } else if (kind == QLatin1String("move up")) {
        // A block of two rows and a single row move together, each up by one.
        w.Select({3, 4, 9});
        w.dialog->Parts().rows->OnMoveRows(true);
        QCOMPARE(w.List()->selectionModel()->selectedRows().size(), 3);  // they stay selected
    } else if (kind == QLatin1String("move down")) {
        w.Select({0, 29});
        w.dialog->Parts().rows->OnMoveRows(false);
    } else if (kind == QLatin1String("resize")) {
        // Without the shift only this row's length changes, and the space behind it stays empty.
        QVERIFY(w.dialog->Parts().rows->ResizeRow(kSystemRow, 1000, false).ok);
    } else if (kind == QLatin1String("resize and shift")) {
        // The row grows by 512 MB and the later partitions move, which must still be one undo
        // step.
        QVERIFY(w.dialog->Parts().rows->ResizeRow(kSystemRow, 4194304 + 1048576, true).ok);
    } else {
        // The same call enters and leaves the XML mode. Leaving it with changed text asks a
        // question, so the answerer is set up just before the second call, and Yes applies the
        // text as one step.
        w.dialog->Parts().xmlEdit->OnEditMode();
        EditXml(w.dialog->findChild<QPlainTextEdit*>("xmlEdit"), QStringLiteral("VENDOR"),
                QStringLiteral("VENDOR2"));
        BoxAnswerer yes(QMessageBox::Yes);
        w.dialog->Parts().xmlEdit->OnEditMode();
        QCOMPARE(yes.Seen().count, 1);
    }
    QCOMPARE(w.Undo().count(), 1);  // one step, whatever the command
    QVERIFY(w.dialog->Document().IsModified());
    // Saving does not clear the undo stack, so the step can still be undone and redone afterwards.
    const QByteArray changed = w.SavedBytes("changed.pit");
    QVERIFY(!changed.isEmpty());
    QVERIFY(changed != loaded);

    w.Undo().undo();
    QCOMPARE(w.SavedBytes("undone.pit"), loaded);
    w.Undo().redo();
    QCOMPARE(w.SavedBytes("redone.pit"), changed);
}

void TableEditingTest::resizeAndShiftOnTwoDevices() {
    // eMMC (2) and NAND (1) rows interleave, at block numbers that overlap.
    auto part = [](uint32_t device, uint32_t id, uint32_t offset, uint32_t length) {
        PitItem item;
        item.device_type = device;
        item.partition_id = id;
        item.offset = offset;
        item.blklen = length;
        item.partname = fixtures::Name("P" + std::to_string(id));
        return item;
    };
    PitTable table;
    // The header is borrowed from the typical table, so its count is set to the six rows once they
    // have been added.
    table.SetHeader(fixtures::TypicalEmmcTable().Header());
    for (const PitItem& item :
         {part(2, 1, 0, 2048), part(1, 2, 0, 4096), part(2, 3, 2048, 4096), part(1, 4, 4096, 2048),
          part(2, 5, 6144, 2048), part(2, 6, 10000, 100)})
        table.AppendRow(item);
    table.SetHeader([&] {
        PitHdr header = table.Header();
        header.count = static_cast<uint32_t>(table.RowCount());
        return header;
    }());
    Window w(table);
    const QByteArray loaded = FileBytes(w.loaded);

    // P3 used to end at block 6144. The eMMC rows from there on move by the growth of 1024: P5
    // from 6144 to 7168 and P6 from 10000 to 11024, keeping the gap between them. P4 stays at
    // 4096, because it is on NAND.
    QVERIFY(
        w.dialog->Parts().rows->ResizeRow(2, 4096 + 1024, true).ok);  // P3 on eMMC grows by 1024
    std::vector<uint32_t> offsets;
    for (const PitItem& item : w.dialog->Table().Rows()) offsets.push_back(item.offset);
    QCOMPARE(offsets, (std::vector<uint32_t>{0, 0, 2048, 4096, 6144 + 1024, 10000 + 1024}));

    // P2 goes from 4096 to 1024 blocks, so P4 moves down by 3072, from 4096 to 1024.
    QVERIFY(w.dialog->Parts().rows->ResizeRow(1, 1024, true).ok);  // P2 on NAND shrinks: P4 follows
    QCOMPARE(w.dialog->Table().Row(3).offset, 4096u - 3072u);
    QCOMPARE(w.dialog->Table().Row(4).offset, 6144u + 1024u);  // eMMC stays

    // Two resizes were made, so it takes two undo steps to get back to the loaded bytes.
    w.Undo().undo();
    w.Undo().undo();
    QCOMPARE(w.SavedBytes("back.pit"), loaded);
}

void TableEditingTest::resizeDialog() {
    Window w;
    w.Select({kSystemRow});
    QString preview;
    // OnResizeRow does not return while its modal dialog is open, so the timer is set before the
    // call and fires inside the dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ResizeDialog*>(QApplication::activeModalWidget());
        // When no dialog came up, the preview stays empty and the comparison after the call fails.
        if (dialog == nullptr) return;
        auto* length = dialog->findChild<QLineEdit*>("resizeLength");
        QCOMPARE(length->text(), QStringLiteral("4194304"));
        length->setText(QStringLiteral("+512 MB"));
        // The preview is copied before accept, because the dialog may be gone once OnResizeRow
        // returns.
        preview = dialog->findChild<QLabel*>("resizePreview")->text();
        dialog->accept();
    });
    w.dialog->Parts().rows->OnResizeRow();
    QCOMPARE(preview,
             QStringLiteral("Grows by 1048576 blocks (512.00 MB); 14 later partitions move."));
    QCOMPARE(w.dialog->Table().Row(kSystemRow).blklen, 4194304u + 1048576u);
    // VENDOR moves by the same 1048576 blocks, and length and shift together count as one step.
    QCOMPARE(w.dialog->Table().Row(kSystemRow + 1).offset, 4460612u + 1048576u);
    QCOMPARE(w.Undo().count(), 1);

    // A length that does not fit is refused in the dialog, which stays open.
    BoxAnswerer ok(QMessageBox::Ok);
    // 3000 GB is 6291456000 blocks, past the 32-bit limit. The refusal raises a message box, which
    // the answerer above closes.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ResizeDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        dialog->findChild<QLineEdit*>("resizeLength")->setText(QStringLiteral("3000 GB"));
        dialog->accept();
        QVERIFY(dialog->isVisible());
        // The refused dialog is still open, so it has to be closed here or OnResizeRow would not
        // return.
        dialog->reject();
    });
    w.dialog->Parts().rows->OnResizeRow();
    QCOMPARE(w.Undo().count(), 1);
}

void TableEditingTest::growSystemUndoRedoSaveIsClean() {
    Window w;
    const PitTable loaded = w.dialog->Table();
    // Growing the length alone makes SYSTEM reach 1048576 blocks into VENDOR, so this step is
    // undone again.
    QVERIFY(w.SetCell(kSystemRow, kColBlkLength, QStringLiteral("+512MB")));  // length alone
    w.Undo().undo();
    QVERIFY(w.dialog->Parts().rows->ResizeRow(kSystemRow, 4194304 + 512 * 2048, true).ok);
    w.Undo().undo();
    QCOMPARE(w.dialog->Table().Rows(), loaded.Rows());
    // Pushing the resize dropped the undone cell edit from the stack, so redo brings back the
    // resize with its shift and not the overlapping length.
    w.Undo().redo();
    const QString saved = w.File("grown.pit");
    QVERIFY(w.dialog->Document().Save(Bytes(saved), WriteMode::Create).ok);
    QVERIFY(!w.dialog->Document().IsModified());

    PitTable back;
    QVERIFY(ReadPitTable(Bytes(saved), back).ok);
    QCOMPARE(back.Row(kSystemRow).blklen, 4194304u + 1048576u);
    // The file is read back and checked as a fresh layout: growing with the shift may add no
    // error, no warning and no further note compared with the loaded table.
    const std::vector<Finding> findings = CheckLayout(back.Header(), back.Rows());
    const FindingTotals totals = CountFindings(findings);
    QCOMPARE(totals.errors, std::size_t{0});
    QCOMPARE(totals.warnings, std::size_t{0});
    QCOMPARE(CountFindings(CheckLayout(loaded.Header(), loaded.Rows())).notes, totals.notes);
}

void TableEditingTest::titleMarksUnsavedChanges() {
    Window w;
    const QString title = QStringLiteral("VARN_PIT_VIEWER_v1.04 - ") + w.loaded;
    QCOMPARE(w.dialog->windowTitle(), title);
    QVERIFY(w.SetCell(0, kColPartName, QStringLiteral("BL")));
    QCOMPARE(w.dialog->windowTitle(), title + QLatin1Char('*'));
    w.Undo().undo();
    QCOMPARE(w.dialog->windowTitle(), title);  // back to what was loaded
    w.Undo().redo();
    const QString saved = w.File("saved.pit");
    QVERIFY(w.dialog->Document().Save(Bytes(saved), WriteMode::Create).ok);
    QCOMPARE(w.dialog->windowTitle(), QStringLiteral("VARN_PIT_VIEWER_v1.04 - ") + saved);
    // The saved state is now the clean one, so going back before it counts as a change and the
    // star returns, behind the new file name.
    w.Undo().undo();  // the steps before the save can still be undone
    QCOMPARE(w.dialog->windowTitle(),
             QStringLiteral("VARN_PIT_VIEWER_v1.04 - ") + saved + QLatin1Char('*'));

    // Hex and MB are views, not steps.
    w.dialog->findChild<QCheckBox*>("hexBox")->click();
    // count() includes undone steps, so the one step is the renamed cell, and switching to hex has
    // added nothing.
    QCOMPARE(w.Undo().count(), 1);
}

// Five ways to leave the table times three answers give 15 rows. The answer is kept as an int to
// match its column.
void TableEditingTest::unsavedChangesQuestion_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("answer");
    for (const char* trigger : {"load", "recent", "drop", "escape", "close"}) {
        for (auto [name, answer] :
             {std::pair{"Save", QMessageBox::Save}, std::pair{"Discard", QMessageBox::Discard},
              std::pair{"Cancel", QMessageBox::Cancel}})
            QTest::addRow("%s, %s", trigger, name) << QString::fromLatin1(trigger) << int(answer);
    }
}

void TableEditingTest::unsavedChangesQuestion() {
    QFETCH(QString, trigger);
    QFETCH(int, answer);
    Window w;
    const QString other = w.File("other.pit");
    PitTable other_table = fixtures::TypicalEmmcTable();
    // The other file has 20 rows fewer, so comparing rows later shows which file is in the window.
    other_table.RemoveRows(0, 20);
    WritePit(other, other_table);
    // The order matters: the file loaded last heads the recent list, so the other one is in row 1,
    // where the "recent" branch picks it.
    QVERIFY(w.dialog->Document().Load(Bytes(other)).ok);  // on the recent list
    QVERIFY(w.dialog->Document().Load(Bytes(w.loaded)).ok);
    w.Show();
    QVERIFY(w.SetCell(kSystemRow, kColPartName, QStringLiteral("EDITED")));
    const PitTable edited = w.dialog->Table();
    const QString target = w.File("saved.pit");
    // The file chooser's answers are prepared up front. The save name is used only after the
    // answer Save, and the open name only by the load button.
    w.answers->save.push_back(target);
    w.answers->open.push_back(other);

    BoxAnswerer answerer(static_cast<QMessageBox::StandardButton>(answer));
    if (trigger == QLatin1String("load")) {
        w.dialog->findChild<QPushButton*>("loadButton")->click();
    } else if (trigger == QLatin1String("recent")) {
        w.dialog->findChild<QListWidget*>("recentList")->setCurrentRow(1);
        w.dialog->Parts().files->OnRecentDoubleClick();
    } else if (trigger == QLatin1String("drop")) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(other)});
        // Both drag events are sent by hand, and the window has to accept the enter event before a
        // drop makes sense.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.dialog.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.dialog.get(), &dropped);
        QCOMPARE(answerer.Seen().count, 0);  // asked once the drop has ended
        // The drop handler only queues the load, so the question appears when the event loop runs.
        // Asking inside the handler would hold up the program the file is dragged from.
        QCoreApplication::processEvents();
    } else if (trigger == QLatin1String("escape")) {
        QTest::keyClick(w.List(), Qt::Key_Escape);
    } else {
        w.dialog->close();
    }

    QCOMPARE(answerer.Seen().count, 1);
    QCOMPARE(answerer.Seen().text, QStringLiteral("Save changes to %1?").arg(w.loaded));
    QCOMPARE(answerer.Seen().buttons,
             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(answerer.Seen().icon, QMessageBox::Question);
    const bool goes_on = answer != QMessageBox::Cancel;
    const bool ends = trigger == QLatin1String("escape") || trigger == QLatin1String("close");
    // The target file may exist only after Save; Discard and Cancel must write nothing.
    QCOMPARE(QFile::exists(target), answer == QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        PitTable saved;
        QVERIFY(ReadPitTable(Bytes(target), saved).ok);
        QCOMPARE(saved.Rows(), edited.Rows());
    }
    // The window closes only for Escape or close, and only if the answer was not Cancel.
    QCOMPARE(w.dialog->isVisible(), !(goes_on && ends));
    if (!goes_on) {
        QCOMPARE(w.dialog->Table().Rows(), edited.Rows());  // the work is still there
        QVERIFY(w.dialog->Document().IsModified());
    } else if (!ends) {
        // With Save or Discard the load goes through, and the new document starts without unsaved
        // changes.
        QCOMPARE(w.dialog->Table().Rows(), other_table.Rows());
        QVERIFY(!w.dialog->Document().IsModified());
    }
}

void TableEditingTest::nothingUnsavedAsksNothing() {
    Window w;
    w.Show();
    // Cancel would keep the window open, so a question asked by mistake would show in both the
    // visibility and the count.
    BoxAnswerer answerer(QMessageBox::Cancel);
    QTest::keyClick(w.List(), Qt::Key_Return);  // Enter on a row never ends the window
    QVERIFY(w.dialog->isVisible());
    QTest::keyClick(w.List(), Qt::Key_Escape);
    QVERIFY(!w.dialog->isVisible());
    QCOMPARE(answerer.Seen().count, 0);
}

void TableEditingTest::failedLoadKeepsUnsavedWork() {
    Window w;
    QVERIFY(w.SetCell(kSystemRow, kColPartName, QStringLiteral("EDITED")));
    const PitTable edited = w.dialog->Table();
    const QString title = w.dialog->windowTitle();
    const QString missing = w.File("missing.pit");
    w.answers->open.push_back(missing);
    BoxAnswerer discard(QMessageBox::Discard);  // "Save changes?", then the failure's OK
    w.dialog->findChild<QPushButton*>("loadButton")->click();
    // Discard only lets the load begin. The old table has to stay until the new file has been
    // read, because here the read fails.
    QCOMPARE(discard.Seen().count, 2);
    QVERIFY(discard.Seen().text.contains(QStringLiteral("No such file or directory")));
    QCOMPARE(w.dialog->Table().Rows(), edited.Rows());
    QCOMPARE(w.dialog->windowTitle(), title);
    QVERIFY(w.dialog->Document().IsModified());
    QCOMPARE(w.Undo().count(), 1);  // the history too
}

// The whole test runs on one window, so each group of keys starts from the rows and the undo stack
// the group before it left behind.
void TableEditingTest::keyboardEditing() {
    Window w;
    w.Show();
    QTableView* list = w.List();
    list->setFocus();
    list->setCurrentIndex(w.Model()->index(kSystemRow, kColBlkLength));

    // F2 opens the cell's editor with the length in blocks; Enter commits.
    QTest::keyClick(list, Qt::Key_F2);
    auto* editor = list->findChild<QLineEdit*>("cellEditor");
    QVERIFY(editor != nullptr);
    // The editor holds the bare number of blocks, without the MB part that the cell shows.
    QCOMPARE(editor->text(), QStringLiteral("4194304"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("+512MB"));
    QTest::keyClick(editor, Qt::Key_Return);  // the view commits a moment later
    QTRY_COMPARE(w.dialog->Table().Row(kSystemRow).blklen, 4194304u + 1048576u);
    // Enter in the editor must not reach the dialog as well, where it could close the window.
    QVERIFY(w.dialog->isVisible());

    // Typing starts an edit too; a refused value keeps the cell and says why.
    list->setCurrentIndex(w.Model()->index(kSystemRow, kColBlkOffset));
    BoxAnswerer ok(QMessageBox::Ok);
    QTest::keyClick(list, Qt::Key_1, Qt::NoModifier);
    // The editor opened by typing is found through the focus, which also shows that the next keys
    // go to it.
    auto* typed = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(typed != nullptr);
    QCOMPARE(typed->text(), QStringLiteral("1"));  // the key went into the new editor
    QTest::keyClicks(typed, QStringLiteral("2x"));
    QTest::keyClick(typed, Qt::Key_Return);
    QTRY_COMPARE(ok.Seen().count, 1);
    QVERIFY(ok.Seen().text.contains(QStringLiteral("'12x' is not a decimal number")));
    // The offset is still the loaded one, so neither the first digit nor the refused text got into
    // the table.
    QCOMPARE(w.dialog->Table().Row(kSystemRow).offset, 266308u);

    // Row commands on their keys.
    const PitItem system = w.dialog->Table().Row(kSystemRow);
    w.Show();  // active again after the message box
    w.Select({kSystemRow});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    // The moved row stays selected, so Alt+Down takes the same row back without a new selection.
    QCOMPARE(w.dialog->Table().Row(kSystemRow - 1), system);
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(w.dialog->Table().Row(kSystemRow), system);
    QTest::keyClick(list, Qt::Key_Insert);
    QCOMPARE(w.dialog->Table().Row(kSystemRow + 1).offset, system.offset + system.blklen);
    QTest::keyClick(list, Qt::Key_Delete);  // the new row is selected: it goes again
    QCOMPARE(w.dialog->Table().Row(kSystemRow + 1).offset, 4460612u);  // VENDOR again
    QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
    // One row more than the fixture: the inserted row is gone and the duplicate has been added.
    QCOMPARE(w.dialog->Table().RowCount(), fixtures::TypicalEmmcTable().RowCount() + 1);

    // The index is compared and not the count, because undo moves the index back while the undone
    // step stays on the stack.
    const int steps = w.Undo().index();
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.Undo().index(), steps - 1);
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.Undo().index(), steps);
    // Redo has two shortcuts: Ctrl+Shift+Z was tried above, and this undo gives Ctrl+Y a step to
    // bring back.
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.Undo().index(), steps);
}

void TableEditingTest::codeColumnOffersNames() {
    PitTable table = fixtures::TypicalEmmcTable();
    PitItem odd = table.Row(3);
    // The code is put into the table before the window loads it, so the list has to cope with it
    // as the content of a file.
    odd.device_type = 9;  // a code without a name
    table.SetRow(3, odd);
    Window w(table);
    w.Show();
    QTableView* list = w.List();
    list->setFocus();
    list->setCurrentIndex(w.Model()->index(3, kColDevType));
    QTest::keyClick(list, Qt::Key_F2);
    auto* combo = list->findChild<QComboBox*>("cellEditor");
    QVERIFY(combo != nullptr);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    // The known names come first, in the order of their codes, and the unnamed code follows as its
    // number. Without that last entry the editor could not show the present value.
    QCOMPARE(items, (QStringList{"UNKNOWN", "NAND", "eMMC", "SPI", "IDE", "Nand_x16", "9"}));
    QCOMPARE(combo->currentText(), QStringLiteral("9"));
    // Entry 2 is eMMC, and committing it has to store code 2 in place of 9.
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    QTRY_COMPARE(w.dialog->Table().Row(3).device_type, 2u);
}

QTEST_MAIN(TableEditingTest)
#include "table_editing_test.moc"
