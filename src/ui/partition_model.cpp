/*
 * Translates between the document's table and Qt's item model. Reads go straight to the table at
 * each data() call, and the document's signals are forwarded as the model's begin/end and
 * dataChanged notices. Edits go the other way: setData turns the text into a changed item and
 * pushes it on the undo stack, leaving the refresh to those signals. Findings and a comparison are
 * shared, read-only results laid over the rows by number; their setters replace them and announce
 * just the roles they affect.
 */
#include "partition_model.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QString>
#include <optional>

#include "core/text_fields.h"
#include "edit/cell_text.h"
#include "finding_marks.h"
#include "layout/row_comparison.h"
#include "layout/row_findings.h"
#include "pit_document.h"
#include "table_commands.h"

namespace {

// The column is used as an index unchecked, so callers make sure it lies in 0 to kListColumnCount
// - 1.
QString ColumnTitle(int column) {
    return QString::fromStdU16String(
        std::u16string(ListColumns()[static_cast<std::size_t>(column)].title));
}

// A column's full name: the titles are cut to the widths the list always had.
QString ColumnToolTip(int column) {
    // The order must follow the column constants, since the column number is the index. A name
    // left out would leave a null pointer at the end of the array and so an empty tooltip.
    static const char* const kNames[kListColumnCount] = {
        "Index: the row's place in the list",
        "Image type (AP or CP)",
        "Partition identifier",
        "Block size",
        "Block offset: the first block",
        "Block length: the length in blocks of 512 bytes (and its size in MB)",
        "Partition name",
        "File name",
        "Delta file name",
        "Storage device type",
        "File system type",
        "Partition type",
    };
    return QString::fromLatin1(kNames[column]);
}

// The field a column shows; Idx shows none (its marks are the row's order and
// the filesize, which has no column).
std::optional<PitField> FieldOfColumn(int column) {
    switch (column) {
        case kColType:
            return PitField::ImageType;
        case kColId:
            return PitField::PartitionId;
        case kColBlkSize:
            return PitField::Blksize;
        case kColBlkOffset:
            return PitField::Offset;
        case kColBlkLength:
            return PitField::Blklen;
        case kColPartName:
            return PitField::Partname;
        case kColFileName:
            return PitField::Partfile;
        case kColDeltaName:
            return PitField::Deltaname;
        case kColDevType:
            return PitField::DeviceType;
        case kColFsType:
            return PitField::FsType;
        case kColPartType:
            return PitField::PartType;
        default:
            return std::nullopt;
    }
}

// A row without a partner has no pair and counts as unchanged here; DiffData and DiffToolTip test
// for added rows before they ask. The Idx cell stands in for two things that have no column of
// their own: a moved row and a changed filesize.
bool CellChanged(const RowComparison& comparison, std::size_t row, int column) {
    const RowPair* pair = comparison.PairOf(row);
    if (pair == nullptr) return false;
    if (column == kColIdx) return pair->moved || comparison.ChangeOf(row, PitField::Filesize);
    const std::optional<PitField> field = FieldOfColumn(column);
    return field && comparison.ChangeOf(row, *field) != nullptr;
}

// The blank line goes in only between two texts that are both there, so a single tip has no stray
// lines around it.
QString JoinTips(const QString& first, const QString& second) {
    if (first.isEmpty()) return second;
    if (second.isEmpty()) return first;
    return first + QStringLiteral("\n\n") + second;
}

}  // namespace

