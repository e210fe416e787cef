#include "clipboard_commands.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <functional>

#include "core/pit_records.h"
#include "partition_view.h"
#include "render/row_output.h"
#include "render/text_table.h"
#include "render/xml_writer.h"

namespace {

// Puts the UTF-8 text that `render` writes on the clipboard as plain text.
// The text is made once, straight into the bytes the clipboard keeps: Qt
// hands "text/plain" to other programs as UTF-8 as it is, and reads it as
// UTF-8 when asked for the text.
void CopyRendering(const std::function<void(RowOutput&)>& render) {
    QByteArray bytes;
    RowOutput out([&bytes](std::string_view chunk) {
        bytes.append(chunk.data(), static_cast<qsizetype>(chunk.size()));
        return true;
    });
    render(out);
    out.Finish();
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

void CopyTableText(const PitTable& table, const std::vector<std::size_t>& rows,
                   NumberFormat format) {
    CopyRendering([&](RowOutput& out) { WriteTextTable(table, rows, format, out); });
}

void CopyTableXml(const PitTable& table, const std::vector<std::size_t>& rows) {
    // The header goes as held: its count is not the number of rows copied.
    CopyRendering([&](RowOutput& out) { WriteXmlDocument(table, rows, out); });
}

void CopyTextToClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

std::vector<std::size_t> CopyRows(const PartitionListView& list, const PitTable& table) {
    std::vector<std::size_t> rows;
    for (int row : list.SelectedRows()) rows.push_back(static_cast<std::size_t>(row));
    if (rows.empty()) {
        for (std::size_t row = 0; row < table.RowCount(); ++row) rows.push_back(row);
    }
    return rows;
}

QImage ListPicture(PartitionListView& list) { return list.Picture(list.SelectedRows()); }

void CopyListPicture(PartitionListView& list) {
    QGuiApplication::clipboard()->setImage(ListPicture(list));
}

void OpenCopyPopup(QWidget* parent, PartitionListView& list, const PitTable& table,
                   NumberFormat format) {
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("listPopup"));
    menu.setTitle(QStringLiteral("PIT리스트팝업메뉴"));
    const QAction* text = menu.addAction(QStringLiteral("TEXT 복사"));
    const QAction* xml = menu.addAction(QStringLiteral("XML 복사"));
    const QAction* image = menu.addAction(QStringLiteral("IMG 복사"));
    const QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == text)
        CopyTableText(table, CopyRows(list, table), format);
    else if (chosen == xml)
        CopyTableXml(table, CopyRows(list, table));
    else if (chosen == image)
        CopyListPicture(list);
}
