#include "layout_map_widget.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "layout/map_walk.h"
#include "layout/row_findings.h"

namespace {

QString Text(const std::u16string& text) { return QString::fromStdU16String(text); }

// What the map is, while no block has the keyboard focus.
const QString kDescription = QStringLiteral(
    "The partitions on each device as blocks along the device's blocks; a click selects a row, "
    "the arrow keys move from block to block");

// Pixels beside a block that its outline or marker may reach.
constexpr int kHoverReach = 6;

// Blocks painted again one by one when the selection changes; more, and
// the whole map is (each one is looked up among all blocks).
constexpr std::size_t kMostBlockUpdates = 32;

// What the map shows before it is given a table.
const PitTable& NoTable() {
    static const PitTable empty;
    return empty;
}

}  // namespace

LayoutMapWidget::LayoutMapWidget(QWidget* parent)
    : QScrollArea(parent), m_job([this](std::optional<LayoutScene> scene) {
          if (BlocksAhead() && scene) {
              m_ahead = std::move(scene);
              if (m_findingsGiven) FinishAhead();
              return;
          }
          ForgetAhead();
          const MapMetrics metrics = m_scene.metrics;
          const double height = m_scene.height;
          m_scene = {};
          m_scene = scene ? std::move(*scene)
                          : Placeholder(metrics, u"Not enough memory to draw the map", height);
          m_newTable = !scene;
          m_labels = LabelsOf(m_scene, m_table ? *m_table : NoTable());
          SceneReplaced();
          m_canvas->update();
      }) {
    setObjectName(QStringLiteral("layoutMap"));
    setAccessibleName(QStringLiteral("Layout map"));
    setAccessibleDescription(kDescription);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("layoutMapCanvas"));
    m_canvas->setMouseTracking(true);
    m_canvas->installEventFilter(this);
    setWidget(m_canvas);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The map is as wide as the window makes it; it never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Reached with Tab; a click selects a row without taking the focus
    // from the list.
    setFocusPolicy(Qt::TabFocus);
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(0);
    connect(&m_rebuildTimer, &QTimer::timeout, this, [this] { CatchUp(); });
    Rebuild();
}

void LayoutMapWidget::SetTable(const PitTable& table, std::shared_ptr<const RowFindings> findings) {
    m_waiting.reset();
    // A scene being built is of the table before, unless TableChanging()
    // started it for this one.
    const bool ahead = DrawsAhead(table);
    if (!ahead) DropJob();
    m_table = &table;
    m_findings = std::move(findings);
    // The outlines go: their blocks are painted again, whatever the new
    // scene changes.
    UpdateBlock(m_state.hover, 1);
    m_state.hover.reset();
    // The focus stays on its row while the table has it.
    if (m_state.focus && *m_state.focus >= table.RowCount()) {
        UpdateBlock(m_state.focus, kFocusReach + 1);
        m_state.focus.reset();
    }
    m_stale = true;
    if (ahead) {
        m_findingsGiven = true;
        if (m_ahead) FinishAhead();
        return;
    }
    if (isVisible()) m_rebuildTimer.start();
}

void LayoutMapWidget::TableChanging() {
    DropJob();
    if (!isVisible() || m_newTable || m_waiting || !m_snapshot) return;
    std::shared_ptr<const PitTable> snapshot = m_snapshot();
    if (!snapshot || snapshot->RowCount() <= kBackgroundRows) return;
    std::shared_ptr<const LayoutIndex> index = m_indexSource ? m_indexSource() : nullptr;
    const MapMetrics metrics = MapMetricsFor(font(), std::max(1, m_canvas->width()));
    m_job.Start([snapshot, metrics, index]() {
        return BuildLayoutScene(*snapshot, metrics, {}, index.get());
    });
    m_aheadOf = snapshot.get();
    m_stale = true;
}

void LayoutMapWidget::FinishAhead() {
    LayoutScene scene = std::move(*m_ahead);
    DropJob();
    if (!m_stale) return;  // built on the window's thread since
    // The map was hidden since (it is built when shown again), or its width
    // changed.
    if (!isVisible() || m_table == nullptr || scene.width != std::max(1, m_canvas->width())) {
        if (isVisible()) m_rebuildTimer.start();
        return;
    }
    m_rebuildTimer.stop();
    m_stale = false;
    std::span<const Finding> findings;
    if (m_findings) findings = m_findings->All();
    SetSceneNotes(scene, *m_table, findings);
    if (!CanPaintChanges()) {
        ShowScene(std::move(scene), nullptr, nullptr, true);
        return;
    }
    const LayoutScene before = std::move(m_scene);
    const SceneLabels before_labels = std::move(m_labels);
    ShowScene(std::move(scene), &before, &before_labels, true);
}

