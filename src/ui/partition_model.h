// The partition list's model: the document's table shown in the twelve list
// columns, with the number format of the "Hex" and "MB" boxes. It follows the
// document's change signals and holds no rows of its own.
#pragma once

#include <QAbstractTableModel>

#include "render/list_cells.h"

class PitDocument;

class PartitionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PartitionListModel(const PitDocument& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    NumberFormat Format() const { return m_format; }
    // Changes how the cells are written; the rows stay, every cell is refreshed.
    void SetFormat(NumberFormat format);

private:
    const PitDocument& m_document;
    NumberFormat m_format;
};
