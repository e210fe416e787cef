// Typed cell values: numbers in both forms, lengths in blocks and sizes,
// names and codes, each with the texts that must be refused.
#include "edit/cell_text.h"

#include <gtest/gtest.h>

#include "core/text_codec.h"
#include "core/text_fields.h"
#include "pit_fixtures.h"

namespace {

struct Case {
    const char* text;
    bool hex;
    bool ok;
    uint32_t value;           // when ok
    const char* reason_part;  // a part of the refusal's reason (when not ok)
};

// Takes the parser as a function pointer. Refusals are matched by a part of their reason, so the
// wording around that part is free to change.
void ExpectCases(const std::vector<Case>& cases, TypedValue (*parse)(std::u16string_view, bool)) {
    for (const Case& c : cases) {
        // The form belongs in the label because "1f" is in the table twice, refused as decimal and
        // read as 31 in hexadecimal.
        SCOPED_TRACE(std::string(c.text) + (c.hex ? " (hex)" : " (decimal)"));
        const TypedValue got = parse(FromUtf8(c.text), c.hex);
        EXPECT_EQ(got.ok, c.ok) << got.reason;
        if (c.ok)
            EXPECT_EQ(got.value, c.value);
        else
            EXPECT_NE(got.reason.find(c.reason_part), std::string::npos) << got.reason;
    }
}

// The row the edit tests start from. Its length of 4096 blocks is what a relative length such as
// "+1 MB" adds to, and its offset 0x1000 reads differently in the two number forms.
PitItem Row() {
    PitItem item;
    item.image_type = 0;
    item.device_type = 2;
    item.partition_id = 7;
    item.part_type = 5;
    item.fs_type = 5;
    item.offset = 0x1000;
    item.blklen = 4096;
    item.blksize = 512;
    item.partname = fixtures::Name("SYSTEM");
    item.partfile = fixtures::Name("system.img");
    return item;
}

}  // namespace

// Blanks around a number are dropped, but one inside it is an error. Values past 4294967295 are
// refused rather than wrapped, even when the text is too long for 64 bits.
TEST(CellText, Numbers) {
    ExpectCases(
        {
            {"123", false, true, 123, ""},
            {"  42\t", false, true, 42, ""},
            {"4294967295", false, true, 0xFFFFFFFFu, ""},
            {"4294967296", false, false, 0, "does not fit in 32 bits"},
            {"99999999999999999999999", false, false, 0, "does not fit in 32 bits"},
            {"0x1F", false, true, 0x1F, ""},  // "0x" is hexadecimal in either form
            {"1f", false, false, 0, "is not a decimal number"},
            {"1f", true, true, 0x1F, ""},
            {"0X1f", true, true, 0x1F, ""},
            {"ffffffff", true, true, 0xFFFFFFFFu, ""},
            {"100000000", true, false, 0, "does not fit in 32 bits"},
            {"12g", true, false, 0, "is not a hexadecimal number"},
            {"0x", true, false, 0, "is not a hexadecimal number"},
            {"-1", false, false, 0, "is not a decimal number"},
            {"1 2", false, false, 0, "is not a decimal number"},
            {"", false, false, 0, "a number is needed"},
        },
        ParseNumber);
}

