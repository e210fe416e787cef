/*
 * Checks conversion between UTF-16 and UTF-8, where ill-formed input turns into U+FFFD, and the
 * validity test, which refuses it.
 */
#include "core/text_codec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodec, RoundTripsAndReplacesWhatCannotBeEncoded) {
    const std::u16string text = u"ASCII \u00E9\u00FF \uD55C\uAE00 \U0001F600 \uFFC1";
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    EXPECT_EQ(ToUtf8(u"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(ToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");  // lone surrogate
    // The literal is split because the hex escape would otherwise take the b as another digit.
    EXPECT_EQ(FromUtf8("a\xFF" "b"), u"a\uFFFD" u"b");
    EXPECT_EQ(FromUtf8("\xC3"), u"\uFFFD");                        // cut sequence
    EXPECT_EQ(FromUtf8("\xC0\x80"), u"\uFFFD\uFFFD");              // overlong
    EXPECT_TRUE(IsValidUtf8("plain \xED\x95\x9C"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // encoded surrogate
    EXPECT_FALSE(IsValidUtf8("\xE0\x80"));
}

}  // namespace
