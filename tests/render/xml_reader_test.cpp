/*
 * Runs ProcessXmlParse() on small documents and compares what it leaves in a PitXml: header,
 * items, diagnostics and the kept document. Info(), Item() and Doc() build the input from valid
 * parts in which a test changes some detail; Report() and StringsFail() build expected
 * diagnostics. The header is handled before the items, and messages pile up from the exact cause
 * to the outer step that gave up, so expected texts are joined in that order. Further tests cover
 * the place of a fault, what a failed call leaves behind, and entities.
 */
#include "render/xml_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "core/text_codec.h"
#include "pit_fixtures.h"
#include "test_dir.h"

namespace {

using fixtures::Name;
using fixtures::Short;

// Closes the diagnostics of a header failure, and also those of text that is not well-formed.
// kItemFail does the same for the items.
const std::u16string kHdrFail = u"ProcessXmlParse_PitHdr(pNodeList) fail\r\n\r\n";
const std::u16string kItemFail = u"ProcessXmlParse_PitItem(pNodeList) fail\r\n\r\n";

// The count is written in decimal digits after 0x but read as hexadecimal, so it holds for 1 to 9;
// 10 would come back as 16.
std::u16string Info(uint32_t count = 1) {
    return u"<info magic=\"0x12349876\" count=\"0x" + FromUtf8(std::to_string(count)) +
           u"\" ap_vendor=\"V\" project_name=\"P\" opt=\"0x0\"/>";
}

// An <item> with valid values; `changes` replaces values, and a value of
// nullopt leaves the attribute out.
std::u16string Item(const std::map<std::u16string, std::optional<std::u16string>>& changes = {}) {
    // Changes are looked up by these names. One under another name has no effect, and the test
    // would run on an unchanged item.
    const std::pair<std::u16string, std::u16string> defaults[] = {
        {u"image_type", u"AP"},  {u"device_type", u"eMMC"},  {u"partition_id", u"0x01"},
        {u"part_type", u"Data"}, {u"fs_type", u"Basic"},     {u"offset", u"0x22"},
        {u"blklen", u"0x800"},   {u"blksize", u"0x0"},       {u"filesize", u"0x0"},
        {u"partname", u"BOOT"},  {u"partfile", u"boot.img"}, {u"deltaname", u""},
    };
    std::u16string text = u"<item";
    for (const auto& [name, value] : defaults) {
        const auto change = changes.find(name);
        if (change == changes.end()) {
            text += u" " + name + u"=\"" + value + u"\"";
        } else if (change->second) {
            // The value goes in without escaping, so a test can pass raw markup such as A&B or a
            // reference such as &#xE9;.
            text += u" " + name + u"=\"" + *change->second + u"\"";
        }
    }
    return text + u"/>";
}

// Blanks and line ends around the children do not count as children: one item set between line
// breaks passes with count 1. FaultPlace depends on the line numbers of this layout, so a line
// added here shifts its expected values.
std::u16string Doc(const std::u16string& header_children, const std::u16string& item_children) {
    return u"<PIT>\r\n\t<PITHEADER>\r\n\t\t" + header_children + u"\r\n\t</PITHEADER>\r\n\r\n" +
           u"\t<PIT_ITEMS>\r\n\t\t" + item_children + u"\r\n\t</PIT_ITEMS>\r\n</PIT>\r\n";
}

// Expected message for a name that is not in its list: the refused value, then each allowed name
// on its own line between braces, with a comma after the last one too.
std::u16string Report(std::u16string_view line, std::initializer_list<std::u16string_view> names) {
    std::u16string text =
        u"ProcessXmlParse_PitItem : attr " + std::u16string(line) + u"\r\n{\t\r\n";
    for (const auto name : names) text += u"\t" + std::u16string(name) + u",\r\n";
    return text + u"}\r\n\r\n";
}

// Follows the message about a refused attribute value. The element is quoted as it was written, so
// `item` must be the same string that went into the document.
std::u16string StringsFail(const std::u16string& item) {
    return u"ProcessXmlParse_PitItem(strings) \r\n\r\n" + item + u"\r\n\r\n" + kItemFail;
}

TEST(ProcessXmlParse, EveryFailureGivesItsDiagnostics) {
    // The header's counterpart of StringsFail(), without a copy of the element.
    const std::u16string hdr_strings = u"ProcessXmlParse_PitHdr(strings) \r\n" + kHdrFail;
    // The same text comes out whether the input is not well-formed, has no PIT, or has no
    // PITHEADER directly in PIT, so these diagnostics alone do not tell the cases apart.
    const std::u16string no_header = u"ProcessXmlParse_PitHdr : <PITHEADER> fail.\r\n" + kHdrFail;
    const std::u16string info_no_opt =
        u"<info magic=\"0x12349876\" count=\"0x1\" ap_vendor=\"V\" project_name=\"P\"/>";
    // p:opt does not stand in for opt. The prefix is declared on the root and not here, so the
    // quoted element equals this string.
    const std::u16string prefixed_opt =
        u"<info magic=\"0x12349876\" count=\"0x1\" ap_vendor=\"V\" project_name=\"P\" "
        u"p:opt=\"0\"/>";
    // A missing partfile and an empty one fail at different steps: the first when the attributes
    // are collected, the second when their values are converted.
    const std::u16string item_no_partfile = Item({{u"partfile", std::nullopt}});
    const std::u16string empty_partfile = Item({{u"partfile", u""}});
    // Names must match in case: ap is not AP, and ext4 below is not Ext4.
    const std::u16string lower_ap = Item({{u"image_type", u"ap"}});
    const std::u16string mmc = Item({{u"device_type", u"MMC"}});
    // The part_type list spells its first name UKNOWN, so UNKNOWN is refused here although
    // device_type and fs_type accept it as code 0.
    const std::u16string part_unknown = Item({{u"part_type", u"UNKNOWN"}});
    const std::u16string fs_bad = Item({{u"fs_type", u"ext4"}});
    // The decimal magic 305436790 equals 0x12349876, but its digits are read as hexadecimal and
    // the last eight, 05436790, do not match. Comments count as children of PIT_ITEMS: with count
    // 1, an item and a comment make two and the count check fails. With count 2, a comment in
    // place of an item passes that check and is then refused as #comment.
    const struct {
        const char* what;
        std::u16string document;
        std::u16string diagnostics;
    } cases[] = {
        {"missing end tag", u"<PIT><PITHEADER>" + Info() + u"</PIT>", no_header},
        {"unescaped ampersand", Doc(Info(), Item({{u"partname", u"A&B"}})), no_header},
        {"unknown entity", Doc(Info(), Item({{u"partname", u"&nbsp;"}})), no_header},
        {"two root elements", Doc(Info(), Item()) + u"<PIT/>", no_header},
        {"empty text", u"", no_header},
        {"no PIT element", u"<pit><PITHEADER>" + Info() + u"</PITHEADER></pit>", no_header},
        {"no PITHEADER", u"<PIT><PIT_ITEMS>" + Item() + u"</PIT_ITEMS></PIT>", no_header},
        {"PITHEADER below another element",
         u"<PIT><X><PITHEADER>" + Info() + u"</PITHEADER></X></PIT>", no_header},
        {"comment in PITHEADER", Doc(u"<!-- x -->" + Info(), Item()),
         u"ProcessXmlParse_PitHdr : info parse fail - #comment\r\n" + kHdrFail},
        {"other element in PITHEADER", Doc(Info() + u"<inf/>", Item()),
         u"ProcessXmlParse_PitHdr : info parse fail - inf\r\n" + kHdrFail},
        {"text in PITHEADER", Doc(u"x" + Info(), Item()),
         u"ProcessXmlParse_PitHdr : info parse fail - #text\r\n" + kHdrFail},
        {"missing opt", Doc(info_no_opt, Item()),
         u"ProcessXmlParse_Attrlist : opt fail.\r\n\r\n" + info_no_opt + u"\r\n\r\n" + kHdrFail},
        {"empty magic",
         Doc(u"<info magic=\"\" count=\"1\" ap_vendor=\"V\" project_name=\"P\" opt=\"\"/>", Item()),
         u"ProcessXmlParse_PitHdr : attr magic fail.\r\n" + hdr_strings},
        {"empty count",
         Doc(u"<info magic=\"0x12349876\" count=\"\" ap_vendor=\"\" project_name=\"\" opt=\"\"/>",
             Item()),
         u"ProcessXmlParse_PitHdr : attr count fail.\r\n" + hdr_strings},
        {"decimal magic",
         Doc(u"<info magic=\"305436790\" count=\"1\" ap_vendor=\"V\" project_name=\"P\" opt=\"\"/>",
             Item()),
         u"ProcessXmlParse_PitHdr : attr magic value fail.\r\n" + hdr_strings},
        {"zero count",
         Doc(u"<info magic=\"0x12349876\" count=\"0x00\" ap_vendor=\"V\" project_name=\"P\" "
             u"opt=\"\"/>",
             u""),
         u"ProcessXmlParse_PitHdr : attr count fail.\r\n" + hdr_strings},
        {"no PIT_ITEMS", u"<PIT><PITHEADER>" + Info() + u"</PITHEADER></PIT>",
         u"ProcessXmlParse_PitItem : <PIT_ITEMS> fail.\r\n" + kItemFail},
        {"count 3, two items", Doc(Info(3), Item() + Item()),
         u"ProcessXmlParse_PitItem : item count fail.\r\n" + kItemFail},
        {"comment in PIT_ITEMS counts", Doc(Info(1), Item() + u"<!--c-->"),
         u"ProcessXmlParse_PitItem : item count fail.\r\n" + kItemFail},
        {"comment in place of an item", Doc(Info(2), u"<!--c-->" + Item()),
         u"ProcessXmlParse_PitItem : item parse fail - #comment\r\n\r\n<!--c-->\r\n\r\n" +
             kItemFail},
        {"other element in PIT_ITEMS", Doc(Info(2), Item() + u"<items a=\"1\"/>"),
         u"ProcessXmlParse_PitItem : item parse fail - items\r\n\r\n<items a=\"1\"/>\r\n\r\n" +
             kItemFail},
        {"missing partfile", Doc(Info(), item_no_partfile),
         u"ProcessXmlParse_Attrlist : partfile fail.\r\n\r\n" + item_no_partfile + u"\r\n\r\n" +
             kItemFail},
        {"empty partfile", Doc(Info(), empty_partfile),
         u"ProcessXmlParse_PitItem : attr partfile fail.\r\n" + StringsFail(empty_partfile)},
        {"image_type in lower case", Doc(Info(), lower_ap),
         Report(u"image_type fail  : ap", {u"AP", u"CP"}) + StringsFail(lower_ap)},
        {"device_type MMC", Doc(Info(), mmc),
         Report(u"device_type fail : MMC",
                {u"UNKNOWN", u"NAND", u"eMMC", u"SPI", u"IDE", u"Nand_x16"}) +
             StringsFail(mmc)},
        {"part_type UNKNOWN", Doc(Info(), part_unknown),
         Report(u"part_type fail : UNKNOWN", {u"UKNOWN", u"Bct", u"BLoader", u"PartTbl", u"NvData",
                                              u"Data", u"Mbr", u"Ebr", u"GP1", u"GPT"}) +
             StringsFail(part_unknown)},
        {"fs_type in lower case", Doc(Info(), fs_bad),
         Report(u"fs_type fail : ext4",
                {u"UNKNOWN", u"Basic", u"Enhanced", u"Ext2", u"Yaffs2", u"Ext4"}) +
             StringsFail(fs_bad)},
        {"prefixed PIT", u"<p:PIT xmlns:p=\"urn:p\"><PITHEADER>" + Info() + u"</PITHEADER></p:PIT>",
         no_header},
        {"prefixed attribute",
         u"<PIT xmlns:p=\"urn:p\"><PITHEADER>" + prefixed_opt + u"</PITHEADER></PIT>",
         u"ProcessXmlParse_Attrlist : opt fail.\r\n\r\n" + prefixed_opt + u"\r\n\r\n" + kHdrFail},
        {"a character that XML cannot carry", Doc(Info(), Item({{u"partname", u"\uFFFE"}})),
         no_header},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PitXml xml;
        EXPECT_FALSE(ProcessXmlParse(xml, c.document));
        EXPECT_EQ(ToUtf8(xml.diagnostics), ToUtf8(c.diagnostics));
    }
}

TEST(ProcessXmlParse, MmcReportHasTenLines) {
    PitXml xml;
    ASSERT_FALSE(ProcessXmlParse(xml, Doc(Info(), Item({{u"device_type", u"MMC"}}))));
    // The closing mark is 5 characters long, so the cut falls right behind the blank line. Since
    // the expected text is spelled out in full, this also checks the layout that Report() assumes.
    const std::u16string report = xml.diagnostics.substr(0, xml.diagnostics.find(u"}\r\n\r\n") + 5);
    EXPECT_EQ(report,
              u"ProcessXmlParse_PitItem : attr device_type fail : MMC\r\n"
              u"{\t\r\n"
              u"\tUNKNOWN,\r\n\tNAND,\r\n\teMMC,\r\n\tSPI,\r\n\tIDE,\r\n\tNand_x16,\r\n"
              u"}\r\n"
              u"\r\n");
}

TEST(ProcessXmlParse, AcceptedForms) {
    // Values each case starts from. A PITHEADER without children leaves them in place, even the
    // magic 0xDEAD, which would be refused in an info element. The count of 1 matches the one item
    // in that document.
    PitHdr caller_header;
    caller_header.magic = 0xDEAD;
    caller_header.count = 1;
    const auto header_with = [](uint32_t count, const char* vendor, const char* project,
                                uint32_t opt) {
        PitHdr h;
        h.magic = PIT_MAGIC;
        h.count = count;
        h.ap_vendor = Short(vendor);
        h.project_name = Short(project);
        h.opt = opt;
        return h;
    };
    const PitHdr plain = header_with(1, "V", "P", 0);
    // The entry that Item() should turn into. Codes are places in the name lists, counted from 0:
    // eMMC is third, so 2; Data is sixth, so 5; Basic is second, so 1. image_type stays 0 for AP.
    // The change runs last and so overrides these values.
    const auto item_with = [](auto change) {
        PitItem item;
        item.device_type = 2;
        item.partition_id = 1;
        item.part_type = 5;
        item.fs_type = 1;
        item.offset = 0x22;
        item.blklen = 0x800;
        item.partname = Name("BOOT");
        item.partfile = Name("boot.img");
        change(item);
        return item;
    };
    const PitItem boot = item_with([](PitItem&) {});
    const auto info = [](const char* attrs) { return u"<info " + FromUtf8(attrs) + u"/>"; };
    // PIT may sit below another root, but a second PIT is ignored, while of two info elements the
    // last one wins. A partfile is tested for being empty before its trailing blanks are dropped,
    // so three blanks pass and end as an empty field.
    const struct {
        const char* what;
        std::u16string document;
        PitHdr header;
        std::vector<PitItem> items;
    } cases[] = {
        {"the writer's layout", Doc(Info(), Item()), plain, {boot}},
        {"PIT below another root", u"<root><x/>" + Doc(Info(), Item()) + u"</root>", plain, {boot}},
        {"only the first PIT counts", u"<r>" + Doc(Info(), Item()) + u"<PIT/></r>", plain, {boot}},
        {"comment and other elements directly in PIT",
         u"<PIT><!--c--><X/><PITHEADER>" + Info() + u"</PITHEADER><PIT_ITEMS>" + Item() +
             u"</PIT_ITEMS><PITHEADER/></PIT>",
         plain,
         {boot}},
        {"PITHEADER without children keeps the caller's header",
         Doc(u"", Item()),
         caller_header,
         {boot}},
        {"the second info wins",
         Doc(Info() + info("magic='0x12349876' count='1' ap_vendor='W' project_name='Q' opt='7'"),
             Item()),
         header_with(1, "W", "Q", 7),
         {boot}},
        {"magic without prefix, upper case prefix, empty opt, other attributes",
         Doc(info("x='1' opt='' project_name='P' ap_vendor='V' count='0X1' magic='12349876'"),
             Item({{u"image_type", u"CP"}})),
         plain,
         {item_with([](PitItem& i) { i.image_type = 1; })}},
        {"empty header texts",
         Doc(info("magic='0x12349876' count='1' ap_vendor='' project_name='' opt='0xffffffff'"),
             Item()),
         header_with(1, "", "", 0xFFFFFFFF),
         {boot}},
        {"header texts of 8 and 9 characters",
         Doc(info("magic='0x12349876' count='1' ap_vendor='ABCDEFGH' project_name='123456789' "
                  "opt=''"),
             Item()),
         header_with(1, "ABCDEFGH", "12345678", 0),
         {boot}},
        {"UNKNOWN device and fs types are code 0",
         Doc(Info(), Item({{u"device_type", u"UNKNOWN"}, {u"fs_type", u"UNKNOWN"}})),
         plain,
         {item_with([](PitItem& i) { i.device_type = i.fs_type = 0; })}},
        {"a name of 40 characters keeps 32, blanks after a name are dropped",
         Doc(Info(), Item({{u"partname", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD"},
                           {u"partfile", u" a b  "},
                           {u"deltaname", std::u16string(32, u' ')}})),
         plain,
         {item_with([](PitItem& i) {
             // 40 characters are cut to 32, the 26 letters and the digits 0 to 5. The blank in
             // front of the partfile stays; the deltaname of 32 blanks becomes empty, which is
             // what item_with() already gives.
             i.partname = Name("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
             i.partfile = Name(" a b");
         })}},
        {"a partfile of blanks is not empty",
         Doc(Info(), Item({{u"partfile", u"   "}})),
         plain,
         {item_with([](PitItem& i) { i.partfile = {}; })}},
        {"characters above U+00FF keep their low byte, references are expanded",
         Doc(Info(), Item({{u"partname", u"\uD55C&#xE9;&amp;&#9;"}, {u"offset", u"&#x31;0"}})),
         plain,
         {item_with([](PitItem& i) {
             // U+D55C keeps its low byte, 5C. The tab has to come from a reference, because XML
             // turns a literal tab in an attribute into a blank; as a tab it stays at the end of
             // the name.
             i.partname = Name("\x5C\xE9&\t");
             // &#x31; is the digit 1, so the value reads 10, which is 16 in decimal.
             i.offset = 0x10;
         })}},
        {"hexadecimal values skip other characters and keep the last eight digits",
         Doc(Info(), Item({{u"blklen", u"1_2 3g"}, {u"filesize", u"0x123456789"}})),
         plain,
         {item_with([](PitItem& i) {
             // The underscore, the blank and the g are skipped, which leaves the digits 1, 2 and
             // 3.
             i.blklen = 0x123;
             // Nine digits do not fit in 32 bits, so the leading 1 falls out.
             i.filesize = 0x23456789;
         })}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PitXml xml;
        xml.header = caller_header;
        // Two leftover entries where each case expects one: the items must be replaced, not added
        // to.
        xml.items = {PitItem{}, PitItem{}};
        EXPECT_TRUE(ProcessXmlParse(xml, c.document)) << ToUtf8(xml.diagnostics);
        EXPECT_EQ(xml.diagnostics, u"");
        EXPECT_TRUE(xml.header == c.header);
        EXPECT_TRUE(xml.items == c.items);
        EXPECT_NE(xml.document, nullptr);
    }
}

TEST(ProcessXmlParse, PartialResultsAndTheKeptDocument) {
    // The four calls share this object, so each also shows what becomes of the results of the call
    // before.
    PitXml xml;
    xml.items = {PitItem{}};
    // A header failure leaves the items as the caller set them.
    ASSERT_FALSE(ProcessXmlParse(xml, Doc(u"<x/>", Item())));
    EXPECT_EQ(xml.items.size(), 1u);
    EXPECT_NE(xml.document, nullptr);
    // Entries converted before an item failure stay; a failed parse of text
    // that is not well-formed keeps no document.
    ASSERT_FALSE(ProcessXmlParse(xml, Doc(Info(2), Item() + Item({{u"fs_type", u"x"}}))));
    EXPECT_EQ(xml.items.size(), 1u);
    // The header was finished before the second item failed, so its values stay.
    EXPECT_EQ(xml.header.count, 2u);
    ASSERT_FALSE(ProcessXmlParse(xml, u"<PIT>"));
    // The document kept by the call before must go, as it does not belong to this text.
    EXPECT_EQ(xml.document, nullptr);
    ASSERT_TRUE(ProcessXmlParse(xml, Doc(Info(), Item())));
    // Messages of the three failed calls must not pile up into this one.
    EXPECT_EQ(xml.diagnostics, u"");
}

// Where the first fault is: the parser's line and column for a text that is
// not well-formed, the line of the element a step refused otherwise. Doc()
// puts <PIT> on line 1, <info> on line 3, <PIT_ITEMS> on line 6 and the
// first item on line 7.
TEST(ProcessXmlParse, FaultPlace) {
    const std::u16string second_line = u"\r\n\t\t";
    const struct {
        const char* name;
        std::u16string document;
        // 0 means that there is no fault; the expected return value is derived from it.
        int line;
        // True where the fault is found while the text is being parsed. An element refused later
        // gives its line, with column 0.
        bool column_known;
    } cases[] = {
        {"read", Doc(Info(), Item()), 0, false},
        {"bad magic",
         Doc(u"<info magic=\"0x1\" count=\"0x1\" ap_vendor=\"V\" project_name=\"P\" "
             u"opt=\"0x0\"/>",
             Item()),
         3, false},
        {"not info", Doc(u"<x/>", Item()), 3, false},
        {"second item's fs_type", Doc(Info(2), Item() + second_line + Item({{u"fs_type", u"x"}})),
         8, false},
        {"missing attribute", Doc(Info(), Item({{u"partname", std::nullopt}})), 7, false},
        {"item count", Doc(Info(2), Item()), 6, false},
        {"no header", u"<PIT>\r\n<PIT_ITEMS/>\r\n</PIT>", 1, false},
        {"no PIT", u"<x/>", 1, false},
        {"unescaped &", Doc(Info(), Item({{u"partname", u"A&B"}})), 7, true},
        {"unclosed", u"<PIT>\r\n\t<PITHEADER>\r\n", 3, true},
        {"second root", Doc(Info(), Item()) + u"<PIT/>", 10, true},
        {"entity declared", u"<!DOCTYPE PIT [\r\n<!ENTITY a \"b\">\r\n]>\r\n<PIT/>", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PitXml xml;
        XmlPosition fault{99, 99};
        const bool read = ProcessXmlParse(xml, c.document, fault);
        EXPECT_EQ(read, c.line == 0);
        EXPECT_EQ(fault.line, c.line);
        if (c.column_known)
            EXPECT_GT(fault.column, 0);
        else
            EXPECT_EQ(fault.column, 0);
    }
}

TEST(ProcessXmlParse, NoExternalEntityIsRead) {
    TestDir dir;
    const std::string secret = dir.File("secret.txt");
    // The contents are in capitals and the file name is not, so a message that quotes the file
    // name does not match the search for SECRET below.
    WriteBytes(secret, {'S', 'E', 'C', 'R', 'E', 'T'});
    const std::u16string dtd =
        u"<!DOCTYPE PIT [<!ENTITY x SYSTEM \"file://" + FromUtf8(secret) + u"\">]>";
    // The last case declares no entity, so refusing entity declarations would not cover it; there
    // the external subset itself must stay unread.
    const struct {
        const char* what;
        std::u16string document;
    } cases[] = {
        {"in an attribute", dtd + Doc(Info(), Item({{u"partname", u"&x;"}}))},
        {"in content", dtd + Doc(u"&x;", Item())},
        {"as the external subset",
         u"<!DOCTYPE PIT SYSTEM \"file://" + FromUtf8(secret) + u"\">" + Doc(Info(), Item())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PitXml xml;
        // The return value is not checked: what counts is that the contents do not turn up,
        // whether the call fails or succeeds.
        ProcessXmlParse(xml, c.document);
        // An expanded entity would show up in partname, or in a message that quotes the element.
        const std::string everything = ToUtf8(xml.diagnostics) + [&] {
            std::string names;
            for (const PitItem& item : xml.items)
                names.append(item.partname.begin(), item.partname.end());
            return names;
        }();
        EXPECT_EQ(everything.find("SECRET"), std::string::npos);
    }
}

TEST(ProcessXmlParse, NestedEntityExpansionIsRefused) {
    std::u16string dtd =
        u"<!DOCTYPE PIT [<!ENTITY a0 \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    // Each entity holds ten references to the one below it: a1 stands for ten times a0, and a12
    // for 10 to the power of 12 times a0. The refusal therefore has to come at the declaration,
    // before anything is expanded.
    for (int level = 1; level <= 12; ++level) {
        const std::u16string prev = u"&a" + FromUtf8(std::to_string(level - 1)) + u";";
        dtd += u"<!ENTITY a" + FromUtf8(std::to_string(level)) + u" \"";
        for (int k = 0; k < 10; ++k) dtd += prev;
        dtd += u"\">";
    }
    dtd += u"]>";
    PitXml xml;
    // a12 is the last entity the loop declares; the two numbers must change together.
    EXPECT_FALSE(ProcessXmlParse(xml, dtd + Doc(Info(), Item({{u"partname", u"&a12;"}}))));
    // A line that names the refused declaration comes first, followed by the same text as for a
    // document without a header.
    EXPECT_EQ(xml.diagnostics,
              u"ProcessXmlParse : entity declaration (<!ENTITY>) refused.\r\n"
              u"ProcessXmlParse_PitHdr : <PITHEADER> fail.\r\n" +
                  kHdrFail);
}

}  // namespace
