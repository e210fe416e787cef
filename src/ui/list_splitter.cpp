#include "list_splitter.h"

#include <QEvent>
#include <algorithm>

namespace {

enum Pane { kListPane = 0, kComparisonPane = 1, kRecentPane = 2 };

}  // namespace

ListSplitter::ListSplitter(QWidget* list_pane, QWidget* comparison, QWidget* recent,
                           int recent_height, QWidget* parent)
    : QSplitter(Qt::Vertical, parent),
      m_list(list_pane),
      m_comparison(comparison),
      m_recent(recent),
      m_recentLaidOut(recent_height) {
    setObjectName(QStringLiteral("listSplitter"));
    setChildrenCollapsible(false);
    addWidget(list_pane);
    addWidget(comparison);
    addWidget(recent);
    setStretchFactor(kListPane, 1);
    setStretchFactor(kComparisonPane, 0);
    setStretchFactor(kRecentPane, 0);
    // Dragged below its one line, the recent list collapses; the list and
    // the comparison keep their minimum heights.
    setCollapsible(kRecentPane, true);
    setSizes({list_pane->sizeHint().height(), 0, recent_height});
    for (int pane : {kComparisonPane, kRecentPane})
        handle(pane)->setToolTip(QStringLiteral("Drag to give the list more or less room"));
    // Remembered sizes follow the user's drags only.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        if (m_comparison->isVisibleTo(this))
            m_comparisonHeight = sizes().at(kComparisonPane);
    });
    comparison->installEventFilter(this);
}

PaneHeights ListSplitter::Heights() const {
    return PaneHeights{m_comparisonHeight, sizes().at(kRecentPane)};
}

void ListSplitter::SetHeights(const PaneHeights& heights) {
    m_comparisonHeight = std::max(0, heights.comparison);
    QList<int> now = sizes();
    const int recent = heights.recent <= 0 ? 0 : std::max(heights.recent, m_recent->minimumHeight());
    const int comparison = m_comparison->isVisibleTo(this) ? now.at(kComparisonPane) : 0;
    // The list is given what is left; the splitter keeps it at its minimum
    // height at least when the panes ask for more than there is.
    const int total = std::max(0, now.at(kListPane) + now.at(kRecentPane) - recent);
    setSizes({total, comparison, recent});
    if (m_comparison->isVisibleTo(this)) OpenComparison();
}

void ListSplitter::ShrinkRecentFor(int pixels) {
    const int few_lines = std::min(m_recentLaidOut, 3 * m_recent->minimumHeight());
    SetHeights(PaneHeights{m_comparisonHeight,
                           std::max(m_recentLaidOut - std::max(pixels, 0), few_lines)});
}

QSize ListSplitter::sizeHint() const {
    QSize hint = QSplitter::sizeHint();
    if (!m_recent->isHidden()) hint.rheight() += m_recentLaidOut - m_recent->sizeHint().height();
    return hint;
}

bool ListSplitter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_comparison && event->type() == QEvent::ShowToParent) OpenComparison();
    return QSplitter::eventFilter(watched, event);
}

void ListSplitter::OpenComparison() {
    QList<int> now = sizes();
    const int room = now.at(kListPane) + now.at(kComparisonPane);
    // The list keeps its minimum height, the comparison its own.
    const int most = room - m_list->minimumSizeHint().height();
    const int wanted = std::max(std::min(m_comparisonHeight > 0 ? m_comparisonHeight
                                                                : m_comparison->sizeHint().height(),
                                         most),
                                m_comparison->minimumSizeHint().height());
    setSizes({std::max(0, room - wanted), wanted, now.at(kRecentPane)});
}
