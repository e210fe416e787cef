#include "xml_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <array>
#include <climits>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/code_names.h"
#include "core/text_codec.h"
#include "core/text_fields.h"

struct XmlDocument {
    explicit XmlDocument(xmlDoc* parsed) : doc(parsed) {}
    ~XmlDocument() { xmlFreeDoc(doc); }
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    xmlDoc* doc;
};

void XmlDocumentFree::operator()(XmlDocument* document) const { delete document; }

namespace {

// The PIT elements of a document, in document order.
using XmlNodeList = std::vector<xmlNode*>;

// No network access and no parser messages on standard error. Entities are
// never substituted by the parser and no DTD is loaded, so no external entity
// is ever read.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

constexpr std::size_t kInfoAttrCount = 5;
constexpr std::size_t kItemAttrCount = 12;

// Attribute names of <info> and <item>, in the order in which they are read.
constexpr std::array<std::u16string_view, kInfoAttrCount> kInfoAttrNames = {
    u"magic", u"count", u"ap_vendor", u"project_name", u"opt"};

constexpr std::array<std::u16string_view, kItemAttrCount> kItemAttrNames = {
    u"image_type", u"device_type", u"partition_id", u"part_type", u"fs_type",  u"offset",
    u"blklen",     u"blksize",     u"filesize",     u"partname",  u"partfile", u"deltaname"};

enum ItemAttr {
    kImageType,
    kDeviceType,
    kPartitionId,
    kPartType,
    kFsType,
    kOffset,
    kBlkLen,
    kBlkSize,
    kFileSize,
    kPartName,
    kPartFile,
    kDeltaName,
};

std::u16string FromXmlChars(const xmlChar* text) {
    return text == nullptr ? std::u16string() : FromUtf8(reinterpret_cast<const char*>(text));
}

std::string_view XmlView(const xmlChar* text) {
    return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

// The name as written in the document, with its namespace prefix if it has one.
std::u16string QualifiedName(const xmlChar* name, const xmlNs* ns) {
    std::u16string qualified;
    if (ns != nullptr && ns->prefix != nullptr) qualified = FromXmlChars(ns->prefix) + u":";
    return qualified + FromXmlChars(name);
}

// Compares a prefixed name with a UTF-8 name without building it.
bool QualifiedNameEquals(const xmlChar* name, const xmlNs* ns, std::string_view wanted) {
    if (ns != nullptr && ns->prefix != nullptr) {
        const std::string_view prefix = XmlView(ns->prefix);
        if (wanted.size() <= prefix.size() || !wanted.starts_with(prefix) ||
            wanted[prefix.size()] != ':') {
            return false;
        }
        wanted.remove_prefix(prefix.size() + 1);
    }
    return XmlView(name) == wanted;
}

// The fixed name a DOM gives a node that has no name of its own, or null.
const char* FixedNodeName(const xmlNode* node) {
    switch (node->type) {
        case XML_TEXT_NODE:
            return "#text";
        case XML_CDATA_SECTION_NODE:
            return "#cdata-section";
        case XML_COMMENT_NODE:
            return "#comment";
        default:
            return nullptr;
    }
}

// A node's name as a DOM names it: the tag name of an element, fixed names
// for text, CDATA and comments, the target of a processing instruction.
std::u16string NodeName(const xmlNode* node) {
    if (node->type == XML_ELEMENT_NODE) return QualifiedName(node->name, node->ns);
    if (const char* fixed = FixedNodeName(node)) return FromUtf8(fixed);
    return FromXmlChars(node->name);
}

// NodeName(node) == wanted (UTF-8), without building the name.
bool NodeNameEquals(const xmlNode* node, std::string_view wanted) {
    if (node->type == XML_ELEMENT_NODE) return QualifiedNameEquals(node->name, node->ns, wanted);
    if (const char* fixed = FixedNodeName(node)) return wanted == fixed;
    return XmlView(node->name) == wanted;
}

bool IsElementNamed(const xmlNode* node, std::string_view name) {
    return node->type == XML_ELEMENT_NODE && QualifiedNameEquals(node->name, node->ns, name);
}

// Text nodes of white space only are layout, not content.
bool IsBlankText(const xmlNode* node) {
    if (node->type != XML_TEXT_NODE) return false;
    for (const xmlChar* p = node->content; p != nullptr && *p != 0; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
    }
    return true;
}

// The child nodes that count: every child but blank text.
std::vector<xmlNode*> ChildNodes(xmlNode* node) {
    std::vector<xmlNode*> children;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (!IsBlankText(child)) children.push_back(child);
    }
    return children;
}

// The node's markup in one line, for messages.
std::u16string Markup(xmlNode* node) {
    xmlBuffer* buffer = xmlBufferCreate();
    if (buffer == nullptr) return {};
    xmlNodeDump(buffer, node->doc, node, 0, 0);
    std::u16string markup = FromXmlChars(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    return markup;
}

// Every element named `name` in document order. Entity references are not
// entered: their content belongs to the entity declaration. Fails only when
// memory runs out.
bool ElementsByTagName(const XmlDocument* document, std::string_view name, XmlNodeList& elements) {
    elements.clear();
    if (document == nullptr) return true;
    try {
        xmlNode* node = xmlDocGetRootElement(document->doc);
        while (node != nullptr) {
            if (IsElementNamed(node, name)) elements.push_back(node);
            if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
                node = node->children;
                continue;
            }
            while (node != nullptr && node->next == nullptr) {
                node = node->parent;
                if (node != nullptr && node->type != XML_ELEMENT_NODE) node = nullptr;
            }
            if (node != nullptr) node = node->next;
        }
    } catch (const std::bad_alloc&) {
        elements.clear();
        return false;
    }
    return true;
}

// Parses the UTF-8 form of the text. A text that is not well-formed, or too
// long for the parser, gives no document.
bool LoadDocument(std::u16string_view text, XmlDocumentPtr& document) {
    xmlParserCtxt* context = xmlNewParserCtxt();
    if (context == nullptr) return false;
    // Some parser errors (a text node over the parser's size limit) bypass
    // XML_PARSE_NOERROR and go to the generic handler, which prints on
    // standard error; a structured handler on the context takes them all.
    context->sax->serror = [](void*, xmlErrorPtr) {};
    const std::string utf8 = ToUtf8(text);
    if (utf8.size() <= static_cast<std::size_t>(INT_MAX)) {
        xmlDoc* parsed = xmlCtxtReadMemory(context, utf8.data(), static_cast<int>(utf8.size()),
                                           nullptr, "UTF-8", kParseOptions);
        if (parsed != nullptr) document.reset(new XmlDocument(parsed));
    }
    xmlFreeParserCtxt(context);
    return true;
}

// The value as N bytes: the low 8 bits of each UTF-16 code unit, zeros after
// the text, characters from position N on dropped.
template <std::size_t N>
std::array<uint8_t, N> TextToBytes(std::u16string_view value) {
    std::array<uint8_t, N> field{};
    for (std::size_t i = 0; i < N && i < value.size(); ++i) {
        field[i] = static_cast<uint8_t>(value[i] & 0xFF);
    }
    return field;
}

// A name without the blanks that pad it to its column.
NameField NameToField(std::u16string_view value) {
    const std::size_t end = value.find_last_not_of(u' ');
    return TextToBytes<kNameFieldSize>(
        value.substr(0, end == std::u16string_view::npos ? 0 : end + 1));
}

// A table of code names: the name of each code and the last code it names.
struct CodeNameTable {
    std::u16string (*name_of)(uint32_t);
    uint32_t (*last_code)();
};

// The first code of the table whose name equals the value exactly. On no
// match, the rejection report listing every name tried.
bool NameToCode(PitXml& xml, std::u16string_view value, std::u16string_view attr_name,
                CodeNameTable table, std::u16string_view separator, uint32_t& code) {
    const auto name_of = table.name_of;
    const uint32_t last = table.last_code();
    for (uint32_t c = 0; c <= last; ++c) {
        if (name_of(c) == value) {
            code = c;
            return true;
        }
    }
    std::u16string& d = xml.diagnostics;
    d += u"ProcessXmlParse_PitItem : attr ";
    d += attr_name;
    d += separator;
    d += value;
    d += u"\r\n{\t\r\n";
    for (uint32_t c = 0; c <= last; ++c) d += u"\t" + name_of(c) + u",\r\n";
    d += u"}\r\n\r\n";
    return false;
}

// --- The reading steps ------------------------------------------------------

// The first child element named `name` of the first node of the list, or null.
xmlNode* FindChildElement(const XmlNodeList& pNodeList, std::u16string_view name) {
    if (pNodeList.empty()) return nullptr;
    const std::string wanted = ToUtf8(name);
    for (xmlNode* child = pNodeList.front()->children; child != nullptr; child = child->next) {
        if (IsElementNamed(child, wanted)) return child;
    }
    return nullptr;
}

// The first attribute of `element` named `name`, or null.
xmlAttr* FindAttribute(xmlNode* element, std::u16string_view name) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE) return nullptr;
    const std::string wanted = ToUtf8(name);
    for (xmlAttr* attr = element->properties; attr != nullptr; attr = attr->next) {
        if (QualifiedNameEquals(attr->name, attr->ns, wanted)) return attr;
    }
    return nullptr;
}

