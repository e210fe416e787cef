// The editors of the partition list's cells: a drop-down of the code names
// (plus the number of a code that has none) for the four code columns, and a
// line of text, as wide as the cell, for the numbers and the names.
#pragma once

#include <QStyledItemDelegate>

class CellEditDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};
