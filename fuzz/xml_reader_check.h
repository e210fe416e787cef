// The checks shared by the two XML reader targets: what ProcessXmlParse must
// give for any text, and that an accepted table survives being written and
// read again.
#pragma once

#include <string_view>

#include "core/code_names.h"
#include "fuzz_check.h"
#include "render/xml_reader.h"
#include "render/xml_writer.h"
#include "xml_form.h"

inline void CheckXmlReader(std::u16string_view text) {
    // The header the caller puts in before a parse; a document whose
    // PITHEADER has no <info> keeps it.
    PitHdr before;
    before.magic = PIT_MAGIC;
    before.count = 2;
    before.ap_vendor = {'B', 'E', 'F', 'O', 'R', 'E'};

    PitXml xml;
    xml.header = before;
    const bool parsed = ProcessXmlParse(xml, text);
    if (!parsed) {
        FUZZ_CHECK(!xml.diagnostics.empty());
        return;
    }
    FUZZ_CHECK(xml.diagnostics.empty());
    FUZZ_CHECK(xml.items.size() == xml.header.count);
    FUZZ_CHECK(xml.header == before || (xml.header.magic == PIT_MAGIC && xml.header.count != 0));
    for (const PitItem& item : xml.items) {
        FUZZ_CHECK(item.image_type <= LastImageTypeCode());
        FUZZ_CHECK(item.device_type <= LastDevTypeCode());
        FUZZ_CHECK(item.part_type <= LastPartTypeCode() && item.fs_type <= LastFsTypeCode());
    }

    // What was accepted is written again and read back.
    const XmlFormOutcome expected = AfterXmlForm(xml.header, xml.items);
    PitXml again;
    again.header = xml.header;
    again.items = xml.items;
    PitXml back;
    FUZZ_CHECK(ProcessXmlParse(back, ProcessXmlMake(again)) == expected.accepted);
    if (expected.accepted) {
        FUZZ_CHECK(back.header == expected.header);
        FUZZ_CHECK(back.items == expected.items);
    }
}
