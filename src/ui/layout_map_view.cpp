// The layout map in the main window: above the list, following every change
// of the table after the layout check (with its findings) and the list's
// selection; a click on a partition selects its row. The "Map" box hides it,
// and the choice is kept in the settings file.
//
// In edit mode the map stays, greyed and without clicks: it shows the table
// as last applied, which the text being edited may no longer match.
#include <QCheckBox>
#include <QItemSelectionModel>

#include "layout_map_widget.h"
#include "main_dialog.h"
#include "partition_model.h"
#include "partition_view.h"
#include "pit_document.h"
#include "settings/layout_map_setting.h"

void Cvarn_pit_viewerDlg::BuildLayoutMap() {
    m_layoutMap = new LayoutMapWidget(this);
    m_layoutMap->SetTable(Table(), nullptr);
    connect(m_layoutMap, &LayoutMapWidget::RowsClicked, this,
            [this](const std::vector<std::size_t>& rows) {
                m_list->SelectRowList(rows);
                m_list->setFocus();
            });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ShowSelectionOnMap(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { ShowSelectionOnMap(); });

    m_mapBox = new QCheckBox(QStringLiteral("Ma&p"), this);
    m_mapBox->setObjectName(QStringLiteral("mapBox"));
    m_mapBox->setToolTip(QStringLiteral("Show the layout map above the list"));
    const bool visible = LoadLayoutMapVisible(m_recent.SettingsPath());
    m_mapBox->setChecked(visible);
    m_layoutMap->setVisible(visible);
    connect(m_mapBox, &QCheckBox::toggled, this, [this](bool on) { SetLayoutMapVisible(on); });
}

void Cvarn_pit_viewerDlg::SetLayoutMapVisible(bool visible) {
    if (m_mapBox->isChecked() != visible) m_mapBox->setChecked(visible);  // comes back here
    if (m_layoutMap->isVisibleTo(this) == visible) return;
    m_layoutMap->setVisible(visible);
    // A settings file that cannot be written keeps its old choice; the
    // window still follows the box.
    SaveLayoutMapVisible(m_recent.SettingsPath(), visible);
}

void Cvarn_pit_viewerDlg::UpdateLayoutMap() {
    m_layoutMap->SetTable(Table(), LayoutFindings());
    ShowSelectionOnMap();
}

void Cvarn_pit_viewerDlg::ShowSelectionOnMap() {
    const std::vector<std::size_t> rows = SelectedRowNumbers();
    m_layoutMap->SetSelectedRows(std::set<std::size_t>(rows.begin(), rows.end()));
}
