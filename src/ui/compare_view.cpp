// "Compare with..." in the main window: another PIT file read beside the
// table, the differences marked in the list (through the model) and listed
// in the comparison panel below it, compared again after every change of
// the table until the user leaves the comparison or loads another file.
// The comparison never changes the table, its unsaved state or its history.
#include <QAction>
#include <QFileInfo>
#include <QPushButton>

#include "comparison_panel.h"
#include "core/pit_file.h"
#include "file_chooser.h"
#include "layout/row_comparison.h"
#include "main_dialog.h"
#include "message_box.h"
#include "partition_model.h"
#include "partition_view.h"
#include "pit_document.h"

namespace {

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

void Cvarn_pit_viewerDlg::BuildComparison() {
    m_comparisonPanel = new ComparisonPanel(this);
    m_comparisonPanel->hide();
    connect(m_comparisonPanel, &ComparisonPanel::RowsChosen, this,
            [this](const std::vector<std::size_t>& rows) {
                m_list->SelectRowList(rows);
                m_list->setFocus();
            });
    connect(m_comparisonPanel, &ComparisonPanel::LeaveRequested, this,
            [this] { LeaveComparison(); });

    m_compareButton = new QPushButton(QStringLiteral("&Compare with..."), this);
    m_compareButton->setObjectName(QStringLiteral("compareButton"));
    m_compareButton->setAutoDefault(false);  // Enter is handled in keyPressEvent
    m_compareButton->setToolTip(
        QStringLiteral("Mark where the table differs from another PIT file"));
    connect(m_compareButton, &QPushButton::clicked, this, [this] { OnCompareWith(); });

    // The same command in the list's context menu.
    m_compareAction = new QAction(QStringLiteral("Compare with..."), this);
    m_compareAction->setObjectName(QStringLiteral("compareAction"));
    connect(m_compareAction, &QAction::triggered, this, [this] { OnCompareWith(); });
}

void Cvarn_pit_viewerDlg::OnCompareWith() {
    if (InEditMode()) return;
    const QString chosen = m_chooser->OpenPitFile(this, PathText(m_document->Path()));
    if (chosen.isEmpty()) return;
    const std::string path = QFile::encodeName(chosen).toStdString();
    if (FileResult read = CompareWithFile(path); !read) {
        ShowMessage(this, QStringLiteral("Compare fail: %1\n%2")
                              .arg(chosen, QString::fromStdString(read.reason)));
    }
}

FileResult Cvarn_pit_viewerDlg::CompareWithFile(const std::string& path) {
    auto other = std::make_shared<PitTable>();
    if (FileResult read = ReadPitTable(path, *other); !read) return read;
    m_compareTable = std::move(other);
    m_comparePath = path;
    UpdateComparison();
    m_comparisonPanel->show();
    return FileResult::Success();
}

void Cvarn_pit_viewerDlg::UpdateComparison() {
    if (!m_compareTable) return;
    m_comparison = std::make_shared<const RowComparison>(m_compareTable, Table());
    const QString name = QFileInfo(PathText(m_comparePath)).fileName();
    m_model->SetComparison(m_comparison, name);
    m_comparisonPanel->ShowComparison(*m_comparison, Table(), name);
}

void Cvarn_pit_viewerDlg::LeaveComparison() {
    if (!m_compareTable) return;
    const bool had_focus = m_comparisonPanel->isAncestorOf(focusWidget());
    m_compareTable.reset();
    m_comparePath.clear();
    m_comparison.reset();
    m_model->SetComparison(nullptr, {});
    m_comparisonPanel->hide();
    if (had_focus) m_list->setFocus();
}
