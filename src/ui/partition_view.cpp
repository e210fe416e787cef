#include "partition_view.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "render/list_cells.h"

PartitionListView::PartitionListView(QWidget* parent) : QTableView(parent) {
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    // Double click, F2 or typing edits the current cell.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(kMarksColumnWidth);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
}

void PartitionListView::SetListFont(const QFont& font) {
    setFont(font);
    horizontalHeader()->setFont(font);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

void PartitionListView::SetUpColumns() {
    const auto& columns = ListColumns();
    for (int c = 0; c < kListColumnCount; ++c)
        setColumnWidth(c, columns[static_cast<std::size_t>(c)].width);
}

std::vector<int> PartitionListView::SelectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PartitionListView::SelectRowList(const std::vector<std::size_t>& rows) {
    if (rows.empty() || model() == nullptr) return;
    // Runs of consecutive rows become one range each, so that a finding about
    // a million rows is selected at once.
    QItemSelection selection;
    const int last_column = model()->columnCount() - 1;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        selection.select(model()->index(static_cast<int>(rows[i]), 0),
                         model()->index(static_cast<int>(rows[j]), last_column));
        i = j + 1;
    }
    const QModelIndex first = model()->index(static_cast<int>(rows.front()), 0);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    scrollTo(first);
}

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
        option.rect = QRect(x, y, cell_width - grid, height - grid);
        itemDelegate()->paint(&painter, option, model()->index(row, column));
        if (grid) painter.drawLine(x + cell_width - 1, y, x + cell_width - 1, y + height - 1);
    }
    if (grid) painter.drawLine(0, y + height - 1, width - 1, y + height - 1);
}

QImage PartitionListView::Picture(const std::vector<int>& rows) {
    const QHeaderView* header = horizontalHeader();
    const int width = header->width();
    const int header_height = header->height();
    int height = viewport()->height() + header_height;
    if (!rows.empty()) {
        height = header_height + static_cast<int>(rows.size()) * rowHeight(0);
    }
    const qreal ratio = devicePixelRatio();
    QImage picture(QSize(width, height) * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(palette().color(QPalette::Base));
    QPainter painter(&picture);
    const QPoint corner = header->mapTo(this, QPoint(0, 0));
    if (rows.empty()) {
        // The visible list as it stands: column header and rows.
        render(&painter, QPoint(0, 0), QRegion(QRect(corner, QSize(width, height))));
        return picture;
    }
    horizontalHeader()->render(&painter, QPoint(0, 0), QRegion(0, 0, width, header_height));
    int y = header_height;
    painter.setFont(font());
    for (int row : rows) {
        PaintRow(painter, row, y);
        y += rowHeight(row);
    }
    return picture;
}