// Sets values[i] to the value of the attribute names[i] of `element`; fails
// at the first missing one.
bool ProcessXmlParse_Attrlist(PitXml& xml, xmlNode* element,
                              std::span<const std::u16string_view> names,
                              std::span<std::u16string> values) {
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        xmlAttr* attr = FindAttribute(element, names[i]);
        if (attr == nullptr) {
            xml.diagnostics += u"ProcessXmlParse_Attrlist : ";
            xml.diagnostics += names[i];
            xml.diagnostics += u" fail.\r\n\r\n" + Markup(element) + u"\r\n\r\n";
            return false;
        }
        // A value held by one text node (the usual case) is read in place;
        // a value split by references is joined by libxml2.
        const xmlNode* text = attr->children;
        if (text != nullptr && text->next == nullptr && text->type == XML_TEXT_NODE) {
            values[i] = FromXmlChars(text->content);
            continue;
        }
        xmlChar* value = xmlNodeListGetString(attr->doc, attr->children, 1);
        values[i] = FromXmlChars(value);
        xmlFree(value);
    }
    return true;
}

// Converts the five <info> values into xml.header (all 28 bytes are zeroed first).
bool ProcessXmlParse_PitHdr(PitXml& xml, std::u16string_view magic, std::u16string_view count,
                            std::u16string_view ap_vendor, std::u16string_view project_name,
                            std::u16string_view opt) {
    xml.header = PitHdr{};
    // Empty header texts are accepted: a header whose texts are all zero bytes
    // is written with empty values and must read back.
    if (magic.empty()) {
        xml.diagnostics += u"ProcessXmlParse_PitHdr : attr magic fail.\r\n";
        return false;
    }
    if (count.empty()) {
        xml.diagnostics += u"ProcessXmlParse_PitHdr : attr count fail.\r\n";
        return false;
    }
    xml.header.magic = HexTextToValue(magic);
    if (xml.header.magic != PIT_MAGIC) {
        xml.diagnostics += u"ProcessXmlParse_PitHdr : attr magic value fail.\r\n";
        return false;
    }
    xml.header.count = HexTextToValue(count);
    if (xml.header.count == 0) {
        xml.diagnostics += u"ProcessXmlParse_PitHdr : attr count fail.\r\n";
        return false;
    }
    xml.header.opt = HexTextToValue(opt);
    xml.header.ap_vendor = TextToBytes<kShortFieldSize>(ap_vendor);
    xml.header.project_name = TextToBytes<kShortFieldSize>(project_name);
    return true;
}

