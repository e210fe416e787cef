// Edit mode of the main window: the table shown as XML text in place of the
// partition list, parsed back and applied on leaving.
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocumentFragment>

#include "clipboard_commands.h"
#include "findings_panel.h"
#include "layout_map_widget.h"
#include "main_dialog.h"
#include "message_box.h"
#include "partition_view.h"
#include "pit_document.h"
#include "render/pit_xml.h"
#include "render/xml_reader.h"
#include "render/xml_writer.h"
#include "table_commands.h"

void Cvarn_pit_viewerDlg::OnEditMode() {
    if (InEditMode())
        LeaveEditMode();
    else
        EnterEditMode();
}

void Cvarn_pit_viewerDlg::SetViewControlsEnabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_recentList, m_hexBox, m_mbBox, m_loadButton, m_saveButton, m_memoryMapButton,
             m_compareButton, m_layoutMap})
        control->setEnabled(enabled);
    m_loadAction->setEnabled(enabled);  // Ctrl+O and Ctrl+S follow their buttons
    m_saveAction->setEnabled(enabled);
    UpdateRowActions();  // the table does not change under the XML text
    // The findings are about the table in the list, not the text being edited.
    m_findingsPanel->setEnabled(enabled && LayoutFindings() != nullptr);
}

void Cvarn_pit_viewerDlg::EnterEditMode() {
    m_mode = Mode::XmlEdit;
    SetViewControlsEnabled(false);
    m_xml->header = Table().Header();
    m_xml->items = Table().Rows();
    m_xmlEdit->setPlainText(QString::fromStdU16String(ProcessXmlMake(*m_xml)));
    m_editButton->setText(QString::fromLatin1(kViewModeCaption));
    m_listArea->setCurrentWidget(m_xmlEdit);
}

void Cvarn_pit_viewerDlg::LeaveEditMode() {
    const std::u16string text = m_xmlEdit->toPlainText().toStdU16String();
    if (ProcessXmlParse(*m_xml, text)) {
        const auto answer = ShowMessage(this, QStringLiteral("Update list?"),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;  // stay in edit mode
        if (answer == QMessageBox::Yes) ApplyParsedTable();
    } else {
        const QString question = QString::fromStdU16String(m_xml->diagnostics) +
                                 QStringLiteral("Continue? (will be lost your modification)");
        if (ShowMessage(this, question, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;  // back to the text as the user left it
    }
    ReturnToViewMode();
}

void Cvarn_pit_viewerDlg::ApplyParsedTable() {
    // A successful parse holds exactly `count` entries of the kept types.
    PitTable table;
    table.SetHeader(m_xml->header);
    const std::size_t count = std::min<std::size_t>(m_xml->header.count, m_xml->items.size());
    for (std::size_t i = 0; i < count; ++i)
        if (IsKeptImageType(m_xml->items[i].image_type)) table.AppendRow(m_xml->items[i]);
    if (table.Header() == Table().Header() && table.Rows() == Table().Rows()) return;  // no step
    m_document->UndoStack().push(
        new ReplaceTableCommand(*m_document, std::move(table), tr("Apply XML edit")));
}

void Cvarn_pit_viewerDlg::ReturnToViewMode() {
    m_mode = Mode::View;
    SetViewControlsEnabled(true);
    m_editButton->setText(QString::fromLatin1(kEditModeCaption));
    m_listArea->setCurrentWidget(m_list);
}

bool Cvarn_pit_viewerDlg::FilterEditorKey(const QKeyEvent* key) {
    // The editor keeps Escape away from the dialog, and copies its selection
    // with CR LF line ends like every other text copy.
    if (key->key() == Qt::Key_Escape) return true;
    if (key->key() != Qt::Key_C || key->modifiers() != Qt::ControlModifier) return false;
    const QTextCursor cursor = m_xmlEdit->textCursor();
    if (cursor.hasSelection()) {
        QString text = cursor.selection().toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        CopyTextToClipboard(text);
    }
    return true;
}
