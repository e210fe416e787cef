#include "xml_reader.h"

#include <libxml/SAX2.h>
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
#include "render/xml_markup_scan.h"

namespace {

// The document libxml2 parsed, freed with it.
struct ParsedDocument final : XmlDocument {
    explicit ParsedDocument(xmlDoc* parsed) : doc(parsed) {}
    ~ParsedDocument() override { xmlFreeDoc(doc); }

    xmlDoc* doc;
};

// No network access and no parser messages on standard error. Entities are
// never substituted by the parser and no DTD is loaded, so no external entity
// is ever read.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT |
    XML_PARSE_BIG_LINES;  // line numbers beyond 65535 for the fault's place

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

// The node's markup in one line, for messages.
std::u16string Markup(xmlNode* node) {
    xmlBuffer* buffer = xmlBufferCreate();
    if (buffer == nullptr) return {};
    xmlNodeDump(buffer, node->doc, node, 0, 0);
    std::u16string markup = FromXmlChars(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    return markup;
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

// Header step, one child node of PITHEADER: an <info> element whose five
// values become the header.
bool ProcessXmlParse_PitHdrChild(PitXml& xml, xmlNode* child) {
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
    return true;
}

// Item step, one child node of PIT_ITEMS: an <item> element that becomes the
// next entry of xml.items.
bool ProcessXmlParse_PitItemChild(PitXml& xml, xmlNode* child) {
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
    return true;
}

// --- Reading while the document is parsed ------------------------------------

constexpr std::u16string_view kNoHeader = u"ProcessXmlParse_PitHdr : <PITHEADER> fail.\r\n";
constexpr std::u16string_view kHeaderStepFail = u"ProcessXmlParse_PitHdr(pNodeList) fail\r\n\r\n";
constexpr std::u16string_view kItemStepFail = u"ProcessXmlParse_PitItem(pNodeList) fail\r\n\r\n";

// Reads the table out of the tree while the parser builds it, and frees each
// part of the tree once it has been read, so that a document of any size
// costs about one entry of tree at a time. The outcome is that of reading the
// whole tree in these steps: find the first PIT element in document order,
// read its first PITHEADER child (header step), then its first PIT_ITEMS
// child (item step).
//
// A node's children are handled when they are complete: when a new child
// element starts and when the node ends. Children of PITHEADER and PIT_ITEMS
// are read then; other subtrees are freed, except inside PITHEADER and
// PIT_ITEMS, whose children keep their whole markup for messages. When
// PIT_ITEMS comes before PITHEADER, its children wait for the header step.
class TableReader {
public:
    explicit TableReader(const PitHdr& header) { m_header_step.header = header; }

    // `parent`'s children are complete: a new child element is about to start.
    void BeforeChildElement(xmlNode* parent) { CompletedChildren(parent); }

    // The parser has added `element` under `parent`.
    void ElementAdded(xmlNode* element, xmlNode* parent) {
        if (m_concluded) return;
        if (m_pit == nullptr) {
            if (IsElementNamed(element, "PIT")) m_pit = element;
            return;
        }
        if (parent != m_pit) return;
        if (m_header == nullptr && IsElementNamed(element, "PITHEADER")) {
            m_header = element;
            m_header_open = true;
        } else if (m_items == nullptr && IsElementNamed(element, "PIT_ITEMS")) {
            m_items = element;
            m_items_open = true;
            m_items_wait = m_header == nullptr;
        }
    }

    // The parser has closed `element`.
    void ElementEnded(xmlNode* element) {
        CompletedChildren(element);
        if (element == m_header) m_header_open = false;
        if (element == m_items) m_items_open = false;
        if (element == m_pit && !m_concluded) Conclude();
    }

    // The outcome for a well-formed document, given to `xml`.
    bool Finish(PitXml& xml, XmlPosition& fault) {
        if (!m_concluded) Conclude();  // no PIT element
        xml.header = m_header_step.header;
        if (m_item_step_ran) xml.items = std::move(m_item_step.items);
        xml.diagnostics = std::move(m_diagnostics);
        fault = m_ok ? XmlPosition{} : m_fault;
        return m_ok;
    }

private:
    void CompletedChildren(xmlNode* parent) {
        if (m_concluded) {
            FreeChildren(parent);
        } else if (parent == m_header) {
            ReadChildren(parent, [this](xmlNode* child) { ReadHeaderChild(child); });
        } else if (parent == m_items) {
            if (!m_items_wait) {
                ReadChildren(parent, [this](xmlNode* child) { ReadItemChild(child); });
            }
        } else if (!m_header_open && !m_items_open) {
            FreeChildren(parent);
        }
    }

    // Reads each child that counts (not blank text) and frees them all.
    template <class Read>
    void ReadChildren(xmlNode* parent, const Read& read) {
        while (xmlNode* child = parent->children) {
            if (!IsBlankText(child)) read(child);
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
    }

    // Frees the children of `parent`, but not PITHEADER and PIT_ITEMS.
    void FreeChildren(xmlNode* parent) {
        xmlNode* child = parent->children;
        while (child != nullptr) {
            xmlNode* next = child->next;
            if (m_concluded || (child != m_header && child != m_items)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
            child = next;
        }
    }

    void ReadHeaderChild(xmlNode* child) {
        if (m_header_failed) return;
        if (!ProcessXmlParse_PitHdrChild(m_header_step, child)) {
            m_header_failed = true;
            m_header_fault = LineOf(child);
        }
    }

    // The line where `node` starts (the whole line: the parser keeps no column).
    static XmlPosition LineOf(const xmlNode* node) {
        if (node == nullptr) return {1, 0};
        const long line = xmlGetLineNo(node);
        return {line > 0 && line <= INT_MAX ? static_cast<int>(line) : 0, 0};
    }

    // Converts the child while the item count can still match; a failure
    // stops the converting, the counting goes on.
    void ReadItemChild(xmlNode* child) {
        if (m_header_failed) return;
        ++m_item_children;
        if (m_item_failed || m_item_children > m_header_step.header.count) return;
        if (!ProcessXmlParse_PitItemChild(m_item_step, child)) {
            m_item_failed = true;
            m_item_fault = LineOf(child);
        }
    }

    // The end of the first PIT element: the outcome of both steps.
    void Conclude() {
        m_concluded = true;
        m_diagnostics = std::move(m_header_step.diagnostics);
        if (m_header == nullptr || m_header_failed) {
            m_fault = m_header_failed ? m_header_fault : LineOf(m_pit);
            if (m_header == nullptr) m_diagnostics += kNoHeader;
            m_diagnostics += kHeaderStepFail;
            return;
        }
        m_item_step_ran = true;
        if (m_items == nullptr) {
            m_fault = LineOf(m_pit);
            m_diagnostics += u"ProcessXmlParse_PitItem : <PIT_ITEMS> fail.\r\n";
            m_diagnostics += kItemStepFail;
            return;
        }
        for (xmlNode* child = m_items->children; child != nullptr; child = child->next) {
            if (!IsBlankText(child)) ReadItemChild(child);  // children that waited for the header
        }
        if (m_item_children != m_header_step.header.count) {
            m_fault = LineOf(m_items);
            m_item_step.items.clear();
            m_diagnostics += u"ProcessXmlParse_PitItem : item count fail.\r\n";
            m_diagnostics += kItemStepFail;
            return;
        }
        if (m_item_failed) {
            m_fault = m_item_fault;
            m_diagnostics += m_item_step.diagnostics;
            m_diagnostics += kItemStepFail;
            return;
        }
        m_ok = true;
    }

    xmlNode* m_pit = nullptr;     // the first PIT element
    xmlNode* m_header = nullptr;  // its first PITHEADER child
    xmlNode* m_items = nullptr;   // its first PIT_ITEMS child
    bool m_header_open = false;
    bool m_items_open = false;
    bool m_items_wait = false;  // PIT_ITEMS came first: its children wait for the header step
    bool m_concluded = false;   // the first PIT has ended; the rest is only parsed

    PitXml m_header_step;  // the header as the header step leaves it, and its messages
    bool m_header_failed = false;
    PitXml m_item_step;  // the entries converted, and the first item failure's messages
    std::size_t m_item_children = 0;
    bool m_item_failed = false;
    bool m_item_step_ran = false;

    std::u16string m_diagnostics;
    bool m_ok = false;
    XmlPosition m_header_fault;  // the info element the header step refused
    XmlPosition m_item_fault;    // the first item element the item step refused
    XmlPosition m_fault;         // the first fault of the outcome
};

// Why a document was refused before it was read.
enum class Refusal {
    None,
    EntityDeclared,
    AttributeListDeclared,
    TooManyAttributes,
    TooManyNamespaces,
    OutOfMemory,
};

// Limits that keep the parse linear in the document's size: the parser
// compares every attribute of a start tag with every other one, and looks
// each prefix up among all namespace declarations in scope. The table's own
// elements have at most 12 attributes and no namespaces.
constexpr std::size_t kMaxAttributesPerElement = 256;
constexpr std::size_t kMaxNamespaceDeclarations = 64;

// The state of one parse, reached from the parser's callbacks through the
// context's private pointer.
struct ParseState {
    TableReader* reader = nullptr;
    Refusal refusal = Refusal::None;
    XmlPosition fault;  // where the parser found the document unreadable, or refused it
};

// Where the parser is now.
XmlPosition ParserPosition(void* context) {
    const auto* parser = static_cast<xmlParserCtxt*>(context);
    if (parser->input == nullptr) return {};
    return {parser->input->line, parser->input->col};
}

ParseState& StateOf(void* context) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxt*>(context)->_private);
}

void Refuse(void* context, Refusal refusal) {
    StateOf(context).refusal = refusal;
    if (StateOf(context).fault == XmlPosition{}) StateOf(context).fault = ParserPosition(context);
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

// Runs a step of the reader; running out of memory stops the parse (no
// exception may cross the parser's C frames).
template <class Step>
void Guarded(void* context, const Step& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        Refuse(context, Refusal::OutOfMemory);
    }
}

void OnStartElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                    const xmlChar* uri, int nb_namespaces, const xmlChar** namespaces,
                    int nb_attributes, int nb_defaulted, const xmlChar** attributes) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    xmlNode* parent = parser->node;
    TableReader& reader = *StateOf(context).reader;
    if (parent != nullptr) Guarded(context, [&] { reader.BeforeChildElement(parent); });
    xmlSAX2StartElementNs(context, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes,
                          nb_defaulted, attributes);
    if (parser->node != nullptr && parser->node != parent) {
        Guarded(context, [&] { reader.ElementAdded(parser->node, parent); });
    }
}

void OnEndElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                  const xmlChar* uri) {
    xmlNode* element = static_cast<xmlParserCtxt*>(context)->node;
    xmlSAX2EndElementNs(context, localname, prefix, uri);
    if (element != nullptr) {
        Guarded(context, [&] { StateOf(context).reader->ElementEnded(element); });
    }
}

