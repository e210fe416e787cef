// The partition list: a table view with the list's columns, grid lines,
// full-row and multiple selection and no sorting; it can paint any of its rows
// into a picture, visible or scrolled away.
#pragma once

#include <QTableView>
#include <cstddef>
#include <vector>

class QImage;

class PartitionListView : public QTableView {
    Q_OBJECT
public:
    // The row header, before the first column, is the marks column of the
    // layout check: an icon per marked row, no text.
    static constexpr int kMarksColumnWidth = 22;

    explicit PartitionListView(QWidget* parent = nullptr);

    // Sets the font and the row height that follows from it.
    void SetListFont(const QFont& font);
    // Applies the column widths; called after the model is set.
    void SetUpColumns();

    // The selected rows in list order.
    std::vector<int> SelectedRows() const;
    // Selects exactly `rows` (ascending), makes the first current and shows it.
    void SelectRowList(const std::vector<std::size_t>& rows);

    // The picture of the list: with no rows given, the visible client area
    // (column header and rows) as wide as the column header; otherwise the
    // column header with the given rows stacked below it, each drawn by the
    // view's delegate as the view paints it, unselected.
    QImage Picture(const std::vector<int>& rows);

private:
    void PaintRow(QPainter& painter, int row, int y) const;
};