// Header step: reads the <info> children of the first PITHEADER of the first
// PIT element. Without children the header keeps the value it had.
bool ProcessXmlParse_PitHdr(PitXml& xml, const XmlNodeList& pNodeList) {
    xmlNode* header = FindChildElement(pNodeList, u"PITHEADER");
    if (header == nullptr) {
        xml.diagnostics += u"ProcessXmlParse_PitHdr : <PITHEADER> fail.\r\n";
        return false;
    }
    for (xmlNode* child : ChildNodes(header)) {
        if (!NodeNameEquals(child, "info")) {
            xml.diagnostics +=
                u"ProcessXmlParse_PitHdr : info parse fail - " + NodeName(child) + u"\r\n";
            return false;
        }
        std::array<std::u16string, kInfoAttrCount> v;
        if (!ProcessXmlParse_Attrlist(xml, child, kInfoAttrNames, v)) return false;
        if (!ProcessXmlParse_PitHdr(xml, v[0], v[1], v[2], v[3], v[4])) {
            xml.diagnostics += u"ProcessXmlParse_PitHdr(strings) \r\n";
            return false;
        }
    }
    return true;
}

// Converts the twelve <item> values (in the order of kItemAttrNames) into one
// entry and appends it to xml.items. `names` are used in messages.
bool ProcessXmlParse_PitItem(PitXml& xml, std::span<const std::u16string, kItemAttrCount> values,
                             std::span<const std::u16string_view, kItemAttrCount> names) {
    for (std::size_t i = 0; i < kItemAttrCount; ++i) {
        if (i != kDeltaName && values[i].empty()) {
            xml.diagnostics += u"ProcessXmlParse_PitItem : attr ";
            xml.diagnostics += names[i];
            xml.diagnostics += u" fail.\r\n";
            return false;
        }
    }
    PitItem item{};
    if (!NameToCode(xml, values[kImageType], names[kImageType],
                    {GetImageTypeName, LastImageTypeCode}, u" fail  : ", item.image_type) ||
        !NameToCode(xml, values[kDeviceType], names[kDeviceType], {GetDevTypeName, LastDevTypeCode},
                    u" fail : ", item.device_type)) {
        return false;
    }
    item.partition_id = HexTextToValue(values[kPartitionId]);
    if (!NameToCode(xml, values[kPartType], names[kPartType], {GetPartTypeName, LastPartTypeCode},
                    u" fail : ", item.part_type) ||
        !NameToCode(xml, values[kFsType], names[kFsType], {GetFsTypeName, LastFsTypeCode},
                    u" fail : ", item.fs_type)) {
        return false;
    }
    item.offset = HexTextToValue(values[kOffset]);
    item.blklen = HexTextToValue(values[kBlkLen]);
    item.blksize = HexTextToValue(values[kBlkSize]);
    item.filesize = HexTextToValue(values[kFileSize]);
    // The blanks that pad a name to its column are not part of the name.
    item.partname = NameToField(values[kPartName]);
    item.partfile = NameToField(values[kPartFile]);
    item.deltaname = NameToField(values[kDeltaName]);
    xml.items.push_back(item);
    return true;
}

