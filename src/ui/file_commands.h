// The file commands of the main window: Load (button, Ctrl+O, a dropped
// file, a recent-list entry; a PIT file or the firmware package that holds
// one), Save (button, Ctrl+S; a table from a package is saved as a PIT file
// beside it), MemoryMap, and the recent list. They follow the document: every load and save, whoever made
// it, puts its file at the top of the recent list and is where the next file
// dialog starts (the working folder never changes).
//
// Load and Save through the document never show a message; the commands
// here do, and ask first about unsaved changes or an overwrite.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/file_result.h"
#include "settings/recent_files.h"
#include "window_part.h"

class FileChooser;
class PitDocument;
class QAction;
class QFont;
class QListWidget;
class QMenu;
class QMimeData;
class QPushButton;
class QWidget;

class FileCommands : public WindowPart {
    Q_OBJECT
public:
    // `settings_path` keeps the recent list; `chooser` answers the file
    // dialogs; `window` is the parent of the controls, the dialogs and the
    // messages, and takes the Ctrl+O and Ctrl+S shortcuts.
    FileCommands(PitDocument& document, FileChooser& chooser, std::string settings_path,
                 const QFont& font, QWidget* window);

    QPushButton* LoadButton() const { return m_loadButton; }
    QPushButton* SaveButton() const { return m_saveButton; }
    QPushButton* MemoryMapButton() const { return m_memoryMapButton; }
    // The recent list's laid-out height; it shrinks to one line.
    static constexpr int kRecentListHeight = 152;
    QListWidget* RecentList() const { return m_recentList; }
    QAction* LoadAction() const { return m_loadAction; }  // Ctrl+O
    QAction* SaveAction() const { return m_saveAction; }  // Ctrl+S
    QAction* MemoryMapAction() const { return m_memoryMapAction; }
    // The recent list as a menu: an entry loads its file as a double click does.
    QMenu* RecentMenu() const { return m_recentMenu; }

    // Load: asks about unsaved changes, then for a file, and loads it.
    void OnLoad();
    // Save: asks for a file (and before overwriting) and saves to it.
    void OnSave();
    // A double click or Enter on a recent-list entry loads it.
    void OnRecentDoubleClick();
    // Loads a recent file, asking first about unsaved changes.
    void OpenRecentFile(const std::string& path);
    // Writes the memory map workbook of the table to a file the user chooses.
    void OnMemoryMap();
    // Loads `path` (a PIT file, or a package: its .pit member, chosen by
    // the user when it holds several) and tells the user why when it fails
    // (the file named on the command line, a recent entry, a dropped file).
    void LoadAndReport(const std::string& path);
    // With unsaved changes, asks "Save changes to ...?" and saves on Save.
    // True when the caller may go on (nothing unsaved, saved, or discarded).
    bool MaybeSaveChanges();

    // Something asked before every save (the layout check's question about
    // a table with errors): the save goes on only when every check says yes.
    void AddSaveCheck(std::function<bool()> check);

    // The PIT file that `data` drops on the window, when it drops exactly
    // one local file whose name ends in ".pit", whose first four bytes are
    // the PIT signature or that is a package libarchive reads, and Load is
    // available; else empty.
    QString DroppedPitFile(const QMimeData* data) const;
    // Loads a dropped file as Load does (asking about unsaved changes), once
    // the drop has ended.
    void OpenDroppedFile(const QString& path);

    // Load, Save, MemoryMap and the recent list act on the table.
    void SetEditing(bool editing) override;

private:
    // Asks where to save (and before overwriting) and saves; true when saved.
    bool SaveToChosenFile();
    // The file dialogs start beside `path`; `remember` puts it in the recent list.
    void FollowFile(const std::string& path, bool remember);
    void FillRecentList();
    bool eventFilter(QObject* watched, QEvent* event) override;

    PitDocument& m_document;
    FileChooser& m_chooser;
    QWidget* m_window;
    RecentFiles m_recent;
    std::vector<std::function<bool()>> m_saveChecks;

    QListWidget* m_recentList = nullptr;
    QPushButton* m_loadButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_memoryMapButton = nullptr;
    QAction* m_loadAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_memoryMapAction = nullptr;
    QMenu* m_recentMenu = nullptr;
};
