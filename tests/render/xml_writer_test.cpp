/*
 * Pins down the exact text that ProcessXmlMake builds from a PitXml: the frame, the header line
 * and the item lines. Header and BootItem give the tests known records, and ItemLine runs an item
 * through the writer and cuts its line out of the document. One test compares a whole document,
 * one measures where each column of an item line stands, and a table of cases changes single
 * fields to cover number widths, unknown codes, odd bytes and escaping. The remaining tests cover
 * the order of several items and MakeTabIndent.
 */
#include "render/xml_writer.h"

#include <gtest/gtest.h>

#include "core/text_codec.h"
#include "pit_fixtures.h"

namespace {

using fixtures::Name;
using fixtures::Short;

std::u16string Blanks(std::size_t n) { return std::u16string(n, u' '); }

// opt is left at its default, and the whole-frame test expects it as 0x00000000, so that default
// is part of the expected text.
PitHdr Header(uint32_t count) {
    PitHdr header;
    header.magic = PIT_MAGIC;
    header.count = count;
    header.ap_vendor = Short("COM_TAR2");
    header.project_name = Short("SM8150");
    return header;
}

// Fields not set here show up in the expected line too: image_type as "AP", blksize and filesize
// as zeros, and deltaname as 32 blanks.
PitItem BootItem() {
    PitItem item;
    item.device_type = 2;  // eMMC
    item.partition_id = 80;
    item.part_type = 5;  // Data
    item.fs_type = 1;    // Basic
    item.offset = 0x2000;
    item.blklen = 34;
    item.partname = Name("BOOT");
    item.partfile = Name("boot.img");
    return item;
}

// The item line of one entry, without its two TABs' document around it.
std::u16string ItemLine(const PitItem& item) {
    PitXml xml;
    xml.header = Header(1);
    xml.items = {item};
    const std::u16string text = ProcessXmlMake(xml);
    // The line runs from its two TABs to the next CRLF, so the blank after "/>" is kept. Without
    // an item line start would be npos and substr would throw std::out_of_range.
    const std::size_t start = text.find(u"\t\t<item ");
    const std::size_t end = text.find(u"\r\n", start);
    return text.substr(start, end - start);
}

TEST(ProcessXmlMake, EmptyItemsGiveTheWholeFrame) {
    PitXml xml;
    xml.header = Header(26);
    // Text left from an earlier run must be replaced and not added to; the last check wants the
    // field to equal the returned text.
    xml.xml_text = u"old text";
    const std::u16string text = ProcessXmlMake(xml);
    EXPECT_EQ(text,
              u"<PIT>\r\n"
              u"\t<PITHEADER>\r\n"
              u"\t\t<info magic=\"0x12349876\" count=\"0x1a\" ap_vendor=\"COM_TAR2\" "
              u"project_name=\"SM8150\" opt=\"0x00000000\"/>\r\n"
              u"\t</PITHEADER>\r\n"
              u"\r\n"
              u"\t<PIT_ITEMS>\r\n"
              u"\t</PIT_ITEMS>\r\n"
              u"</PIT>\r\n");
    EXPECT_EQ(xml.xml_text, text);
}

TEST(ProcessXmlMake, ItemLineColumns) {
    const std::u16string line = ItemLine(BootItem());
    EXPECT_EQ(line,
              u"\t\t<item image_type=\"AP\" device_type=\"eMMC\"       partition_id=\"0x50\" "
              u"part_type=\"Data\"       fs_type=\"Basic\"      offset=\"0x00002000\" "
              u"blklen=\"0x00000022\" blksize=\"0x00000000\" filesize=\"0x00000000\" "
              u"partname=\"BOOT" +
                  Blanks(28) + u"\" partfile=\"boot.img" + Blanks(24) + u"\"     deltaname=\"" +
                  Blanks(32) + u"\" /> ");
    // An assertion, because the positions below only make sense for a line of this length:
    // deltaname's value starts at 298 and takes 34, which leaves 4 characters from 332 on.
    ASSERT_EQ(line.size(), 336u);

    // Positions count from 0. value_at is the opening quote, and value_length takes in both quotes
    // and the padding, but not the one blank that separates the columns.
    const struct {
        std::u16string_view name;
        std::size_t name_at, value_at, value_length;
    } columns[] = {
        {u"image_type", 8, 19, 4},   {u"device_type", 24, 36, 12}, {u"partition_id", 49, 62, 6},
        {u"part_type", 69, 79, 12},  {u"fs_type", 92, 100, 12},    {u"offset", 113, 120, 12},
        {u"blklen", 133, 140, 12},   {u"blksize", 153, 161, 12},   {u"filesize", 174, 183, 12},
        {u"partname", 196, 205, 34}, {u"partfile", 240, 249, 38},  {u"deltaname", 288, 298, 34},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(ToUtf8(c.name));
        // The leading blank ties the match to the start of a name, and + 1 steps over it. A
        // missing name gives npos + 1, which is 0 and equals no name_at.
        const std::size_t at = line.find(u" " + std::u16string(c.name) + u"=\"") + 1;
        EXPECT_EQ(at, c.name_at);
        EXPECT_EQ(at + c.name.size() + 1, c.value_at);
        // The value with the blanks after it, up to the blank before the next name.
        const std::size_t next = line.find_first_not_of(u' ', line.find(u'"', c.value_at + 1) + 1);
        // For device_type the value opens at 36 and closes at 41, and the next name starts at 49,
        // so 49 - 1 - 36 gives 12.
        EXPECT_EQ(next - 1 - c.value_at, c.value_length);
    }
    EXPECT_EQ(line.substr(332), u" /> ");
}

TEST(ProcessXmlMake, ValueForms) {
    // Each case starts from a fresh BootItem and changes one field, so a failure points at that
    // field.
    const auto item = [](auto change) {
        PitItem i = BootItem();
        change(i);
        return ItemLine(i);
    };
    const auto info = [](auto change) {
        PitXml xml;
        xml.header = Header(1);
        change(xml.header);
        const std::u16string text = ProcessXmlMake(xml);
        const std::size_t start = text.find(u"<info");
        return text.substr(start, text.find(u"\r\n", start) - start);
    };
    // The cases show minimum widths, not fixed ones: a count of 5 becomes 0x05 and 256 becomes
    // 0x100, while magic gets no leading zeros. A partition_id of 0x100 outgrows its six places
    // and still keeps one blank before part_type. Zero bytes inside ap_vendor are dropped without
    // ending the text, and the byte 0xC1 in the header becomes U+FFC1, whereas 0xFF in an item
    // name stays U+00FF.
    const struct {
        std::u16string text;
        std::u16string expected;  // must occur in the text
    } cases[] = {
        {info([](PitHdr& h) { h.magic = 0xabc; }), u"magic=\"0xabc\""},
        {info([](PitHdr& h) { h.magic = 5; }), u"magic=\"0x5\""},
        {info([](PitHdr& h) { h.count = 5; }), u"count=\"0x05\""},
        {info([](PitHdr& h) { h.count = 256; }), u"count=\"0x100\""},
        {info([](PitHdr& h) { h.opt = 0xFFFFFFFF; }), u"opt=\"0xffffffff\"/>"},
        {info([](PitHdr& h) { h.ap_vendor = {'A', 0, 'B', 0, 0, 0, 0, 0}; }), u"ap_vendor=\"AB\""},
        {info([](PitHdr& h) { h.project_name = {0xC1, 'x', 0, 0, 0, 0, 0, 0}; }),
         u"project_name=\"\uFFC1x\""},
        {info([](PitHdr& h) { h.ap_vendor = {}; }), u"ap_vendor=\"\" project_name"},
        {item([](PitItem& i) { i.partition_id = 10; }), u"partition_id=\"0x0a\""},
        {item([](PitItem& i) { i.partition_id = 0x100; }), u"partition_id=\"0x100\" part_type"},
        {item([](PitItem& i) { i.device_type = 5; }), u"device_type=\"Nand_x16\"   partition_id"},
        {item([](PitItem& i) { i.part_type = 0; }), u"part_type=\"UKNOWN\"     fs_type"},
        {item([](PitItem& i) { i.fs_type = 99; }), u"fs_type=\"UNKNOWN\"    offset"},
        {item([](PitItem& i) { i.image_type = 2; }), u"<item image_type=\"UNKNOWN\" device_type"},
        {item([](PitItem& i) { i.partname = Name("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"); }),
         u"partname=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\" partfile"},
        {item([](PitItem& i) { i.partfile = Name("\xFF\x80"); }),
         u"partfile=\"\u00FF\u0080" + Blanks(30) + u"\"     deltaname"},
        // Special characters are escaped after the padding, so the value
        // still reads back as the name and its blanks.
        {item([](PitItem& i) { i.partname = Name("A&B<C>\"D'"); }),
         u"partname=\"A&amp;B&lt;C&gt;&quot;D'" + Blanks(23) + u"\" partfile"},
        {item([](PitItem& i) { i.deltaname = Name("\t\n\r"); }),
         u"deltaname=\"&#9;&#10;&#13;" + Blanks(29) + u"\" /> "},
        {info([](PitHdr& h) { h.ap_vendor = Short("a&\"<b"); }),
         u"ap_vendor=\"a&amp;&quot;&lt;b\" "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.expected));
        EXPECT_NE(c.text.find(c.expected), std::u16string::npos) << ToUtf8(c.text);
    }
}

