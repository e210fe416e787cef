#include "render/text_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/text_codec.h"
#include "pit_fixtures.h"

namespace {

using fixtures::Name;

// As wide as a row with the megabyte figure: its last cell starts at 188 and takes 8 characters,
// which gives 196.
const std::u16string kRule = std::u16string(196, u'=') + u"\r\n";

// The table as wide text, so that columns count characters.
std::u16string TextTable(const PitTable& table, std::span<const std::size_t> rows,
                         NumberFormat format) {
    return FromUtf8(MakeTextTable(table, rows, format));
}

std::u16string Blanks(std::size_t n) { return std::u16string(n, u' '); }

// The text's lines without their CR LF; fails the test if a line lacks one.
std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(u"\r\n", start);
        EXPECT_NE(end, std::u16string::npos) << "a line without CR LF";
        // npos + 2 would wrap to 1 and the loop would never end, so it has to stop here; EXPECT_NE
        // does not return. The unfinished tail is left out of the result.
        if (end == std::u16string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Where each cell of a row line starts: column 0 and after every ", ".
std::vector<std::size_t> CellStarts(const std::u16string& line) {
    // "a, bb, c" gives 0, 3, 7. A ", " inside a name would count as a cell border too.
    std::vector<std::size_t> starts{0};
    for (std::size_t p = line.find(u", "); p != std::u16string::npos; p = line.find(u", ", p + 2)) {
        starts.push_back(p + 2);
    }
    return starts;
}

// The example row: BOOT at block 8192, 34 blocks long.
PitItem BootItem() {
    // Fields not set here keep PitItem's defaults; the expected rows rely on that for the 32
    // blanks of deltaname.
    PitItem item;
    item.image_type = 0;
    item.device_type = 2;  // eMMC
    item.partition_id = 80;
    item.part_type = 5;  // Data
    item.fs_type = 1;    // Basic
    item.offset = 8192;
    item.blklen = 34;
    item.blksize = 0;
    item.partname = Name("BOOT");
    item.partfile = Name("boot.img");
    return item;
}

PitTable TableOf(std::vector<PitItem> items) {
    PitTable table;
    for (const PitItem& item : items) table.AppendRow(item);
    return table;
}

TEST(MakeTextTable, NoRowsGivesTheHeadingOnlyWithLabelsInTheirColumns) {
    // The table does hold an entry. The empty row list alone leaves the heading bare.
    const PitTable table = TableOf({BootItem()});
    const std::u16string text = TextTable(table, {}, NumberFormat{});
    const std::u16string title =
        u"     idx A/C   part id  blk size  blk offs  blk leng              partname     "
        u"                     filename                          deltaname               "
        u"          dev type  fs type   parttype";
    EXPECT_EQ(text, kRule + title + u"\r\n" + kRule);

    // Columns are inclusive. Labels of number cells end where the numbers end (blk size at 31),
    // those of name cells begin with the cell (partname at 66).
    const struct {
        std::u16string_view label;
        std::size_t first, last;
    } labels[] = {
        {u"idx", 5, 7},          {u"A/C", 9, 11},         {u"part id", 15, 21},
        {u"blk size", 24, 31},   {u"blk offs", 34, 41},   {u"blk leng", 44, 51},
        {u"partname", 66, 73},   {u"filename", 100, 107}, {u"deltaname", 134, 142},
        {u"dev type", 168, 175}, {u"fs type", 178, 184},  {u"parttype", 188, 195},
    };
    ASSERT_EQ(title.size(), 196u);
    for (const auto& l : labels) {
        SCOPED_TRACE(ToUtf8(l.label));
        EXPECT_EQ(title.find(l.label), l.first);
        EXPECT_EQ(l.first + l.label.size() - 1, l.last);
    }
}

TEST(MakeTextTable, RowLineInEveryFormat) {
    const PitTable table = TableOf({BootItem()});
    const std::size_t row0[] = {0};
    const std::u16string names =
        u"BOOT" + Blanks(28) + u", boot.img" + Blanks(24) + u", " + Blanks(32);
    const std::u16string types = u", eMMC    , Basic   , Data    ";
    // The first flag selects hexadecimal (80 becomes 50, 34 becomes 22); the second, mb, adds 12
    // characters after the block count. In hexadecimal that part shows 0.? at the same width. So
    // partname starts at 44 + 20 + 2 = 66 with mb and at 44 + 8 + 2 = 54 without.
    const struct {
        NumberFormat format;
        std::u16string numbers;  // cells 1 to 6
        std::vector<std::size_t> starts;
    } cases[] = {
        {{false, true},
         u"       0, AP,       80,        0,     8192,       34 (   0.02MB), ",
         {0, 10, 14, 24, 34, 44, 66, 100, 134, 168, 178, 188}},
        {{true, true},
         u"       0, AP,       50,        0,     2000,       22 (   0.? MB), ",
         {0, 10, 14, 24, 34, 44, 66, 100, 134, 168, 178, 188}},
        {{false, false},
         u"       0, AP,       80,        0,     8192,       34, ",
         {0, 10, 14, 24, 34, 44, 54, 88, 122, 156, 166, 176}},
        {{true, false},
         u"       0, AP,       50,        0,     2000,       22, ",
         {0, 10, 14, 24, 34, 44, 54, 88, 122, 156, 166, 176}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.numbers));
        const std::u16string text = TextTable(table, row0, c.format);
        const std::vector<std::u16string> lines = Lines(text);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[3], c.numbers + names + types);
        EXPECT_EQ(lines[3].size(), c.format.mb ? 196u : 184u);
        EXPECT_EQ(CellStarts(lines[3]), c.starts);
        EXPECT_TRUE(text.ends_with(types + u"\r\n"));
    }
}

