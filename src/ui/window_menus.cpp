/*
 * Builds the menu bar once, in the constructor, mostly from actions that the window's parts own. A
 * menu shows such an action without taking it over, so an action its part disables is greyed in
 * the menu too. The parts used here must exist before the constructor runs; `parts` itself is not
 * kept. The few actions made here belong to the window and are registered with it as well.
 */
#include "window_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "about_dialog.h"
#include "shortcuts_dialog.h"
#include "window_parts.h"

namespace {

// An empty `key` leaves the action without a shortcut. The window is the parent and so deletes the
// action.
QAction* MakeAction(QWidget* window, const char* text, const char* name, QKeySequence key = {}) {
    auto* action = new QAction(QString::fromLatin1(text), window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);  // the key works with the menus closed
    return action;
}

QMenu* AddMenu(QMenuBar* bar, const char* title, const char* name) {
    QMenu* menu = bar->addMenu(QString::fromLatin1(title));
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

}  // namespace

WindowMenus::WindowMenus(const WindowParts& parts, QWidget* window)
    : QObject(window), m_window(window) {
    m_bar = new QMenuBar(window);
    m_bar->setObjectName(QStringLiteral("menuBar"));
    m_bar->setAccessibleName(QStringLiteral("Menu bar"));
    // Titles whose letters differ from the buttons' and boxes' mnemonics
    // (Alt+H is Hex, Alt+E "Leave comparison", Alt+V View Mode); Help has
    // none of its own: F10 opens the menu bar and the arrows reach it.
    QMenu* file = AddMenu(m_bar, "&File", "fileMenu");
    QMenu* edit = AddMenu(m_bar, "Ed&it", "editMenu");
    QMenu* view = AddMenu(m_bar, "Vie&w", "viewMenu");
    QMenu* tools = AddMenu(m_bar, "&Tools", "toolsMenu");
    QMenu* help = AddMenu(m_bar, "Help", "helpMenu");

    m_quitAction = MakeAction(window, "&Quit", "quitAction", QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quitAction, &QAction::triggered, window, &QWidget::close);  // asks as Escape does
    m_aboutAction = MakeAction(window, "&About", "aboutAction", QKeySequence(Qt::Key_F1));
    connect(m_aboutAction, &QAction::triggered, this, &WindowMenus::OnAbout);
    m_shortcutsAction = MakeAction(window, "&Keyboard shortcuts", "shortcutsAction");
    connect(m_shortcutsAction, &QAction::triggered, this, &WindowMenus::OnShortcuts);
    // This action goes into no menu; being registered with the window is what makes F10 work. The
    // bar takes the focus first, then File becomes the current title, from where the arrow keys go
    // on.
    QAction* open_menus =
        MakeAction(window, "Menu bar", "menuBarAction", QKeySequence(Qt::Key_F10));
    connect(open_menus, &QAction::triggered, this, [this, file] {
        m_bar->setFocus(Qt::ShortcutFocusReason);
        m_bar->setActiveAction(file->menuAction());
    });

    file->addAction(parts.files->LoadAction());
    file->addMenu(parts.files->RecentMenu());
    file->addAction(parts.files->SaveAction());
    file->addAction(parts.files->MemoryMapAction());
    file->addSeparator();
    file->addAction(m_quitAction);

    // The indexes below rely on the order of this list: 0 to 5 are the row commands, 6 and 7 undo
    // and redo, which go on top of the menu. A command inserted into the list shifts the later
    // indexes, and at(5) needs at least six entries.
    const QList<QAction*> rows = parts.rows->Actions();  // insert .. resize, undo, redo
    edit->addActions(rows.mid(6, 2));
    edit->addSeparator();
    edit->addActions(rows.mid(0, 3));
    edit->addSeparator();
    edit->addActions(rows.mid(3, 2));
    edit->addAction(rows.at(5));
    edit->addAction(parts.images->GrowAction());
    edit->addSeparator();
    edit->addActions(parts.list->CopyActions());

    view->addAction(parts.list->HexAction());
    view->addAction(parts.list->MbAction());
    view->addAction(parts.layoutMap->MapAction());
    view->addSeparator();
    view->addAction(parts.xmlEdit->ModeAction());

    tools->addAction(parts.layoutCheck->ShowFindingsAction());
    tools->addAction(parts.comparison->CompareAction());
    tools->addSeparator();
    tools->addAction(parts.images->CheckAction());
    tools->addAction(parts.images->ClearAction());

    help->addAction(m_shortcutsAction);
    help->addAction(m_aboutAction);
}

void WindowMenus::OnAbout() {
    // exec() returns only once the dialog is closed, so the dialog can live on the stack.
    CAboutDlg about(m_window);
    about.exec();
}

void WindowMenus::OnShortcuts() {
    ShortcutsDialog dialog(*m_bar, m_window);
    dialog.exec();
}