void LayoutMapWidget::DropJob() {
    m_job.Drop();
    ForgetAhead();
}

void LayoutMapWidget::ForgetAhead() {
    m_aheadOf = nullptr;
    m_ahead.reset();
    m_findingsGiven = false;
}

void LayoutMapWidget::SetWaiting(const PitTable& table, const std::u16string& text) {
    SetTable(table, nullptr);
    m_waiting = text;
    // At once: the scene shown until now may be of another table.
    Rebuild();
    m_canvas->update();
}

void LayoutMapWidget::SetSnapshotSource(std::function<std::shared_ptr<const PitTable>()> source) {
    m_snapshot = std::move(source);
}

void LayoutMapWidget::SetIndexSource(std::function<std::shared_ptr<const LayoutIndex>()> source) {
    m_indexSource = std::move(source);
}

void LayoutMapWidget::SetSelectedRows(std::set<std::size_t> rows) {
    if (rows == m_state.selected) return;
    // Only the blocks that gain or lose the highlight are painted again; when
    // many do, the whole map.
    std::vector<std::size_t> changed;
    std::set_symmetric_difference(m_state.selected.begin(), m_state.selected.end(), rows.begin(),
                                  rows.end(), std::back_inserter(changed));
    m_state.selected = std::move(rows);
    if (changed.size() > kMostBlockUpdates) {
        m_canvas->update();
        return;
    }
    for (const std::size_t row : changed) UpdateBlock(row, kFocusReach + 1);
}

void LayoutMapWidget::SetImages(std::unordered_map<std::size_t, MapImageFill> fills,
                                std::unordered_map<std::size_t, QString> texts) {
    // Given again after every check: the same images need no paint.
    if (fills == m_state.images && texts == m_imageTexts) return;
    m_state.images = std::move(fills);
    m_imageTexts = std::move(texts);
    m_canvas->update();
}

void LayoutMapWidget::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (m_stale && !BlocksAhead()) Rebuild();
}

bool LayoutMapWidget::CatchUp() {
    if (!m_stale) return true;
    // The blocks of a table checked off the window's thread are awaited: a
    // scene built here would freeze the window and lack the check's notes.
    if (BlocksAhead() && m_table != nullptr && m_table->RowCount() > kBackgroundEditRows)
        return false;
    Rebuild(true);
    return true;
}

void LayoutMapWidget::Rebuild(bool repaint) {
    m_rebuildTimer.stop();
    const double width = std::max(1, m_canvas->width());
    const MapMetrics metrics = MapMetricsFor(font(), width);
    const PitTable& table = m_table ? *m_table : NoTable();
    const double height = m_scene.height;
    m_stale = false;
    const std::size_t rows = table.RowCount();
    const bool background =
        m_snapshot && rows > kBackgroundRows && (m_newTable || rows > kBackgroundEditRows);
    // The scene shown whole, of the table before an edit, is kept to be
    // compared with the new one; otherwise it goes first, as two scenes of
    // 100,000 blocks at once are not needed. A placeholder and a scene built
    // off the window's thread for a new table are painted whole.
    const bool compare = repaint && !background && CanPaintChanges();
    LayoutScene before;
    SceneLabels before_labels;
    if (compare) {
        before = std::move(m_scene);
        before_labels = std::move(m_labels);
    }
    m_scene = {};
    m_labels = {};
    if (m_waiting) {
        DropJob();
        m_scene = Placeholder(metrics, *m_waiting, height);
        SceneReplaced();
        if (repaint) m_canvas->update();
        return;
    }
    std::shared_ptr<const LayoutIndex> index = m_indexSource ? m_indexSource() : nullptr;
    if (background) {
        if (std::shared_ptr<const PitTable> snapshot = m_snapshot(); snapshot.get() == &table) {
            m_job.Start([snapshot, metrics, findings = m_findings, index]() {
                std::span<const Finding> listed;
                if (findings) listed = findings->All();
                return BuildLayoutScene(*snapshot, metrics, listed, index.get());
            });
            m_scene = Placeholder(metrics, u"Drawing the map...", height);
            SceneReplaced();
            if (repaint) m_canvas->update();
            return;
        }
    }
    DropJob();
    m_newTable = false;
    std::span<const Finding> findings;
    if (m_findings) findings = m_findings->All();
    ShowScene(BuildLayoutScene(table, metrics, findings, index.get()), compare ? &before : nullptr,
              compare ? &before_labels : nullptr, repaint);
}

bool LayoutMapWidget::CanPaintChanges() const {
    // A load, a placeholder and a map with images drawn past their blocks
    // (over whatever follows) are painted whole.
    const bool overruns =
        std::any_of(m_state.images.begin(), m_state.images.end(),
                    [](const auto& image) { return image.second.flashed > image.second.capacity; });
    return Painted() && !m_waiting && !m_newTable && !overruns && m_table != nullptr;
}

