// The partition list and the panes under it, parted by handles the user
// drags: the list (with the findings line under it), the comparison (while
// one is open) and the recent list, which shrinks to one line or collapses.
// The list takes the room the window gains or loses; the panes under it keep
// the heights they were given. Their heights are kept in the settings file
// (window_state.h) as PaneHeights.
#pragma once

#include <QSplitter>

#include "settings/window_settings.h"

class ListSplitter : public QSplitter {
    Q_OBJECT
public:
    // `recent_height` is the recent list's laid-out height. The comparison
    // opens at its laid-out height until the user gives it another.
    ListSplitter(QWidget* list_pane, QWidget* comparison, QWidget* recent, int recent_height,
                 QWidget* parent);

    // The comparison's height (the last it was shown at; 0 while it keeps its
    // laid-out height) and the recent list's (0 when collapsed).
    PaneHeights Heights() const;
    // Gives the panes `heights` (the recent list at least its minimum unless
    // 0, the comparison when it next opens); the list takes the rest, and
    // keeps at least its minimum height whatever the values.
    void SetHeights(const PaneHeights& heights);

    // A window that opens shorter than laid out: the recent list gives up
    // to `pixels` of its laid-out height (keeping a few lines) to the list.
    void ShrinkRecentFor(int pixels);

    // The laid-out height: the list's and the comparison's size hints, the
    // recent list at its laid-out height.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the shown comparison its height, taken from the list.
    void OpenComparison();

    QWidget* m_list;
    QWidget* m_comparison;
    QWidget* m_recent;
    int m_recentLaidOut;
    int m_comparisonHeight = 0;  // 0: laid out
};
