// The partition list: a table view with the list's columns, grid lines,
// full-row and multiple selection and no sorting; it can paint any of its rows
// into a picture, visible or scrolled away.
//
// The list has a laid-out shape: its columns at the widths of ListColumns(),
// kLaidOutHeight high and as wide as the columns with the vertical scroll bar.
// The window starts at that size; the user may then resize the window and the
// columns, the columns a user did not touch are widened to fit their texts,
// and texts that do not fit end in "…". The picture of the list is always
// made in the laid-out shape (texts cut, not elided), so it stays the same
// whatever the window's size and the columns' widths.
#pragma once

#include <QTableView>
#include <array>
#include <cstddef>
#include <vector>

#include "render/list_cells.h"

class QAbstractItemDelegate;
class QImage;

class PartitionListView : public QTableView {
    Q_OBJECT
public:
    // The row header, before the first column, is the marks column of the
    // layout check: an icon per marked row, no text.
    static constexpr int kMarksColumnWidth = 22;
    // The height of the list as laid out.
    static constexpr int kLaidOutHeight = 440;

    explicit PartitionListView(QWidget* parent = nullptr);

    // The size of the list as laid out; it is also the view's size hint.
    QSize LaidOutSize() const;
    QSize sizeHint() const override { return LaidOutSize(); }

    // Sets the font and the row height that follows from it.
    void SetListFont(const QFont& font);
    // Applies the column widths; called after the model is set.
    void SetUpColumns();
    // Sizes the columns the user has not resized: the laid-out width, widened
    // to fit the column's title and `longest` (its longest text). A column
    // the user resized keeps the user's width.
    void FitColumns(const std::array<QString, kListColumnCount>& longest);
    // The widths the user gave the columns by resizing them; 0 for a column
    // left to FitColumns.
    std::vector<int> UserColumnWidths() const;
    // Gives the columns remembered user widths (0: left to FitColumns). A
    // list of another length than the columns' is ignored.
    void SetUserColumnWidths(const std::vector<int>& widths);

    // The selected rows in list order.
    std::vector<int> SelectedRows() const;
    // Selects exactly `rows` (ascending), makes the first current and shows it.
    void SelectRowList(const std::vector<std::size_t>& rows);

    // The picture of the list: with no rows given, the visible client area
    // (column header and rows) as wide as the column header; otherwise the
    // column header with the given rows stacked below it, each drawn by the
    // view's delegate as the view paints it, unselected. Either way it shows
    // the list's own cells only: their text, without the marks that other
    // parts give the cells through the model (a comparison's background,
    // colour and font) and without the marks column.
    QImage Picture(const std::vector<int>& rows);

    // While the picture is painted, the delegate that paints the list's own
    // cells only; otherwise the view's delegate for `index`.
    QAbstractItemDelegate* itemDelegateForIndex(const QModelIndex& index) const override;

private:
    // What the laid-out shape replaces while a picture is made.
    struct LiveShape {
        std::array<int, kListColumnCount> widths{};
        QSize size;
        int horizontal = 0, vertical = 0;
        Qt::ScrollBarPolicy horizontal_policy = Qt::ScrollBarAsNeeded;
        Qt::ScrollBarPolicy vertical_policy = Qt::ScrollBarAsNeeded;
        Qt::TextElideMode elide = Qt::ElideRight, header_elide = Qt::ElideRight;
    };
    LiveShape EnterLaidOutShape();
    QImage LaidOutPicture(const std::vector<int>& rows);
    void LeaveLaidOutShape(const LiveShape& live);
    void SetColumnWidths(const std::array<int, kListColumnCount>& widths);
    // The width a cell needs to show `text` whole, grid line included.
    int CellWidth(const QString& text) const;
    void PaintRow(QPainter& painter, int row, int y) const;

    std::array<int, kListColumnCount> m_userWidths{};    // 0: not resized by the user
    std::array<int, kListColumnCount> m_fittedWidths{};  // what FitColumns gave
    bool m_settingWidths = false;  // the widths change by program, not by the user
    Qt::TextElideMode m_laidOutHeaderElide = Qt::ElideNone;
    QAbstractItemDelegate* m_pictureCells = nullptr;  // set only while Picture() paints
};
