/*
 * Checks the four lookups that turn a numeric code into display text, through one table of
 * function pointer, code and expected name. Codes just past the last known one and the largest
 * 32-bit value must give the fallback, which catches an index used without a range check.
 */
#include "core/code_names.h"

#include <gtest/gtest.h>

namespace {

TEST(CodeNames, EveryTableWithItsFallback) {
    struct Case {
        std::u16string (*lookup)(uint32_t);
        uint32_t code;
        std::u16string name;
    };
    // Each lookup is tried with every code it names and with the first one beyond: device types
    // end at 5, so 6 is the first to fall back.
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

}  // namespace
