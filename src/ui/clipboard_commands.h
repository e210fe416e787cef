// The copy commands of the partition list: the popup menu that Ctrl+C opens
// and its text, XML and picture copies. They need the list, the table and the
// number format, nothing else of the window.
#pragma once

#include <cstddef>
#include <vector>

#include "render/list_cells.h"

class PartitionListView;
class PitTable;
class QImage;
class QString;
class QWidget;

// Puts `text` on the clipboard, replacing all of its content.
void CopyTextToClipboard(const QString& text);

// The rows a copy takes: the selected rows in list order, or every row when
// none is selected.
std::vector<std::size_t> CopyRows(const PartitionListView& list, const PitTable& table);

// The picture that "IMG 복사" puts on the clipboard: the selected rows under
// the column header, or the visible list when no row is selected.
QImage ListPicture(PartitionListView& list);

// The popup's three copies: `rows` of `table` as the text table ("TEXT 복사")
// or as XML ("XML 복사"), and the list's picture ("IMG 복사").
void CopyTableText(const PitTable& table, const std::vector<std::size_t>& rows,
                   NumberFormat format);
void CopyTableXml(const PitTable& table, const std::vector<std::size_t>& rows);
void CopyListPicture(PartitionListView& list);

// Opens the popup at the mouse cursor and runs the copy chosen, if any.
void OpenCopyPopup(QWidget* parent, PartitionListView& list, const PitTable& table,
                   NumberFormat format);
