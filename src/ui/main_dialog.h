// The main window: header line, partition list (or the XML editor in edit
// mode), recent list, the "Hex" and "MB" boxes and the command buttons.
//
// The window shows a PitDocument (pit_document.h): the table, its file, its
// undo history and its unsaved state. Every change of the table goes through
// the document, and everything that shows the table follows the document's
// TableChanged() signal. The dialog itself only wires controls to commands.
//
// The class is implemented across several files; the declarations below are
// grouped under the file that defines them. Commands that need only the
// table, the list or the file chooser live outside the class, as free
// functions in their own files (clipboard_commands.h, memory_map_command.h).
// docs/window.md describes the shape and where new parts go.
#pragma once

#include <QDialog>
#include <QFont>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/file_result.h"
#include "core/pit_records.h"
#include "edit/table_edit.h"
#include "file_chooser.h"
#include "render/list_cells.h"
#include "settings/recent_files.h"

class ComparisonPanel;
class FindingsPanel;
class LayoutMapWidget;
class PartitionListModel;
class QAction;
class PartitionListView;
class PitDocument;
class QCheckBox;
class QImage;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class RowComparison;
class RowFindings;
struct PitXml;

inline constexpr const char* kWindowTitle = "VARN_PIT_VIEWER_v1.04";
// The captions of the mode button, with their mnemonics (Alt+D, Alt+V).
inline constexpr const char* kEditModeCaption = "E&dit Mode";
inline constexpr const char* kViewModeCaption = "&View Mode";

class Cvarn_pit_viewerDlg : public QDialog {
    Q_OBJECT

    // ---- main_dialog.cpp: the controls, their wiring, the keys and drops ----
public:
    // `settings_path` is the settings file that holds the recent list;
    // `chooser` answers the file dialogs (the real dialogs, keeping their
    // folders in the settings file, when null).
    explicit Cvarn_pit_viewerDlg(std::string settings_path,
                                 std::unique_ptr<FileChooser> chooser = nullptr,
                                 QWidget* parent = nullptr);
    ~Cvarn_pit_viewerDlg() override;

    // The document shown, its table, and the number format of the list.
    PitDocument& Document() { return *m_document; }
    const PitTable& Table() const;
    NumberFormat Format() const;

    // The picture that the popup's "IMG 복사" puts on the clipboard.
    QImage CapturePicture();

    void OnAbout();

    // Escape and the window's close button: ask first when there are unsaved
    // changes, then end the window (or stay, on Cancel).
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void UpdateTitle();
    void UpdateHeaderLine();
    void UpdateNumberFormat();
    QString DroppedPitFile(const QMimeData* data) const;

    // ---- load_save.cpp: Load, Save and the recent list ----
public:
    // Load and Save. Neither shows a message: the commands do.
    FileResult LoadPitFile(const std::string& path);
    FileResult SavePitFile(const std::string& path, WriteMode mode);
    void OnLoad();
    void OnSave();
    void OnRecentDoubleClick();
    // Loads `path` and tells the user why when it fails (Load, recent list,
    // drop, the file named on the command line).
    void LoadAndReport(const std::string& path);

    // With unsaved changes, asks "Save changes to ...?" and saves on Save.
    // True when the caller may go on (nothing unsaved, saved, or discarded).
    bool MaybeSaveChanges();

private:
    // Asks where to save (and before overwriting) and saves; true when saved.
    bool SaveToChosenFile();
    void EnterFolderOf(const std::string& path);
    void ShowLoadFailure(const std::string& path, const FileResult& result);
    void AddRecentFile(const std::string& path);
    void FillRecentList();

    // ---- edit_mode.cpp: the XML edit mode ----
public:
    // One button enters and leaves it.
    void OnEditMode();
    bool InEditMode() const { return m_mode == Mode::XmlEdit; }

private:
    void EnterEditMode();
    void LeaveEditMode();
    void ApplyParsedTable();
    void ReturnToViewMode();
    void SetViewControlsEnabled(bool enabled);
    // The editor's own keys: Escape stays in it, Ctrl+C copies with CR LF.
    bool FilterEditorKey(const QKeyEvent* key);

    // ---- row_commands.cpp: editing the list, the row commands, undo and redo ----
public:
    // Each command is one undo step; the rows it makes or moves are selected.
    void OnInsertRow();
    void OnDuplicateRows();
    void OnDeleteRows();
    void OnMoveRows(bool up);
    // Opens the "Resize and shift" dialog for the current row.
    void OnResizeRow();
    // The same change without the dialog; a refused plan says why.
    ResizePlan ResizeRow(std::size_t row, uint32_t new_length, bool shift_later);
    void OnUndo();
    void OnRedo();

private:
    void BuildRowActions();
    void OpenRowMenu(const QPoint& position);
    void UpdateRowActions();
    void SelectRows(const QList<int>& rows);
    void ShowEditRefused(const QString& message);
    std::vector<std::size_t> SelectedRowNumbers() const;
    std::optional<std::size_t> CurrentRow() const;

