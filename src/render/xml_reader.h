// Reads the XML text of a table back into a header and entries. The syntax is
// parsed by libxml2 (no network, no external entity ever loaded); the reader
// walks the tree, checks every value and stops at the first problem, leaving
// a text in xml.diagnostics that names the failing step and element.
#pragma once

#include <string_view>

#include "render/pit_xml.h"

// A place in the XML text: 1-based line and column (in characters); 0 where
// it is not known (a column of 0: the line as a whole).
struct XmlPosition {
    int line = 0;
    int column = 0;
    bool operator==(const XmlPosition&) const = default;
};

// Parses `text` into xml.header and xml.items. Returns false with the reason
// in xml.diagnostics; the header and items may then hold a partial result.
// The document stays in xml.document until the next parse.
bool ProcessXmlParse(PitXml& xml, std::u16string_view text);
// The same, and where the first fault is: the parser's position in a text
// that is not well-formed (or that it refused), else the line of the
// element a step refused; {0, 0} after a success.
bool ProcessXmlParse(PitXml& xml, std::u16string_view text, XmlPosition& fault);

// The same for the UTF-8 form of the text, as files and pipes carry it.
bool ProcessXmlParseUtf8(PitXml& xml, std::string_view utf8);
