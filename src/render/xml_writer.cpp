#include "xml_writer.h"

#include "core/code_names.h"
#include "core/text_fields.h"
#include "hex_format.h"

namespace {

// XML's special characters as references, so that any header text or name
// gives a well-formed document. TAB, LF and CR are written as character
// references because a parser turns them into blanks inside attribute values.
std::u16string Escape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case u'\t':
                out += u"&#9;";
                break;
            case u'\n':
                out += u"&#10;";
                break;
            case u'\r':
                out += u"&#13;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

// A type name in quotes, with the blanks that bring it to `width` after the quote.
std::u16string TypeValue(const std::u16string& name, int width) {
    return PadRight(Quoted(name), width);
}

// A name padded to 32 inside its quotes (padding first, so plain names keep
// their columns), then brought to `width` with blanks after the quote.
std::u16string NameValue(const NameField& field, int width) {
    return PadRight(Quoted(Escape(PadRight(NameFieldToText(field), 32))), width);
}

std::u16string InfoLine(const PitHdr& header) {
    std::u16string line = u"<info magic=\"" + Hex("0x%x", header.magic);
    line += u"\" count=\"" + Hex("0x%02x", header.count);
    line += u"\" ap_vendor=\"" + Escape(ShortFieldToText(header.ap_vendor));
    line += u"\" project_name=\"" + Escape(ShortFieldToText(header.project_name));
    line += u"\" opt=\"" + Hex("0x%08x", header.opt) + u"\"/>\r\n";
    return line;
}

void AppendItemLine(std::u16string& text, const PitItem& item) {
    text += MakeTabIndent(2);
    text += u"<item image_type=" + TypeValue(GetImageTypeName(item.image_type), 4);
    text += u" device_type=" + TypeValue(GetDevTypeName(item.device_type), 12);
    text += u" partition_id=\"" + Hex("0x%02x", item.partition_id) + u"\"";
    text += u" part_type=" + TypeValue(GetPartTypeName(item.part_type), 12);
    text += u" fs_type=" + TypeValue(GetFsTypeName(item.fs_type), 12) + u" ";
    text += u"offset=\"" + Hex("0x%08x", item.offset) + u"\"";
    text += u" blklen=\"" + Hex("0x%08x", item.blklen) + u"\"";
    text += u" blksize=\"" + Hex("0x%08x", item.blksize) + u"\"";
    text += u" filesize=\"" + Hex("0x%08x", item.filesize) + u"\" ";
    text += u"partname=" + NameValue(item.partname, 12) + u" ";
    text += u"partfile=" + NameValue(item.partfile, 38) + u" ";
    text += u"deltaname=" + NameValue(item.deltaname, 32) + u" /> \r\n";
}

}  // namespace

std::u16string MakeTabIndent(int n) { return std::u16string(n > 0 ? n : 0, u'\t'); }

std::u16string ProcessXmlMake(PitXml& xml) {
    const std::u16string info = InfoLine(xml.header);
    std::u16string& text = xml.xml_text;
    text.clear();
    text.reserve(400 * (xml.items.size() + 2));
    text += MakeTabIndent(0) + u"<PIT>\r\n";
    text += MakeTabIndent(1) + u"<PITHEADER>\r\n";
    text += MakeTabIndent(2) + info;
    text += MakeTabIndent(1) + u"</PITHEADER>\r\n\r\n";
    text += MakeTabIndent(1) + u"<PIT_ITEMS>\r\n";
    for (const PitItem& item : xml.items) AppendItemLine(text, item);
    text += MakeTabIndent(1) + u"</PIT_ITEMS>\r\n";
    text += MakeTabIndent(0) + u"</PIT>\r\n";
    return text;
}
