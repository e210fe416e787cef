// varn_pit diff's two reports, lines and JSON, on small pairs of tables.
#include "cli/diff_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "layout/table_diff.h"
#include "render/json_writer.h"
#include "small_tables.h"

namespace {

using fixtures::Entry;
using fixtures::TableOf;
using Json = nlohmann::ordered_json;

// The rows lie end to end: 0x22 + 0x800 = 0x822 and 0x822 + 0x1000 = 0x1822. The expected texts
// give these as decimal, for example offset 2082 for 0x822.
std::vector<PitItem> BaseRows() {
    return {Entry("BOOT", 1, 0x22, 0x800), Entry("EFS", 2, 0x822, 0x1000),
            Entry("SYSTEM", 3, 0x1822, 0x8000)};
}

// The JSON form of an entry of BaseRows() as added or removed lists it.
std::string EntryJson(int row, const char* name, int id, int device, int offset, int blklen,
                      const char* offset_mb, const char* blklen_mb, const char* device_name) {
    // The name is written twice, as the report's own name key and as the partname field. The two
    // MB values come in as text, so a case spells out the exact quotient: 34 / 2048 is
    // 0.0166015625. Fields that do not vary between the expected entries are fixed in the string.
    const std::string n = name;
    return "{\"row\":" + std::to_string(row) + ",\"name\":\"" + n +
           "\",\"image_type\":0,\"device_type\":" + std::to_string(device) +
           ",\"partition_id\":" + std::to_string(id) +
           ",\"part_type\":5,\"fs_type\":1,\"offset\":" + std::to_string(offset) +
           ",\"blklen\":" + std::to_string(blklen) +
           ",\"blksize\":0,\"filesize\":0,\"partname\":\"" + n +
           "\",\"partfile\":\"\",\"deltaname\":\"\",\"offset_mb\":" + offset_mb +
           ",\"blklen_mb\":" + blklen_mb + ",\"names\":{\"image_type\":\"AP\",\"device_type\":\"" +
           device_name + "\",\"part_type\":\"Data\",\"fs_type\":\"Basic\"}}";
}

// Each argument is the inside of one JSON array, without its brackets, so an empty string stands
// for an empty list.
std::string Report(const std::string& header, const std::string& changed,
                   const std::string& removed, const std::string& added) {
    // The flag is derived from the four lists, so a case cannot expect "same" to be true beside a
    // listed difference.
    const bool same = header.empty() && changed.empty() && removed.empty() && added.empty();
    return std::string("{\"same\":") + (same ? "true" : "false") + ",\"header\":[" + header +
           "],\"changed\":[" + changed + "],\"removed\":[" + removed + "],\"added\":[" + added +
           "]}";
}

TEST(DiffReport, SmallPairsInTextAndJson) {
    using Rows = std::vector<PitItem>;
    // Each case edits a copy of the base header and rows, then gives both reports for the pair.
    // Keeping the two forms side by side shows that they must agree on what changed.
    const struct {
        const char* name;
        std::function<void(PitHdr&, Rows&)> change;  // makes B from A
        std::string text;
        std::string json;
    } cases[] = {
        {"same", [](PitHdr&, Rows&) {}, "no differences\n", Report("", "", "", "")},
        {"header changed", [](PitHdr& h, Rows&) { h.project_name = fixtures::Short("SM8250"); },
         "header project_name \"SM8150\" -> \"SM8250\"\n"
         "1 header field, 0 changed, 0 moved, 0 removed, 0 added\n",
         Report(R"({"field":"project_name","a":"SM8150","b":"SM8250"})", "", "", "")},
        {"one field changed", [](PitHdr&, Rows& r) { r[2].blklen = 0x9000; },
         "changed \"SYSTEM\" (row 2): blklen 32768 (16.00 MB) -> 36864 (18.00 MB), +4096 (+2.00 "
         "MB)\n"
         "0 header fields, 1 changed, 0 moved, 0 removed, 0 added\n",
         Report("",
                R"({"name":"SYSTEM","partition_id":3,"row_a":2,"row_b":2,"moved":false,)"
                R"("fields":[{"field":"blklen","a":32768,"b":36864,"a_mb":16.0,"b_mb":18.0}]})",
                "", "")},
        {"renamed", [](PitHdr&, Rows& r) { r[1].partname = fixtures::Name("EFS2"); },
         "removed \"EFS\" (row 1): eMMC, offset 2082 (1.02 MB), blklen 4096 (2.00 MB)\n"
         "added \"EFS2\" (row 1): eMMC, offset 2082 (1.02 MB), blklen 4096 (2.00 MB)\n"
         "0 header fields, 0 changed, 0 moved, 1 removed, 1 added\n",
         Report("", "", EntryJson(1, "EFS", 2, 2, 2082, 4096, "1.0166015625", "2.0", "eMMC"),
                EntryJson(1, "EFS2", 2, 2, 2082, 4096, "1.0166015625", "2.0", "eMMC"))},
        {"reordered", [](PitHdr&, Rows& r) { std::swap(r[1], r[2]); },
         "moved \"EFS\" (row 1 -> 2)\n"
         "0 header fields, 0 changed, 1 moved, 0 removed, 0 added\n",
         Report("",
                R"({"name":"EFS","partition_id":2,"row_a":1,"row_b":2,"moved":true,)"
                R"("fields":[]})",
                "", "")},
        {"added", [](PitHdr&, Rows& r) { r.push_back(Entry("NEW", 4, 0, 16, fixtures::kSpi)); },
         "added \"NEW\" (row 3): SPI, offset 0 (0.00 MB), blklen 16 (0.01 MB)\n"
         "0 header fields, 0 changed, 0 moved, 0 removed, 1 added\n",
         Report("", "", "", EntryJson(3, "NEW", 4, 3, 0, 16, "0.0", "0.0078125", "SPI"))},
        {"removed", [](PitHdr&, Rows& r) { r.erase(r.begin()); },
         "removed \"BOOT\" (row 0): eMMC, offset 34 (0.02 MB), blklen 2048 (1.00 MB)\n"
         "0 header fields, 0 changed, 0 moved, 1 removed, 0 added\n",
         Report("", "", EntryJson(0, "BOOT", 1, 2, 34, 2048, "0.0166015625", "1.0", "eMMC"), "")},
        {"codes, odd bytes and several fields of one pair",
         [](PitHdr&, Rows& r) {
             // Three fields of one row change, and both reports must keep them within a single
             // entry. Only the device code carries a name beside its number, and only the offset
             // carries MB values.
             r[0].device_type = fixtures::kSpi;
             r[0].offset = 0x822;
             r[0].partfile = fixtures::Name("a\"b\x01\xE9");
         },
         "changed \"BOOT\" (row 0): device_type 2 (eMMC) -> 3 (SPI); "
         "offset 34 (0.02 MB) -> 2082 (1.02 MB), +2048 (+1.00 MB); "
         "partfile \"\" -> \"a\\\"b\\x01\xC3\xA9\"\n"
         "0 header fields, 1 changed, 0 moved, 0 removed, 0 added\n",
         Report("",
                R"({"name":"BOOT","partition_id":1,"row_a":0,"row_b":0,"moved":false,"fields":[)"
                R"({"field":"device_type","a":2,"b":3,"a_name":"eMMC","b_name":"SPI"},)"
                R"({"field":"offset","a":34,"b":2082,"a_mb":0.0166015625,"b_mb":1.0166015625},)"
                R"({"field":"partfile","a":"","b":"a\"b\u0001)"
                "\xC3\xA9"
                R"("}]})",
                "", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows a_rows = BaseRows();
        Rows b_rows = a_rows;
        // B starts from A's header, row count included, and it is set again after B's rows are
        // built. The cases that add or remove a row therefore report no header change; only a case
        // that edits the header does.
        PitHdr header = TableOf(a_rows).Header();
        c.change(header, b_rows);
        const PitTable a = TableOf(a_rows);
        PitTable b = TableOf(b_rows);
        b.SetHeader(header);
        // The cases pin down how rows are paired. A new name with the same id is a removal and an
        // addition, not a change. Swapping rows 1 and 2 counts as one move, that of EFS from 1 to
        // 2, and SYSTEM is not listed.
        const TableDiff diff = CompareTables(a, b);
        EXPECT_EQ(DiffReportText(diff, a, b), c.text);
        const std::string json = DiffReportJson(diff, a, b);
        // back() on an empty string is undefined, so the test stops here if no report was written.
        ASSERT_FALSE(json.empty());
        EXPECT_EQ(json.back(), '\n');
        // Both sides are parsed, so white space does not matter, but ordered_json keeps keys as
        // written and so their order does.
        EXPECT_EQ(Json::parse(json), Json::parse(c.json));
    }
}

