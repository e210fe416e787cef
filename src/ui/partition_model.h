// The partition list's model: the dialog's table (header and rows) shown in
// the twelve list columns, with the number format of the "Hex" and "MB" boxes.
#pragma once

#include <QAbstractTableModel>

#include "core/pit_records.h"
#include "render/list_cells.h"

class PartitionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PartitionListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const PitTable& Table() const { return m_table; }
    const PitHdr& Header() const { return m_table.Header(); }
    void SetHeader(const PitHdr& header) { m_table.SetHeader(header); }

    // Replaces the rows (the header stays as it is).
    void SetRows(std::vector<PitItem> rows);
    void ClearRows();

    NumberFormat Format() const { return m_format; }
    // Changes how the cells are written; the rows stay, every cell is refreshed.
    void RefreshRows(NumberFormat format);

private:
    PitTable m_table;
    NumberFormat m_format;
};
