// Reads the XML text of a table back into a header and entries. The syntax is
// parsed by libxml2 (no network, no external entity ever loaded); the reader
// walks the tree, checks every value and stops at the first problem, leaving
// a text in xml.diagnostics that names the failing step and element.
#pragma once

#include <libxml/tree.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/pit_xml.h"

// The PIT elements of a document, in document order.
using XmlNodeList = std::vector<xmlNode*>;

inline constexpr std::size_t kInfoAttrCount = 5;
inline constexpr std::size_t kItemAttrCount = 12;

// Attribute names of <info> and <item>, in the order in which they are read.
const std::array<std::u16string_view, kInfoAttrCount>& InfoAttrNames();
const std::array<std::u16string_view, kItemAttrCount>& ItemAttrNames();

// Parses `text` into xml.header and xml.items. Returns false with the reason
// in xml.diagnostics; the header and items may then hold a partial result.
// The document stays in xml.document until the next parse.
bool ProcessXmlParse(PitXml& xml, std::u16string_view text);

// Header step: reads the <info> children of the first PITHEADER of the first
// PIT element. Without children the header keeps the value it had.
bool ProcessXmlParse_PitHdr(PitXml& xml, const XmlNodeList& pNodeList);

// Converts the five <info> values into xml.header (all 28 bytes are zeroed first).
bool ProcessXmlParse_PitHdr(PitXml& xml, std::u16string_view magic, std::u16string_view count,
                            std::u16string_view ap_vendor, std::u16string_view project_name,
                            std::u16string_view opt);

// Item step: empties xml.items and appends one entry per <item> child of the
// first PIT_ITEMS; their number must equal xml.header.count.
bool ProcessXmlParse_PitItem(PitXml& xml, const XmlNodeList& pNodeList);

// Converts the twelve <item> values (in the order of ItemAttrNames) into one
// entry and appends it to xml.items. `names` are used in messages.
bool ProcessXmlParse_PitItem(PitXml& xml, std::span<const std::u16string, kItemAttrCount> values,
                             std::span<const std::u16string_view, kItemAttrCount> names);

// Sets values[i] to the value of the attribute names[i] of `element`; fails
// at the first missing one.
bool ProcessXmlParse_Attrlist(PitXml& xml, xmlNode* element,
                              std::span<const std::u16string_view> names,
                              std::span<std::u16string> values);

// The first child element named `name` of the first node of the list, or null.
xmlNode* FindChildElement(const XmlNodeList& pNodeList, std::u16string_view name);

// The first attribute of `element` named `name`, or null.
xmlAttr* FindAttribute(xmlNode* element, std::u16string_view name);
