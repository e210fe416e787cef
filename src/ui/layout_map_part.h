// The layout map in the main window: above the list, drawn from the table
// with the layout check's findings (it follows every check), showing the
// list's selection; a click on a partition selects its row. With an image
// check, each block is filled to its image's flashed size. The "Map" box
// hides it, and the choice is kept in the settings file.
//
// In edit mode the map stays, greyed and without clicks: it shows the table
// as last applied, which the text being edited may no longer match.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "window_part.h"

class LayoutIndex;
class LayoutMapWidget;
class PartitionListPart;
class PitDocument;
class QAction;
class ImageCatalog;
class QCheckBox;
class QWidget;
class RowFindings;

class LayoutMapPart : public WindowPart {
    Q_OBJECT
public:
    // `settings_path` keeps the "Map" box's choice; `window` is the parent
    // of the map and the box.
    LayoutMapPart(PitDocument& document, PartitionListPart& list, std::string settings_path,
                  QWidget* window);

    LayoutMapWidget* Map() const { return m_map; }
    QCheckBox* MapBox() const { return m_mapBox; }
    // The box as a checkable entry of the View menu, kept in step with it.
    QAction* MapAction() const { return m_mapAction; }

    // The table is about to be checked: the map starts drawing it, so that
    // its blocks are drawn while the check runs (SetFindings follows).
    void TableChecking();
    // Shows the table as it is now, with the findings of its check (null:
    // none). While the check runs (`checking`), the map waits for them.
    void SetFindings(std::shared_ptr<const RowFindings> findings, bool checking = false);
    // The images of an image check (null: none), shown on the blocks from
    // now on, against the table as it is at each check.
    void SetImages(std::shared_ptr<const ImageCatalog> images);
    // Where the layout check's index of the table as it is now comes from
    // (null: none yet), so that the scene does not put the ranges in order
    // again.
    void SetIndexSource(std::function<std::shared_ptr<const LayoutIndex>()> source);
    // Shows or hides the map ("Map" box) and keeps the choice in the settings file.
    void SetVisible(bool visible);

    void SetEditing(bool editing) override;

private:
    void ShowSelection();
    void ShowImages();

    PitDocument& m_document;
    PartitionListPart& m_list;
    std::string m_settingsPath;
    QWidget* m_window;
    LayoutMapWidget* m_map = nullptr;
    QCheckBox* m_mapBox = nullptr;
    QAction* m_mapAction = nullptr;
    std::shared_ptr<const ImageCatalog> m_images;
};
