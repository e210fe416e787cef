#include "partition_model.h"

#include <QString>

#include "pit_document.h"

PartitionListModel::PartitionListModel(const PitDocument& document, QObject* parent)
    : QAbstractTableModel(parent), m_document(document) {
    connect(&document, &PitDocument::TableAboutToBeReset, this,
            &PartitionListModel::beginResetModel);
    connect(&document, &PitDocument::TableReset, this, &PartitionListModel::endResetModel);
}

int PartitionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_document.Table().RowCount());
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
                ListCellText(m_document.Table().Row(row), row, index.column(), m_format));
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

void PartitionListModel::SetFormat(NumberFormat format) {
    m_format = format;
    if (rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, kListColumnCount - 1), {Qt::DisplayRole});
}
