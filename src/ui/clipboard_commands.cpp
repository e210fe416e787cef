// The copy commands of the main window: the popup menu of the partition list
// and its text, XML and picture copies.
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

#include "main_dialog.h"
#include "partition_model.h"
#include "partition_view.h"
#include "render/text_table.h"
#include "render/xml_writer.h"

std::vector<std::size_t> Cvarn_pit_viewerDlg::CollectCopyRows() const {
    std::vector<std::size_t> rows;
    for (int row : m_list->SelectedRows()) rows.push_back(static_cast<std::size_t>(row));
    if (rows.empty()) {
        for (std::size_t row = 0; row < Table().RowCount(); ++row) rows.push_back(row);
    }
    return rows;
}

void Cvarn_pit_viewerDlg::CopyTextToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);  // replaces the whole clipboard content
}

void Cvarn_pit_viewerDlg::OnTextCopy() {
    const std::vector<std::size_t> rows = CollectCopyRows();
    CopyTextToClipboard(QString::fromStdU16String(MakeTextTable(Table(), rows, Format())));
}

void Cvarn_pit_viewerDlg::OnXmlCopy() {
    // The header goes as held: its count is not the number of rows copied.
    m_xml.header = Table().Header();
    m_xml.items.clear();
    for (std::size_t row : CollectCopyRows()) m_xml.items.push_back(Table().Row(row));
    CopyTextToClipboard(QString::fromStdU16String(ProcessXmlMake(m_xml)));
}

QImage Cvarn_pit_viewerDlg::CapturePicture() { return m_list->Picture(m_list->SelectedRows()); }

void Cvarn_pit_viewerDlg::OnImgCopy() { QGuiApplication::clipboard()->setImage(CapturePicture()); }

void Cvarn_pit_viewerDlg::OpenListPopup() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("listPopup"));
    menu.setTitle(QStringLiteral("PIT리스트팝업메뉴"));
    const QAction* text = menu.addAction(QStringLiteral("TEXT 복사"));
    const QAction* xml = menu.addAction(QStringLiteral("XML 복사"));
    const QAction* image = menu.addAction(QStringLiteral("IMG 복사"));
    const QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == text)
        OnTextCopy();
    else if (chosen == xml)
        OnXmlCopy();
    else if (chosen == image)
        OnImgCopy();
}
