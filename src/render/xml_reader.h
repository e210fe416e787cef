// Reads the XML text of a table back into a header and entries. The syntax is
// parsed by libxml2 (no network, no external entity ever loaded); the reader
// walks the tree, checks every value and stops at the first problem, leaving
// a text in xml.diagnostics that names the failing step and element.
#pragma once

#include <string_view>

#include "render/pit_xml.h"

// Parses `text` into xml.header and xml.items. Returns false with the reason
// in xml.diagnostics; the header and items may then hold a partial result.
// The document stays in xml.document until the next parse.
bool ProcessXmlParse(PitXml& xml, std::u16string_view text);

// The same for the UTF-8 form of the text, as files and pipes carry it.
bool ProcessXmlParseUtf8(PitXml& xml, std::string_view utf8);