// A bare number is a count of blocks, while MB and GB are converted at 2048 blocks to the MB and
// 1024 MB to the GB, so "1.5GB" gives 3145728. The hexadecimal form applies to the figure before a
// unit too, which is why "200 MB" becomes 0x200 times 2048 and "1.5 MB" is refused there.
TEST(CellText, BlockCountsAndSizes) {
    struct LengthCase {
        const char* text;
        bool hex;
        // The length before the edit, which a text with a leading sign changes: from 4096, "- 1
        // MB" leaves 2048, while "-3 MB" would take away 6144 and is refused.
        uint32_t current;
        bool ok;
        uint32_t blocks;
        const char* reason_part;
    };
    // The limit applies after rounding. 2048 GB is 4294967296 blocks, one too many. 2047.9999995
    // GB lies about 1.05 blocks below that and rounds to 4294967295, which fits, but 2047.9999999
    // GB lies only 0.21 below and rounds up to the refused value.
    const LengthCase cases[] = {
        {"4096", false, 0, true, 4096, ""},
        {"1000", true, 0, true, 0x1000, ""},
        {"2 MB", false, 0, true, 4096, ""},
        {"2mb", false, 0, true, 4096, ""},
        {"1.5GB", false, 0, true, 3 * 1024 * 1024, ""},
        {"1 GiB", false, 0, true, 2 * 1024 * 1024, ""},
        {"0.0003 MB", false, 0, true, 1, ""},          // 0.61 blocks rounds up
        {"0.0002 MB", false, 0, true, 0, ""},          // 0.41 blocks rounds down
        {"0.000244140625 MB", false, 0, true, 1, ""},  // half a block rounds up
        {".5 MB", false, 0, true, 1024, ""},
        {"200 MB", true, 0, true, 0x200 * 2048, ""},  // the MB figure in the list's form
        {"0x10 MB", false, 0, true, 16 * 2048, ""},
        {"2047.9999999 GB", false, 0, false, 0, "does not fit in 32 bits"},
        {"2048 GB", false, 0, false, 0, "does not fit in 32 bits"},
        {"2047.9999995 GB", false, 0, true, 0xFFFFFFFFu, ""},    // rounds to the last block
        {"0.0000002384185791015625 GB", false, 0, true, 1, ""},  // exactly half a block
        {"1.5", false, 0, false, 0, "is not a decimal number"},  // blocks are whole
        {"1.5 MB", true, 0, false, 0, "is not a hexadecimal number"},
        {"MB", false, 0, false, 0, "is not a decimal number"},
        {"5 KB", false, 0, false, 0, "is not a decimal number"},
        {"+512MB", false, 4096, true, 4096 + 512 * 2048, ""},
        {"- 1 MB", false, 4096, true, 2048, ""},
        {"-3 MB", false, 4096, false, 0, "cannot shrink by 6144 blocks"},
        {"+1", false, 0xFFFFFFFFu, false, 0, "does not fit in 32 bits"},
        {"", false, 0, false, 0, "a length is needed"},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TypedValue got = ParseBlockCount(FromUtf8(c.text), c.hex, c.current);
        EXPECT_EQ(got.ok, c.ok) << got.reason;
        if (c.ok)
            EXPECT_EQ(got.value, c.blocks);
        else
            EXPECT_NE(got.reason.find(c.reason_part), std::string::npos) << got.reason;
    }
}

TEST(CellText, Names) {
    const std::u16string latin1 = u"caf\u00e9_\u00ff";
    const TypedName name = ParseName(latin1);
    ASSERT_TRUE(name.ok);
    EXPECT_EQ(NameFieldToText(name.field), latin1);
    // Each character takes one byte: "caf" fills 0 to 2, the accented e is at 3, and the last
    // character is at 5, so 6 is the first byte after the text.
    EXPECT_EQ(name.field[3], 0xE9);
    EXPECT_EQ(name.field[6], 0);  // zero-filled after the text

    EXPECT_TRUE(ParseName(std::u16string(32, u'A')).ok);  // fills the field, no zero byte
    const TypedName long_name = ParseName(std::u16string(33, u'A'));
    EXPECT_FALSE(long_name.ok);
    EXPECT_NE(long_name.reason.find("at most 32 characters"), std::string::npos);
    // Keeping only the low byte of U+0112 would store 0x12, a different character, so the name has
    // to be refused.
    const TypedName outside = ParseName(u"SYST\u0112M");  // E with macron
    EXPECT_FALSE(outside.ok);
    EXPECT_NE(outside.reason.find("not in ISO-8859-1"), std::string::npos) << outside.reason;
    EXPECT_FALSE(ParseName(u"\U0001F600").ok);  // a surrogate pair
    // An empty name is allowed, unlike an empty number or length.
    EXPECT_TRUE(ParseName(u"").ok);
}

TEST(CellText, Codes) {
    const std::span<const std::u16string_view> dev = CodeNamesOfColumn(kColDevType);
    ASSERT_EQ(dev.size(), 6u);
    EXPECT_EQ(ParseCode(u"eMMC", dev, false).value, 2u);
    EXPECT_EQ(ParseCode(u"emmc", dev, false).value, 2u);  // one name matches in any case
    EXPECT_EQ(ParseCode(u" Nand_x16 ", dev, false).value, 5u);
    EXPECT_EQ(ParseCode(u"17", dev, false).value, 17u);  // a code without a name
    // A text that matches no name is read as a number in the chosen form, so "a" is 10 here.
    EXPECT_EQ(ParseCode(u"a", dev, true).value, 10u);
    EXPECT_EQ(ParseCode(u"0x11", dev, false).value, 17u);
    const TypedValue unknown = ParseCode(u"SDcard", dev, false);
    EXPECT_FALSE(unknown.ok);
    // The refusal lists the names the column accepts.
    EXPECT_NE(unknown.reason.find("NAND, eMMC"), std::string::npos) << unknown.reason;
    EXPECT_NE(ParseCode(u"4294967296", dev, false).reason.find("32 bits"), std::string::npos);
    EXPECT_EQ(ParseCode(u"UKNOWN", CodeNamesOfColumn(kColPartType), false).value, 0u);
}

