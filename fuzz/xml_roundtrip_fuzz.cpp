// Round trip of a table through its XML form: a table built from the input
// (laid out as a PIT file, `count` set to the number of entries) is written
// with ProcessXmlMake and parsed back with ProcessXmlParse. The reader must
// give back the table, names included, wherever the XML form can carry it,
// and must refuse the text with a message where it cannot.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/pit_codec.h"
#include "fuzz_check.h"
#include "render/xml_reader.h"
#include "render/xml_writer.h"
#include "xml_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::array<uint8_t, kPitHdrSize> head{};
    std::copy_n(data, std::min(size, kPitHdrSize), head.begin());

    PitXml xml;
    xml.header = DecodePitHdr(head);
    for (std::size_t at = kPitHdrSize; at + kPitItemSize <= size; at += kPitItemSize) {
        PitItem item =
            DecodePitItem(std::span<const uint8_t, kPitItemSize>(data + at, kPitItemSize));
        // Codes near their tables' ends: every named code, and the first code
        // past each table, which is written under the fallback name.
        item.image_type %= 3;
        item.device_type %= 7;
        item.part_type %= 11;
        item.fs_type %= 7;
        xml.items.push_back(item);
    }
    xml.header.count = static_cast<uint32_t>(xml.items.size());
    const XmlFormOutcome expected = AfterXmlForm(xml.header, xml.items);

    const std::u16string text = ProcessXmlMake(xml);
    FUZZ_CHECK(text == xml.xml_text);

    PitXml back;
    const bool parsed = ProcessXmlParse(back, text);
    FUZZ_CHECK(parsed == expected.accepted);
    if (!parsed) {
        FUZZ_CHECK(!back.diagnostics.empty());
        return 0;
    }
    FUZZ_CHECK(back.diagnostics.empty());
    FUZZ_CHECK(back.header == expected.header);
    FUZZ_CHECK(back.items == expected.items);
    return 0;
}
