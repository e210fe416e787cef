// "Compare with..." in the main window: another PIT file read beside the
// table, the differences marked in the list (through the model) and listed
// in the comparison panel below it, compared again after every change of the
// table until the user leaves the comparison or a file is loaded (a
// comparison is of the table it was started on). The comparison never
// changes the table, its unsaved state or its history.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "core/file_result.h"
#include "window_part.h"

class ComparisonPanel;
class FileChooser;
class PartitionListPart;
class PitDocument;
class PitTable;
class QAction;
class QPushButton;
class QWidget;
class RowComparison;

class ComparisonPart : public WindowPart {
    Q_OBJECT
public:
    // `chooser` asks for the other file; `window` is the parent of the
    // controls and of the messages.
    ComparisonPart(PitDocument& document, PartitionListPart& list, FileChooser& chooser,
                   QWidget* window);

    ComparisonPanel* Panel() const { return m_panel; }
    QPushButton* CompareButton() const { return m_button; }
    // The same command for the list's context menu.
    QAction* CompareAction() const { return m_action; }

    // Asks for a file and compares the table with it; a failed read says why
    // and changes nothing.
    void OnCompareWith();
    // The same without the file dialog or a message.
    FileResult CompareWithFile(const std::string& path);
    // Clears the marks and the comparison panel.
    void Leave();
    // The comparison shown; null when there is none.
    std::shared_ptr<const RowComparison> Comparison() const { return m_comparison; }

    void SetEditing(bool editing) override;

private:
    // Compares again after every change of the table.
    void Update();

    PitDocument& m_document;
    PartitionListPart& m_list;
    FileChooser& m_chooser;
    QWidget* m_window;
    bool m_editing = false;

    std::shared_ptr<const PitTable> m_otherTable;
    std::string m_otherPath;
    std::shared_ptr<const RowComparison> m_comparison;

    ComparisonPanel* m_panel = nullptr;
    QPushButton* m_button = nullptr;
    QAction* m_action = nullptr;
};
