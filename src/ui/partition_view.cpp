/*
 * Shows the partition list as a table and can paint it, or chosen rows of it, into an image. Two
 * arrays decide each column's width: one the user dragged wins over one fitted to the texts.
 * Widths set by program go through SetColumnWidths(), whose flag keeps the resize signal from
 * recording them as the user's. Picture() swaps in its own delegate, puts the live widget into the
 * laid-out shape, paints and then restores both; the order matters because painting reads the
 * widget's current widths, scroll positions and delegate.
 */
#include "partition_view.h"

#include <QAbstractItemModel>
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <algorithm>

#include "render/list_cells.h"

namespace {

// The list's model as its own cells: their text and alignment, and none of
// the roles with which other parts mark cells (background, colour, font).
class ListCellsOnly : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        // An invalid QVariant means "not set" to a delegate, so a cell coloured through the model
        // is painted with the option's plain colours and font.
        if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole) return {};
        return QIdentityProxyModel::data(index, role);
    }
};

// Paints each cell with the view's own delegate for it, which reads the cell
// from ListCellsOnly instead of the list's model.
class PictureCellDelegate : public QAbstractItemDelegate {
public:
    explicit PictureCellDelegate(const QAbstractItemView& view) : m_view(view) {
        // The proxy is tied to the model the view has now, and mapFromSource() accepts only
        // indexes of that model. Picture() therefore builds a new delegate for each call.
        m_cells.setSourceModel(view.model());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The delegate is chosen by the list's own index but reads through the proxy's index,
        // which is what filters the roles.
        ViewDelegate(index)->paint(painter, option, m_cells.mapFromSource(index));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return ViewDelegate(index)->sizeHint(option, m_cells.mapFromSource(index));
    }

private:
    QAbstractItemDelegate* ViewDelegate(const QModelIndex& index) const {
        // The qualified call bypasses the override in PartitionListView. While a picture is
        // painted that override returns this very object, so a virtual call here would recurse
        // without end.
        return m_view.QAbstractItemView::itemDelegateForIndex(index);
    }

    const QAbstractItemView& m_view;
    ListCellsOnly m_cells;
};

}  // namespace

PartitionListView::PartitionListView(QWidget* parent) : QTableView(parent) {
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    // Double click, F2 or typing edits the current cell.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Cells and titles cut by a narrowed column end in "…"; the picture of the
    // list cuts them as laid out (EnterLaidOutShape).
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(kMarksColumnWidth);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // Read before the next line replaces it: the picture's header is painted with the mode the
    // header had at first.
    m_laidOutHeaderElide = horizontalHeader()->textElideMode();
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    // Tab leaves the list for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    // A resize signalled outside SetColumnWidths() counts as the user's, and FitColumns() then
    // keeps that width. The range test protects the array index.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (!m_settingWidths && column >= 0 && column < kListColumnCount)
                    m_userWidths[static_cast<std::size_t>(column)] = width;
            });
}

QSize PartitionListView::LaidOutSize() const {
    // The scroll bar's width is counted even when all rows fit, so the size does not depend on the
    // number of rows.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + kMarksColumnWidth;
    for (const ListColumnInfo& column : ListColumns()) width += column.width;
    return {width, kLaidOutHeight};
}

