#include "xml_writer.h"

#include "core/text_codec.h"
#include "core/text_fields.h"
#include "hex_format.h"
#include "render/utf8_cells.h"

namespace {

// XML's special characters as references, so that any header text or name
// gives a well-formed document. TAB, LF and CR are written as character
// references because a parser turns them into blanks inside attribute values.
// Returns the reference of `c`, or null when it stands for itself.
const char* Reference(char16_t c) {
    switch (c) {
        case u'&':
            return "&amp;";
        case u'<':
            return "&lt;";
        case u'>':
            return "&gt;";
        case u'"':
            return "&quot;";
        case u'\t':
            return "&#9;";
        case u'\n':
            return "&#10;";
        case u'\r':
            return "&#13;";
        default:
            return nullptr;
    }
}

std::u16string Escape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (const char* reference = Reference(c)) {
            out.append(reference, reference + std::char_traits<char>::length(reference));
        } else {
            out += c;
        }
    }
    return out;
}

// The header line, once per document: made as wide text and converted.
std::string InfoLine(const PitHdr& header) {
    std::u16string line = u"<info magic=\"" + Hex("0x%x", header.magic);
    line += u"\" count=\"" + Hex("0x%02x", header.count);
    line += u"\" ap_vendor=\"" + Escape(ShortFieldToText(header.ap_vendor));
    line += u"\" project_name=\"" + Escape(ShortFieldToText(header.project_name));
    line += u"\" opt=\"" + Hex("0x%08x", header.opt) + u"\"/>\r\n";
    return ToUtf8(line);
}

// A code's name in quotes, with the blanks that bring it to `width` characters.
template <typename AppendName>
void AppendTypeValue(std::string& out, AppendName append_name, uint32_t code, int width) {
    out += '"';
    const std::size_t length = append_name(out, code);
    out += '"';
    AppendBlanks(out, width - static_cast<long>(length + 2));
}

// A name padded to 32 inside its quotes (padding first, so plain names keep
// their columns), then brought to `width` characters with blanks after the quote.
void AppendNameValue(std::string& out, const NameField& field, int width) {
    out += '"';
    std::size_t length = 0;  // in characters, escapes included
    std::size_t name_length = 0;
    for (const uint8_t b : field) {
        if (b == 0) break;
        ++name_length;
        if (const char* reference = Reference(b)) {
            const std::string_view text(reference);
            out += text;
            length += text.size();
        } else {
            AppendLatin1(out, b);
            ++length;
        }
    }
    const std::size_t padding = name_length < 32 ? 32 - name_length : 0;
    AppendBlanks(out, static_cast<long>(padding));
    out += '"';
    length += padding + 2;
    AppendBlanks(out, width - static_cast<long>(length));
}

void AppendHexValue(std::string& out, const char* name, uint32_t value, int digits) {
    out += name;
    out += "=\"0x";
    AppendHex(out, value, digits);
    out += '"';
}

void AppendItemLine(std::string& out, const PitItem& item) {
    out += "\t\t<item image_type=";
    AppendTypeValue(out, AppendImageTypeName, item.image_type, 4);
    out += " device_type=";
    AppendTypeValue(out, AppendDevTypeName, item.device_type, 12);
    AppendHexValue(out, " partition_id", item.partition_id, 2);
    out += " part_type=";
    AppendTypeValue(out, AppendPartTypeName, item.part_type, 12);
    out += " fs_type=";
    AppendTypeValue(out, AppendFsTypeName, item.fs_type, 12);
    AppendHexValue(out, " offset", item.offset, 8);
    AppendHexValue(out, " blklen", item.blklen, 8);
    AppendHexValue(out, " blksize", item.blksize, 8);
    AppendHexValue(out, " filesize", item.filesize, 8);
    out += " partname=";
    AppendNameValue(out, item.partname, 12);
    out += " partfile=";
    AppendNameValue(out, item.partfile, 38);
    out += " deltaname=";
    AppendNameValue(out, item.deltaname, 32);
    out += " /> \r\n";
}

// The document around the entries that `item(i)` gives for i < count.
template <typename ItemAt>
void WriteDocument(const PitHdr& header, std::size_t count, ItemAt item, RowOutput& out) {
    out.Text() += "<PIT>\r\n\t<PITHEADER>\r\n\t\t";
    out.Text() += InfoLine(header);
    out.Text() += "\t</PITHEADER>\r\n\r\n\t<PIT_ITEMS>\r\n";
    out.EndRow();
    for (std::size_t i = 0; i < count && out.Ok(); ++i) {
        AppendItemLine(out.Text(), item(i));
        out.EndRow();
    }
    out.Text() += "\t</PIT_ITEMS>\r\n</PIT>\r\n";
    out.EndRow();
}

}  // namespace

void WriteXmlDocument(const PitHdr& header, std::span<const PitItem> items, RowOutput& out) {
    WriteDocument(
        header, items.size(), [&](std::size_t i) -> const PitItem& { return items[i]; }, out);
}

void WriteXmlDocument(const PitTable& table, std::span<const std::size_t> rows, RowOutput& out) {
    WriteDocument(
        table.Header(), rows.size(),
        [&](std::size_t i) -> const PitItem& { return table.Row(rows[i]); }, out);
}

std::u16string MakeTabIndent(int n) { return std::u16string(n > 0 ? n : 0, u'\t'); }

std::u16string ProcessXmlMake(PitXml& xml) {
    std::string document;
    document.reserve(420 * (xml.items.size() + 2));
    RowOutput out(document);
    WriteXmlDocument(xml.header, xml.items, out);
    xml.xml_text = FromUtf8(document);
    return xml.xml_text;
}
