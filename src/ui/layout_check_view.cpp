// The layout check in the main window: run after every change of the table,
// shown as marks on the rows and a totals line, and asked about before a
// table with errors is saved.
#include <QMessageBox>

#include "findings_panel.h"
#include "layout/layout_check.h"
#include "layout/row_findings.h"
#include "main_dialog.h"
#include "message_box.h"
#include "partition_model.h"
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

void Cvarn_pit_viewerDlg::RecheckLayout() {
    const PitTable& table = Table();
    if (NothingToCheck(table)) {
        m_findings.reset();
    } else {
        m_findings = std::make_shared<const RowFindings>(CheckLayout(table.Header(), table.Rows()),
                                                         table.RowCount());
    }
    m_model->SetFindings(m_findings);
    m_findingsPanel->SetFindings(m_findings);
    m_findingsPanel->setEnabled(m_findings != nullptr && !InEditMode());
}

bool Cvarn_pit_viewerDlg::ConfirmSaveWithErrors() {
    if (!m_findings || m_findings->Totals().errors == 0) return true;
    QString text = QStringLiteral("The table has errors: ");
    std::size_t named = 0;
    for (const Finding& finding : m_findings->All()) {
        if (finding.severity != Severity::Error) break;  // errors come first
        if (named == kMaxNamedErrors) {
            text +=
                QStringLiteral("\nand %1 more").arg(m_findings->Totals().errors - kMaxNamedErrors);
            break;
        }
        text += QLatin1Char('\n') + QString::fromStdU16String(finding.message);
        ++named;
    }
    text += QStringLiteral("\n\nSave anyway?");
    // As the program's other questions, with No as the default: saving a
    // broken table takes a deliberate Yes.
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kMessageCaption), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
