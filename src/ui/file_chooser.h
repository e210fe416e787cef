// The file dialogs of the window, behind a small interface so that tests can
// answer them without a dialog on screen.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

class QWidget;

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Each returns the chosen path, or an empty text when the user cancelled.
    // `current` is the file the window shows (empty when none): the PIT
    // dialogs start in its folder, and Save proposes its name.
    virtual QString OpenPitFile(QWidget* parent, const QString& current) = 0;  // an existing file
    virtual QString SavePitFile(QWidget* parent, const QString& current) = 0;  // new or existing
    virtual QString SaveWorkbookFile(QWidget* parent) = 0;  // the memory map workbook
    // One of a package's .pit members (`members`, as the archive stores
    // their paths); empty when the user cancelled. A chooser that asks
    // nothing answers Cancel.
    virtual QString ChoosePackageMember(QWidget* parent, const QString& package,
                                        const QStringList& members) {
        Q_UNUSED(parent);
        Q_UNUSED(package);
        Q_UNUSED(members);
        return {};
    }
    // The sources of partition images: one folder or several packages,
    // starting beside `current`; empty when the user cancelled.
    virtual QStringList ChooseImageSources(QWidget* parent, const QString& current) {
        Q_UNUSED(parent);
        Q_UNUSED(current);
        return {};
    }
    // The window now shows `path` (loaded or saved): a dialog that has no
    // folder of its own to start in starts beside it.
    virtual void FollowFile(const QString& path) { Q_UNUSED(path); }
};

// The section of the settings file where the dialogs keep the folder each
// kind of file was last chosen in, so that the next run starts there.
inline constexpr const char* kFileDialogSection = "FILE_DIALOGS";
inline constexpr const char* kPitFolderKey = "PIT_FOLDER";
inline constexpr const char* kWorkbookFolderKey = "WORKBOOK_FOLDER";
inline constexpr const char* kImagesFolderKey = "IMAGES_FOLDER";

// The chooser that shows Qt's file dialogs and keeps their folders in the
// settings file at `settings_path`.
std::unique_ptr<FileChooser> MakeDialogFileChooser(std::string settings_path);
