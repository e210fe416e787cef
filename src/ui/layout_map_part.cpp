#include "layout_map_part.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <set>

#include "layout_map_widget.h"
#include "map_images.h"
#include "partition_list_part.h"
#include "partition_model.h"
#include "partition_view.h"
#include "pit_document.h"
#include "settings/layout_map_setting.h"

LayoutMapPart::LayoutMapPart(PitDocument& document, PartitionListPart& list,
                             std::string settings_path, QWidget* window)
    : WindowPart(window),
      m_document(document),
      m_list(list),
      m_settingsPath(std::move(settings_path)),
      m_window(window) {
    m_map = new LayoutMapWidget(window);
    m_map->SetTable(m_document.Table(), nullptr);
    m_map->SetSnapshotSource([this] { return m_document.Snapshot(); });
    connect(&m_document, &PitDocument::TableReset, m_map, &LayoutMapWidget::TableReplaced);
    // Rows inserted or taken out renumber the rows after them: the map
    // compares its next scene with the one shown by the new numbers.
    const auto rows_moved = [this](bool inserted) {
        return [this, inserted](int first, int last) {
            m_map->RowsMoved({static_cast<std::size_t>(first),
                              static_cast<std::size_t>(last - first + 1), inserted});
        };
    };
    connect(&m_document, &PitDocument::RowsAboutToBeInserted, this, rows_moved(true));
    connect(&m_document, &PitDocument::RowsAboutToBeRemoved, this, rows_moved(false));
    connect(m_map, &LayoutMapWidget::RowsClicked, this,
            [this](const std::vector<std::size_t>& rows) { m_list.ChooseRows(rows); });
    connect(m_list.View()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ShowSelection(); });
    connect(m_list.Model(), &QAbstractItemModel::modelReset, this, [this] { ShowSelection(); });

    m_mapBox = new QCheckBox(QStringLiteral("Ma&p"), window);
    m_mapBox->setObjectName(QStringLiteral("mapBox"));
    m_mapBox->setToolTip(QStringLiteral("Show the layout map above the list"));
    const bool visible = LoadLayoutMapVisible(m_settingsPath);
    m_mapBox->setChecked(visible);
    m_map->setVisible(visible);
    connect(m_mapBox, &QCheckBox::toggled, this, [this](bool on) { SetVisible(on); });

    m_mapAction = new QAction(QStringLiteral("Ma&p"), this);
    m_mapAction->setObjectName(QStringLiteral("mapAction"));
    m_mapAction->setCheckable(true);
    m_mapAction->setChecked(visible);
    connect(m_mapAction, &QAction::triggered, this, [this](bool on) { SetVisible(on); });
    connect(m_mapBox, &QCheckBox::toggled, m_mapAction, &QAction::setChecked);
}

void LayoutMapPart::TableChecking() { m_map->TableChanging(); }

void LayoutMapPart::SetFindings(std::shared_ptr<const RowFindings> findings, bool checking) {
    // The scene of a table being checked waits for its findings (notes under
    // the strips), so it is built once; after an edit, the blocks drawn
    // meanwhile wait, and the map shows the scene before. A check that
    // failed gives none: the table is drawn without notes.
    if (checking && m_document.Table().RowCount() > 0) {
        if (!m_map->DrawsAhead(m_document.Table()))
            m_map->SetWaiting(m_document.Table(), u"Waiting for the layout check...");
    } else {
        m_map->SetTable(m_document.Table(), std::move(findings));
    }
    ShowImages();
    ShowSelection();
}

void LayoutMapPart::SetIndexSource(std::function<std::shared_ptr<const LayoutIndex>()> source) {
    m_map->SetIndexSource(std::move(source));
}

void LayoutMapPart::SetImages(std::shared_ptr<const ImageCatalog> images) {
    m_images = std::move(images);
    ShowImages();
}

void LayoutMapPart::ShowImages() {
    if (!m_images) {
        m_map->SetImages({}, {});
        return;
    }
    MapImages images = BuildMapImages(m_document.Table(), *m_images);
    m_map->SetImages(std::move(images.fills), std::move(images.texts));
}

void LayoutMapPart::SetVisible(bool visible) {
    if (m_mapBox->isChecked() != visible) m_mapBox->setChecked(visible);  // comes back here
    if (m_map->isVisibleTo(m_window) == visible) return;
    m_map->setVisible(visible);
    // A settings file that cannot be written keeps its old choice; the
    // window still follows the box.
    SaveLayoutMapVisible(m_settingsPath, visible);
}

void LayoutMapPart::SetEditing(bool editing) { m_map->setEnabled(!editing); }

void LayoutMapPart::ShowSelection() {
    const std::vector<std::size_t> rows = m_list.SelectedRows();
    m_map->SetSelectedRows(std::set<std::size_t>(rows.begin(), rows.end()));
}
