/*
 * Turns the list's selection or current row into steps on the document's undo stack. Keys and
 * context menu share one set of QAction objects, whose triggered signals call the On... handlers;
 * these read the selection at that moment and push a command, and the push itself runs the
 * command's redo(), which makes the change. Changes of the stack, the selection, the current row
 * and the model lead back to UpdateActions, which works out anew what is enabled. In edit mode
 * m_editing disables the actions and also makes the On... handlers return early.
 */
#include "row_commands.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QUndoStack>
#include <optional>
#include <vector>

#include "partition_list_part.h"
#include "partition_model.h"
#include "partition_view.h"
#include "pit_document.h"
#include "resize_dialog.h"
#include "table_commands.h"

namespace {

// `owner` is both the action's parent, which deletes it, and the widget against which the shortcut
// context is judged. That is why the row actions pass the view and undo and redo the window.
QAction* MakeAction(QWidget* owner, const QString& text, const char* name,
                    const QList<QKeySequence>& keys, Qt::ShortcutContext context) {
    auto* action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    // Being a child is not enough: a shortcut fires only once its action has been added to a
    // widget.
    owner->addAction(action);
    return action;
}

}  // namespace

RowCommands::RowCommands(PitDocument& document, PartitionListPart& list, QWidget* window)
    : WindowPart(window), m_document(document), m_list(list), m_window(window) {
    // Row commands act while the list has the focus; undo and redo anywhere
    // in the window (an open cell editor or the XML editor keeps its own).
    PartitionListView* view = m_list.View();
    const auto on_list = Qt::WidgetShortcut;
    m_insertRowAction = MakeAction(view, tr("Insert row"), "insertRowAction",
                                   {QKeySequence(Qt::Key_Insert)}, on_list);
    m_duplicateAction = MakeAction(view, tr("Duplicate"), "duplicateAction",
                                   {QKeySequence(Qt::CTRL | Qt::Key_D)}, on_list);
    m_deleteAction = MakeAction(view, tr("Delete"), "deleteAction",
                                {QKeySequence(QKeySequence::Delete)}, on_list);
    m_moveUpAction = MakeAction(view, tr("Move up"), "moveUpAction",
                                {QKeySequence(Qt::ALT | Qt::Key_Up)}, on_list);
    m_moveDownAction = MakeAction(view, tr("Move down"), "moveDownAction",
                                  {QKeySequence(Qt::ALT | Qt::Key_Down)}, on_list);
    m_resizeAction = MakeAction(view, tr("Resize and shift..."), "resizeAction",
                                {QKeySequence(Qt::CTRL | Qt::Key_R)}, on_list);
    m_undoAction = MakeAction(window, tr("Undo"), "undoAction",
                              {QKeySequence(Qt::CTRL | Qt::Key_Z)}, Qt::WindowShortcut);
    // The first key is the primary one, which a menu shows beside the entry; the second works just
    // as well.
    m_redoAction = MakeAction(
        window, tr("Redo"), "redoAction",
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
        Qt::WindowShortcut);

    connect(m_insertRowAction, &QAction::triggered, this, [this] { OnInsertRow(); });
    connect(m_duplicateAction, &QAction::triggered, this, [this] { OnDuplicateRows(); });
    connect(m_deleteAction, &QAction::triggered, this, [this] { OnDeleteRows(); });
    connect(m_moveUpAction, &QAction::triggered, this, [this] { OnMoveRows(true); });
    connect(m_moveDownAction, &QAction::triggered, this, [this] { OnMoveRows(false); });
    connect(m_resizeAction, &QAction::triggered, this, [this] { OnResizeRow(); });
    connect(m_undoAction, &QAction::triggered, this, [this] { OnUndo(); });
    connect(m_redoAction, &QAction::triggered, this, [this] { OnRedo(); });

    // With this policy the view emits customContextMenuRequested instead of handling the menu
    // event itself, so OpenMenu depends on it.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { OpenMenu(position); });

    // The index changes on push, undo and redo alike, so this one signal keeps the undo and redo
    // entries right for all commands.
    connect(&m_document.UndoStack(), &QUndoStack::indexChanged, this, [this] { UpdateActions(); });
    // These two connections hold for the selection model the view has now, so the view must have
    // its model before this part is built. Setting another model on the view later would bring a
    // new selection model without them.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateActions(); });
    // The current row can change while the selection stays the same, and the resize action depends
    // on the current row.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateActions(); });
    // A reset clears the selection model without a selectionChanged signal, so it needs a trigger
    // of its own.
    connect(m_list.Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
    // New actions start enabled; this gives them their right state before the first signal.
    UpdateActions();
}

QList<QAction*> RowCommands::Actions() const {
    return {m_insertRowAction, m_duplicateAction, m_deleteAction, m_moveUpAction,
            m_moveDownAction,  m_resizeAction,    m_undoAction,   m_redoAction};
}

// Only the pointer is kept, so the action must live as long as the menu can be opened.
void RowCommands::AddMenuAction(QAction* action) { m_extraActions << action; }

void RowCommands::SetEditing(bool editing) {
    m_editing = editing;
    UpdateActions();
}

// Sets every state from scratch, so it may be called at any time and in any order. It takes
// front() as the lowest selected row and back() as the highest, which needs SelectedRows() in
// ascending order. With rows 1 and 4 of 5 selected, moving up is allowed (1 > 0) and moving down
// is not (4 + 1 is not below 5): one row at the edge holds back the whole selection.
void RowCommands::UpdateActions() {
    const bool viewing = !m_editing;
    const std::vector<std::size_t> selected = m_list.SelectedRows();
    const std::size_t rows = m_document.Table().RowCount();
    m_insertRowAction->setEnabled(viewing);
    m_duplicateAction->setEnabled(viewing && !selected.empty());
    m_deleteAction->setEnabled(viewing && !selected.empty());
    m_moveUpAction->setEnabled(viewing && !selected.empty() && selected.front() > 0);
    m_moveDownAction->setEnabled(viewing && !selected.empty() && selected.back() + 1 < rows);
    // Resizing works on the current row, not on the selection, so it can be enabled while nothing
    // is selected.
    m_resizeAction->setEnabled(viewing && m_list.CurrentRow().has_value());
    const QUndoStack& undo = m_document.UndoStack();
    m_undoAction->setEnabled(viewing && undo.canUndo());
    m_redoAction->setEnabled(viewing && undo.canRedo());
    m_undoAction->setText(undo.canUndo() ? tr("Undo %1").arg(undo.undoText()) : tr("Undo"));
    m_redoAction->setText(undo.canRedo() ? tr("Redo %1").arg(undo.redoText()) : tr("Redo"));
}

// The menu lives on the stack for as long as exec() blocks. The actions belong to the view, the
// window or their caller, so they outlive it.
void RowCommands::OpenMenu(const QPoint& position) {
    UpdateActions();
    QMenu menu(m_window);
    menu.setObjectName(QStringLiteral("rowMenu"));
    menu.addActions({m_insertRowAction, m_duplicateAction, m_deleteAction});
    menu.addSeparator();
    menu.addActions({m_moveUpAction, m_moveDownAction});
    menu.addSeparator();
    menu.addAction(m_resizeAction);
    menu.addSeparator();
    menu.addActions({m_undoAction, m_redoAction});
    for (QAction* action : m_extraActions) {
        menu.addSeparator();
        menu.addAction(action);
    }
    // For a scrolling view the requested position is in viewport coordinates; mapping it from the
    // view itself would be off by the headers and the frame.
    menu.exec(m_list.View()->viewport()->mapToGlobal(position));
}

// Each command below is also reached without its action (the window's tests
// do), so each checks what its action's state would have.

void RowCommands::OnInsertRow() {
    if (m_editing) return;
    const std::optional<std::size_t> current = m_list.CurrentRow();
    const PitTable& table = m_document.Table();
    // Below the current row, or at the end without one: current row 3 gives 4, and no current row
    // in a table of 10 gives 10.
    const std::size_t at = current ? *current + 1 : table.RowCount();
    const PitItem row = NewRowAfter(table, current);
    m_document.UndoStack().push(
        new InsertRowsCommand(m_document, at, {row}, tr("Insert row %1").arg(at)));
}

// The copies go in as one block below the last selected row, even when the selection has gaps:
// rows 1 and 3 put them at row 4.
void RowCommands::OnDuplicateRows() {
    const std::vector<std::size_t> rows = m_list.SelectedRows();
    if (m_editing || rows.empty()) return;
    m_document.UndoStack().push(new InsertRowsCommand(
        m_document, rows.back() + 1, DuplicatesOf(m_document.Table(), rows), tr("Duplicate rows")));
}

void RowCommands::OnDeleteRows() {
    std::vector<std::size_t> rows = m_list.SelectedRows();
    if (m_editing || rows.empty()) return;
    m_document.UndoStack().push(new RemoveRowsCommand(m_document, std::move(rows)));
}

void RowCommands::OnMoveRows(bool up) {
    std::vector<std::size_t> rows = m_list.SelectedRows();
    if (m_editing || rows.empty()) return;
    // Must come before the command is built: its constructor computes row - 1 unsigned, which
    // would wrap to a huge index for row 0.
    if (up ? rows.front() == 0 : rows.back() + 1 >= m_document.Table().RowCount()) return;
    m_document.UndoStack().push(new MoveRowsCommand(m_document, std::move(rows), up));
}

void RowCommands::OnResizeRow() {
    const std::optional<std::size_t> row = m_list.CurrentRow();
    if (m_editing || !row) return;
    // The dialog holds a reference to the document's table, and its plan counts only after
    // acceptance. The command takes a copy of the plan, so it does not depend on the dialog's
    // lifetime.
    ResizeDialog dialog(m_document.Table(), *row, m_list.Format(), m_window);
    if (dialog.exec() != QDialog::Accepted) return;
    m_document.UndoStack().push(new ResizeCommand(m_document, dialog.Plan()));
}

// The plan comes back in both cases; only one that tests true is pushed, so a refused resize
// leaves no undo step.
ResizePlan RowCommands::ResizeRow(std::size_t row, uint32_t new_length, bool shift_later) {
    ResizePlan plan = PlanResize(m_document.Table(), row, new_length, shift_later);
    if (plan) m_document.UndoStack().push(new ResizeCommand(m_document, plan));
    return plan;
}

// No canUndo() check is needed: the stack's undo() does nothing when there is no step left, and
// redo() likewise.
void RowCommands::OnUndo() {
    if (!m_editing) m_document.UndoStack().undo();
}

void RowCommands::OnRedo() {
    if (!m_editing) m_document.UndoStack().redo();
}
