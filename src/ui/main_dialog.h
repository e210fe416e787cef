// The main window: header line, partition list (or the XML editor in edit
// mode), recent list, the "Hex" and "MB" boxes and the command buttons. The
// dialog wires controls to commands; the commands call the core and turn a
// failed result into a message box.
#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "core/file_result.h"
#include "core/pit_file.h"
#include "core/pit_records.h"
#include "file_chooser.h"
#include "recent_files.h"
#include "render/list_cells.h"
#include "render/pit_xml.h"

class PartitionListModel;
class PartitionListView;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

inline constexpr const char* kWindowTitle = "VARN_PIT_VIEWER_v1.04";
inline constexpr const char* kEditModeCaption = "Edit Mode";
inline constexpr const char* kViewModeCaption = "View Mode";

class Cvarn_pit_viewerDlg : public QDialog {
    Q_OBJECT
public:
    // `settings_path` is the settings file that holds the recent list;
    // `chooser` answers the file dialogs (the real dialogs when null).
    explicit Cvarn_pit_viewerDlg(std::string settings_path,
                                 std::unique_ptr<FileChooser> chooser = nullptr,
                                 QWidget* parent = nullptr);
    ~Cvarn_pit_viewerDlg() override;

    // The table shown (header and rows) and the number format of the list.
    const PitTable& Table() const;
    NumberFormat Format() const;

    // Load and Save. Neither shows a message: the commands do.
    FileResult LoadPitFile(const std::string& path);
    FileResult SavePitFile(const std::string& path, WriteMode mode);
    void OnLoad();
    void OnSave();

    void RefreshRows();
    void UpdateHeaderLine();

    // The recent list.
    void LoadRecentList();
    void SaveRecentList();
    void AddRecentFile(const std::string& path);
    void OnRecentDoubleClick();

    // Edit mode: one button enters and leaves it.
    void OnEditMode();
    bool InEditMode() const;

    // The copy commands of the partition list's popup menu.
    std::vector<std::size_t> CollectCopyRows() const;
    void OnTextCopy();
    void OnXmlCopy();
    void OnImgCopy();
    QImage CapturePicture();  // the picture that OnImgCopy puts on the clipboard

    void OnMemoryMap();

    void OnAbout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void FillRecentList();
    void SetViewControlsEnabled(bool enabled);
    void EnterEditMode();
    void LeaveEditMode();
    void ApplyParsedTable();
    void ReturnToViewMode();
    void OpenListPopup();
    void CopyTextToClipboard(const QString& text);
    void ShowLoadFailure(const std::string& path, const FileResult& result);
    QString DroppedPitFile(const QMimeData* data) const;

    std::unique_ptr<FileChooser> m_chooser;
    RecentFiles m_recent;
    PitXml m_xml;
    QFont m_listFont;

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
};
