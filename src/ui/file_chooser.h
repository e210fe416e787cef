// The file dialogs of the window, behind a small interface so that tests can
// answer them without a dialog on screen.
#pragma once

#include <QString>
#include <memory>

class QWidget;

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Each returns the chosen path, or an empty text when the user cancelled.
    virtual QString OpenPitFile(QWidget* parent) = 0;       // an existing file
    virtual QString SavePitFile(QWidget* parent) = 0;       // a new or an existing file
    virtual QString SaveWorkbookFile(QWidget* parent) = 0;  // the memory map workbook
};

// The chooser that shows Qt's file dialogs.
std::unique_ptr<FileChooser> MakeDialogFileChooser();
