// The XML edit mode part: it announces each change of the mode (and none
// when the user stays), shows the editor in the list's place, and applies
// an edit as one undo step.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>

#include "allocation_limit.h"
#include "part_suites.h"
#include "render/pit_xml.h"
#include "render/xml_reader.h"
#include "xml_edit_mode.h"

namespace {

struct EditWindow : PartWindow {
    QWidget* list = new QWidget(window.get());
    XmlEditMode* part = new XmlEditMode(*document, list, QFont(), window.get());

    // Presses the mode button and answers the box that follows (if any).
    int Press(QMessageBox::StandardButton answer) {
        BoxAnswerer answerer(answer);
        part->ModeButton()->click();
        return answerer.Seen().count;
    }
};

}  // namespace

class XmlEditModePartTest : public QObject {
    Q_OBJECT
private slots:
    void announcesEveryChangeOfMode();
    void editIsOneUndoStep();
    void runningOutOfMemoryLeavesTheListShown();
    void cursorOnTheFault_data();
    void cursorOnTheFault();
};

void XmlEditModePartTest::announcesEveryChangeOfMode() {
    EditWindow w;
    w.Load(SixRows());
    QSignalSpy changes(w.part, &XmlEditMode::EditingChanged);

    QCOMPARE(w.Press(QMessageBox::Yes), 0);  // entering asks nothing
    QVERIFY(w.part->IsEditing());
    QCOMPARE(w.part->Area()->currentWidget(), w.part->Editor());
    QCOMPARE(w.part->ModeButton()->text(), QString::fromLatin1(kViewModeCaption));

    QCOMPARE(w.Press(QMessageBox::Cancel), 1);  // "Update list?" Cancel: stays
    QVERIFY(w.part->IsEditing());

    QCOMPARE(w.Press(QMessageBox::No), 1);
    QVERIFY(!w.part->IsEditing());
    QCOMPARE(w.part->Area()->currentWidget(), w.list);
    QCOMPARE(w.part->ModeButton()->text(), QString::fromLatin1(kEditModeCaption));

    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
}

void XmlEditModePartTest::editIsOneUndoStep() {
    EditWindow w;
    w.Load(SixRows());
    // Unchanged text, Yes: nothing to apply, no step.
    w.Press(QMessageBox::Yes);
    w.Press(QMessageBox::Yes);
    QCOMPARE(w.document->UndoStack().count(), 0);

    w.Press(QMessageBox::Yes);
    QString text = w.part->Editor()->toPlainText();
    QVERIFY(text.contains(QStringLiteral("RECOVERY")));
    text.replace(QStringLiteral("RECOVERY"), QStringLiteral("RESCUE  "));
    w.part->Editor()->setPlainText(text);
    w.Press(QMessageBox::Yes);
    QCOMPARE(w.document->UndoStack().count(), 1);
    QVERIFY(w.document->IsModified());
    QVERIFY(w.document->Table().Row(1).partname == fixtures::Name("RESCUE"));
    w.document->UndoStack().undo();
    QVERIFY(!w.document->IsModified());
}

void XmlEditModePartTest::runningOutOfMemoryLeavesTheListShown() {
    EditWindow w;
    // Enough rows that their XML text needs more than the limit in one piece.
    std::vector<PitItem> rows;
    for (uint32_t i = 0; i < 4000; ++i)
        rows.push_back(fixtures::Entry("PART" + std::to_string(i), i + 1, i * 8, 8));
    w.Load(fixtures::TableOf(rows));
    QSignalSpy changes(w.part, &XmlEditMode::EditingChanged);
    {
        const AllocationLimit limit(1 << 20);
        BoxAnswerer answerer(QMessageBox::Ok);
        w.part->ModeButton()->click();  // the failure is caught, not thrown at Qt
        QCOMPARE(answerer.Seen().count, 1);
        QCOMPARE(answerer.Seen().text, QStringLiteral("Cannot allocate memory"));
    }
    QVERIFY(!w.part->IsEditing());
    QCOMPARE(changes.count(), 0);
    QCOMPARE(w.part->Area()->currentWidget(), w.list);
    QCOMPARE(w.part->ModeButton()->text(), QString::fromLatin1(kEditModeCaption));

    w.part->ModeButton()->click();  // with memory again, edit mode opens
    QVERIFY(w.part->IsEditing());
}

void XmlEditModePartTest::cursorOnTheFault_data() {
    QTest::addColumn<QString>("from");  // replaced once in the text
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("faultLine");  // a text that only the fault's line holds
    QTest::addColumn<bool>("atLineStart");   // the cursor where the line's text starts
    QTest::newRow("magic") << "0x12349876"
                           << "0x1"
                           << "magic=" << true;
    QTest::newRow("attribute misspelt") << "partname=\"RECOVERY"
                                        << "partnam=\"RECOVERY"
                                        << "RECOVERY" << true;
    QTest::newRow("unescaped &") << "RECOVERY"
                                 << "RE&OVERY"
                                 << "RE&OVERY" << false;
    QTest::newRow("item renamed") << "<item image_type=\"AP\""
                                  << "<iten image_type=\"AP\""
                                  << "<iten" << true;
    QTest::newRow("end tag misspelt") << "</PIT_ITEMS>"
                                      << "</PIT_ITEMX>"
                                      << "</PIT_ITEMX>" << false;
}

void XmlEditModePartTest::cursorOnTheFault() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, faultLine);
    QFETCH(bool, atLineStart);
    EditWindow w;
    w.Load(SixRows());
    w.Press(QMessageBox::Yes);
    QString text = w.part->Editor()->toPlainText();
    QVERIFY(text.contains(from));
    text.replace(text.indexOf(from), from.size(), to);
    w.part->Editor()->setPlainText(text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    int expected = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(faultLine)) expected = i;
    QVERIFY(expected >= 0);

    // The message keeps its text; Cancel stays in the editor, on the fault.
    PitXml parsed;
    QVERIFY(!ProcessXmlParse(parsed, text.toStdU16String()));
    BoxAnswerer cancel(QMessageBox::Cancel);
    w.part->ModeButton()->click();
    // (the box shows the text's CR LF line ends as line breaks)
    QString message = QString::fromStdU16String(parsed.diagnostics) +
                      QStringLiteral("Continue? (will be lost your modification)");
    message.remove(QLatin1Char('\r'));
    QCOMPARE(QString(cancel.Seen().text).remove(QLatin1Char('\r')), message);
    QVERIFY(w.part->IsEditing());
    const QTextCursor cursor = w.part->Editor()->textCursor();
    QCOMPARE(cursor.blockNumber(), expected);
    const QString line = lines[expected];
    const int text_start = static_cast<int>(
        line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^\\s+"))).size());
    if (atLineStart)
        QCOMPARE(cursor.positionInBlock(), text_start);
    else
        QVERIFY(cursor.positionInBlock() > text_start);
    const QList<QTextEdit::ExtraSelection> marks = w.part->Editor()->extraSelections();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.front().cursor.blockNumber(), expected);
    // The mark goes with the next change of the text.
    w.part->Editor()->insertPlainText(QStringLiteral(" "));
    QVERIFY(w.part->Editor()->extraSelections().isEmpty());
}

VARN_PART_SUITE(XmlEditModePartTest);
#include "xml_edit_mode_part_test.moc"
