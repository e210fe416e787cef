// The layout map in the window: the table's scene (layout/layout_scene.h)
// drawn by the one layout painter, as wide as the widget, as tall as the
// scene up to kMaxHeight (a taller scene scrolls). The pointer over a
// partition outlines it and shows its name, offset, length and size; a
// click on a partition tells which rows it stands for; selected rows are
// drawn in the highlight colour.
//
// The map is in the window's Tab order: the arrow keys move a keyboard focus
// from block to block (layout/map_walk.h), Home and End to the first and
// last, Enter or Space selects the focused block's rows as a click does. The
// focused block is outlined, and the map's accessible description tells its
// name, offset, length and size.
//
// The first scene of a new table of more than kBackgroundRows rows is built
// off the window's thread when the widget can take a snapshot of the table
// (SetSnapshotSource); until it comes, the map says so and shows no blocks
// (the blocks of the table before would stand for other rows). After an
// edit of such a table, the blocks are drawn off the window's thread while
// the table is checked (TableChanging), and the check's notes join them;
// the map shows the scene before until then. Up to kBackgroundEditRows
// rows, anything that points at the map meanwhile builds the new scene at
// once, as without; beyond, the table is checked off the window's thread
// too, and the map does not answer the pointer or the keys until the new
// scene comes (the scene before stands for rows of the table before).
#pragma once

#include <QRegion>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "draw/layout_painter.h"
#include "draw/scene_changes.h"
#include "latest_job.h"
#include "layout/layout_scene.h"

class LayoutIndex;
class RowFindings;

class LayoutMapWidget : public QScrollArea {
    Q_OBJECT
public:
    // The most the map takes of the window's height.
    static constexpr int kMaxHeight = 240;

    explicit LayoutMapWidget(QWidget* parent = nullptr);

    // Shows `table` with the layout check's `findings` (null: none). The
    // table is read again on every rebuild, paint and tooltip, so it must
    // live as long as the widget or until the next call. The scene is rebuilt
    // once the event loop turns (the list shows the change first, and the
    // changes of one turn make one rebuild), or earlier when the map is
    // painted or pointed at.
    void SetTable(const PitTable& table, std::shared_ptr<const RowFindings> findings);
    // The table given next is another table (a load): its first scene is
    // built off the window's thread when it is large.
    void TableReplaced() { m_newTable = true; }
    // The table given to SetTable() is changing, and SetTable() follows with
    // the findings of the table as it is now: when the widget is shown with
    // a table of more than kBackgroundRows rows, the scene's blocks are built
    // from a snapshot off the window's thread from now on, and its notes are
    // added when the findings come.
    void TableChanging();
    // True while the blocks of `table` (TableChanging) wait for its
    // findings: the scene before is shown until both are here.
    bool DrawsAhead(const PitTable& table) const {
        return m_aheadOf == &table && !m_findingsGiven;
    }
    // Rows were inserted into the table given to SetTable(), or taken out of
    // it: the next scene is compared with the one shown with its rows
    // numbered anew, so that blocks that only changed their number are not
    // painted again.
    void RowsMoved(const RowMove& move) { m_rowMoves.push_back(move); }
    // Shows `table` without blocks, with `text` in their place ("checking
    // the layout...") until the next SetTable().
    void SetWaiting(const PitTable& table, const std::u16string& text);
    // How to take a snapshot of the table given to SetTable() (the same
    // table, shared), for a build off the window's thread.
    void SetSnapshotSource(std::function<std::shared_ptr<const PitTable>()> source);
    // Where the layout check's index of the table given to SetTable() comes
    // from (null: none yet): the scene takes the ranges in order from it.
    void SetIndexSource(std::function<std::shared_ptr<const LayoutIndex>()> source);
    // True while a scene is being built off the window's thread.
    bool BuildRunning() const { return m_job.Pending(); }
    // True once the canvas shows the complete scene of the table and findings
    // last given: painted with it where it differs from the scene before
    // (see Rebuild). A test's or benchmark's sign that the map shows the
    // table.
    bool ShowsTable() const { return !m_stale && !m_waiting && !m_job.Pending() && Painted(); }
    void SetSelectedRows(std::set<std::size_t> rows);
    // The images of an image check, by row: each block is filled to its
    // image's flashed size, and `texts` join the blocks' tooltips.
    void SetImages(std::unordered_map<std::size_t, MapImageFill> fills,
                   std::unordered_map<std::size_t, QString> texts);

