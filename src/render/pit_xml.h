// The hand-over record between the table and its XML text: the header and
// entries that the writer renders or the reader fills, the text itself, the
// reader's diagnostics and the parsed document of the last parse.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/pit_records.h"

// The parsed document of the last parse; only the reader sees inside it.
struct XmlDocument;
struct XmlDocumentFree {
    void operator()(XmlDocument* document) const;
};
using XmlDocumentPtr = std::unique_ptr<XmlDocument, XmlDocumentFree>;

struct PitXml {
    PitHdr header{};
    std::vector<PitItem> items;
    std::u16string xml_text;     // the document of the last ProcessXmlMake
    std::u16string diagnostics;  // why the last ProcessXmlParse failed; empty after a success
    XmlDocumentPtr document;     // the document of the last parse (null if not well-formed)
};