TEST(CellText, ApplyToEachColumn) {
    struct ColumnCase {
        int column;
        const char* text;
        bool hex;
        bool ok;
        // A pointer to member lets one loop check every number column. It is null in the refused
        // cases, so it must not be used for them.
        uint32_t PitItem::*field;  // the number field expected to change (or none)
        uint32_t value;
    };
    const ColumnCase cases[] = {
        {kColType, "CP", false, true, &PitItem::image_type, 1},
        {kColType, "1", false, true, &PitItem::image_type, 1},
        {kColType, "2", false, false, nullptr, 0},  // rows of other types are not kept
        {kColId, "ff", true, true, &PitItem::partition_id, 255},
        {kColBlkSize, "1024", false, true, &PitItem::blksize, 1024},
        {kColBlkOffset, "0x2000", false, true, &PitItem::offset, 0x2000},
        {kColBlkLength, "+1 MB", false, true, &PitItem::blklen, 4096 + 2048},
        {kColDevType, "NAND", false, true, &PitItem::device_type, 1},
        {kColFsType, "Ext2", false, true, &PitItem::fs_type, 3},
        {kColPartType, "GPT", false, true, &PitItem::part_type, 9},
        {kColIdx, "3", false, false, nullptr, 0},
        {kColBlkOffset, "4294967296", false, false, nullptr, 0},
    };
    // Each case starts from this same row, so no edit builds on an earlier one and "+1 MB" gives
    // 4096 + 2048 = 6144.
    const PitItem before = Row();
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " " + c.text);
        const CellEdit edit = ApplyCellText(before, c.column, FromUtf8(c.text), {c.hex, true});
        ASSERT_EQ(edit.ok, c.ok) << edit.reason;
        // Leaving the round here keeps the null field pointer of a refused case from being used
        // below.
        if (!c.ok) {
            EXPECT_FALSE(edit.reason.empty());
            continue;
        }
        // Whole rows are compared, so an edit that also touched another field would fail.
        PitItem expected = before;
        expected.*(c.field) = c.value;
        EXPECT_EQ(edit.item, expected);
    }
}

TEST(CellText, NamesKeepTheirBytesUnlessChanged) {
    PitItem item = Row();
    // SYSTEM fills bytes 0 to 5 and a zero at 6 ends it, so byte 10 is not part of the shown text.
    // Entering the same name again must not wipe it, or an edit that changes nothing would alter
    // the table.
    item.partname[10] = 0x41;  // a byte after the zero that ends the name
    const CellEdit same = ApplyCellText(item, kColPartName, u"SYSTEM", {});
    ASSERT_TRUE(same.ok);
    EXPECT_EQ(same.item, item);
    const CellEdit renamed = ApplyCellText(item, kColPartName, u"SYS", {});
    ASSERT_TRUE(renamed.ok);
    // A name that does change is written as a whole new field, so the stray byte at 10 is gone.
    EXPECT_EQ(renamed.item.partname, fixtures::Name("SYS"));
    EXPECT_EQ(renamed.item.partfile, item.partfile);
}

TEST(CellText, EditorTextsReadBackToTheSameRow) {
    PitItem item = Row();
    item.device_type = 9;  // no name: shown as its number
    for (NumberFormat format : {NumberFormat{false, true}, NumberFormat{true, false}}) {
        // The index column has to stay out of this loop: it cannot be edited, so the assertion on
        // edit.ok would fail.
        for (int column = kColType; column < kListColumnCount; ++column) {
            SCOPED_TRACE(column);
            // The same format must serve for showing and reading. The offset 0x1000 is shown as
            // "1000" without a prefix in the hexadecimal form, and read as decimal it would become
            // another offset.
            const std::u16string text = CellEditText(item, column, format);
            const CellEdit edit = ApplyCellText(item, column, text, format);
            ASSERT_TRUE(edit.ok) << edit.reason;
            EXPECT_EQ(edit.item, item);
        }
    }
    EXPECT_EQ(CellEditText(item, kColDevType, {}), u"9");
    // 9 looks the same in both forms, so the unnamed code is shown alike.
    EXPECT_EQ(CellEditText(item, kColDevType, {true, true}), u"9");
    EXPECT_EQ(CellEditText(item, kColBlkOffset, {true, true}), u"1000");
    EXPECT_EQ(CellEditText(item, kColFsType, {}), u"Ext4");
    EXPECT_FALSE(IsEditableColumn(kColIdx));
}
