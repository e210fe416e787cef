/*
 * Compares the header's one-line text, name and value pairs set apart by tabs, for a filled header
 * and a default one.
 */
#include "render/header_line.h"

#include <gtest/gtest.h>

#include "core/text_codec.h"
#include "pit_fixtures.h"

namespace {

TEST(HeaderLine, FormatsEveryField) {
    PitHdr h;
    h.magic = PIT_MAGIC;
    h.count = 35;
    h.ap_vendor = {'A', 'B', 'C', 0, 0, 0, 0, 0};
    h.project_name = fixtures::Short("ABCDEFGH");
    h.opt = 0;
    EXPECT_EQ(ToUtf8(HeaderLineText(h)),
              "magic=\"0x12349876\"\tcount=\"0x23\"\tap_vendor=\"ABC     \"\t"
              "project_name=\"ABCDEFGH\"\topt=\"0x00000000\"");
    // Magic is written without padding, count with two digits, opt with eight.
    EXPECT_EQ(HeaderLineText(PitHdr{}),
              u"magic=\"0x0\"\tcount=\"0x00\"\tap_vendor=\"        \"\tproject_name=\"        \"\t"
              u"opt=\"0x00000000\"");
}

}  // namespace
