/*
 * Formats a PIT header's numbers as hex and its two texts as padded fields, joined by tabs.
 */
#include "header_line.h"

#include "core/text_fields.h"
#include "hex_format.h"

std::u16string HeaderLineText(const PitHdr& header) {
    std::u16string line;
    line += u"magic=\"" + Hex("0x%x", header.magic) + u"\"\t";
    // Two digits are a minimum: 5 gives 0x05, 300 gives 0x12c.
    line += u"count=\"" + Hex("0x%02x", header.count) + u"\"\t";
    line += u"ap_vendor=\"" + PadRight(ShortFieldToText(header.ap_vendor), 8) + u"\"\t";
    line += u"project_name=\"" + PadRight(ShortFieldToText(header.project_name), 8) + u"\"\t";
    line += u"opt=\"" + Hex("0x%08x", header.opt) + u"\"";
    return line;
}
