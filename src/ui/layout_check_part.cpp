#include "layout_check_part.h"

#include <QAction>
#include <QMessageBox>
#include <algorithm>
#include <iterator>

#include "findings_panel.h"
#include "layout/layout_check.h"
#include "layout/layout_index.h"
#include "layout/row_findings.h"
#include "message_box.h"
#include "own_copy.h"
#include "package/image_check.h"
#include "pit_document.h"

namespace {

// Error messages named one by one in the question before saving.
constexpr std::size_t kMaxNamedErrors = 5;

// Before the first load the window holds an empty table with an all-zero
// header: there is nothing to check yet.
bool NothingToCheck(const PitTable& table) {
    return table.RowCount() == 0 && table.Header() == PitHdr{};
}

// The layout findings, and the image findings when images were measured, in
// report order.
std::vector<Finding> CheckTable(const PitTable& table, const LayoutIndex& index,
                                const ImageCatalog* images) {
    std::vector<Finding> findings = CheckLayout(table.Header(), table.Rows(), index);
    if (images != nullptr) {
        std::vector<Finding> of_images = CheckImages(table.Rows(), *images);
        findings.insert(findings.end(), std::make_move_iterator(of_images.begin()),
                        std::make_move_iterator(of_images.end()));
        std::stable_sort(findings.begin(), findings.end(), FindingBefore);
    }
    return findings;
}

}  // namespace

LayoutCheckPart::LayoutCheckPart(PitDocument& document, QWidget* window)
    : WindowPart(window),
      m_document(document),
      m_window(window),
      m_job([this](std::optional<CheckResult> result) {
          if (result) {
              if (result->index) m_index = std::move(result->index);
              Show(std::move(result->findings));
          } else {
              Show(nullptr);
              m_panel->ShowNote(QStringLiteral("Not enough memory to check the layout"));
          }
      }) {
    m_panel = new FindingsPanel(window);
    connect(m_panel, &FindingsPanel::RowsChosen, this, &LayoutCheckPart::RowsChosen);
    m_showAction = new QAction(QStringLiteral("&Check: list of findings..."), this);
    m_showAction->setObjectName(QStringLiteral("showFindingsAction"));
    connect(m_showAction, &QAction::triggered, m_panel, &FindingsPanel::ShowList);
    connect(&m_document, &PitDocument::TableReset, this, [this] {
        m_newTable = true;
        m_index.reset();
    });
    // The index follows each change of the rows as it is made.
    connect(&m_document, &PitDocument::RowsChanged, this, [this](int first, int last) {
        if (m_index) WritableIndex().ChangeRows(m_document.Table().Rows(), first, last);
    });
    const auto note_rows = [this](int first, int last) {
        m_changeFirst = static_cast<std::size_t>(first);
        m_changeCount = static_cast<std::size_t>(last - first + 1);
    };
    connect(&m_document, &PitDocument::RowsAboutToBeInserted, this, note_rows);
    connect(&m_document, &PitDocument::RowsAboutToBeRemoved, this, note_rows);
    connect(&m_document, &PitDocument::RowsInserted, this, [this] {
        if (m_index)
            WritableIndex().InsertRows(m_document.Table().Rows(), m_changeFirst, m_changeCount);
    });
    connect(&m_document, &PitDocument::RowsRemoved, this, [this] {
        if (m_index)
            WritableIndex().RemoveRows(m_document.Table().Rows(), m_changeFirst, m_changeCount);
    });
    connect(&m_document, &PitDocument::TableChanged, this, [this] { Recheck(); });
    UpdatePanelEnabled();
}

void LayoutCheckPart::Recheck() {
    emit CheckStarting();
    const PitTable& table = m_document.Table();
    const std::size_t rows = table.RowCount();
    // An edit while a new table is still being checked has no findings to
    // follow from either: it is checked off the window's thread too.
    const bool background =
        rows > kBackgroundRows && (m_newTable || m_job.Pending() || rows > kBackgroundEditRows);
    m_newTable = false;
    if (!background) {
        m_job.Drop();
        Show(NothingToCheck(table) ? nullptr : CheckNow());
        return;
    }
    // The worker shares the table and its index as they are now; the
    // document and this part change copies of their own if they change
    // before the check ends. A table without an index is indexed there.
    m_job.Start([table = m_document.Snapshot(), index = std::shared_ptr<const LayoutIndex>(m_index),
                 images = m_images]() -> CheckResult {
        CheckResult result;
        if (!index) result.index = std::make_shared<LayoutIndex>(table->Rows());
        const LayoutIndex& used = index ? *index : *result.index;
        result.findings = std::make_shared<const RowFindings>(
            CheckTable(*table, used, images.get()), table->RowCount());
        return result;
    });
    Show(nullptr, true);
    m_panel->ShowNote(QStringLiteral("Checking the layout..."));
}

std::shared_ptr<const RowFindings> LayoutCheckPart::CheckNow() {
    const PitTable& table = m_document.Table();
    if (!m_index) m_index = std::make_shared<LayoutIndex>(table.Rows());
    return std::make_shared<const RowFindings>(CheckTable(table, *m_index, m_images.get()),
                                               table.RowCount());
}

LayoutIndex& LayoutCheckPart::WritableIndex() { return OwnCopy(m_index); }

void LayoutCheckPart::Show(std::shared_ptr<const RowFindings> findings, bool checking) {
    m_findings = std::move(findings);
    m_panel->SetFindings(m_findings);
    UpdatePanelEnabled();
    emit FindingsChanged(m_findings, checking);
}

void LayoutCheckPart::SetImages(std::shared_ptr<const ImageCatalog> images) {
    m_images = std::move(images);
    Recheck();
}

void LayoutCheckPart::AddFindingCommand(FindingCode code, const QString& text,
                                        std::function<void(const Finding&)> run) {
    m_panel->AddFindingCommand({code, text, std::move(run)});
}

void LayoutCheckPart::SetEditing(bool editing) {
    m_editing = editing;
    UpdatePanelEnabled();
}

void LayoutCheckPart::UpdatePanelEnabled() {
    const bool enabled = m_findings != nullptr && !m_editing;
    m_panel->setEnabled(enabled);
    m_showAction->setEnabled(enabled);
}

bool LayoutCheckPart::ConfirmSaveWithErrors() {
    // Before the first load nothing is checked, yet a save still writes a
    // table: it is checked here, so an empty window asks too.
    if (m_job.Pending()) {
        // The worker's result would come too late for this question.
        m_job.Drop();
        Show(CheckNow());
    }
    std::shared_ptr<const RowFindings> findings = m_findings;
    if (!findings) findings = CheckNow();
    if (findings->Totals().errors == 0) return true;
    QString text = QStringLiteral("The table has errors: ");
    std::size_t named = 0;
    for (const Finding& finding : findings->All()) {
        if (finding.severity != Severity::Error) break;  // errors come first
        if (named == kMaxNamedErrors) {
            text +=
                QStringLiteral("\nand %1 more").arg(findings->Totals().errors - kMaxNamedErrors);
            break;
        }
        text += QLatin1Char('\n') + QString::fromStdU16String(finding.message);
        ++named;
    }
    text += QStringLiteral("\n\nSave anyway?");
    // As the program's other questions, with No as the default: saving a
    // broken table takes a deliberate Yes.
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kMessageCaption), text,
                    QMessageBox::Yes | QMessageBox::No, m_window);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
