/*
 * Checks the texts of the partition list's cells. FormatNumberCell is run over a table of values
 * in four formats, with decimal or hexadecimal digits and with or without a size in MB.
 * ListRowTexts is then compared for one row, along with a few column titles and a width. The last
 * test takes LongestColumnTexts, which gives one text for each column of a table, and checks it
 * against ListCellText called for each cell, so the two have to agree.
 */
#include "render/list_cells.h"

#include <gtest/gtest.h>

#include "core/text_codec.h"
#include "pit_fixtures.h"
#include "small_tables.h"

namespace {

// The first value picks hexadecimal, the second adds the size in MB.
constexpr NumberFormat kDecPlain{false, false};
constexpr NumberFormat kDecMb{false, true};
constexpr NumberFormat kHexPlain{true, false};
constexpr NumberFormat kHexMb{true, true};

TEST(FormatNumberCell, ExampleTableAndEdges) {
    struct Case {
        NumberFormat format;
        // A least width: shorter numbers are padded on the left, longer ones such as 4294967295 in
        // 8 places are written whole.
        int width;
        uint32_t value;
        // Marks a count of blocks; without it no MB part is written even when the format asks for
        // it.
        bool block_count;
        const char* text;
    };
    // 2048 blocks make 1 MB. 12345 blocks are 6.03 MB in decimal; in hexadecimal the whole part is
    // 6 and the remainder of 57 blocks shows as .? instead of digits. 2097152 blocks are 1024 MB,
    // which is 400 in hexadecimal.
    const Case cases[] = {
        {kDecPlain, 8, 2048, true, "    2048"},
        {kDecPlain, 8, 12345, true, "   12345"},
        {kDecPlain, 8, 2049, true, "    2049"},
        {kDecPlain, 8, 2097152, true, " 2097152"},
        {kDecPlain, 8, 2048, false, "    2048"},
        {kDecMb, 8, 2048, true, "    2048 (   1.00MB)"},
        {kDecMb, 8, 12345, true, "   12345 (   6.03MB)"},
        {kDecMb, 8, 2049, true, "    2049 (   1.00MB)"},
        {kDecMb, 8, 2097152, true, " 2097152 (1024.00MB)"},
        {kDecMb, 8, 2048, false, "    2048"},
        {kHexPlain, 8, 2048, true, "     800"},
        {kHexPlain, 8, 12345, true, "    3039"},
        {kHexPlain, 8, 2049, true, "     801"},
        {kHexPlain, 8, 2097152, true, "  200000"},
        {kHexPlain, 8, 2048, false, "     800"},
        {kHexMb, 8, 2048, true, "     800 (     1 MB)"},
        {kHexMb, 8, 12345, true, "    3039 (   6.? MB)"},
        {kHexMb, 8, 2049, true, "     801 (   1.? MB)"},
        {kHexMb, 8, 2097152, true, "  200000 (   400 MB)"},
        {kHexMb, 8, 2048, false, "     800"},
        // Row numbers, unsigned decimals, empty and tiny partitions.
        {kHexPlain, 3, 10, false, "  a"},
        {kDecPlain, 3, 10, false, " 10"},
        {kDecPlain, 8, 0xFFFFFFFF, false, "4294967295"},
        {kHexPlain, 8, 0xFFFFFFFF, false, "ffffffff"},
        {kDecMb, 8, 0, true, "       0 (   0.00MB)"},
        {kHexMb, 8, 0, true, "       0 (     0 MB)"},
        {kHexMb, 8, 3, true, "       3 (   0.? MB)"},
        {kDecPlain, 8, 123456789, false, "123456789"},
        // 4 GiB and more keep their true size.
        {kDecMb, 8, 8388608, true, " 8388608 (4096.00MB)"},
        {kDecMb, 8, 0xFFFFFFFF, true, "4294967295 (2097152.00MB)"},
        {kHexMb, 8, 0xFFFFF800, true, "fffff800 (1fffff MB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToUtf8(FormatNumberCell(c.width, c.value, c.block_count, c.format)), c.text);
    }
}

TEST(ListCells, RowTextsFollowTheColumnTable) {
    const PitTable table = fixtures::TypicalEmmcTable();
    const PitItem& boot = table.Row(7);
    const auto texts = ListRowTexts(boot, 7, kDecMb);
    const char* expected[] = {
        "  7",  "AP",       "  8", "       0", "   32836", "   32768 (  16.00MB)",
        "BOOT", "boot.img", "",    "eMMC",     "Basic",    "Data"};
    for (int c = 0; c < kListColumnCount; ++c) EXPECT_EQ(ToUtf8(texts[c]), expected[c]) << c;

    // Only the block length ever shows MB; toggling Hex twice gives the same texts.
    const auto hex = ListRowTexts(boot, 7, kHexMb);
    EXPECT_EQ(ToUtf8(hex[kColBlkOffset]), "    8044");
    EXPECT_EQ(ListRowTexts(boot, 7, kDecMb), texts);

    const auto& columns = ListColumns();
    EXPECT_EQ(columns[kColBlkLength].title, u"blk length");
    EXPECT_EQ(columns[kColBlkLength].width, 212);
    EXPECT_EQ(columns[kColPartType].title, u"part typ");
}

TEST(ListCells, LongestColumnTextsMatchEveryCellWritten) {
    // Edges: in hexadecimal MB a length just below 2^28 blocks ("fffffff
    // (1ffff.? MB)") is longer than the larger whole-MB 2^28; a code past a
    // name table ("UNKNOWN") is longer than the names; an index of a long table.
    PitItem big = fixtures::Entry("A", 0xFFFFFFFF, 0x10000000, 0x10000000);
    // As hexadecimal MB this length is written in 21 characters and 2^28 in 20, so the longest
    // text does not belong to the largest value.
    PitItem below = fixtures::Entry("A_LONGER_NAME", 7, 0, 0x0FFFFFFF);
    below.fs_type = 1000;
    below.partfile = fixtures::Name(std::string(32, 'f'));  // no zero byte
    std::mt19937 rng(14);
    std::vector<PitTable> tables = {
        fixtures::TypicalEmmcTable(), fixtures::TableOf(fixtures::OddCasesTable().kept),
        fixtures::RandomTable(rng, 300),
        fixtures::TableOf({big, below, fixtures::Entry("", 0, 0, 0)}), PitTable{}};
    for (const PitTable& table : tables) {
        for (const NumberFormat format : {kDecPlain, kDecMb, kHexPlain, kHexMb}) {
            SCOPED_TRACE(testing::Message()
                         << table.RowCount() << " rows, hex " << format.hex << " mb " << format.mb);
            const auto longest = LongestColumnTexts(table, format);
            for (int c = 0; c < kListColumnCount; ++c) {
                std::size_t expected = 0;
                // An empty answer counts as written from the start, since a table without rows has
                // no cell to match it.
                bool written = longest[c].empty();
                for (std::size_t row = 0; row < table.RowCount(); ++row) {
                    const std::u16string text = ListCellText(table.Row(row), row, c, format);
                    expected = std::max(expected, text.size());
                    // Length alone is not enough: the text returned must be one that some row
                    // really shows.
                    written = written || text == longest[c];
                }
                EXPECT_EQ(longest[c].size(), expected) << "column " << c;
                EXPECT_TRUE(written) << "column " << c << ": " << ToUtf8(longest[c]);
            }
        }
    }
}

}  // namespace
