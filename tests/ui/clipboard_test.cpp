// The copy commands: the popup on Ctrl+C, text and XML copies of chosen rows,
// the picture of the list, the recent list's path and the editor's copy.
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "main_dialog.h"
#include "core/text_codec.h"
#include "partition_view.h"
#include "pit_document.h"
#include "pit_fixtures.h"
#include "render/text_table.h"
#include "render/xml_writer.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

using Rows = std::vector<std::size_t>;

// The order of the members matters. The dialog gets its ini path from dir, so dir is built first,
// and since members are destroyed in reverse, the dialog is gone before the folder is removed.
// table stays as the test's own copy, from which the expected texts are made.
struct Window {
    QTemporaryDir dir;
    PitTable table = fixtures::TypicalEmmcTable();
    std::unique_ptr<Cvarn_pit_viewerDlg> dialog = std::make_unique<Cvarn_pit_viewerDlg>(
        Bytes(dir.filePath("varn_pit_viewer.ini")),
        std::make_unique<ScriptedChooser>(std::make_shared<ScriptedChooser::Answers>()));

    Window() {
        // The header states one record more than the rows: copies keep it.
        PitHdr header = table.Header();
        header.count += 1;
        table.SetHeader(header);
        const QString path = dir.filePath("table.pit");
        WritePit(path, table);
        // The document is loaded from the file just written, so its rows and header match table.
        // qFatal ends the whole run, so the tests can rely on a loaded and exposed window.
        if (!dialog->Document().Load(Bytes(path))) qFatal("load failed");
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) qFatal("no window");
    }
    QTableView* List() const { return dialog->findChild<QTableView*>("partitionList"); }
    // Rows are added one by one in the order given, each without clearing the ones before it. An
    // empty list leaves nothing selected.
    void Select(const Rows& rows) {
        List()->clearSelection();
        for (std::size_t row : rows)
            List()->selectionModel()->select(
                List()->model()->index(int(row), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    Rows AllRows() const {
        Rows rows(table.RowCount());
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
        return rows;
    }
    // Ctrl+C on the focused partition list, choosing `item` in the popup.
    SeenMenu CtrlC(QWidget* target, const QString& item, bool repeat = false) {
        // Set up before the key is sent, so that it is already there when the popup opens.
        MenuAnswerer answerer(item);
        // Built by hand because the auto-repeat flag has to be chosen; the text is the control
        // character that goes with Ctrl+C.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"),
                      repeat);
        QApplication::sendEvent(target, &key);
        // Lets events posted by the key press run before the answerer is asked what it saw.
        QTest::qWait(20);
        return answerer.Seen();
    }
};

QString Clip() { return QGuiApplication::clipboard()->text(); }

}  // namespace

// Lets QVariant hold Rows, which addColumn and QFETCH need. The macro specializes a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Rows)

class ClipboardTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each of its data rows. The known text tells a copy that
    // never happened from one that did.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }
    void textAndXmlCopies_data();
    void textAndXmlCopies();
    void popupOpensOnlyForAFirstCtrlC();
    void pictureSizes_data();
    void pictureSizes();
    void pictureDrawsRowsScrolledAway();
    void pictureKeepsTheLaidOutList();
    void recentListCopiesSelectedPath();
    void editorCopiesWithCrLf();
};

// The rows are picked out of order, such as 9, 2, 5, while the expected text has them as 2, 5, 9:
// a copy follows the list and not the order of selecting.
void ClipboardTest::textAndXmlCopies_data() {
    QTest::addColumn<Rows>("selected");
    QTest::addColumn<QString>("item");
    QTest::newRow("text, rows 2 5 9") << Rows{9, 2, 5} << QStringLiteral("TEXT 복사");
    QTest::newRow("text, no selection") << Rows{} << QStringLiteral("TEXT 복사");
    QTest::newRow("xml, rows 2 5 9") << Rows{5, 9, 2} << QStringLiteral("XML 복사");
    QTest::newRow("xml, no selection") << Rows{} << QStringLiteral("XML 복사");
}

