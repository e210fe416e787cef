// The row commands: their actions follow the selection and the history,
// rest in edit mode (and the commands with them), and the context menu ends
// with the actions other parts add to it.
#include "row_commands.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include "part_suites.h"
#include "partition_list_part.h"
#include "partition_view.h"

namespace {

// The base is built first, so `document` and `window` exist when these initializers run. `list`
// must stay above `part`, which takes it by reference.
struct RowsWindow : PartWindow {
    PartitionListPart* list = new PartitionListPart(*document, QFont(), window.get());
    RowCommands* part = new RowCommands(*document, *list, window.get());

    QStringList Enabled() const {
        QStringList names;
        // Names come in the order of Actions(), so the comparisons below check the order as well
        // as the set.
        for (const QAction* action : part->Actions())
            if (action->isEnabled()) names << action->objectName();
        return names;
    }
};

}  // namespace

class RowCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void actionsFollowSelectionHistoryAndMode();
    void menuEndsWithAddedActions();
};

void RowCommandsTest::actionsFollowSelectionHistoryAndMode() {
    RowsWindow w;
    w.Load(SixRows());
    QCOMPARE(w.Enabled(), QStringList{"insertRowAction"});  // nothing selected
    // Row 5 is the last of the six, so moveDownAction is missing, and undoAction is too while
    // nothing has been changed.
    w.list->View()->SelectRowList({5});
    QCOMPARE(w.Enabled(), (QStringList{"insertRowAction", "duplicateAction", "deleteAction",
                                       "moveUpAction", "resizeAction"}));
    w.part->OnDeleteRows();
    QCOMPARE(w.document->Table().RowCount(), std::size_t{5});
    QVERIFY(w.Enabled().contains(QStringLiteral("undoAction")));

    // The selected row and the earlier deletion give delete and undo something to act on, so the
    // empty list below can only come from edit mode.
    w.list->View()->SelectRowList({0});
    w.part->SetEditing(true);
    QCOMPARE(w.Enabled(), QStringList{});
    w.part->OnDeleteRows();  // the commands rest with their actions
    w.part->OnUndo();
    QCOMPARE(w.document->Table().RowCount(), std::size_t{5});

    w.part->SetEditing(false);
    // Row 0 cannot move up, and the deletion is still there to undo after edit mode.
    QCOMPARE(w.Enabled(), (QStringList{"insertRowAction", "duplicateAction", "deleteAction",
                                       "moveDownAction", "resizeAction", "undoAction"}));
}

void RowCommandsTest::menuEndsWithAddedActions() {
    RowsWindow w;
    w.Load(SixRows());
    QAction extra(QStringLiteral("Something else"));
    w.part->AddMenuAction(&extra);
    // Must exist before the request: the menu has opened and closed again by the time `emit`
    // returns.
    MenuAnswerer answerer{QStringLiteral("(no such item)")};  // closes the menu
    emit w.list->View()->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(answerer.Seen().count, 1);
    const QStringList items = answerer.Seen().items;
    // More than two items means that the menu holds commands of its own besides the pair compared
    // next.
    QVERIFY(items.size() > 2);
    // The item with no text just before the added action is what a separator looks like in this
    // list.
    QCOMPARE(items.mid(items.size() - 2),
             (QStringList{QString(), QStringLiteral("Something else")}));
    QVERIFY(items.startsWith(QStringLiteral("Insert row")));
}

VARN_PART_SUITE(RowCommandsTest);
#include "row_commands_test.moc"