TEST(DiffReport, UnnamedPartitionsAreNamedByTheirId) {
    // With no names to go by, id 7 is paired with id 7, and id 8 is left over as removed.
    const PitTable a = TableOf({Entry("", 7, 0, 8), Entry("", 8, 8, 8)});
    // Here B keeps the header made for its single row, so the count change 2 -> 1 is reported too.
    // The sizes show the rounding: 8 blocks are 0.0039 MB, printed as 0.00, and 16 blocks are
    // 0.0078 MB, printed as 0.01.
    const PitTable b = TableOf({Entry("", 7, 0, 16)});
    const TableDiff diff = CompareTables(a, b);
    EXPECT_EQ(DiffReportText(diff, a, b),
              "header count 2 -> 1\n"
              "changed (no name, partition_id 7) (row 0): blklen 8 (0.00 MB) -> 16 (0.01 MB), "
              "+8 (+0.00 MB)\n"
              "removed (no name, partition_id 8) (row 1): eMMC, offset 8 (0.00 MB), "
              "blklen 8 (0.00 MB)\n"
              "1 header field, 1 changed, 0 moved, 1 removed, 0 added\n");
}

}  // namespace

// A partition the report lists as added is the partition the JSON form of
// the table writes, with the report's own keys added: one writer of a
// partition, whatever the bytes of its names.
TEST(DiffReport, EntriesArePartitionsOfTheJsonForm) {
    std::vector<PitItem> rows = BaseRows();
    // The row starts at 0x9822, where SYSTEM ends (0x1822 + 0x8000). Its names hold a control byte
    // and bytes above 0x7F, where two separate writers would be most likely to differ.
    PitItem odd = Entry("B\xE9T\x01", 9, 0x9822, 0x20, fixtures::kSpi);
    odd.partfile = fixtures::Name("file\xFF.img");
    odd.image_type = 7;
    rows.push_back(odd);
    const PitTable a = TableOf(BaseRows());
    const PitTable b = TableOf(rows);
    const Json report = Json::parse(DiffReportJson(CompareTables(a, b), a, b));
    ASSERT_EQ(report["added"].size(), 1u);
    // This is a copy, because the report's own keys are erased from it below.
    Json entry = report["added"][0];
    EXPECT_EQ(entry["name"], entry["partname"]);
    // Dividing by 2048 is exact in binary floating point, so plain equality holds: 0x9822 / 2048
    // is 19.0166015625.
    EXPECT_EQ(entry["offset_mb"], 0x9822 / 2048.0);
    EXPECT_EQ(entry["blklen_mb"], 0x20 / 2048.0);
    // The checks above cover these three keys. Erasing them leaves the remaining keys in their
    // written order, which the text comparison at the end depends on.
    for (const char* extra : {"name", "offset_mb", "blklen_mb"}) entry.erase(extra);

    // The selection {3} asks for the odd row alone, so the first partition line in the document is
    // the one wanted.
    const std::string form = MakeJsonDocument(b, {3});
    // The search finds the line break before the partition's brace, and adding 1 steps over it to
    // the brace.
    const std::size_t line = form.find("\n{") + 1;
    // The comparison is on raw text, not parsed values, so key order, number format and escapes
    // must all match. It relies on a partition taking exactly one line of the form.
    EXPECT_EQ(entry.dump(), form.substr(line, form.find('\n', line) - line));
}