void ClipboardTest::textAndXmlCopies() {
    QFETCH(Rows, selected);
    QFETCH(QString, item);
    Window w;
    w.Select(selected);
    w.List()->setFocus();
    const SeenMenu menu = w.CtrlC(w.List(), item);
    QCOMPARE(menu.count, 1);
    QCOMPARE(menu.title, QStringLiteral("PIT리스트팝업메뉴"));
    QCOMPARE(menu.items, (QStringList{QStringLiteral("TEXT 복사"), QStringLiteral("XML 복사"),
                                      QStringLiteral("IMG 복사")}));

    // With nothing selected the copy takes the whole table.
    Rows rows = selected.empty() ? w.AllRows() : selected;
    std::sort(rows.begin(), rows.end());
    std::u16string expected;
    if (item.startsWith(QStringLiteral("TEXT"))) {
        expected = FromUtf8(MakeTextTable(w.table, rows, NumberFormat{}));
    } else {
        PitXml xml;
        xml.header = w.table.Header();  // count as held, not the rows copied
        for (std::size_t row : rows) xml.items.push_back(w.table.Row(row));
        expected = ProcessXmlMake(xml);
    }
    QCOMPARE(Clip(), QString::fromStdU16String(expected));
    // Checks the line ends by themselves, since the comparison above would also pass if both sides
    // had lost their CRs.
    QVERIFY(Clip().contains(QStringLiteral("\r\n")));
}

void ClipboardTest::popupOpensOnlyForAFirstCtrlC() {
    Window w;
    w.List()->setFocus();
    // A held key sends presses marked as repeats, and these must not open the popup again.
    QCOMPARE(w.CtrlC(w.List(), QString(), /*repeat=*/true).count, 0);
    QCOMPARE(Clip(), QStringLiteral("before"));  // nor did the view copy a cell

    // The popup belongs to Ctrl+C alone, so a right click on the list must show none. There is
    // nothing to choose, hence the empty item.
    MenuAnswerer answerer{QString()};
    QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    QTest::qWait(20);
    QCOMPARE(answerer.Seen().count, 0);
}

void ClipboardTest::pictureSizes_data() {
    QTest::addColumn<Rows>("selected");
    QTest::newRow("rows 2 5 9") << Rows{2, 5, 9};
    QTest::newRow("no selection") << Rows{};
}

void ClipboardTest::pictureSizes() {
    QFETCH(Rows, selected);
    Window w;
    w.Select(selected);
    w.List()->setFocus();
    w.CtrlC(w.List(), QStringLiteral("IMG 복사"));

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data->hasImage());
    // The picture must replace the earlier "before" text, not stand beside it.
    QVERIFY(!data->hasText());
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    // The list as laid out: the columns at their laid-out widths (the rows
    // scroll, so the scroll bar takes its room beside them), and the list's
    // laid-out height, whatever the columns were widened to at load.
    int width = 0;
    for (const ListColumnInfo& column : ListColumns()) width += column.width;
    QCOMPARE(picture.width(), width);
    const QHeaderView* header = w.List()->horizontalHeader();
    // With rows chosen, the picture is the header plus one row height for each, so three rows for
    // 2, 5 and 9. With none chosen it has the list's laid-out height less the frame at top and
    // bottom.
    const int height = selected.empty()
                           ? PartitionListView::kLaidOutHeight - 2 * w.List()->frameWidth()
                           : header->height() + int(selected.size()) * w.List()->rowHeight(0);
    QCOMPARE(picture.height(), height);
}

