// The XML text of a table header and its entries, laid out in fixed columns
// so that the item lines line up in a fixed-pitch font.
#pragma once

#include <string>

#include "render/pit_xml.h"

// Renders xml.header and xml.items; the text replaces xml.xml_text and is also
// returned. Header texts and names are padded first and then escaped, so lines
// without XML's special characters keep their columns and every line parses.
std::u16string ProcessXmlMake(PitXml& xml);

// `n` TAB characters (none for n <= 0).
std::u16string MakeTabIndent(int n);
