// What a table looks like after it went through its XML form: the writer
// renders it, the reader parses the text back. The form cannot carry
// everything (control characters, U+FFFE and U+FFFF are not XML characters;
// a name ends at its first zero byte and loses its trailing blanks; header
// texts skip their zero bytes; type codes without a name are written under the
// fallback name). This header states those limits once, for the targets that
// check the round trip.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/pit_records.h"

struct XmlFormOutcome {
    bool accepted = false;  // the reader takes the document back
    PitHdr header;          // when accepted: the header it gives
    std::vector<PitItem> items;
};

namespace xml_form {

// Control characters other than TAB, LF and CR are not XML 1.0 characters,
// not even as character references.
inline bool IsXmlControl(uint8_t byte) {
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// A name field as it comes back: its bytes up to the first zero, without
// trailing blanks. False when one of those bytes cannot be written as XML.
inline bool NameAfterXml(const NameField& field, NameField& out) {
    std::size_t end = std::find(field.begin(), field.end(), 0) - field.begin();
    out = NameField{};
    for (std::size_t i = 0; i < end; ++i) {
        if (IsXmlControl(field[i])) return false;
    }
    while (end > 0 && field[end - 1] == ' ') --end;
    std::copy_n(field.begin(), end, out.begin());
    return true;
}

// A header text as it comes back: its non-zero bytes moved to the front.
// Bytes of 0x80 and more are shown sign-extended, so 0xFE and 0xFF become
// U+FFFE and U+FFFF, which XML cannot carry.
inline bool ShortAfterXml(const ShortField& field, ShortField& out) {
    out = ShortField{};
    std::size_t n = 0;
    for (const uint8_t byte : field) {
        if (byte == 0) continue;
        if (IsXmlControl(byte) || byte >= 0xFE) return false;
        out[n++] = byte;
    }
    return true;
}

}  // namespace xml_form

// The outcome of writing `header` and `items` as XML and reading the text back.
inline XmlFormOutcome AfterXmlForm(const PitHdr& header, const std::vector<PitItem>& items) {
    using namespace xml_form;
    XmlFormOutcome out;
    out.header = header;
    if (header.magic != PIT_MAGIC || header.count == 0 || header.count != items.size()) return out;
    if (!ShortAfterXml(header.ap_vendor, out.header.ap_vendor) ||
        !ShortAfterXml(header.project_name, out.header.project_name)) {
        return out;
    }
    for (const PitItem& item : items) {
        PitItem back = item;
        if (item.image_type > 1 || item.part_type > 9) return out;  // fallback name refused
        if (back.device_type > 5) back.device_type = 0;             // fallback name is code 0
        if (back.fs_type > 5) back.fs_type = 0;
        if (!NameAfterXml(item.partname, back.partname) ||
            !NameAfterXml(item.partfile, back.partfile) ||
            !NameAfterXml(item.deltaname, back.deltaname)) {
            return out;
        }
        out.items.push_back(back);
    }
    out.accepted = true;
    return out;
}
