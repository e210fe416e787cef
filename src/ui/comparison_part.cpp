#include "comparison_part.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "comparison_panel.h"
#include "core/pit_file.h"
#include "file_chooser.h"
#include "layout/row_comparison.h"
#include "message_box.h"
#include "partition_list_part.h"
#include "partition_model.h"
#include "partition_view.h"
#include "pit_document.h"

namespace {

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

ComparisonPart::ComparisonPart(PitDocument& document, PartitionListPart& list, FileChooser& chooser,
                               QWidget* window)
    : WindowPart(window), m_document(document), m_list(list), m_chooser(chooser), m_window(window) {
    m_panel = new ComparisonPanel(window);
    m_panel->hide();
    connect(m_panel, &ComparisonPanel::RowsChosen, this,
            [this](const std::vector<std::size_t>& rows) { m_list.ChooseRows(rows); });
    connect(m_panel, &ComparisonPanel::LeaveRequested, this, [this] { Leave(); });

    m_button = new QPushButton(QStringLiteral("&Compare with..."), window);
    m_button->setObjectName(QStringLiteral("compareButton"));
    m_button->setAutoDefault(false);  // no default button: the window handles Enter
    m_button->setToolTip(QStringLiteral("Mark where the table differs from another PIT file"));
    connect(m_button, &QPushButton::clicked, this, [this] { OnCompareWith(); });

    m_action = new QAction(QStringLiteral("Compare with..."), this);
    m_action->setObjectName(QStringLiteral("compareAction"));
    connect(m_action, &QAction::triggered, this, [this] { OnCompareWith(); });

    // A load leaves the comparison before the new table is announced, so
    // nothing compares the new table with the old file.
    connect(&m_document, &PitDocument::Loaded, this, [this] { Leave(); });
    connect(&m_document, &PitDocument::TableChanged, this, [this] { Update(); });
}

void ComparisonPart::SetEditing(bool editing) {
    m_editing = editing;
    m_button->setEnabled(!editing);
    m_action->setEnabled(!editing);
}

void ComparisonPart::OnCompareWith() {
    if (m_editing) return;
    const QString chosen = m_chooser.OpenPitFile(m_window, PathText(m_document.Path()));
    if (chosen.isEmpty()) return;
    const std::string path = QFile::encodeName(chosen).toStdString();
    if (FileResult read = CompareWithFile(path); !read) {
        ShowMessage(m_window, QStringLiteral("Compare fail: %1\n%2")
                                  .arg(chosen, QString::fromStdString(read.reason)));
    }
}

FileResult ComparisonPart::CompareWithFile(const std::string& path) {
    auto other = std::make_shared<PitTable>();
    if (FileResult read = ReadPitTable(path, *other); !read) return read;
    m_otherTable = std::move(other);
    m_otherPath = path;
    Update();
    m_panel->show();
    return FileResult::Success();
}

void ComparisonPart::Update() {
    if (!m_otherTable) return;
    const PitTable& shown = m_document.Table();
    m_comparison = std::make_shared<const RowComparison>(m_otherTable, shown);
    const QString name = QFileInfo(PathText(m_otherPath)).fileName();
    m_list.Model()->SetComparison(m_comparison, name);
    m_panel->ShowComparison(*m_comparison, shown, name);
}

void ComparisonPart::Leave() {
    if (!m_otherTable) return;
    const bool had_focus = m_panel->isAncestorOf(m_window->focusWidget());
    m_otherTable.reset();
    m_otherPath.clear();
    m_comparison.reset();
    m_list.Model()->SetComparison(nullptr, {});
    m_panel->hide();
    if (had_focus) m_list.View()->setFocus();
}
