// The hand-over record between the table and its XML text: the header and
// entries that the writer renders or the reader fills, the text itself, the
// reader's diagnostics and the parsed document of the last parse.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/pit_records.h"

// The parsed document of the last parse; only the reader sees inside it.
// Its destructor is virtual, so a program that renders XML but never parses
// it (varn_pit, which parses in its formats module) links no XML library.
struct XmlDocument {
    XmlDocument() = default;
    virtual ~XmlDocument() = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
};
using XmlDocumentPtr = std::unique_ptr<XmlDocument>;

struct PitXml {
    PitHdr header{};
    std::vector<PitItem> items;
    std::u16string xml_text;     // the document of the last ProcessXmlMake
    std::u16string diagnostics;  // why the last ProcessXmlParse failed; empty after a success
    XmlDocumentPtr document;     // the document of the last parse (null if not well-formed)
};
