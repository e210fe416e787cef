// "Check images..." in the main window: the partition images of a folder or
// of firmware packages measured once, off the window's thread, with a
// progress bar and Cancel in the status bar while the window stays usable.
// What was measured (each image's kind and flashed size, the packages'
// checksums) is kept here and announced with ImagesChanged(); the layout
// check compares it with the table after every change, so a partition grown
// to fit loses its error at once without reading the images again. "Grow to
// fit" grows a row whose image is too large to the image's flashed size, in
// one undo step that shifts the later partitions of its device.
//
// A load ends the image check (it was of the table it was started on), as
// it ends a comparison.
#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window_part.h"

class FileChooser;
class ImageCatalog;
class PartitionListPart;
class PitDocument;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

class ImageCheckPart : public WindowPart {
    Q_OBJECT
public:
    // `chooser` asks for the sources; `window` is the parent of the controls
    // and of the messages.
    ImageCheckPart(PitDocument& document, PartitionListPart& list, FileChooser& chooser,
                   QWidget* window);
    // A reading still running is cancelled and waited for.
    ~ImageCheckPart() override;

    // Tools: "Check images..." and "Clear image check".
    QAction* CheckAction() const { return m_checkAction; }
    QAction* ClearAction() const { return m_clearAction; }
    // "Grow to fit" for the list's current row (its context menu, the Edit menu).
    QAction* GrowAction() const { return m_growAction; }
    // The reading's progress and its Cancel button; shown while it runs.
    QWidget* Progress() const { return m_progress; }
    QProgressBar* ProgressBar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }
    // The sources of the check shown ("Images: fw.tar"); empty without one.
    QLabel* SourcesLabel() const { return m_sourcesLabel; }

    // Asks for a folder or packages and starts reading them.
    void OnCheckImages();
    // Starts reading `sources` (paths as bytes); false while a reading runs.
    bool StartCheck(const std::vector<std::string>& sources);
    bool Running() const { return m_job != nullptr; }
    // Stops the reading; what was checked before stays. The reading ends
    // (CheckEnded()) once the worker has stopped.
    void Cancel();
    // Forgets the image check: its findings and the map's fill go.
    void Clear();

    // What the last finished reading measured; null without one.
    std::shared_ptr<const ImageCatalog> Catalog() const { return m_catalog; }
    const std::vector<std::string>& Sources() const { return m_sources; }

    // The length in blocks `row` needs for its image, when its image is
    // measured and larger than the row.
    std::optional<uint64_t> BlocksToFit(std::size_t row) const;
    // Grows `row` to hold its image and shifts the later partitions of its
    // device, as one undo step; the reason when it cannot (empty when done).
    QString GrowToFit(std::size_t row);
    // The same, telling the user why it cannot.
    void GrowToFitAndReport(std::size_t row);

    void SetEditing(bool editing) override;

signals:
    // After a reading finished, a Clear() and a load that ended the check:
    // what was measured (null: no image check).
    void ImagesChanged(std::shared_ptr<const ImageCatalog> catalog);
    // A reading ended: finished, failed or cancelled.
    void CheckEnded();

private:
    struct Job;
    void Poll();
    void Finish();
    void UpdateActions();
    void ShowSources();

    PitDocument& m_document;
    PartitionListPart& m_list;
    FileChooser& m_chooser;
    QWidget* m_window;
    bool m_editing = false;

    std::shared_ptr<const ImageCatalog> m_catalog;
    std::vector<std::string> m_sources;
    std::unique_ptr<Job> m_job;
    QTimer* m_poll = nullptr;

    QAction* m_checkAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_growAction = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_sourcesLabel = nullptr;
};