PartitionListModel::PartitionListModel(PitDocument& document, QObject* parent)
    : QAbstractTableModel(parent), m_document(document) {
    // Qt needs each begin call before the rows change and its end call after, so the document has
    // to send these signals in pairs around the change. Views would otherwise keep indexes and
    // selections for rows that are no longer there.
    connect(&document, &PitDocument::TableAboutToBeReset, this,
            &PartitionListModel::beginResetModel);
    connect(&document, &PitDocument::TableReset, this, &PartitionListModel::endResetModel);
    connect(&document, &PitDocument::RowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&document, &PitDocument::RowsInserted, this, &PartitionListModel::endInsertRows);
    connect(&document, &PitDocument::RowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(&document, &PitDocument::RowsRemoved, this, &PartitionListModel::endRemoveRows);
    // Only the texts are announced here; marks and their tooltips are refreshed by SetFindings and
    // SetComparison.
    connect(&document, &PitDocument::RowsChanged, this, [this](int first, int last) {
        emit dataChanged(index(first, 0), index(last, kListColumnCount - 1),
                         {Qt::DisplayRole, Qt::EditRole});
    });
}

int PartitionListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children, so the count must be 0
    // there.
    return parent.isValid() ? 0 : static_cast<int>(m_document.Table().RowCount());
}

int PartitionListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumnCount;
}

QVariant PartitionListModel::data(const QModelIndex& index, int role) const {
    // Refuses indexes of another model and rows or columns out of range, so the table lookups
    // below get a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdU16String(
                ListCellText(m_document.Table().Row(row), row, index.column(), m_format));
        case Qt::EditRole:
            // The display text and the edit text come from different functions, so an editor need
            // not start with what the cell shows.
            if (!IsEditableColumn(index.column())) return {};
            return QString::fromStdU16String(
                CellEditText(m_document.Table().Row(row), index.column(), m_format));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::ToolTipRole: {
            QString tip;
            // Findings come first and the comparison second; either may be missing, and an empty
            // result means no tooltip at all.
            if (m_findings) tip = RowToolTip(*m_findings, row);
            tip = JoinTips(tip, DiffToolTip(row, index.column()));
            if (!tip.isEmpty()) return tip;
            return {};
        }
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::FontRole:
        case DiffMarkRole:
            // Without a comparison DiffData gives an empty value, and the view then draws the cell
            // in its usual colours and font.
            return DiffData(row, index.column(), role);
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
        case Qt::ToolTipRole:
            return ColumnToolTip(section);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

Qt::ItemFlags PartitionListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The same IsEditableColumn test decides in data() whether there is a text to edit, so the two
    // answers agree.
    if (index.isValid() && IsEditableColumn(index.column())) flags |= Qt::ItemIsEditable;
    return flags;
}

bool PartitionListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const auto row = static_cast<std::size_t>(index.row());
    const PitItem& before = m_document.Table().Row(row);
    // The text is read in the format the cells are shown in, so the Hex box also decides how typed
    // digits are understood. The result is a whole new item; the table itself is still untouched.
    const CellEdit edit =
        ApplyCellText(before, index.column(), value.toString().toStdU16String(), m_format);
    if (!edit) {
        // The name and the reason go into one arg() call, which fills %3 and %4 together. In
        // separate calls, a partition name containing "%4" would itself be taken for a
        // placeholder.
        emit EditRefused(QStringLiteral("%1 of row %2 (%3): %4\nThe cell keeps its value.")
                             .arg(ColumnTitle(index.column()))
                             .arg(row)
                             .arg(QString::fromStdU16String(NameFieldToText(before.partname)),
                                  QString::fromStdString(edit.reason)));
        return false;
    }
    // True tells the view that the text was accepted, although the undo stack stays as it was.
    if (edit.item == before) return true;  // nothing changed: no step
    // The undo stack takes ownership of the command and runs its redo() at once, so the edit is
    // made by this push. No dataChanged is sent here, as the model relies on the document's
    // RowsChanged for it.
    m_document.UndoStack().push(
        new SetRowCommand(m_document, row, edit.item,
                          tr("Edit %1 of row %2").arg(ColumnTitle(index.column())).arg(row)));
    return true;
}

void PartitionListModel::SetFormat(NumberFormat format) {
    m_format = format;
    // An empty table has no last row, and index(-1, ...) would be an invalid corner for the
    // signal.
    if (rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, kListColumnCount - 1),
                     {Qt::DisplayRole, Qt::EditRole});
}

