#include "partition_model.h"

#include <QString>

#include "core/text_fields.h"
#include "edit/cell_text.h"
#include "finding_marks.h"
#include "layout/row_findings.h"
#include "pit_document.h"
#include "table_commands.h"

namespace {

QString ColumnTitle(int column) {
    return QString::fromStdU16String(
        std::u16string(ListColumns()[static_cast<std::size_t>(column)].title));
}

}  // namespace

PartitionListModel::PartitionListModel(PitDocument& document, QObject* parent)
    : QAbstractTableModel(parent), m_document(document) {
    connect(&document, &PitDocument::TableAboutToBeReset, this,
            &PartitionListModel::beginResetModel);
    connect(&document, &PitDocument::TableReset, this, &PartitionListModel::endResetModel);
    connect(&document, &PitDocument::RowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&document, &PitDocument::RowsInserted, this, &PartitionListModel::endInsertRows);
    connect(&document, &PitDocument::RowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(&document, &PitDocument::RowsRemoved, this, &PartitionListModel::endRemoveRows);
    connect(&document, &PitDocument::RowsChanged, this, [this](int first, int last) {
        emit dataChanged(index(first, 0), index(last, kListColumnCount - 1),
                         {Qt::DisplayRole, Qt::EditRole});
    });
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
        case Qt::EditRole:
            if (!IsEditableColumn(index.column())) return {};
            return QString::fromStdU16String(
                CellEditText(m_document.Table().Row(row), index.column(), m_format));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::ToolTipRole:
            if (m_findings) {
                if (QString tip = RowToolTip(*m_findings, row); !tip.isEmpty()) return tip;
            }
            return {};
        case FindingSeverityRole:
            if (const auto worst = m_findings ? m_findings->Worst(row) : std::nullopt) {
                return static_cast<int>(*worst);
            }
            return {};
        default:
            return {};
    }
}

QVariant PartitionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The marks column: no text, the worst finding's icon and the messages.
        if (!m_findings || section < 0 || section >= rowCount()) return {};
        const auto row = static_cast<std::size_t>(section);
        if (role == Qt::DecorationRole) {
            if (const auto worst = m_findings->Worst(row)) return SeverityIcon(*worst);
        } else if (role == Qt::ToolTipRole) {
            if (QString tip = RowToolTip(*m_findings, row); !tip.isEmpty()) return tip;
        }
        return {};
    }
    if (section < 0 || section >= kListColumnCount) return {};
    switch (role) {
        case Qt::DisplayRole:
            return ColumnTitle(section);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

Qt::ItemFlags PartitionListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && IsEditableColumn(index.column())) flags |= Qt::ItemIsEditable;
    return flags;
}

bool PartitionListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const auto row = static_cast<std::size_t>(index.row());
    const PitItem& before = m_document.Table().Row(row);
    const CellEdit edit =
        ApplyCellText(before, index.column(), value.toString().toStdU16String(), m_format);
    if (!edit) {
        emit EditRefused(QStringLiteral("%1 of row %2 (%3): %4\nThe cell keeps its value.")
                             .arg(ColumnTitle(index.column()))
                             .arg(row)
                             .arg(QString::fromStdU16String(NameFieldToText(before.partname)),
                                  QString::fromStdString(edit.reason)));
        return false;
    }
    if (edit.item == before) return true;  // nothing changed: no step
    m_document.UndoStack().push(
        new SetRowCommand(m_document, row, edit.item,
                          tr("Edit %1 of row %2").arg(ColumnTitle(index.column())).arg(row)));
    return true;
}

void PartitionListModel::SetFormat(NumberFormat format) {
    m_format = format;
    if (rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, kListColumnCount - 1),
                     {Qt::DisplayRole, Qt::EditRole});
}

void PartitionListModel::SetFindings(std::shared_ptr<const RowFindings> findings) {
    m_findings = std::move(findings);
    if (rowCount() == 0) return;
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    emit dataChanged(index(0, 0), index(rowCount() - 1, kListColumnCount - 1),
                     {Qt::ToolTipRole, FindingSeverityRole});
}