    // ---- layout_check_view.cpp: the layout check in the window ----
public:
    // Checks the table again and shows what it found: the marks of the rows,
    // the totals line and the findings list. Runs after every change of the
    // table (it follows the document's TableChanged()).
    void RecheckLayout();
    // The findings of the last check; null while there is no table to check.
    std::shared_ptr<const RowFindings> LayoutFindings() const { return m_findings; }
    // With error findings, asks "The table has errors: ... Save anyway?";
    // true when the save may go on.
    bool ConfirmSaveWithErrors();

private:
    std::shared_ptr<const RowFindings> m_findings;

    // ---- layout_map_view.cpp: the layout map above the list ----
public:
    // Shows or hides the map ("Map" box) and keeps the choice in the settings file.
    void SetLayoutMapVisible(bool visible);

private:
    void BuildLayoutMap();
    // The map follows the table after the layout check, with its findings.
    void UpdateLayoutMap();
    void ShowSelectionOnMap();

    // ---- compare_view.cpp: "Compare with..." another PIT file ----
public:
    // Asks for a file and compares the table with it; a failed read says why
    // and changes nothing.
    void OnCompareWith();
    // The same without the file dialog or a message.
    FileResult CompareWithFile(const std::string& path);
    // Clears the marks and the comparison panel.
    void LeaveComparison();
    // The comparison shown; null when there is none.
    std::shared_ptr<const RowComparison> Comparison() const { return m_comparison; }

private:
    void BuildComparison();
    // Compares again after every change of the table.
    void UpdateComparison();

    std::shared_ptr<const PitTable> m_compareTable;  // the other file's table
    std::string m_comparePath;
    std::shared_ptr<const RowComparison> m_comparison;

    // ---- window_state.cpp: the window's size and place, the list's columns ----
public:
    // Remembers the window's geometry and the user's column widths in the
    // settings file before the window ends.
    void done(int result) override;

private:
    // The remembered geometry and column widths, or the laid-out size.
    void RestoreWindowState();
    void SaveWindowState() const;
    // Widens the columns the user has not resized to fit the table's texts.
    void FitListColumns();
    // While the window has the size it was given at start (no remembered
    // geometry, not resized since), widens it, within the screen's free
    // area, so the widened columns show without scrolling sideways.
    void GrowToShowColumns();
    QSize m_givenSize;  // the size the window gave itself last; empty once the user chose one

    // ---- state ----
    enum class Mode { View, XmlEdit };

    PitDocument* m_document = nullptr;  // owned as a child object
    std::unique_ptr<FileChooser> m_chooser;
    RecentFiles m_recent;
    std::string m_settingsPath;
    Mode m_mode = Mode::View;
    std::unique_ptr<PitXml> m_xml;  // edit mode: the table and the reader's last parse
    QFont m_listFont;

    // ---- controls, owned by the dialog ----
    PartitionListModel* m_model = nullptr;
    QLabel* m_headerLine = nullptr;
    QStackedWidget* m_listArea = nullptr;
    PartitionListView* m_list = nullptr;
    QPlainTextEdit* m_xmlEdit = nullptr;
    QListWidget* m_recentList = nullptr;
    QCheckBox* m_hexBox = nullptr;
    QCheckBox* m_mbBox = nullptr;
    QPushButton* m_loadButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_memoryMapButton = nullptr;
    QAction* m_loadAction = nullptr;  // Ctrl+O
    QAction* m_saveAction = nullptr;  // Ctrl+S

    // ---- actions of the list (row_commands.cpp) ----
    QAction* m_insertRowAction = nullptr;
    QAction* m_duplicateAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_moveUpAction = nullptr;
    QAction* m_moveDownAction = nullptr;
    QAction* m_resizeAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;

    // ---- the layout check's totals line (layout_check_view.cpp) ----
    FindingsPanel* m_findingsPanel = nullptr;

    // ---- the layout map (layout_map_view.cpp) and the comparison (compare_view.cpp) ----
    LayoutMapWidget* m_layoutMap = nullptr;
    QCheckBox* m_mapBox = nullptr;
    ComparisonPanel* m_comparisonPanel = nullptr;
    QPushButton* m_compareButton = nullptr;
    QAction* m_compareAction = nullptr;
};
