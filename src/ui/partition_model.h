// The partition list's model: the document's table shown in the twelve list
// columns, with the number format of the "Hex" and "MB" boxes. It follows the
// document's change signals and holds no rows of its own. A cell edited in the
// list becomes one undo step on the document; text that does not fit the
// field is refused, the cell keeps its value and EditRefused() tells why.
#pragma once

#include <QAbstractTableModel>

#include "render/list_cells.h"

class PitDocument;

class PartitionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PartitionListModel(PitDocument& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Display: the list's cell text. Edit: the text an editor starts with.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edit role: the typed text, read in the current number format.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    NumberFormat Format() const { return m_format; }
    // Changes how the cells are written; the rows stay, every cell is refreshed.
    void SetFormat(NumberFormat format);

signals:
    // A typed value was refused; `message` says which cell and why.
    void EditRefused(const QString& message);

private:
    PitDocument& m_document;
    NumberFormat m_format;
};