QVariant PartitionListModel::DiffData(std::size_t row, int column, int role) const {
    if (!m_comparison) return {};
    std::optional<DiffMark> mark;
    // Added is tested first and does not depend on the column, so an added row is marked across
    // its full width, while a change marks single cells.
    if (m_comparison->IsAdded(row)) {
        mark = DiffMark::Added;
    } else if (CellChanged(*m_comparison, row, column)) {
        mark = DiffMark::Changed;
    }
    if (!mark) return {};
    // Background and text colour are taken as a pair from the application's palette at each call,
    // so they fit each other and follow a change of theme.
    const QPalette palette = QGuiApplication::palette();
    const bool changed = *mark == DiffMark::Changed;
    switch (role) {
        case DiffMarkRole:
            return static_cast<int>(*mark);
        case Qt::BackgroundRole:
            return palette.brush(changed ? QPalette::ToolTipBase : QPalette::Midlight);
        case Qt::ForegroundRole:
            return palette.brush(changed ? QPalette::ToolTipText : QPalette::Text);
        case Qt::FontRole: {
            // Only these attributes are set: the view's font gives the rest.
            QFont font;
            if (changed) {
                font.setBold(true);
                font.setUnderline(true);
            } else {
                font.setItalic(true);
            }
            return font;
        }
        default:
            return {};
    }
}

QString PartitionListModel::DiffToolTip(std::size_t row, int column) const {
    // The row is compared with the size of the comparison, not of the table, because the lookups
    // that follow go into the comparison.
    if (!m_comparison || row >= m_comparison->RowCount()) return {};
    if (m_comparison->IsAdded(row)) return QStringLiteral("Added: not in %1").arg(m_otherName);
    const RowPair* pair = m_comparison->PairOf(row);
    if (pair == nullptr || !CellChanged(*m_comparison, row, column)) return {};
    // The pair holds the partner's row number in the other table, which may differ from `row`. If
    // row 5 here is paired with row 3 there, the value and the row number in the tip are those of
    // row 3.
    const PitItem& other = m_comparison->Other().Row(pair->a_row);
    // The other file's value as this column writes it, block counts also in MB.
    const NumberFormat format{m_format.hex, true};
    if (column != kColIdx) {
        return QStringLiteral("In %1: %2")
            .arg(m_otherName,
                 QString::fromStdU16String(ListCellText(other, pair->a_row, column, format))
                     .trimmed());
    }
    // Idx can have both reasons at once, so they are collected as lines: a moved row whose
    // filesize also differs gets two.
    QStringList lines;
    if (pair->moved) {
        lines << QStringLiteral("Moved: row %1 in %2, out of the order of the rows around it")
                     .arg(pair->a_row)
                     .arg(m_otherName);
    }
    if (const FieldChange* change = m_comparison->ChangeOf(row, PitField::Filesize)) {
        lines << QStringLiteral("filesize in %1: %2").arg(m_otherName).arg(change->a);
    }
    return lines.join(QLatin1Char('\n'));
}

void PartitionListModel::SetComparison(std::shared_ptr<const RowComparison> comparison,
                                       const QString& other_name) {
    // A new comparison or null takes the same path: the old marks vanish because the cells are
    // asked again and data() answers from the new state. The name is stored along with it, since
    // the tooltips are put together only when asked for.
    m_comparison = std::move(comparison);
    m_otherName = other_name;
    if (rowCount() == 0) return;
    // DisplayRole is left out because a comparison does not alter the cell texts.
    emit dataChanged(
        index(0, 0), index(rowCount() - 1, kListColumnCount - 1),
        {Qt::ToolTipRole, Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole, DiffMarkRole});
}

void PartitionListModel::SetFindings(std::shared_ptr<const RowFindings> findings) {
    m_findings = std::move(findings);
    if (rowCount() == 0) return;
    // Header and cells have separate signals in Qt, and both show findings: the header the icon
    // and messages, the cells the severity role and tooltip. With only one of them sent, the other
    // could go on showing old findings.
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    emit dataChanged(index(0, 0), index(rowCount() - 1, kListColumnCount - 1),
                     {Qt::ToolTipRole, FindingSeverityRole});
}
