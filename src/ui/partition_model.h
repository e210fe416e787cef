// The partition list's model: the document's table shown in the twelve list
// columns, with the number format of the "Hex" and "MB" boxes. It follows the
// document's change signals and holds no rows of its own. A cell edited in the
// list becomes one undo step on the document; text that does not fit the
// field is refused, the cell keeps its value and EditRefused() tells why.
#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "render/list_cells.h"

class PitDocument;
class RowComparison;
class RowFindings;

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

    // FindingSeverityRole: the worst severity of the findings that name a
    // row (an int of Severity); nothing when none does.
    // DiffMarkRole: while comparing, how the cell differs from the other
    // table (an int of DiffMark); nothing when it does not.
    enum Role { FindingSeverityRole = Qt::UserRole + 1, DiffMarkRole };
    enum class DiffMark {
        Changed = 1,  // the field differs from the partner's (Idx: moved, or filesize)
        Added,        // the row has no partner in the other table
    };

    // The layout check's findings: the row header (the marks column) shows
    // the icon of each row's worst finding, and the row's cells and header
    // its findings' messages as their tooltip.
    void SetFindings(std::shared_ptr<const RowFindings> findings);

    // The comparison with another table, `other_name` its file's name:
    // changed cells and added rows are marked (a background from the
    // palette, and bold and underlined or italic text, so the marks do not
    // rest on colour alone), and their tooltips say what the other file
    // holds. Null clears every mark.
    void SetComparison(std::shared_ptr<const RowComparison> comparison, const QString& other_name);

    NumberFormat Format() const { return m_format; }
    // Changes how the cells are written; the rows stay, every cell is refreshed.
    void SetFormat(NumberFormat format);

signals:
    // A typed value was refused; `message` says which cell and why.
    void EditRefused(const QString& message);

private:
    PitDocument& m_document;
    NumberFormat m_format;
    QVariant DiffData(std::size_t row, int column, int role) const;
    QString DiffToolTip(std::size_t row, int column) const;

    std::shared_ptr<const RowFindings> m_findings;
    std::shared_ptr<const RowComparison> m_comparison;
    QString m_otherName;
};