// Entities are refused when they are declared, before any reference to them
// can be expanded.
void OnEntityDecl(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    Refuse(context, Refusal::EntityDeclared);
}

void OnUnparsedEntityDecl(void* context, const xmlChar*, const xmlChar*, const xmlChar*,
                          const xmlChar*) {
    Refuse(context, Refusal::EntityDeclared);
}

// Attribute lists are refused when they are declared: their defaults cost the
// parser time that grows with the square of their number at every start tag,
// and their types change the values read.
void OnAttributeDecl(void* context, const xmlChar*, const xmlChar*, int, int, const xmlChar*,
                     xmlEnumeration* values) {
    xmlFreeEnumeration(values);
    Refuse(context, Refusal::AttributeListDeclared);
}

// The parser reads on after an error that makes the document unreadable;
// stopping there keeps a broken document from costing more than it takes to
// find the error. No message is printed.
void OnParserError(void* context, xmlErrorPtr error) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    if (error->level == XML_ERR_FATAL || parser->wellFormed == 0) {
        ParseState& state = StateOf(context);
        if (state.fault == XmlPosition{}) state.fault = {error->line, error->int2};
        xmlStopParser(parser);
    }
}

// Attaches the reader to the parser's tree builder.
void AttachReader(xmlSAXHandler& callbacks) {
    callbacks.startElementNs = OnStartElement;
    callbacks.endElementNs = OnEndElement;
    callbacks.entityDecl = OnEntityDecl;
    callbacks.unparsedEntityDecl = OnUnparsedEntityDecl;
    callbacks.attributeDecl = OnAttributeDecl;
    // Some errors (a text node over the parser's size limit) bypass
    // XML_PARSE_NOERROR and go to the generic handler, which prints on
    // standard error; the structured handler takes them all.
    callbacks.serror = OnParserError;
}