void LayoutMapWidget::ShowScene(LayoutScene scene, const LayoutScene* before,
                                const SceneLabels* before_labels, bool repaint) {
    m_scene = std::move(scene);
    m_labels = LabelsOf(m_scene, m_table ? *m_table : NoTable());
    std::optional<QRegion> changed;
    if (before != nullptr)
        changed = ChangedRegion(*before, *before_labels, m_scene, m_labels, m_rowMoves, m_state);
    SceneReplaced(changed);
    if (repaint) m_canvas->update(m_unpainted);
}

void LayoutMapWidget::SceneReplaced(std::optional<QRegion> changed) {
    // Drawn alike where the scenes do not differ: the canvas shows the new
    // scene there already.
    m_unpainted = changed ? *changed : QRegion(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_rowMoves.clear();
    FitHeight();
    UpdateDescription();
}

LayoutScene LayoutMapWidget::Placeholder(const MapMetrics& metrics, const std::u16string& text,
                                         double height) const {
    LayoutScene scene = BuildLayoutScene(NoTable(), metrics, {});
    scene.empty_text = text;
    // As tall as the scene before: a map that shrank and grew again would
    // lose and regain its scroll bar, change its width, and be drawn anew.
    scene.height = std::max(scene.height, height);
    return scene;
}

void LayoutMapWidget::FitHeight() {
    const int scene_height = static_cast<int>(std::ceil(m_scene.height));
    m_canvas->setMinimumHeight(scene_height);
    setFixedHeight(std::min(scene_height, kMaxHeight) + 2 * frameWidth());
}

void LayoutMapWidget::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    std::optional<MapStep> step;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_Right:
                step = MapStep::Next;
                break;
            case Qt::Key_Left:
                step = MapStep::Previous;
                break;
            case Qt::Key_Up:
                step = MapStep::Up;
                break;
            case Qt::Key_Down:
                step = MapStep::Down;
                break;
            case Qt::Key_Home:
                step = MapStep::First;
                break;
            case Qt::Key_End:
                step = MapStep::Last;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                if (!CatchUp()) {
                    event->accept();
                    return;
                }
                if (const MapItem* item = FocusedItem()) {
                    const std::span<const std::size_t> rows = RowsOf(*item);
                    emit RowsClicked(std::vector<std::size_t>(rows.begin(), rows.end()));
                }
                event->accept();
                return;
            default:
                break;
        }
    }
    if (!step) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    if (CatchUp()) FocusBlock(StepOnMap(m_scene, FocusedItem(), *step));
    event->accept();
}

void LayoutMapWidget::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    if (!CatchUp()) return;
    const MapItem* item = FocusedItem();
    // The first time: the block of the list's selected row, or the first.
    if (item == nullptr && !m_state.selected.empty())
        item = ItemOfRow(m_scene, *m_state.selected.begin());
    if (item == nullptr) item = StepOnMap(m_scene, nullptr, MapStep::First);
    FocusBlock(item);
    UpdateBlock(m_state.focus, kFocusReach + 1);
}

void LayoutMapWidget::focusOutEvent(QFocusEvent* event) {
    QScrollArea::focusOutEvent(event);
    UpdateBlock(m_state.focus, kFocusReach + 1);
}

const MapItem* LayoutMapWidget::FocusedItem() const {
    return m_state.focus ? ItemOfRow(m_scene, *m_state.focus) : nullptr;
}

void LayoutMapWidget::FocusBlock(const MapItem* item) {
    std::optional<std::size_t> row;
    if (item != nullptr) row = RowsOf(*item).front();
    if (row != m_state.focus) {
        UpdateBlock(m_state.focus, kFocusReach + 1);
        m_state.focus = row;
        UpdateBlock(m_state.focus, kFocusReach + 1);
    }
    if (item != nullptr) {
        const MapRect& r = item->rect;
        ensureVisible(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2),
                      static_cast<int>(r.width / 2) + kFocusReach,
                      static_cast<int>(r.height / 2) + kFocusReach);
    }
    UpdateDescription();
}

void LayoutMapWidget::UpdateDescription() {
    QString description = kDescription;
    if (const MapItem* item = FocusedItem(); item != nullptr && m_table != nullptr) {
        // One line: "BOOT, offset 8192 (4.00 MB), length 2048 blocks, size 1.00 MB".
        description = Text(DescribeItem(*item, *m_table));
        description.replace(QLatin1Char('\n'), QStringLiteral(", "));
    }
    // Qt announces the change to a screen reader (DescriptionChanged).
    if (description != accessibleDescription()) setAccessibleDescription(description);
}