// Item step: empties xml.items and appends one entry per <item> child of the
// first PIT_ITEMS; their number must equal xml.header.count.
bool ProcessXmlParse_PitItem(PitXml& xml, const XmlNodeList& pNodeList) {
    xml.items.clear();
    xmlNode* items = FindChildElement(pNodeList, u"PIT_ITEMS");
    if (items == nullptr) {
        xml.diagnostics += u"ProcessXmlParse_PitItem : <PIT_ITEMS> fail.\r\n";
        return false;
    }
    const std::vector<xmlNode*> children = ChildNodes(items);
    if (children.size() != xml.header.count) {
        xml.diagnostics += u"ProcessXmlParse_PitItem : item count fail.\r\n";
        return false;
    }
    xml.items.reserve(children.size());
    for (xmlNode* child : children) {
        if (!NodeNameEquals(child, "item")) {
            xml.diagnostics += u"ProcessXmlParse_PitItem : item parse fail - " + NodeName(child) +
                               u"\r\n\r\n" + Markup(child) + u"\r\n\r\n";
            return false;
        }
        std::array<std::u16string, kItemAttrCount> values;
        if (!ProcessXmlParse_Attrlist(xml, child, kItemAttrNames, values)) return false;
        if (!ProcessXmlParse_PitItem(xml, values, kItemAttrNames)) {
            xml.diagnostics +=
                u"ProcessXmlParse_PitItem(strings) \r\n\r\n" + Markup(child) + u"\r\n\r\n";
            return false;
        }
    }
    return true;
}

}  // namespace

bool ProcessXmlParse(PitXml& xml, std::u16string_view text) {
    xml.diagnostics.clear();
    xml.document.reset();
    if (!LoadDocument(text, xml.document)) {
        xml.diagnostics += u"XML engine init fail\r\n";
        return false;
    }
    XmlNodeList pNodeList;
    if (!ElementsByTagName(xml.document.get(), "PIT", pNodeList)) {
        xml.diagnostics += u"<PIT> error\r\n";
        return false;
    }
    if (!ProcessXmlParse_PitHdr(xml, pNodeList)) {
        xml.diagnostics += u"ProcessXmlParse_PitHdr(pNodeList) fail\r\n\r\n";
        return false;
    }
    if (!ProcessXmlParse_PitItem(xml, pNodeList)) {
        xml.diagnostics += u"ProcessXmlParse_PitItem(pNodeList) fail\r\n\r\n";
        return false;
    }
    return true;
}