void ClipboardTest::pictureDrawsRowsScrolledAway() {
    Window w;
    QTableView* list = w.List();
    const int last = int(w.table.RowCount()) - 1;
    list->scrollToTop();
    // A precondition: the row's top lies below the viewport, so a picture merely grabbed from the
    // screen could not contain it.
    QVERIFY(list->rowViewportPosition(last) > list->viewport()->height());  // out of view
    w.Select({std::size_t(last)});
    const QImage picture = w.dialog->Parts().list->Picture();
    // With one row chosen, the picture holds the header and then that row, so the row's strip
    // starts at the header's height.
    const int top = list->horizontalHeader()->height();
    const QImage strip = picture.copy(0, top, picture.width(), list->rowHeight(last));

    // The same row painted by the view itself once scrolled into view and
    // unselected, with the window and the columns as laid out (the window
    // starts smaller on the small offscreen screen).
    w.dialog->resize(w.dialog->sizeHint());
    for (int c = 0; c < kListColumnCount; ++c)
        list->setColumnWidth(c, ListColumns()[static_cast<std::size_t>(c)].width);
    // The view normally shortens long text with dots, which the picture does not do, so this is
    // turned off before the two are compared.
    list->setTextElideMode(Qt::ElideNone);
    list->clearSelection();
    // Clearing the selection leaves the current cell in place, and its focus mark could still be
    // drawn into the grabbed row.
    list->selectionModel()->clearCurrentIndex();
    list->scrollToBottom();
    QTest::qWait(20);
    // Taken after scrolling, because the row's position in the viewport depends on it.
    const QRect row(0, list->rowViewportPosition(last), picture.width(), list->rowHeight(last));
    // QImage compares formats as well as pixels, so the grabbed image is first brought to the
    // format of the strip.
    const QImage shown = list->viewport()->grab(row).toImage().convertToFormat(strip.format());
    QCOMPARE(shown.size(), strip.size());
    QCOMPARE(shown, strip);
}

void ClipboardTest::pictureKeepsTheLaidOutList() {
    Window w;
    QTableView* list = w.List();
    QHeaderView* header = list->horizontalHeader();
    for (const Rows& selected : {Rows{}, Rows{2, 5, 9}}) {
        w.Select(selected);
        // The reference for this selection. On the second pass the window is still 700 by 450 with
        // the columns at 40 and 300, so this picture is already taken from a changed list.
        const QImage laid_out = w.dialog->Parts().list->Picture();
        // The user makes the window larger or smaller, narrows one column and
        // widens another: the picture stays, and so does what the user made.
        for (const QSize size : {QSize(1700, 950), QSize(700, 450)}) {
            w.dialog->resize(size);
            QTest::qWait(20);
            // Set after the window has settled, so that any layout work caused by the resize
            // cannot overwrite these widths.
            header->resizeSection(kColFileName, 40);
            header->resizeSection(kColBlkSize, 300);
            // Size and scroll position are noted just before Picture() runs and compared after it:
            // whatever it needs to draw the laid-out list, it must leave the view as the user had
            // it.
            const QSize shown = list->size();
            const int scrolled = list->horizontalScrollBar()->value();
            QCOMPARE(w.dialog->Parts().list->Picture(), laid_out);
            QCOMPARE(header->sectionSize(kColFileName), 40);
            QCOMPARE(header->sectionSize(kColBlkSize), 300);
            QCOMPARE(list->size(), shown);
            QCOMPARE(list->horizontalScrollBar()->value(), scrolled);
            QCOMPARE(list->textElideMode(), Qt::ElideRight);
        }
    }
}

void ClipboardTest::recentListCopiesSelectedPath() {
    Window w;
    auto* recent = w.dialog->findChild<QListWidget*>("recentList");
    recent->setFocus();
    // The Clear flag makes row 0 current without selecting it. Ctrl+C must go by the selection, so
    // the clipboard keeps its old text.
    recent->setCurrentRow(0, QItemSelectionModel::Clear);  // current, not selected
    w.CtrlC(recent, QString());
    QCOMPARE(Clip(), QStringLiteral("before"));
    // Without a flag the row is selected as well, and it is the file that Window's constructor
    // loaded.
    recent->setCurrentRow(0);
    w.CtrlC(recent, QString());
    QCOMPARE(Clip(), w.dir.filePath("table.pit"));
}

void ClipboardTest::editorCopiesWithCrLf() {
    Window w;
    w.dialog->Parts().xmlEdit->OnEditMode();
    auto* editor = w.dialog->findChild<QPlainTextEdit*>("xmlEdit");
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QString expected = editor->toPlainText();
    // toPlainText separates lines with a bare LF, while the clipboard is expected to hold CRLF.
    expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QCOMPARE(Clip(), expected);
}

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included below it.
QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