void LayoutMapWidget::UpdateBlock(std::optional<std::size_t> row, int reach) {
    if (!row) return;
    if (const MapItem* item = ItemOfRow(m_scene, *row)) {
        const MapRect& r = item->rect;
        m_canvas->update(QRectF(r.x, r.y, r.width, r.height)
                             .toAlignedRect()
                             .adjusted(-reach - kHoverReach, -reach, reach + kHoverReach, reach));
    }
}

void LayoutMapWidget::Hover(const QPointF& at) {
    if (!CatchUp()) return;
    std::optional<std::size_t> row = RowAt(m_scene, at.x(), at.y());
    if (row == m_state.hover) return;
    // Only the blocks that gain or lose the outline are painted again.
    for (const std::optional<std::size_t>& changed : {m_state.hover, row}) {
        if (!changed) continue;
        if (const MapItem* item = ItemOfRow(m_scene, *changed)) {
            const MapRect& r = item->rect;
            m_canvas->update(QRectF(r.x, r.y, r.width, r.height)
                                 .toAlignedRect()
                                 .adjusted(-kHoverReach, -1, kHoverReach, 1));
        }
    }
    m_state.hover = row;
}

bool LayoutMapWidget::ShowToolTip(const QPoint& at, const QPoint& global) {
    const bool current = CatchUp();
    QString text;
    if (m_table != nullptr && current) {
        // Everything under the pointer, topmost first: an overlap band and
        // the partition below it, or a marker and the gap around it. Where
        // a crowded map puts hundreds of markers within reach of the
        // pointer, the first few are described and the rest counted, so
        // that the tooltip fits the screen.
        const std::vector<const MapItem*> items = ItemsAt(m_scene, at.x(), at.y());
        const std::size_t described = NamedOf(items.size());
        for (std::size_t i = 0; i < described; ++i) {
            const MapItem* item = items[i];
            if (!text.isEmpty()) text += QStringLiteral("\n\n");
            text += Text(DescribeItem(*item, *m_table));
            if (item->kind != MapItemKind::Partition) continue;
            if (const auto image = m_imageTexts.find(item->row); image != m_imageTexts.end())
                text += QLatin1Char('\n') + image->second;
        }
        if (described < items.size())
            text += QStringLiteral("\n\nand %1 more here").arg(items.size() - described);
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(global, text, m_canvas);
    return true;
}

bool LayoutMapWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_canvas) return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Paint: {
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            // Only a part may be painted with a new scene now: the rest of
            // what it changed follows. While the blocks of a change are
            // drawn off the window's thread, the scene before is painted as
            // it was made, its names included, and what the change alters is
            // painted again when they come.
            if (m_stale && !BlocksAhead()) Rebuild(true);
            m_unpainted -= region;
            QPainter painter(m_canvas);
            // The painter leaves out what lies outside the region to paint.
            painter.setClipRegion(region);
            painter.fillRect(m_canvas->rect(), m_canvas->palette().brush(QPalette::Window));
            painter.setFont(font());
            MapPaintState state = m_state;
            if (!hasFocus()) state.focus.reset();  // the focus shows where the keys go
            if (BlocksAhead()) {
                const auto label_of = [this](std::size_t row) {
                    const auto label = m_labels.find(row);
                    return label != m_labels.end() ? label->second : std::u16string();
                };
                PaintLayoutScene(painter, m_scene, label_of, m_canvas->palette(), state);
            } else {
                PaintLayoutScene(painter, m_scene, m_table ? *m_table : NoTable(),
                                 m_canvas->palette(), state);
            }
            return true;
        }
        case QEvent::Resize: {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() != resize->oldSize().width()) {
                m_stale = true;
                // Blocks drawn ahead at the old width are drawn again once
                // the findings join them (FinishAhead).
                if (!BlocksAhead()) DropJob();
                if (isVisible()) m_rebuildTimer.start();
            }
            break;
        }
        case QEvent::MouseMove:
            Hover(static_cast<QMouseEvent*>(event)->position());
            break;
        case QEvent::Leave:
            if (m_state.hover) {
                m_state.hover.reset();
                m_canvas->update();
            }
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !CatchUp()) break;
            const QPointF at = mouse->position();
            for (const MapItem* item : ItemsAt(m_scene, at.x(), at.y())) {
                if (item->kind == MapItemKind::Partition || item->kind == MapItemKind::ZeroLength) {
                    if (hasFocus()) FocusBlock(item);
                    const std::span<const std::size_t> rows = RowsOf(*item);
                    emit RowsClicked(std::vector<std::size_t>(rows.begin(), rows.end()));
                    return true;
                }
            }
            break;
        }
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            ShowToolTip(help->pos(), help->globalPos());
            return true;
        }
        default:
            break;
    }
    return QScrollArea::eventFilter(watched, event);
}
