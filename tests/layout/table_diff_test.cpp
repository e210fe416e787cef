// The comparison of two tables: pairing by name and by partition_id,
// the fields that differ, rows added and removed, and order changes.
#include "layout/table_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "small_tables.h"

namespace {

using fixtures::Entry;
using fixtures::TableOf;

// The diff in one line: "header:F", "A>B:F,F" for a pair with changed
// fields, "A>B:moved", "-A" removed, "+B" added; "same" when nothing differs.
std::string Describe(const TableDiff& diff) {
    // Parts come out in a fixed order: header, pairs, removed, added. A pair that neither changed
    // nor moved leaves no text, and one that did both gives two parts, the fields first.
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
    for (const FieldChange& change : diff.header)
        add("header:" + std::string(FieldName(change.field)));
    for (const RowPair& pair : diff.pairs) {
        const std::string rows = std::to_string(pair.a_row) + ">" + std::to_string(pair.b_row);
        if (!pair.changes.empty()) {
            std::string fields;
            for (const FieldChange& change : pair.changes) {
                fields += (fields.empty() ? "" : ",") + std::string(FieldName(change.field));
            }
            add(rows + ":" + fields);
        }
        if (pair.moved) add(rows + ":moved");
    }
    for (const std::size_t row : diff.removed) add("-" + std::to_string(row));
    for (const std::size_t row : diff.added) add("+" + std::to_string(row));
    return text.empty() ? "same" : text;
}

// The rows lie end to end, each offset being the one before plus its length: 0x22 + 0x800 = 0x822,
// then 0x822 + 0x1000 = 0x1822. USERDATA comes last with length 0. The cases below address these
// rows by index.
std::vector<PitItem> BaseRows() {
    return {Entry("BOOT", 1, 0x22, 0x800), Entry("EFS", 2, 0x822, 0x1000),
            Entry("SYSTEM", 3, 0x1822, 0x8000), Entry("CACHE", 4, 0x9822, 0x2000),
            Entry("USERDATA", 5, 0xB822, 0)};
}

// Each case edits a copy of A's header and rows to make B, then compares the two. A move is judged
// by order among the paired rows, not by row number: with the first row rotated to the end all
// five rows get new numbers, yet only 0>4 is reported, and a swap blames just one of its two rows.
TEST(TableDiff, PairsByNameAndReportsWhatDiffers) {
    using Rows = std::vector<PitItem>;
    const struct {
        const char* name;
        std::function<void(PitHdr&, Rows&)> change;  // makes B from A
        const char* expected;
    } cases[] = {
        {"same", [](PitHdr&, Rows&) {}, "same"},
        {"header text and count",
         [](PitHdr& h, Rows&) {
             // Set in the opposite order to the expected text, which lists count first: the diff
             // has its own field order.
             h.project_name = fixtures::Short("SM8250");
             h.count = 9;
         },
         "header:count header:project_name"},
        {"one field", [](PitHdr&, Rows& r) { r[2].blklen += 0x800; }, "2>2:blklen"},
        {"name bytes after the first zero do not count",
         [](PitHdr&, Rows& r) { r[1].partname[20] = 'x'; }, "same"},
        {"renamed is removed and added",
         [](PitHdr&, Rows& r) { r[1].partname = fixtures::Name("EFS2"); }, "-1 +1"},
        {"two rows swapped: one moved", [](PitHdr&, Rows& r) { std::swap(r[1], r[2]); },
         "1>2:moved"},
        {"first row moved to the end",
         [](PitHdr&, Rows& r) { std::rotate(r.begin(), r.begin() + 1, r.end()); }, "0>4:moved"},
        {"added in the middle shifts without moving",
         [](PitHdr&, Rows& r) { r.insert(r.begin() + 1, Entry("NEW", 9, 0x822, 0x10)); }, "+1"},
        {"removed in the middle", [](PitHdr&, Rows& r) { r.erase(r.begin() + 2); }, "-2"},
        {"grown with the later ones shifted",
         [](PitHdr&, Rows& r) {
             // SYSTEM grows by 0x1000 and now ends at 0xA822, so CACHE moves from 0x9822 to 0xA822
             // and USERDATA follows to 0xC822. Their order is unchanged, so offsets differ but
             // nothing counts as moved.
             r[2].blklen += 0x1000;
             r[3].offset += 0x1000;
             r[4].offset += 0x1000;
         },
         "2>2:blklen 3>3:offset 4>4:offset"},
        {"every field of an entry",
         [](PitHdr&, Rows& r) {
             // The name stays as it is, because it is the key: a new one would turn the pair into
             // a removed and an added row. The changed partition_id does not break the pair, since
             // a named row is matched by name.
             PitItem& e = r[0];
             e.image_type = 1;
             e.device_type = 3;
             e.partition_id = 7;
             e.part_type = 2;
             e.fs_type = 5;
             e.offset = 1;
             e.blklen = 2;
             e.blksize = 3;
             e.filesize = 4;
             e.partfile = fixtures::Name("boot.img");
             e.deltaname = fixtures::Name("boot.delta");
         },
         "0>0:image_type,device_type,partition_id,part_type,fs_type,offset,blklen,blksize,"
         "filesize,partfile,deltaname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows a_rows = BaseRows();
        Rows b_rows = a_rows;
        PitHdr header = TableOf(a_rows).Header();
        c.change(header, b_rows);
        PitTable b = TableOf(b_rows);
        // B takes A's header with only the case's edits, in place of the one TableOf gave it. That
        // is why an added row is expected as "+1" alone, without header:count.
        b.SetHeader(header);
        const TableDiff diff = CompareTables(TableOf(a_rows), b);
        EXPECT_EQ(Describe(diff), c.expected);
        EXPECT_EQ(diff.Same(), std::string(c.expected) == "same");
    }
}

// Unnamed rows pair by partition_id; a repeated key pairs in row order.
TEST(TableDiff, UnnamedAndRepeatedKeys) {
    // Id 8 is row 1 here and row 0 in B, which gives 1>0. Ids 7 and 9 have no partner, so they end
    // as -0 and +1. The first DUP pairs with the first and the second with the second.
    const PitTable a = TableOf(
        {Entry("", 7, 0, 8), Entry("", 8, 8, 8), Entry("DUP", 1, 16, 8), Entry("DUP", 2, 24, 8)});
    PitTable b = TableOf(
        {Entry("", 8, 8, 16), Entry("", 9, 0, 8), Entry("DUP", 1, 16, 8), Entry("DUP", 2, 24, 4)});
    const TableDiff diff = CompareTables(a, b);
    EXPECT_EQ(Describe(diff), "1>0:blklen 3>3:blklen -0 +1");
    // The third pair is 2>2, the first DUP: it is equal on both sides, so it is in the list but
    // not in the described text.
    ASSERT_EQ(diff.pairs.size(), 3u);
    const FieldChange& grown = diff.pairs[0].changes.at(0);
    EXPECT_EQ(grown.field, PitField::Blklen);
    EXPECT_EQ(grown.a, 8u);
    EXPECT_EQ(grown.b, 16u);
    EXPECT_EQ(diff.ChangedPairs(), 2u);
    // Row 1 became row 0 only because its neighbours differ; the paired rows 1, 2, 3 still come in
    // rising order in B.
    EXPECT_EQ(diff.MovedPairs(), 0u);
}

TEST(TableDiff, TextFieldsKeepTheirBytes) {
    PitTable a = TableOf({Entry("R\xE9", 1, 0, 8)});
    PitTable b = TableOf({Entry("R\xE9", 1, 0, 8)});
    PitItem renamed = b.Row(0);
    renamed.partfile = fixtures::Name("x\xFF\x01");
    // The edited copy replaces the table's single row, so the names still match and partfile is
    // the one difference.
    b.ClearRows();
    b.AppendRow(renamed);
    PitHdr header = b.Header();
    // The explicit length 3 keeps the bytes after the zero; built from the bare literal, the view
    // would end at "A".
    header.ap_vendor = fixtures::Short(
        std::string_view("A\0B", 3));  // zero bytes inside a header text are skipped
    b.SetHeader(header);
    const TableDiff diff = CompareTables(a, b);
    ASSERT_EQ(diff.header.size(), 1u);
    EXPECT_EQ(diff.header[0].a_text, "COM_TAR2");
    EXPECT_EQ(diff.header[0].b_text, "AB");
    ASSERT_EQ(diff.pairs.size(), 1u);
    ASSERT_EQ(diff.pairs[0].changes.size(), 1u);
    EXPECT_EQ(diff.pairs[0].changes[0].a_text, "");
    // The bytes come through unconverted, including 0xFF, which is not valid UTF-8, and the
    // control byte 0x01.
    EXPECT_EQ(diff.pairs[0].changes[0].b_text, "x\xFF\x01");
}

TEST(TableDiff, EmptyTables) {
    EXPECT_TRUE(CompareTables(PitTable{}, PitTable{}).Same());
    const TableDiff diff = CompareTables(PitTable{}, TableOf(BaseRows()));
    // With no rows in A nothing can pair, so all five rows are added. The header differs too,
    // because a default table's header is not the one TableOf fills in.
    EXPECT_EQ(Describe(diff),
              "header:magic header:count header:ap_vendor header:project_name +0 +1 +2 +3 +4");
}

}  // namespace
