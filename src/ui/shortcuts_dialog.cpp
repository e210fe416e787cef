/*
 * Collects the program's keys as rows of text and shows them in a two-column list. ShortcutRows
 * walks the menu bar, going down into submenus, and then appends the fixed table of control keys;
 * it needs no dialog, so the rows can be had alone. The dialog calls it once, while being built,
 * so a shortcut changed later appears only in a new dialog.
 */
#include "shortcuts_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The keys that are no menu entry's: they act on one control, or on the window.
struct ControlKey {
    const char* keys;
    const char* command;
};
// Nothing ties these texts to the real shortcuts: a key changed where it is handled, such as in
// row_commands.cpp, must be changed here by hand. The rows appear in this order.
constexpr ControlKey kControlKeys[] = {
    {"Ctrl+C", "Partition list: the copy popup (TEXT, XML, IMG)"},
    {"Insert, Ctrl+D, Delete", "Partition list: insert, duplicate, delete rows"},
    {"Alt+Up, Alt+Down, Ctrl+R", "Partition list: move rows, resize and shift"},
    {"F2, double click", "Partition list: edit the cell"},
    {"Enter, double click", "Recent list: load the file"},
    {"Ctrl+C", "Recent list: copy the path"},
    {"Ctrl+A, Ctrl+C", "XML editor: select all, copy"},
    {"Left, Right, Up, Down, Home, End", "Layout map: the next block, lane or device"},
    {"Enter, Space", "Layout map: select the block's row"},
    {"Alt+H, Alt+B, Alt+P", "Hex, MB, Map"},
    {"Alt+L, Alt+D or Alt+V, Alt+S, Alt+M, Alt+C",
     "Load, Edit Mode or View Mode, Save, MemoryMap, Compare with..."},
    {"F10", "Open the menu bar"},
    {"Tab, Shift+Tab", "The next or the previous control"},
    {"Escape", "Quit (asks first about unsaved changes)"},
};

// A doubled ampersand is set aside as \x01 before the single ones go, or both its characters would
// be removed. "Save && &Close" becomes "Save \x01 &Close", then "Save \x01 Close", then "Save &
// Close".
QString Plain(QString text) {
    // "&Load..." -> "Load...", "&&" -> "&"
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Calls itself for each submenu with the path grown by that entry's name, so a nested entry reads
// "File > Sub > Entry". The entry that opens a submenu gets no row of its own, nor does one
// without keys.
void AddMenuRows(const QMenu& menu, const QString& path, QList<ShortcutRow>& rows) {
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        const QString name = path + QStringLiteral(" > ") + Plain(action->text());
        if (const QMenu* sub = action->menu()) {
            AddMenuRows(*sub, name, rows);
            continue;
        }
        QStringList keys;
        // An action may have several shortcuts; they share one row, joined by commas.
        for (const QKeySequence& key : action->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        if (!keys.isEmpty()) rows.push_back({keys.join(QStringLiteral(", ")), name});
    }
}

}  // namespace

QList<ShortcutRow> ShortcutRows(const QMenuBar& menus) {
    QList<ShortcutRow> rows;
    // Entries placed directly on the bar without a menu are passed over.
    for (const QAction* top : menus.actions())
        if (const QMenu* menu = top->menu()) AddMenuRows(*menu, Plain(menu->title()), rows);
    for (const ControlKey& key : kControlKeys)
        rows.push_back({QString::fromUtf8(key.keys), QString::fromUtf8(key.command)});
    return rows;
}

ShortcutsDialog::ShortcutsDialog(const QMenuBar& menus, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("shortcutsList"));
    m_list->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Keys"), QStringLiteral("Command")});
    // Each item is added to the tree by its constructor and owned by it, so the pointer need not
    // be kept.
    for (const ShortcutRow& row : ShortcutRows(menus))
        new QTreeWidgetItem(m_list, QStringList{row.keys, row.command});
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->setMinimumSize(560, 420);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so a click on it arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}
