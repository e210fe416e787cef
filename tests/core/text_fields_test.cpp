#include "core/text_fields.h"

#include <gtest/gtest.h>

#include "core/code_names.h"
#include "pit_fixtures.h"

namespace {

TEST(CodeNames, EveryTableWithItsFallback) {
    struct Case {
        std::u16string (*lookup)(uint32_t);
        uint32_t code;
        std::u16string name;
    };
    const Case cases[] = {
        {GetImageTypeName, 0, u"AP"},        {GetImageTypeName, 1, u"CP"},
        {GetImageTypeName, 2, u"UNKNOWN"},   {GetImageTypeName, 0xFFFFFFFF, u"UNKNOWN"},
        {GetDevTypeName, 0, u"UNKNOWN"},     {GetDevTypeName, 1, u"NAND"},
        {GetDevTypeName, 2, u"eMMC"},        {GetDevTypeName, 3, u"SPI"},
        {GetDevTypeName, 4, u"IDE"},         {GetDevTypeName, 5, u"Nand_x16"},
        {GetDevTypeName, 6, u"UNKNOWN"},     {GetDevTypeName, 0xFFFFFFFF, u"UNKNOWN"},
        {GetFsTypeName, 0, u"UNKNOWN"},      {GetFsTypeName, 1, u"Basic"},
        {GetFsTypeName, 2, u"Enhanced"},     {GetFsTypeName, 3, u"Ext2"},
        {GetFsTypeName, 4, u"Yaffs2"},       {GetFsTypeName, 5, u"Ext4"},
        {GetFsTypeName, 6, u"UNKNOWN"},      {GetFsTypeName, 0xFFFFFFFF, u"UNKNOWN"},
        {GetPartTypeName, 0, u"UKNOWN"},     {GetPartTypeName, 1, u"Bct"},
        {GetPartTypeName, 2, u"BLoader"},    {GetPartTypeName, 3, u"PartTbl"},
        {GetPartTypeName, 4, u"NvData"},     {GetPartTypeName, 5, u"Data"},
        {GetPartTypeName, 6, u"Mbr"},        {GetPartTypeName, 7, u"Ebr"},
        {GetPartTypeName, 8, u"GP1"},        {GetPartTypeName, 9, u"GPT"},
        {GetPartTypeName, 10, u"UNKNOWN"},   {GetPartTypeName, 0xFFFFFFFF, u"UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.lookup(c.code), c.name);
    }
}

TEST(TextFields, PadRightAppendsSpacesAndNeverCuts) {
    const std::u16string forty(40, u'x');
    struct Case {
        std::u16string text;
        int width;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"Data", 8, u"Data    "}, {forty, 38, forty},  {u"abc", 0, u"abc"},
        {u"abc", -5, u"abc"},      {u"", 4, u"    "},  {u"abcd", 4, u"abcd"},
    };
    for (const Case& c : cases) EXPECT_EQ(PadRight(c.text, c.width), c.expected);
}

TEST(TextFields, HexTextToValueSkipsNonDigitsAndKeepsTheLastEightDigits) {
    struct Case {
        std::u16string text;
        uint32_t value;
    };
    const Case cases[] = {
        {u"", 0},
        {u"xyz", 0},
        {u"0x1F", 31},
        {u"1f", 31},
        {u"12 34", 0x1234},
        {u"FFFFFFFF", 0xFFFFFFFF},
        {u"123456789", 0x23456789},
        {u"0x00000022", 0x22},
        {u"\uFF11\u0100A", 0xA},  // characters above U+00FF are no digits
        {u"g9G", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(HexTextToValue(c.text), c.value);
    }
}

TEST(TextFields, NameFieldEndsAtTheFirstZeroOrTheFieldsEnd) {
    EXPECT_EQ(NameFieldToText(fixtures::Name("BOOT")), u"BOOT");
    EXPECT_EQ(NameFieldToText(fixtures::Name("")), u"");
    const NameField full = fixtures::Name("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(NameFieldToText(full), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    NameField high = fixtures::Name("\xC1\x80\xFF");
    EXPECT_EQ(NameFieldToText(high), u"\u00C1\u0080\u00FF");
    NameField after_zero = fixtures::Name("AB");
    after_zero[3] = 'Z';
    EXPECT_EQ(NameFieldToText(after_zero), u"AB");
}

TEST(TextFields, ShortFieldSkipsZerosAndSignExtends) {
    ShortField f{0x41, 0x42, 0x00, 0x43, 0, 0, 0, 0};
    EXPECT_EQ(ShortFieldToText(f), u"ABC");
    EXPECT_EQ(ShortFieldToText(ShortField{}), u"");
    EXPECT_EQ(ShortFieldToText(ShortField{0xC1, 0x7F, 0x80, 0xFF, 0, 0, 0, 0x01}),
              u"\uFFC1\u007F\uFF80\uFFFF\u0001");
    EXPECT_EQ(ShortFieldToText(fixtures::Short("ABCDEFGH")), u"ABCDEFGH");
}

}  // namespace