    // The scene as drawn (rebuilt when the table or the width changes, and
    // only while the widget is shown: after SetTable, once the event loop has
    // turned), the paint state, and the widget it is drawn on: scene
    // coordinates are its coordinates.
    const LayoutScene& Scene() const { return m_scene; }
    const MapPaintState& PaintState() const { return m_state; }
    QWidget* Canvas() const { return m_canvas; }

    // The row whose block has the keyboard focus (kept while the map has
    // no focus, drawn only while it has).
    std::optional<std::size_t> FocusedRow() const { return m_state.focus; }

signals:
    // A click on a partition or on a zero-length marker, or Enter on the
    // focused one: the rows it stands for.
    void RowsClicked(const std::vector<std::size_t>& rows);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Builds the scene of the table as it is now. When the map showed a
    // scene of the same table before and the new one has the same size and
    // strips, only what is drawn differently is painted again (scene
    // changes); `repaint` false leaves painting to the caller.
    void Rebuild(bool repaint = false);
    // Shows `scene`, of the table given last; with `before` (the scene the
    // canvas shows whole, and its labels), paints only where they differ,
    // else all of it, when `repaint` says so.
    void ShowScene(LayoutScene scene, const LayoutScene* before, const SceneLabels* before_labels,
                   bool repaint);
    // True when the canvas shows the scene in m_scene whole and a new one
    // may be painted only where it differs.
    bool CanPaintChanges() const;
    // The blocks started by TableChanging() and the findings are both here:
    // the scene is shown with its notes.
    void FinishAhead();
    // No scene being built off the window's thread is wanted any more.
    void DropJob();
    // No blocks of TableChanging() are awaited any more.
    void ForgetAhead();
    // True while the blocks started by TableChanging() are awaited.
    bool BlocksAhead() const { return m_aheadOf != nullptr; }
    // The new scene is in m_scene: fits the height and the description to
    // it. `changed`: where it is drawn differently from the scene before,
    // which the canvas shows; none: the canvas is to be painted anew.
    void SceneReplaced(std::optional<QRegion> changed = std::nullopt);
    // The canvas is painted with m_scene wherever it is seen (the parts
    // scrolled out of sight are painted when they come into it).
    bool Painted() const { return (m_unpainted & m_canvas->visibleRegion()).isEmpty(); }
    // A scene of no blocks that says `text`, at least `height` tall.
    LayoutScene Placeholder(const MapMetrics& metrics, const std::u16string& text,
                            double height) const;
    // Rebuilds now if the scene is behind the table or the width: before
    // the scene is pointed at or clicked. False when the scene stays behind
    // the table until blocks drawn off the window's thread come: it is not
    // to be pointed at then.
    bool CatchUp();
    void FitHeight();
    void Hover(const QPointF& at);
    // Moves the keyboard focus to `item`'s block (none: no block), shows it
    // and describes it.
    void FocusBlock(const MapItem* item);
    // The focused row's block; none when the scene no longer has it.
    const MapItem* FocusedItem() const;
    void UpdateDescription();
    // Paints again the area of `row`'s block, with `reach` pixels around it.
    void UpdateBlock(std::optional<std::size_t> row, int reach);
    bool ShowToolTip(const QPoint& at, const QPoint& global);

    QWidget* m_canvas = nullptr;
    const PitTable* m_table = nullptr;
    std::shared_ptr<const RowFindings> m_findings;
    std::unordered_map<std::size_t, QString> m_imageTexts;  // by row
    LayoutScene m_scene;
    SceneLabels m_labels;  // of m_scene, as the table was when it was made
    MapPaintState m_state;
    bool m_stale = true;    // the table or the width changed since the last rebuild
    QTimer m_rebuildTimer;  // a single shot of no delay: the next turn of the event loop
    std::optional<std::u16string> m_waiting;  // SetWaiting's text
    bool m_newTable = true;                   // no scene of the table was made yet
    std::function<std::shared_ptr<const PitTable>()> m_snapshot;
    std::function<std::shared_ptr<const LayoutIndex>()> m_indexSource;
    LatestJob<LayoutScene> m_job;
    // The job builds the blocks of `m_aheadOf` without notes (TableChanging;
    // null: none awaited); once they are here they wait in m_ahead for the
    // findings, and m_findingsGiven says those came.
    const PitTable* m_aheadOf = nullptr;
    std::optional<LayoutScene> m_ahead;
    bool m_findingsGiven = false;
    // Where the canvas is not yet painted with m_scene: all of it (as large
    // as it may grow) after a new table, only what an edit changed after one.
    QRegion m_unpainted;
    // Rows inserted and taken out since m_scene was made.
    RowMoves m_rowMoves;
};
