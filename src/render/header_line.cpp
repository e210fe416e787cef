#include "header_line.h"

#include "ascii_format.h"
#include "core/text_fields.h"

namespace {

std::u16string Hex(const char* format, uint32_t value) {
    return FormatAscii(format, static_cast<unsigned>(value));
}

}  // namespace

std::u16string HeaderLineText(const PitHdr& header) {
    std::u16string line;
    line += u"magic=\"" + Hex("0x%x", header.magic) + u"\"\t";
    line += u"count=\"" + Hex("0x%02x", header.count) + u"\"\t";
    line += u"ap_vendor=\"" + PadRight(ShortFieldToText(header.ap_vendor), 8) + u"\"\t";
    line += u"project_name=\"" + PadRight(ShortFieldToText(header.project_name), 8) + u"\"\t";
    line += u"opt=\"" + Hex("0x%08x", header.opt) + u"\"";
    return line;
}
