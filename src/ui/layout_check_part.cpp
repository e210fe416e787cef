#include "layout_check_part.h"

#include <QAction>
#include <QMessageBox>

#include "findings_panel.h"
#include "layout/layout_check.h"
#include "layout/row_findings.h"
#include "message_box.h"
#include "pit_document.h"

namespace {

// Error messages named one by one in the question before saving.
constexpr std::size_t kMaxNamedErrors = 5;

// Before the first load the window holds an empty table with an all-zero
// header: there is nothing to check yet.
bool NothingToCheck(const PitTable& table) {
    return table.RowCount() == 0 && table.Header() == PitHdr{};
}

}  // namespace

LayoutCheckPart::LayoutCheckPart(PitDocument& document, QWidget* window)
    : WindowPart(window), m_document(document), m_window(window) {
    m_panel = new FindingsPanel(window);
    connect(m_panel, &FindingsPanel::RowsChosen, this, &LayoutCheckPart::RowsChosen);
    m_showAction = new QAction(QStringLiteral("&Check: list of findings..."), this);
    m_showAction->setObjectName(QStringLiteral("showFindingsAction"));
    connect(m_showAction, &QAction::triggered, m_panel, &FindingsPanel::ShowList);
    connect(&m_document, &PitDocument::TableChanged, this, [this] { Recheck(); });
    UpdatePanelEnabled();
}

void LayoutCheckPart::Recheck() {
    const PitTable& table = m_document.Table();
    if (NothingToCheck(table)) {
        m_findings.reset();
    } else {
        m_findings = std::make_shared<const RowFindings>(CheckLayout(table.Header(), table.Rows()),
                                                         table.RowCount());
    }
    m_panel->SetFindings(m_findings);
    UpdatePanelEnabled();
    emit FindingsChanged(m_findings);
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
    std::shared_ptr<const RowFindings> findings = m_findings;
    if (!findings) {
        const PitTable& table = m_document.Table();
        findings = std::make_shared<const RowFindings>(CheckLayout(table.Header(), table.Rows()),
                                                       table.RowCount());
    }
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
