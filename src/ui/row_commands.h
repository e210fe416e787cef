// The row commands of the partition list: insert, duplicate, delete, move,
// resize and shift, undo and redo, as actions with their keys and as the
// list's context menu. Each command is one undo step on the document
// (table_commands.h); the rows it makes or moves are selected. The actions
// rest in edit mode, where the table does not change under the XML text.
#pragma once

#include <QList>
#include <cstddef>
#include <cstdint>

#include "edit/table_edit.h"
#include "window_part.h"

class PartitionListPart;
class PitDocument;
class QAction;
class QPoint;
class QWidget;

class RowCommands : public WindowPart {
    Q_OBJECT
public:
    // The row commands act while the list has the focus; undo and redo are
    // shortcuts of `window`, which is also the parent of the dialogs.
    RowCommands(PitDocument& document, PartitionListPart& list, QWidget* window);

    // The commands of the list's context menu, in its order: insert,
    // duplicate, delete, move up, move down, resize, undo, redo.
    QList<QAction*> Actions() const;
    // Adds `action` to the end of the context menu, after a separator.
    void AddMenuAction(QAction* action);

    void OnInsertRow();
    void OnDuplicateRows();
    void OnDeleteRows();
    void OnMoveRows(bool up);
    // Opens the "Resize and shift" dialog for the current row.
    void OnResizeRow();
    // The same change without the dialog; a refused plan says why.
    ResizePlan ResizeRow(std::size_t row, uint32_t new_length, bool shift_later);
    void OnUndo();
    void OnRedo();

    void SetEditing(bool editing) override;

private:
    void OpenMenu(const QPoint& position);
    void UpdateActions();

    PitDocument& m_document;
    PartitionListPart& m_list;
    QWidget* m_window;
    bool m_editing = false;
    QList<QAction*> m_extraActions;

    QAction* m_insertRowAction = nullptr;
    QAction* m_duplicateAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_moveUpAction = nullptr;
    QAction* m_moveDownAction = nullptr;
    QAction* m_resizeAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
};
