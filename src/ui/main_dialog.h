// The main window: header line, layout map, partition list (or the XML
// editor in edit mode), findings line, comparison, recent list and the row
// of boxes and buttons.
//
// The window shows a PitDocument (pit_document.h): the table, its file, its
// undo history and its unsaved state. Each feature is a part of its own
// (window_parts.h): it owns its state and controls and follows the
// document. The dialog builds the parts, lays out their controls, connects
// what one part announces to the parts that follow it, and keeps the title,
// the header line, the window's keys and its size. docs/window.md maps the
// parts and says where a new one goes.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "file_chooser.h"

class PitDocument;
class PitTable;
class ListSplitter;
class QLabel;
class WindowMenus;
class WindowState;
struct WindowParts;

inline constexpr const char* kWindowTitle = "VARN_PIT_VIEWER_v1.04";

class Cvarn_pit_viewerDlg : public QDialog {
    Q_OBJECT
public:
    // `settings_path` is the settings file that holds the recent list;
    // `chooser` answers the file dialogs (the real dialogs, keeping their
    // folders in the settings file, when null).
    explicit Cvarn_pit_viewerDlg(std::string settings_path,
                                 std::unique_ptr<FileChooser> chooser = nullptr,
                                 QWidget* parent = nullptr);
    ~Cvarn_pit_viewerDlg() override;

    // The document shown, and its table.
    PitDocument& Document() { return *m_document; }
    const PitTable& Table() const;
    // Loads `path` and tells the user why when it fails (the file named on
    // the command line).
    void LoadAndReport(const std::string& path);
    // The parts (window_parts.h).
    const WindowParts& Parts() const { return *m_parts; }
    // The menu bar and its own entries (Quit, Help).
    WindowMenus& Menus() const { return *m_menus; }

    void OnAbout();

    // Escape and the window's close button: ask first when there are unsaved
    // changes, then end the window (or stay, on Cancel).
    void reject() override;
    // Remembers the window's geometry and the user's column widths in the
    // settings file before the window ends.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildParts(const std::string& settings_path);
    void LayOut();
    void Connect();
    void UpdateTitle();
    void UpdateHeaderLine();

    PitDocument* m_document = nullptr;  // owned as a child object
    std::unique_ptr<FileChooser> m_chooser;
    std::unique_ptr<WindowParts> m_parts;  // the parts are child objects
    std::unique_ptr<WindowState> m_state;
    WindowMenus* m_menus = nullptr;  // a child object
    QLabel* m_headerLine = nullptr;
    ListSplitter* m_splitter = nullptr;  // a child widget
};