void PartitionListView::SetListFont(const QFont& font) {
    setFont(font);
    horizontalHeader()->setFont(font);
    // A font 16 pixels high gives rows of 20. The sections are Fixed, so the user cannot drag rows
    // to other heights.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

void PartitionListView::SetUpColumns() {
    for (std::size_t c = 0; c < kListColumnCount; ++c) m_fittedWidths[c] = ListColumns()[c].width;
    // Empty texts ask for no width, so a column gets the larger of its laid-out width and its
    // title's, unless the user has sized it.
    FitColumns({});
}

void PartitionListView::SetColumnWidths(const std::array<int, kListColumnCount>& widths) {
    // sectionResized is emitted inside setColumnWidth(), so the flag must be up before the loop.
    // Otherwise a fitted width would be stored as the user's and the column would never be fitted
    // again.
    m_settingWidths = true;
    for (std::size_t c = 0; c < kListColumnCount; ++c)
        if (columnWidth(static_cast<int>(c)) != widths[c])
            setColumnWidth(static_cast<int>(c), widths[c]);
    m_settingWidths = false;
}

int PartitionListView::CellWidth(const QString& text) const {
    // As the delegate sizes a cell: the style's item size for the text.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Without this flag the style measures the item as if it had no text.
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    const int grid = showGrid() ? 1 : 0;
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() +
           grid;
}

void PartitionListView::FitColumns(const std::array<QString, kListColumnCount>& longest) {
    std::array<int, kListColumnCount> widths{};
    for (std::size_t c = 0; c < kListColumnCount; ++c) {
        const int column = static_cast<int>(c);
        // With a laid-out width of 60, a title needing 72 and a text needing 95, the fitted width
        // is 95. It is stored even when the user's width of 40 is shown, so that
        // SetUserColumnWidths() can return to it.
        m_fittedWidths[c] =
            std::max({ListColumns()[c].width, horizontalHeader()->sectionSizeHint(column),
                      longest[c].isEmpty() ? 0 : CellWidth(longest[c])});
        widths[c] = m_userWidths[c] > 0 ? m_userWidths[c] : m_fittedWidths[c];
    }
    SetColumnWidths(widths);
}

std::vector<int> PartitionListView::UserColumnWidths() const {
    return {m_userWidths.begin(), m_userWidths.end()};
}

void PartitionListView::SetUserColumnWidths(const std::vector<int>& widths) {
    if (widths.size() != kListColumnCount) return;
    std::array<int, kListColumnCount> shown{};
    for (std::size_t c = 0; c < kListColumnCount; ++c) {
        // A negative width becomes 0, which means not resized, and the column then shows its last
        // fitted width at once.
        m_userWidths[c] = std::max(widths[c], 0);
        shown[c] = m_userWidths[c] > 0 ? m_userWidths[c] : m_fittedWidths[c];
    }
    SetColumnWidths(shown);
}

PartitionListView::LiveShape PartitionListView::EnterLaidOutShape() {
    LiveShape live;
    for (std::size_t c = 0; c < kListColumnCount; ++c) {
        live.widths[c] = columnWidth(static_cast<int>(c));
    }
    live.size = size();
    live.horizontal = horizontalScrollBar()->value();
    live.vertical = verticalScrollBar()->value();
    live.horizontal_policy = horizontalScrollBarPolicy();
    live.vertical_policy = verticalScrollBarPolicy();
    live.elide = textElideMode();
    live.header_elide = horizontalHeader()->textElideMode();

    std::array<int, kListColumnCount> laid_out{};
    for (std::size_t c = 0; c < kListColumnCount; ++c) laid_out[c] = ListColumns()[c].width;
    // Going through SetColumnWidths() keeps the picture's widths out of m_userWidths.
    SetColumnWidths(laid_out);
    setTextElideMode(Qt::ElideNone);
    horizontalHeader()->setTextElideMode(m_laidOutHeaderElide);
    // The columns fit the laid-out width, so nothing scrolls sideways. The
    // scroll bars are set at once: left to themselves they show or hide only
    // once the event loop runs again.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(LaidOutSize());
    updateGeometries();
    // After the resize the range is above zero only if the rows overflow the laid-out height. The
    // second updateGeometries() then lays out header and viewport with or without the bar.
    const bool rows_scroll = verticalScrollBar()->maximum() > verticalScrollBar()->minimum();
    setVerticalScrollBarPolicy(rows_scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    updateGeometries();
    // Set once the range is final, because a scroll bar cuts its value to the range: position 90
    // with a maximum of 70 becomes 70.
    verticalScrollBar()->setValue(live.vertical);
    return live;
}

// Scroll positions come back last, since widths, size and bar policies decide the ranges they are
// cut to.
void PartitionListView::LeaveLaidOutShape(const LiveShape& live) {
    SetColumnWidths(live.widths);
    setTextElideMode(live.elide);
    horizontalHeader()->setTextElideMode(live.header_elide);
    resize(live.size);
    updateGeometries();
    setHorizontalScrollBarPolicy(live.horizontal_policy);
    setVerticalScrollBarPolicy(live.vertical_policy);
    updateGeometries();
    horizontalScrollBar()->setValue(live.horizontal);
    verticalScrollBar()->setValue(live.vertical);
}

std::vector<int> PartitionListView::SelectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    // Qt gives the rows in the order of the selection's ranges, so clicking row 7 and then row 2
    // still has to be sorted into 2, 7.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PartitionListView::SelectRowList(const std::vector<std::size_t>& rows) {
    // An empty list leaves the present selection alone rather than clearing it.
    if (rows.empty() || model() == nullptr) return;
    // Runs of consecutive rows become one range each, so that a finding about
    // a million rows is selected at once.
    QItemSelection selection;
    // Ranges span all columns because selectedRows() reports only rows selected in full.
    const int last_column = model()->columnCount() - 1;
    // Rows 3, 4, 5, 9 give the ranges 3 to 5 and 9 to 9; i jumps past each finished run.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        selection.select(model()->index(static_cast<int>(rows[i]), 0),
                         model()->index(static_cast<int>(rows[j]), last_column));
        i = j + 1;
    }
    const QModelIndex first = model()->index(static_cast<int>(rows.front()), 0);
    // NoUpdate moves the current cell without touching the selection, which the next call replaces
    // in one step.
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    scrollTo(first);
}

