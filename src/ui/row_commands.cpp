// Editing in the partition list: the row commands of its context menu and
// their shortcuts, the resize dialog, and undo and redo. Every change is one
// command on the document's undo stack (table_commands.h); the edits
// themselves are plain table edits (edit/table_edit.h).
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QUndoStack>

#include "main_dialog.h"
#include "message_box.h"
#include "partition_model.h"
#include "partition_view.h"
#include "pit_document.h"
#include "resize_dialog.h"
#include "table_commands.h"

namespace {

QAction* MakeAction(QWidget* owner, const QString& text, const char* name,
                    const QList<QKeySequence>& keys, Qt::ShortcutContext context) {
    auto* action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    owner->addAction(action);
    return action;
}

}  // namespace

void Cvarn_pit_viewerDlg::BuildRowActions() {
    // Row commands act while the list has the focus; undo and redo anywhere
    // in the window (an open cell editor or the XML editor keeps its own).
    const auto list = Qt::WidgetShortcut;
    m_insertRowAction = MakeAction(m_list, tr("Insert row"), "insertRowAction",
                                   {QKeySequence(Qt::Key_Insert)}, list);
    m_duplicateAction = MakeAction(m_list, tr("Duplicate"), "duplicateAction",
                                   {QKeySequence(Qt::CTRL | Qt::Key_D)}, list);
    m_deleteAction = MakeAction(m_list, tr("Delete"), "deleteAction",
                                {QKeySequence(QKeySequence::Delete)}, list);
    m_moveUpAction = MakeAction(m_list, tr("Move up"), "moveUpAction",
                                {QKeySequence(Qt::ALT | Qt::Key_Up)}, list);
    m_moveDownAction = MakeAction(m_list, tr("Move down"), "moveDownAction",
                                  {QKeySequence(Qt::ALT | Qt::Key_Down)}, list);
    m_resizeAction = MakeAction(m_list, tr("Resize and shift..."), "resizeAction",
                                {QKeySequence(Qt::CTRL | Qt::Key_R)}, list);
    m_undoAction = MakeAction(this, tr("Undo"), "undoAction", {QKeySequence(Qt::CTRL | Qt::Key_Z)},
                              Qt::WindowShortcut);
    m_redoAction = MakeAction(
        this, tr("Redo"), "redoAction",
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

    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { OpenRowMenu(position); });

    QUndoStack& undo = m_document->UndoStack();
    connect(&undo, &QUndoStack::indexChanged, this, [this] { UpdateRowActions(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateRowActions(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateRowActions(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { UpdateRowActions(); });
    UpdateRowActions();
}

void Cvarn_pit_viewerDlg::UpdateRowActions() {
    const bool viewing = !InEditMode();
    const std::vector<std::size_t> selected = SelectedRowNumbers();
    const std::size_t rows = Table().RowCount();
    m_insertRowAction->setEnabled(viewing);
    m_duplicateAction->setEnabled(viewing && !selected.empty());
    m_deleteAction->setEnabled(viewing && !selected.empty());
    m_moveUpAction->setEnabled(viewing && !selected.empty() && selected.front() > 0);
    m_moveDownAction->setEnabled(viewing && !selected.empty() && selected.back() + 1 < rows);
    m_resizeAction->setEnabled(viewing && CurrentRow().has_value());
    const QUndoStack& undo = m_document->UndoStack();
    m_undoAction->setEnabled(viewing && undo.canUndo());
    m_redoAction->setEnabled(viewing && undo.canRedo());
    m_undoAction->setText(undo.canUndo() ? tr("Undo %1").arg(undo.undoText()) : tr("Undo"));
    m_redoAction->setText(undo.canRedo() ? tr("Redo %1").arg(undo.redoText()) : tr("Redo"));
}

void Cvarn_pit_viewerDlg::OpenRowMenu(const QPoint& position) {
    UpdateRowActions();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("rowMenu"));
    menu.addActions({m_insertRowAction, m_duplicateAction, m_deleteAction});
    menu.addSeparator();
    menu.addActions({m_moveUpAction, m_moveDownAction});
    menu.addSeparator();
    menu.addAction(m_resizeAction);
    menu.addSeparator();
    menu.addActions({m_undoAction, m_redoAction});
    menu.addSeparator();
    menu.addAction(m_compareAction);
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

std::vector<std::size_t> Cvarn_pit_viewerDlg::SelectedRowNumbers() const {
    std::vector<std::size_t> rows;
    for (int row : m_list->SelectedRows()) rows.push_back(static_cast<std::size_t>(row));
    return rows;
}

std::optional<std::size_t> Cvarn_pit_viewerDlg::CurrentRow() const {
    const QModelIndex current = m_list->currentIndex();
    if (current.isValid()) return static_cast<std::size_t>(current.row());
    const std::vector<std::size_t> selected = SelectedRowNumbers();
    if (!selected.empty()) return selected.back();
    return std::nullopt;
}

void Cvarn_pit_viewerDlg::SelectRows(const QList<int>& rows) {
    QItemSelectionModel* selection = m_list->selectionModel();
    if (rows.isEmpty() || selection == nullptr) return;
    const int column = std::max(m_list->currentIndex().column(), 0);
    QItemSelection chosen;
    for (int row : rows) chosen.select(m_model->index(row, 0), m_model->index(row, 0));
    selection->setCurrentIndex(m_model->index(rows.front(), column), QItemSelectionModel::NoUpdate);
    selection->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(m_model->index(rows.front(), column));
}

void Cvarn_pit_viewerDlg::ShowEditRefused(const QString& message) { ShowMessage(this, message); }

void Cvarn_pit_viewerDlg::OnInsertRow() {
    if (InEditMode()) return;
    const std::optional<std::size_t> current = CurrentRow();
    const std::size_t at = current ? *current + 1 : Table().RowCount();
    const PitItem row = NewRowAfter(Table(), current);
    m_document->UndoStack().push(
        new InsertRowsCommand(*m_document, at, {row}, tr("Insert row %1").arg(at)));
}

void Cvarn_pit_viewerDlg::OnDuplicateRows() {
    const std::vector<std::size_t> rows = SelectedRowNumbers();
    if (InEditMode() || rows.empty()) return;
    m_document->UndoStack().push(new InsertRowsCommand(
        *m_document, rows.back() + 1, DuplicatesOf(Table(), rows), tr("Duplicate rows")));
}

void Cvarn_pit_viewerDlg::OnDeleteRows() {
    std::vector<std::size_t> rows = SelectedRowNumbers();
    if (InEditMode() || rows.empty()) return;
    m_document->UndoStack().push(new RemoveRowsCommand(*m_document, std::move(rows)));
}

void Cvarn_pit_viewerDlg::OnMoveRows(bool up) {
    std::vector<std::size_t> rows = SelectedRowNumbers();
    if (InEditMode() || rows.empty()) return;
    if (up ? rows.front() == 0 : rows.back() + 1 >= Table().RowCount()) return;
    m_document->UndoStack().push(new MoveRowsCommand(*m_document, std::move(rows), up));
}

void Cvarn_pit_viewerDlg::OnResizeRow() {
    const std::optional<std::size_t> row = CurrentRow();
    if (InEditMode() || !row) return;
    ResizeDialog dialog(Table(), *row, Format(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_document->UndoStack().push(new ResizeCommand(*m_document, dialog.Plan()));
}

ResizePlan Cvarn_pit_viewerDlg::ResizeRow(std::size_t row, uint32_t new_length, bool shift_later) {
    ResizePlan plan = PlanResize(Table(), row, new_length, shift_later);
    if (plan) m_document->UndoStack().push(new ResizeCommand(*m_document, plan));
    return plan;
}

void Cvarn_pit_viewerDlg::OnUndo() {
    if (!InEditMode()) m_document->UndoStack().undo();
}

void Cvarn_pit_viewerDlg::OnRedo() {
    if (!InEditMode()) m_document->UndoStack().redo();
}