std::u16string RefusalText(Refusal refusal) {
    const auto count = [](std::size_t n) { return FromUtf8(std::to_string(n)); };
    switch (refusal) {
        case Refusal::EntityDeclared:
            return u"ProcessXmlParse : entity declaration (<!ENTITY>) refused.\r\n";
        case Refusal::AttributeListDeclared:
            return u"ProcessXmlParse : attribute list declaration (<!ATTLIST>) refused.\r\n";
        case Refusal::TooManyAttributes:
            return u"ProcessXmlParse : element with more than " + count(kMaxAttributesPerElement) +
                   u" attributes refused.\r\n";
        case Refusal::TooManyNamespaces:
            return u"ProcessXmlParse : more than " + count(kMaxNamespaceDeclarations) +
                   u" namespace declarations refused.\r\n";
        default:
            return {};
    }
}

enum class ParseOutcome { EngineFailed, NotReadable, Read };

ParseOutcome ParseAndRead(std::string_view utf8, TableReader& reader, ParseState& state,
                          XmlDocumentPtr& document) {
    const MarkupCounts counts = CountMarkup(utf8);
    if (counts.most_attributes > kMaxAttributesPerElement) {
        state.refusal = Refusal::TooManyAttributes;
        return ParseOutcome::NotReadable;
    }
    if (counts.namespace_declarations > kMaxNamespaceDeclarations) {
        state.refusal = Refusal::TooManyNamespaces;
        return ParseOutcome::NotReadable;
    }
    xmlParserCtxt* parser = xmlNewParserCtxt();
    if (parser == nullptr) return ParseOutcome::EngineFailed;
    AttachReader(*parser->sax);
    state.reader = &reader;
    parser->_private = &state;
    xmlDoc* parsed = nullptr;
    if (utf8.size() <= static_cast<std::size_t>(INT_MAX)) {
        parsed = xmlCtxtReadMemory(parser, utf8.data(), static_cast<int>(utf8.size()), nullptr,
                                   "UTF-8", kParseOptions);
    }
    xmlFreeParserCtxt(parser);
    if (parsed == nullptr) return ParseOutcome::NotReadable;
    if (state.refusal != Refusal::None) {  // stopped by the reader: the document is not read
        xmlFreeDoc(parsed);
        return ParseOutcome::NotReadable;
    }
    document = std::make_unique<ParsedDocument>(parsed);
    return ParseOutcome::Read;
}

