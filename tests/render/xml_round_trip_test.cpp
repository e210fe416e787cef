// Tables written as XML and read back: the reader must give back the header
// and the entries the writer was given, for any bytes the XML form can carry.
#include <gtest/gtest.h>

#include <random>

#include "core/text_codec.h"
#include "pit_fixtures.h"
#include "render/xml_reader.h"
#include "render/xml_writer.h"

namespace {

using fixtures::Name;
using fixtures::Short;

// XML 1.0 has no form for these control characters, not even as references.
bool IsUncarriedControl(uint8_t b) { return b < 0x20 && b != '\t' && b != '\n' && b != '\r'; }

// A name the XML form carries: no control byte it cannot write, no blank at
// the end (blanks pad names and are dropped on reading).
NameField CarriedName(NameField field) {
    for (uint8_t& b : field) {
        if (IsUncarriedControl(b) && b != 0) b = '_';
    }
    std::size_t end = 0;
    while (end < field.size() && field[end] != 0) ++end;
    while (end > 0 && field[end - 1] == ' ') field[--end] = 0;
    for (std::size_t i = end; i < field.size(); ++i) field[i] = 0;
    return field;
}

// A header text the XML form carries: its bytes without zeros in between
// (zero bytes are skipped when written), and no 0xFE, 0xFF (written as
// U+FFFE, U+FFFF) or uncarried control byte.
ShortField CarriedShort(const ShortField& field) {
    ShortField out{};
    std::size_t n = 0;
    for (uint8_t b : field) {
        if (b == 0) continue;
        if (b == 0xFE || b == 0xFF || IsUncarriedControl(b)) b = '_';
        out[n++] = b;
    }
    return out;
}

TEST(XmlRoundTrip, RandomTablesComeBackUnchanged) {
    std::mt19937 rng(20261215);
    const NameField special[] = {
        Name(""),
        Name("A&B"),
        Name("\"quoted\""),
        Name("<tag>"),
        Name("&amp; &lt;"),
        Name("\x80\x9F\xA0\xFF\xE9"),
        Name("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"),  // 32 bytes, no zero byte
        Name("tab\there\nline\rcr"),
        Name("  leading"),
        Name("\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF"
             "\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF"),
    };
    std::uniform_int_distribution<int> pick(0, 2 * static_cast<int>(std::size(special)) - 1);
    const auto maybe_special = [&](NameField& field) {
        const int i = pick(rng);
        if (i < static_cast<int>(std::size(special))) field = special[i];
        field = CarriedName(field);
    };
    std::uniform_int_distribution<std::size_t> rows(1, 12);
    std::uniform_int_distribution<int> coin(0, 9);
    for (int round = 0; round < 3000; ++round) {
        const PitTable table = fixtures::RandomTable(rng, rows(rng));
        PitXml written;
        written.header = table.Header();
        written.header.ap_vendor = CarriedShort(written.header.ap_vendor);
        written.header.project_name = CarriedShort(written.header.project_name);
        if (coin(rng) == 0) written.header.ap_vendor = written.header.project_name = {};
        for (PitItem item : table.Rows()) {
            // Codes that have names; the fallback names are tested on their own.
            item.device_type %= 6;
            item.part_type %= 10;
            item.fs_type %= 6;
            maybe_special(item.partname);
            maybe_special(item.partfile);
            maybe_special(item.deltaname);
            written.items.push_back(item);
        }
        ProcessXmlMake(written);

        PitXml read;
        // Through UTF-8, as the text travels through files and pipes.
        ASSERT_TRUE(ProcessXmlParse(read, FromUtf8(ToUtf8(written.xml_text))))
            << "round " << round << "\n"
            << ToUtf8(read.diagnostics) << ToUtf8(written.xml_text);
        ASSERT_TRUE(read.header == written.header) << "round " << round;
        ASSERT_TRUE(read.items == written.items) << "round " << round;
    }
}

// What the XML form cannot carry, and what then happens.
TEST(XmlRoundTrip, KnownLimits) {
    PitItem item;
    item.device_type = 2;
    item.part_type = 5;
    item.partname = Name("NAME  ");
    item.partfile = Name("file");
    PitHdr header;
    header.magic = PIT_MAGIC;
    header.count = 1;
    header.ap_vendor = {'A', 0, 'B', 0, 0, 0, 0, 0};

    PitXml xml;
    xml.header = header;
    xml.items = {item};
    ProcessXmlMake(xml);
    ASSERT_TRUE(ProcessXmlParse(xml, xml.xml_text)) << ToUtf8(xml.diagnostics);
    EXPECT_TRUE(xml.header.ap_vendor == Short("AB"));    // inner zero bytes move behind
    EXPECT_TRUE(xml.items[0].partname == Name("NAME"));  // trailing blanks are dropped

    const struct {
        const char* what;
        PitHdr header;
        PitItem item;
    } refused[] = {
        {"header byte 0xFE",
         [&] {
             PitHdr h = header;
             h.ap_vendor[0] = 0xFE;
             return h;
         }(),
         item},
        {"header byte 0xFF",
         [&] {
             PitHdr h = header;
             h.project_name[3] = 0xFF;
             return h;
         }(),
         item},
        {"control byte in a header text",
         [&] {
             PitHdr h = header;
             h.ap_vendor[1] = 0x01;
             return h;
         }(),
         item},
        {"control byte in a name", header,
         [&] {
             PitItem i = item;
             i.partfile[0] = 0x1F;
             return i;
         }()},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        PitXml limit;
        limit.header = c.header;
        limit.items = {c.item};
        ProcessXmlMake(limit);
        EXPECT_FALSE(ProcessXmlParse(limit, limit.xml_text));
        EXPECT_EQ(limit.diagnostics,
                  u"ProcessXmlParse_PitHdr : <PITHEADER> fail.\r\n"
                  u"ProcessXmlParse_PitHdr(pNodeList) fail\r\n\r\n");
    }
}

}  // namespace