TEST(ProcessXmlMake, OneLinePerEntryAndCountAsHeld) {
    PitXml xml;
    // The count of 26 disagrees with the two items on purpose: the writer must print the header's
    // number, 0x1a, and not count the items.
    xml.header = Header(26);
    PitItem second = BootItem();
    second.partname = Name("SECOND");
    xml.items = {BootItem(), second};
    const std::u16string text = ProcessXmlMake(xml);
    EXPECT_NE(text.find(u"count=\"0x1a\""), std::u16string::npos);
    const std::size_t first_at = text.find(u"\t\t<item ");
    const std::size_t second_at = text.find(u"\t\t<item ", first_at + 1);
    // Must stop the test here: with npos, second_at + 1 would wrap to 0 and the next search would
    // start again at the first item.
    ASSERT_NE(second_at, std::u16string::npos);
    EXPECT_EQ(text.find(u"\t\t<item ", second_at + 1), std::u16string::npos);
    EXPECT_LT(text.find(u"BOOT"), second_at);
    EXPECT_GT(text.find(u"SECOND"), second_at);
    EXPECT_TRUE(text.ends_with(u"\" /> \r\n\t</PIT_ITEMS>\r\n</PIT>\r\n"));
    EXPECT_EQ(xml.items.size(), 2u);  // the writer changes neither header nor items
    EXPECT_EQ(xml.header.count, 26u);
}

TEST(MakeTabIndent, TabsOnly) {
    EXPECT_EQ(MakeTabIndent(0), u"");
    EXPECT_EQ(MakeTabIndent(1), u"\t");
    EXPECT_EQ(MakeTabIndent(2), u"\t\t");
    // A negative depth gives the same empty text as 0; passed on unchecked as a string length, -1
    // would turn into a huge size.
    EXPECT_EQ(MakeTabIndent(-1), u"");
}

}  // namespace