bool ParseUtf8(PitXml& xml, std::string_view utf8, XmlPosition& fault) {
    xml.diagnostics.clear();
    xml.document.reset();
    fault = {};
    try {
        TableReader reader(xml.header);
        ParseState state;
        switch (ParseAndRead(utf8, reader, state, xml.document)) {
            case ParseOutcome::EngineFailed:
                xml.diagnostics += u"XML engine init fail\r\n";
                return false;
            case ParseOutcome::NotReadable:
                // A refusal before the parse (too many attributes) has no place
                // from the parser: the document's start.
                fault = state.fault == XmlPosition{} ? XmlPosition{1, 1} : state.fault;
                if (state.refusal == Refusal::OutOfMemory) {
                    xml.diagnostics += u"<PIT> error\r\n";
                    return false;
                }
                xml.diagnostics += RefusalText(state.refusal);
                xml.diagnostics += kNoHeader;
                xml.diagnostics += kHeaderStepFail;
                return false;
            case ParseOutcome::Read:
                return reader.Finish(xml, fault);
        }
    } catch (const std::bad_alloc&) {
        xml.document.reset();
        xml.diagnostics = u"<PIT> error\r\n";
    }
    return false;
}

}  // namespace

bool ProcessXmlParseUtf8(PitXml& xml, std::string_view utf8) {
    XmlPosition fault;
    return ParseUtf8(xml, utf8, fault);
}

bool ProcessXmlParse(PitXml& xml, std::u16string_view text) {
    XmlPosition fault;
    return ProcessXmlParse(xml, text, fault);
}

bool ProcessXmlParse(PitXml& xml, std::u16string_view text, XmlPosition& fault) {
    std::string utf8;
    try {
        utf8 = ToUtf8(text);
    } catch (const std::bad_alloc&) {
        xml.document.reset();
        xml.diagnostics = u"<PIT> error\r\n";
        return false;
    }
    return ParseUtf8(xml, utf8, fault);
}
