// The main window's menu bar: File, Edit, View, Tools and Help, holding every
// command of the window with its key. The entries are the parts' own actions
// (the same commands as the buttons, boxes and the list's context menu, and
// enabled as they are); the menus own only Quit, the Help entries and F10.
#pragma once

#include <QObject>

class QAction;
class QMenuBar;
class QWidget;
struct WindowParts;

class WindowMenus : public QObject {
    Q_OBJECT
public:
    // Builds the menu bar of `window` from the parts' actions.
    WindowMenus(const WindowParts& parts, QWidget* window);

    QMenuBar* Bar() const { return m_bar; }
    QAction* QuitAction() const { return m_quitAction; }    // Ctrl+Q
    QAction* AboutAction() const { return m_aboutAction; }  // F1
    QAction* ShortcutsAction() const { return m_shortcutsAction; }

    void OnAbout();
    void OnShortcuts();

private:
    QWidget* m_window;
    QMenuBar* m_bar = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_shortcutsAction = nullptr;
};
