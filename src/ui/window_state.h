// The main window's size and place and the list's column widths: laid out
// at first, remembered in the [WINDOW] section of the settings file, and
// grown with the columns while the window keeps the size it gave itself.
#pragma once

#include <QSize>
#include <string>

class PartitionListView;
class QWidget;

class WindowState {
public:
    WindowState(QWidget& window, PartitionListView& list, std::string settings_path);

    // The remembered geometry and column widths, or the laid-out size.
    void Restore();
    // Remembers the window's geometry and the user's column widths.
    void Save() const;
    // While the window has the size it gave itself at start (no remembered
    // geometry, not resized since), widens it, within the screen's free
    // area, so the list's columns show without scrolling sideways.
    void GrowToShowColumns();

private:
    QWidget& m_window;
    PartitionListView& m_list;
    std::string m_settingsPath;
    QSize m_givenSize;  // the size the window gave itself last; empty once the user chose one
};
