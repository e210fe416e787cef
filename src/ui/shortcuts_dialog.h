// "Keyboard shortcuts" (Help menu): every menu entry that has a key, read
// from the menu bar itself so the list never disagrees with the menus, and
// the keys that belong to one control (Ctrl+C on the list, Enter on the
// recent list, the map's arrow keys, ...).
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QMenuBar;
class QTreeWidget;

struct ShortcutRow {
    QString keys;     // "Ctrl+O", "Alt+Up"
    QString command;  // "File > Load..."
};

// The rows the dialog lists: the menus' entries with keys, in menu order,
// then the keys of single controls.
QList<ShortcutRow> ShortcutRows(const QMenuBar& menus);

class ShortcutsDialog : public QDialog {
    Q_OBJECT
public:
    ShortcutsDialog(const QMenuBar& menus, QWidget* parent);
    QTreeWidget* List() const { return m_list; }

private:
    QTreeWidget* m_list = nullptr;
};
