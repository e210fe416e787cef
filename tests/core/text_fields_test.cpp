/*
 * Checks the small conversions between fixed-size fields and text: padding, lenient hex reading,
 * and the two kinds of name field, which treat zeros and high bytes differently.
 */
#include "core/text_fields.h"

#include <gtest/gtest.h>

#include "pit_fixtures.h"

namespace {

TEST(TextFields, PadRightAppendsSpacesAndNeverCuts) {
    const std::u16string forty(40, u'x');
    struct Case {
        std::u16string text;
        int width;
        std::u16string expected;
    };
    // A width at or below the text's length, negative ones included, changes nothing: 40
    // characters at width 38 stay 40.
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
    // In 123456789 the first of nine digits drops out, leaving 0x23456789. The x of 0x is skipped
    // and its 0 is a harmless leading digit.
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
        // Narrowing loses the high bits of wide characters, which is fine for a label.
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
    // Index 2 holds the ending zero, so this byte must not show.
    after_zero[3] = 'Z';
    EXPECT_EQ(NameFieldToText(after_zero), u"AB");
}

TEST(TextFields, ShortFieldSkipsZerosAndSignExtends) {
    // Unlike in a name field, a zero does not end the text: C still follows.
    ShortField f{0x41, 0x42, 0x00, 0x43, 0, 0, 0, 0};
    EXPECT_EQ(ShortFieldToText(f), u"ABC");
    EXPECT_EQ(ShortFieldToText(ShortField{}), u"");
    // Bytes from 0x80 up widen as signed values, so 0xC1 becomes U+FFC1, where a name field gives
    // U+00C1.
    EXPECT_EQ(ShortFieldToText(ShortField{0xC1, 0x7F, 0x80, 0xFF, 0, 0, 0, 0x01}),
              u"\uFFC1\u007F\uFF80\uFFFF\u0001");
    EXPECT_EQ(ShortFieldToText(fixtures::Short("ABCDEFGH")), u"ABCDEFGH");
}

}  // namespace
