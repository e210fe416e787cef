// The XML edit mode part: it announces each change of the mode (and none
// when the user stays), shows the editor in the list's place, and applies
// an edit as one undo step.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "allocation_limit.h"
#include "part_suites.h"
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

VARN_PART_SUITE(XmlEditModePartTest);
#include "xml_edit_mode_part_test.moc"