TEST(MakeTextTable, CellsOfOddRows) {
    PitItem wide = BootItem();
    wide.device_type = 5;  // Nand_x16
    wide.fs_type = 2;      // Enhanced
    // Nine digits in a cell of eight: the cell grows and the rest of the line moves right by one.
    // In hexadecimal, 75bcd15 has seven digits and fits.
    wide.offset = 123456789;
    wide.partname = Name("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    // Each byte becomes one character, so 3 characters and 29 blanks fill the cell of 32.
    wide.partfile = Name("\xE9t\xE9");
    // Eleven plain entries put the odd one at index 11, which prints as b in hexadecimal.
    PitTable table =
        TableOf({BootItem(), BootItem(), BootItem(), BootItem(), BootItem(), BootItem(), BootItem(),
                 BootItem(), BootItem(), BootItem(), BootItem(), wide});
    const std::size_t rows[] = {11};
    const struct {
        NumberFormat format;
        std::u16string line;
    } cases[] = {
        {{false, false},
         u"      11, AP,       80,        0, 123456789,       34, "
         u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345, \u00e9t\u00e9" +
             Blanks(29) + u", " + Blanks(32) + u", Nand_x16, Enhanced, Data    "},
        {{true, false},
         u"       b, AP,       50,        0,  75bcd15,       22, "
         u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345, \u00e9t\u00e9" +
             Blanks(29) + u", " + Blanks(32) + u", Nand_x16, Enhanced, Data    "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.line));
        const std::vector<std::u16string> lines = Lines(TextTable(table, rows, c.format));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[3], c.line);
    }
}

TEST(MakeTextTable, RowsComeInTheGivenOrderWithTheirListIndex) {
    PitItem a = BootItem();
    PitItem b = BootItem();
    b.partname = Name("SECOND");
    const PitTable table = TableOf({a, b});
    // The idx cell must show the entry's place in the table, not its place in this list.
    const std::size_t rows[] = {1, 0};
    const std::vector<std::u16string> lines =
        Lines(TextTable(table, rows, NumberFormat{false, false}));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[3].starts_with(u"       1, AP,") && lines[3].find(u"SECOND") == 54);
    EXPECT_TRUE(lines[4].starts_with(u"       0, AP,") && lines[4].find(u"BOOT") == 54);
}

}  // namespace
