#include "partition_model.h"

#include <QString>

PartitionListModel::PartitionListModel(QObject* parent) : QAbstractTableModel(parent) {}

int PartitionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_table.RowCount());
}

int PartitionListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumnCount;
}

QVariant PartitionListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdU16String(
                ListCellText(m_table.Row(row), row, index.column(), m_format));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant PartitionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kListColumnCount) return {};
    const ListColumnInfo& column = ListColumns()[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdU16String(std::u16string(column.title));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

void PartitionListModel::SetRows(std::vector<PitItem> rows) {
    beginResetModel();
    PitTable table;
    table.SetHeader(m_table.Header());
    table.Reserve(rows.size());
    for (const PitItem& item : rows) table.AppendRow(item);
    m_table = std::move(table);
    endResetModel();
}

void PartitionListModel::ClearRows() {
    if (m_table.RowCount() == 0) return;
    beginResetModel();
    m_table.ClearRows();
    endResetModel();
}

void PartitionListModel::RefreshRows(NumberFormat format) {
    m_format = format;
    if (m_table.RowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, kListColumnCount - 1), {Qt::DisplayRole});
}
