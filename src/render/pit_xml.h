// The hand-over record between the table and its XML text: the header and
// entries that the writer renders or the reader fills, the text itself, the
// reader's diagnostics and the parsed document of the last parse.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pit_records.h"

// Frees a libxml2 document.
struct XmlDocFree {
    void operator()(xmlDoc* document) const;
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

struct PitXml {
    PitHdr header{};
    std::vector<PitItem> items;
    std::u16string xml_text;     // the document of the last ProcessXmlMake
    std::u16string diagnostics;  // why the last ProcessXmlParse failed; empty after a success
    XmlDocPtr document;          // the libxml2 document of the last parse (null if not well-formed)
};
