// The XML text of a table header and its entries, laid out in fixed columns
// so that the item lines line up in a fixed-pitch font.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "core/pit_records.h"
#include "render/pit_xml.h"
#include "render/row_output.h"

// Writes the document of `header` and `items` in UTF-8, one entry per line.
// Header texts and names are padded first and then escaped, so lines
// without XML's special characters keep their columns and every line parses.
void WriteXmlDocument(const PitHdr& header, std::span<const PitItem> items, RowOutput& out);
// The same document of the chosen rows of `table`, with its header as held.
void WriteXmlDocument(const PitTable& table, std::span<const std::size_t> rows, RowOutput& out);

// Renders xml.header and xml.items; the text replaces xml.xml_text and is also
// returned.
std::u16string ProcessXmlMake(PitXml& xml);

// `n` TAB characters (none for n <= 0).
std::u16string MakeTabIndent(int n);