// Draws the row at height y of the painter wherever it is in the list, so it need not be scrolled
// into view. The x positions do follow the horizontal scrolling.
void PartitionListView::PaintRow(QPainter& painter, int row, int y) const {
    const int height = rowHeight(row);
    const int width = horizontalHeader()->width();
    painter.fillRect(QRect(0, y, width, height), palette().brush(QPalette::Base));

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    const int grid = showGrid() ? 1 : 0;
    const auto grid_colour =
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this));
    painter.setPen(QColor::fromRgba(grid_colour));
    for (int column = 0; column < model()->columnCount(); ++column) {
        const int x = columnViewportPosition(column);
        const int cell_width = columnWidth(column);
        if (x + cell_width <= 0 || x >= width) continue;
        // The grid line takes the cell's last pixel: a column at x 50 and 100 wide is painted from
        // 50 to 148, with the line at 149.
        option.rect = QRect(x, y, cell_width - grid, height - grid);
        const QModelIndex index = model()->index(row, column);
        itemDelegateForIndex(index)->paint(&painter, option, index);
        if (grid) painter.drawLine(x + cell_width - 1, y, x + cell_width - 1, y + height - 1);
    }
    if (grid) painter.drawLine(0, y + height - 1, width - 1, y + height - 1);
}

QAbstractItemDelegate* PartitionListView::itemDelegateForIndex(const QModelIndex& index) const {
    // The view's own painting and PaintRow() both ask here, so this one pointer switches both.
    if (m_pictureCells != nullptr) return m_pictureCells;
    return QTableView::itemDelegateForIndex(index);
}

QImage PartitionListView::Picture(const std::vector<int>& rows) {
    PictureCellDelegate cells(*this);
    m_pictureCells = &cells;
    // Declared after the delegate and so destroyed before it: the pointer is cleared while the
    // delegate still exists.
    const auto done = qScopeGuard([this] { m_pictureCells = nullptr; });
    const LiveShape live = EnterLaidOutShape();
    QImage picture = LaidOutPicture(rows);
    LeaveLaidOutShape(live);
    return picture;
}

QImage PartitionListView::LaidOutPicture(const std::vector<int>& rows) {
    const QHeaderView* header = horizontalHeader();
    const int width = header->width();
    const int header_height = header->height();
    int height = viewport()->height() + header_height;
    if (!rows.empty()) {
        // Rows share one height, so a header of 24 and three rows of 20 make 84.
        height = header_height + static_cast<int>(rows.size()) * rowHeight(0);
    }
    const qreal ratio = devicePixelRatio();
    // At a ratio of 1.5, a size of 400 by 300 gets 600 by 450 pixels, while painting keeps to the
    // 400 by 300 coordinates.
    QImage picture(QSize(width, height) * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(palette().color(QPalette::Base));
    QPainter painter(&picture);
    // The header's corner lies inside the frame and right of the marks column, so rendering from
    // there leaves both out.
    const QPoint corner = header->mapTo(this, QPoint(0, 0));
    if (rows.empty()) {
        // The visible list as it stands: column header and rows.
        render(&painter, QPoint(0, 0), QRegion(QRect(corner, QSize(width, height))));
        return picture;
    }
    horizontalHeader()->render(&painter, QPoint(0, 0), QRegion(0, 0, width, header_height));
    int y = header_height;
    painter.setFont(font());
    // Rows are stacked in the order given, not sorted.
    for (int row : rows) {
        PaintRow(painter, row, y);
        y += rowHeight(row);
    }
    return picture;
}
