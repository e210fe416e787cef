// The main window's size and place, the list's column widths and the
// heights of the panes under the list: laid out
// at first, remembered in the [WINDOW] section of the settings file, and
// grown with the columns while the window keeps the size it gave itself.
#pragma once

#include <QMargins>
#include <QObject>
#include <QSize>
#include <string>

class ListSplitter;
class PartitionListView;
class QWidget;

class WindowState : public QObject {
public:
    WindowState(QWidget& window, PartitionListView& list, ListSplitter& splitter,
                std::string settings_path);

    // The remembered geometry, column widths and pane heights, or the
    // laid-out size.
    void Restore();
    // Remembers the window's geometry, the user's column widths and the
    // panes' heights.
    void Save() const;
    // While the window has the size it gave itself at start (no remembered
    // geometry, not resized since), widens it, within the screen's free
    // area, so the list's columns show without scrolling sideways.
    void GrowToShowColumns();

protected:
    // Once the window is on the screen and its frame is known, fits the
    // window and its frame within the screen's available area.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window manager's frame around the window: the real one once the
    // window is framed, kAssumedFrame before.
    QMargins Frame() const;

    QWidget& m_window;
    PartitionListView& m_list;
    ListSplitter& m_splitter;
    std::string m_settingsPath;
    bool m_fitFramePending = true;  // until the window's real frame is known
    QSize m_placedSize;             // the size Restore() or the growth gave the window
    QSize m_givenSize;  // the size the window gave itself last; empty once the user chose one
};
