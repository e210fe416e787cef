// The layout check on small hand-made tables: which findings, of which
// severity, about which rows, in which order, and what their messages say.
#include "layout/layout_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/text_codec.h"
#include "layout/row_findings.h"
#include "pit_fixtures.h"

namespace {

using fixtures::Name;

// Builds small partition tables in memory, runs CheckLayout on them and compares the findings
// exactly: code, severity, rows and report order. Most tests are tables of cases passed through
// one comparison helper, with a header that agrees with the rows unless a case replaces it. Two
// tests use seeded random tables instead, one for the order of the report and one that recounts
// overlaps and gaps block by block. The last two tests take findings as input and cover their
// totals and their lookup by row.
constexpr uint32_t kNand = 1;
constexpr uint32_t kEmmc = 2;

// A partition of `blklen` blocks from `offset` on `device`, with codes that
// have names and an id that the caller makes unique.
PitItem Part(const char* name, uint32_t id, uint32_t offset, uint32_t blklen,
             uint32_t device = kEmmc) {
    PitItem item;
    item.image_type = 0;
    item.device_type = device;
    item.partition_id = id;
    item.part_type = 5;  // Data
    item.fs_type = 5;    // Ext4
    item.offset = offset;
    item.blklen = blklen;
    item.partname = Name(name);
    // An empty partition name still gives the file name ".img", so a case can leave out the name
    // alone.
    item.partfile = Name(std::string(name) + ".img");
    return item;
}

// Signature and row count both agree with the table, so this header causes neither a BadMagic nor
// a CountMismatch finding. Tests of those two change the returned copy.
PitHdr HeaderFor(std::size_t rows) {
    PitHdr header;
    header.magic = PIT_MAGIC;
    header.count = static_cast<uint32_t>(rows);
    return header;
}

// One finding as a case predicts it. The rows are zero-based table positions in ascending order,
// and the list is empty for a finding about the header.
struct Expected {
    FindingCode code;
    Severity severity;
    std::vector<std::size_t> rows;
};

// An aggregate whose last two members may be left out. Cases are filled by position, so a case
// that gives capacities must spell out its header too.
struct Case {
    const char* name;
    std::vector<PitItem> rows;
    std::vector<Expected> expected;  // in report order
    // Reads `rows`, which works because members are initialized in the order they are declared.
    // `rows` has to stay above this line.
    PitHdr header = HeaderFor(rows.size());
    DeviceCapacities capacities = {};
};

// Text for failure output, one line per finding: severity, code, row numbers, then the message.
// The gtest macros evaluate what is streamed into them only when the check fails, so passing cases
// don't pay for it.
std::string Describe(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings) {
        text += std::string(SeverityName(f.severity)) + " " + std::string(FindingCodeName(f.code));
        for (const std::size_t row : f.rows) text += " " + std::to_string(row);
        text += ": " + ToUtf8(f.message) + "\n";
    }
    return text;
}

// The comparison is complete: a finding that the case doesn't list fails it just as a missing one
// does. A table meant to show one code must therefore avoid causing others, for instance by
// keeping ids unique and ranges adjacent.
void ExpectFindings(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::vector<Finding> findings = CheckLayout(c.header, c.rows, c.capacities);
    // A fatal check, because the loop below indexes both lists with the same `i`. It returns from
    // this helper only, so the remaining cases of the calling test still run.
    ASSERT_EQ(findings.size(), c.expected.size()) << Describe(findings);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].code, c.expected[i].code) << Describe(findings);
        EXPECT_EQ(findings[i].severity, c.expected[i].severity) << Describe(findings);
        EXPECT_EQ(findings[i].rows, c.expected[i].rows) << Describe(findings);
        EXPECT_FALSE(findings[i].message.empty());
    }
}

// Changes a copy and returns it, so it can be used inside an initializer list. The parameter is a
// plain function pointer, which accepts a lambda only if it captures nothing.
PitItem With(PitItem item, void (*change)(PitItem&)) {
    change(item);
    return item;
}

TEST(LayoutCheck, OneTablePerCode) {
    PitHdr bad_magic = HeaderFor(2);
    bad_magic.magic = 0x76983412;  // the signature with its bytes the wrong way round
    PitHdr count_too_high = HeaderFor(2);
    count_too_high.count = 5;

    // The numbers are chosen to cross one limit each. In "beyond-device" B ends at 900 + 200 =
    // 1100 on a device of 1000 blocks, while N with its 5000 blocks passes because no capacity is
    // given for its device. In "gap" 2148 - 100 leaves 2048 blocks unused. In "unknown-code" rows
    // 2 and 3 both start at block 0 but lie on different devices, so they don't overlap.
    const Case cases[] = {
        {"bad-magic",
         {Part("A", 1, 0, 100), Part("B", 2, 100, 100)},
         {{FindingCode::BadMagic, Severity::Error, {}}},
         bad_magic},
        {"overlap",
         {Part("A", 1, 0, 100), Part("B", 2, 50, 100)},
         {{FindingCode::Overlap, Severity::Error, {0, 1}}}},
        {"beyond-32-bit",
         {Part("A", 1, 0xFFFFFF00u, 0x200)},
         {{FindingCode::Beyond32Bit, Severity::Error, {0}}}},
        {"beyond-device",
         {Part("A", 1, 0, 900), Part("B", 2, 900, 200), Part("N", 3, 0, 5000, kNand)},
         {{FindingCode::BeyondDevice, Severity::Error, {1}}},
         HeaderFor(3),
         {{kEmmc, 1000}}},
        {"duplicate-id",
         {Part("A", 7, 0, 100), Part("B", 8, 100, 100), Part("C", 7, 200, 100)},
         {{FindingCode::DuplicateId, Severity::Error, {0, 2}}}},
        {"duplicate-name",
         {Part("A", 1, 0, 100), Part("B", 2, 100, 100), Part("A", 3, 200, 100)},
         {{FindingCode::DuplicateName, Severity::Warning, {0, 2}}}},
        {"empty-name",
         {Part("A", 1, 0, 100), Part("", 2, 100, 100), Part("", 3, 200, 100)},
         {{FindingCode::EmptyName, Severity::Warning, {1}},
          {FindingCode::EmptyName, Severity::Warning, {2}}}},
        {"unterminated-name",
         {Part("A", 1, 0, 100),
          With(Part("B", 2, 100, 100),
               [](PitItem& item) { item.deltaname = Name("0123456789abcdef0123456789ABCDEF"); })},
         {{FindingCode::UnterminatedName, Severity::Warning, {1}}}},
        {"unknown-code",
         {With(Part("A", 1, 0, 100), [](PitItem& item) { item.part_type = 0; }),
          With(Part("B", 2, 100, 100), [](PitItem& item) { item.fs_type = 6; }),
          Part("C", 3, 0, 100, 0), Part("D", 4, 0, 100, 0xFFFFFFFFu)},
         {{FindingCode::UnknownCode, Severity::Warning, {0}},
          {FindingCode::UnknownCode, Severity::Warning, {1}},
          {FindingCode::UnknownCode, Severity::Warning, {2}},
          {FindingCode::UnknownCode, Severity::Warning, {3}}}},
        {"zero-length",
         {Part("A", 1, 0, 100), Part("B", 2, 100, 0)},
         {{FindingCode::ZeroLength, Severity::Note, {1}}}},
        {"out-of-order",
         {Part("A", 1, 100, 100), Part("B", 2, 0, 100)},
         {{FindingCode::OutOfOrder, Severity::Note, {0, 1}}}},
        {"gap",
         {Part("A", 1, 0, 100), Part("B", 2, 2148, 100)},
         {{FindingCode::Gap, Severity::Note, {0, 1}}}},
        {"count-mismatch",
         {Part("A", 1, 0, 100), Part("B", 2, 100, 100)},
         {{FindingCode::CountMismatch, Severity::Note, {}}},
         count_too_high},
    };
    for (const Case& c : cases) ExpectFindings(c);
}

TEST(LayoutCheck, TheTypicalTableHasOnlyItsEmptyUserDataNote) {
    // Any other finding on the shared fixture fails here, so a change to that table must keep it
    // free of them, and must keep the row without length at position 30.
    const PitTable table = fixtures::TypicalEmmcTable();
    ExpectFindings({"typical",
                    table.Rows(),
                    {{FindingCode::ZeroLength, Severity::Note, {30}}},
                    table.Header()});
}

TEST(LayoutCheck, EdgeRows) {
    // Ranges are half-open: 0xFFFFFF00 + 0x100 is exactly 2^32 and still allowed, while 0xFFFFFFFF
    // + 2 is one block too far. The largest range would wrap to 0xFFFFFFFE in 32-bit arithmetic
    // and seem to end before its start, so ends need a wider type. In the case of a range that
    // holds another, the gap before block 1500 is counted from A's end at 1000, not from B's at
    // 200, although B starts later.
    const Case cases[] = {
        {"ranges touching, not overlapping",
         {Part("A", 1, 0, 100), Part("B", 2, 100, 100), Part("C", 3, 200, 1)},
         {}},
        {"a zero-length row inside another's range",
         {Part("A", 1, 0, 100), Part("Z", 2, 50, 0), Part("B", 3, 100, 100)},
         {{FindingCode::ZeroLength, Severity::Note, {1}}}},
        {"a range ending exactly at 2^32, and one more block",
         {Part("A", 1, 0xFFFFFF00u, 0x100), Part("B", 2, 0xFFFFFFFFu, 1, kNand),
          Part("C", 3, 0xFFFFFFFFu, 2, 3)},
         {{FindingCode::Beyond32Bit, Severity::Error, {2}}}},
        {"the largest range of all",
         {Part("A", 1, 0xFFFFFFFFu, 0xFFFFFFFFu)},
         {{FindingCode::Beyond32Bit, Severity::Error, {0}}}},
        {"the same range on two devices",
         {Part("A", 1, 0, 100, kEmmc), Part("B", 2, 0, 100, kNand)},
         {}},
        {"three rows overlapping pairwise",
         {Part("A", 1, 0, 300), Part("B", 2, 100, 300), Part("C", 3, 200, 300)},
         {{FindingCode::Overlap, Severity::Error, {0, 1}},
          {FindingCode::Overlap, Severity::Error, {0, 2}},
          {FindingCode::Overlap, Severity::Error, {1, 2}}}},
        {"a gap after a range that holds another",
         {Part("A", 1, 0, 1000), Part("B", 2, 100, 100), Part("C", 3, 1500, 100)},
         {{FindingCode::Overlap, Severity::Error, {0, 1}},
          {FindingCode::Gap, Severity::Note, {0, 2}}}},
        {"equal ranges, listed in reverse block order",
         {Part("A", 1, 500, 100), Part("B", 2, 500, 100), Part("C", 3, 0, 500)},
         {{FindingCode::Overlap, Severity::Error, {0, 1}},
          {FindingCode::OutOfOrder, Severity::Note, {1, 2}}}},
        {"order is kept per device",
         {Part("A", 1, 100, 100, kEmmc), Part("N", 2, 0, 100, kNand), Part("B", 3, 200, 100)},
         {}},
        {"a range that fits its device exactly",
         {Part("A", 1, 0, 1000)},
         {},
         HeaderFor(1),
         {{kEmmc, 1000}}},
        {"one id on three rows, one finding",
         {Part("A", 4, 0, 100), Part("B", 4, 100, 100), Part("C", 4, 200, 100)},
         {{FindingCode::DuplicateId, Severity::Error, {0, 1, 2}}}},
        {"names that differ only after their zero byte are one name",
         {Part("A", 1, 0, 100),
          With(Part("A", 2, 100, 100), [](PitItem& item) { item.partname[5] = 'x'; })},
         {{FindingCode::DuplicateName, Severity::Warning, {0, 1}}}},
        {"empty names are not duplicates",
         {Part("", 1, 0, 100), Part("", 2, 100, 100)},
         {{FindingCode::EmptyName, Severity::Warning, {0}},
          {FindingCode::EmptyName, Severity::Warning, {1}}}},
        {"the check sees no row at all", {}, {}},
    };
    for (const Case& c : cases) ExpectFindings(c);
}

TEST(LayoutCheck, ReportOrderIsSeverityThenFirstRowThenCode) {
    PitHdr header = HeaderFor(4);
    header.magic = 0;
    header.count = 9;
    // Findings without rows come first within their severity: BadMagic before the other errors,
    // CountMismatch before the other notes. The gap is reported between rows 0 and 2, because row
    // 1 has no length and takes no part in it.
    const Case c{
        "mixed",
        {Part("A", 1, 0, 100), Part("", 1, 50, 0), Part("A", 3, 500, 100), Part("D", 4, 550, 100)},
        {{FindingCode::BadMagic, Severity::Error, {}},
         {FindingCode::DuplicateId, Severity::Error, {0, 1}},
         {FindingCode::Overlap, Severity::Error, {2, 3}},
         {FindingCode::DuplicateName, Severity::Warning, {0, 2}},
         {FindingCode::EmptyName, Severity::Warning, {1}},
         {FindingCode::CountMismatch, Severity::Note, {}},
         {FindingCode::Gap, Severity::Note, {0, 2}},
         {FindingCode::ZeroLength, Severity::Note, {1}}},
        header};
    ExpectFindings(c);
}

TEST(LayoutCheck, MessagesNamePartitionsAndGiveSizes) {
    // Only the first finding is compared, so a table may cause more as long as the one under test
    // sorts to the front.
    struct MessageCase {
        const char* name;
        std::vector<PitItem> rows;
        DeviceCapacities capacities;
        std::u16string message;  // of the first finding
    };
    // Sizes count 512-byte blocks, so 2048 blocks are 1.00 MB. BOOT ends at 32836 + 32768 = 65604,
    // which leaves blocks 65600 to 65603 shared with RECOVERY. USERDATA's last block is 30000000 +
    // 535700 - 1 = 30535699, 20 blocks past a device of 30535680. In the last case the newline and
    // byte 0x85 appear as escapes, quote and backslash get a backslash, and byte 0xE9 is shown as
    // the character U+00E9.
    const MessageCase cases[] = {
        {"overlap",
         {Part("BOOT", 1, 32836, 32768), Part("RECOVERY", 2, 65600, 36864)},
         {},
         u"\"BOOT\" (row 0) and \"RECOVERY\" (row 1) share 4 blocks (0.00 MB) on eMMC: "
         u"blocks 65600 to 65603"},
        {"gap",
         {Part("EFS", 1, 0, 2048), Part("PARAM", 2, 4096, 2048)},
         {},
         u"2048 blocks (1.00 MB) unused on eMMC, blocks 2048 to 4095, between \"EFS\" (row 0) "
         u"and \"PARAM\" (row 1)"},
        {"beyond-device",
         {Part("USERDATA", 1, 30000000, 535700)},
         {{kEmmc, 30535680}},
         u"\"USERDATA\" (row 0) runs to block 30535699, 20 blocks (0.01 MB) past the end of eMMC "
         u"(30535680 blocks (14910.00 MB))"},
        {"beyond-32-bit",
         {Part("BIG", 1, 0xFFFFF000u, 0x2000)},
         {},
         u"\"BIG\" (row 0) runs from block 4294963200 over 8192 blocks (4.00 MB): its last 4096 "
         u"blocks (2.00 MB) lie past block 4294967295, the last that 32 bits address"},
        {"a device without a name",
         {Part("A", 1, 200, 100, 9), Part("B", 2, 0, 100, 9)},
         {},
         u"\"A\" (row 0) has a code without a name: device_type 9 (\"UNKNOWN\")"},
        {"control characters and quotes in a name",
         {Part("a\nb\"c\\d\x85\xE9", 1, 0, 1), Part("a\nb\"c\\d\x85\xE9", 2, 1, 1)},
         {},
         u"the name \"a\\x0ab\\\"c\\\\d\\x85\u00E9\" is carried by 2 rows: 0, 1"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto findings = CheckLayout(HeaderFor(c.rows.size()), c.rows, c.capacities);
        // Stops the test before front() is called on an empty vector, which would be undefined
        // behaviour.
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(ToUtf8(findings.front().message), ToUtf8(c.message));
    }
}

TEST(LayoutCheck, ManyFindingsOfOneCodeAreListedUpToTheLimitThenSummed) {
    // 100 rows over the same blocks: 4950 overlapping pairs.
    std::vector<PitItem> rows;
    // The ids differ, so the shared blocks and the shared name are what these rows have in common.
    for (uint32_t i = 0; i < 100; ++i) rows.push_back(Part("P", i, 0, 100));
    const auto findings = CheckLayout(HeaderFor(rows.size()), rows);

    std::size_t overlaps = 0;
    const Finding* summary = nullptr;
    for (const Finding& f : findings) {
        if (f.code != FindingCode::Overlap) continue;
        ++overlaps;
        // An ordinary overlap finding names two rows, so more than two marks the summary. The
        // pointer stays valid because `findings` is const and never reallocates.
        if (f.rows.size() > 2) summary = &f;
    }
    // The listed pairs plus one summary. With 4950 pairs and "3950 more" in the text below, the
    // limit is 1000.
    EXPECT_EQ(overlaps, kMaxListedFindings + 1);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->rows.size(), 100u);
    EXPECT_NE(ToUtf8(summary->message).find("and 3950 more overlap findings"), std::string::npos)
        << ToUtf8(summary->message);
    // One name for all 100 rows: one finding that names ten and counts the rest.
    const auto name = std::find_if(findings.begin(), findings.end(), [](const Finding& f) {
        return f.code == FindingCode::DuplicateName;
    });
    ASSERT_NE(name, findings.end());
    EXPECT_EQ(name->rows.size(), 100u);
    EXPECT_NE(ToUtf8(name->message).find("0, 1, 2, 3, 4, 5, 6, 7, 8, 9 and 90 more"),
              std::string::npos);
}

TEST(LayoutCheck, RandomTablesGiveFindingsInReportOrderWithRowsAscending) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        // Tables of 1, 6, 11 and so on up to 246 rows, so the first round covers a single row.
        const PitTable table = fixtures::RandomTable(rng, 1 + round * 5);
        const auto findings = CheckLayout(table.Header(), table.Rows());
        for (std::size_t i = 0; i < findings.size(); ++i) {
            const Finding& f = findings[i];
            EXPECT_EQ(f.severity, SeverityOf(f.code));
            EXPECT_TRUE(std::is_sorted(f.rows.begin(), f.rows.end()));
            // is_sorted accepts equal neighbours. Together with this check the rows are strictly
            // ascending, so no finding names a row twice.
            EXPECT_TRUE(std::adjacent_find(f.rows.begin(), f.rows.end()) == f.rows.end());
            for (const std::size_t row : f.rows) EXPECT_LT(row, table.RowCount());
            if (i > 0) {
                // Asks that no finding ranks before its predecessor, rather than that the
                // predecessor ranks before it, so two findings of equal rank are accepted.
                EXPECT_FALSE(FindingBefore(f, findings[i - 1]));
            }
        }
    }
}

// Overlapping pairs and unused blocks of small random layouts, against a
// block-by-block count.
TEST(LayoutCheck, SweepAgreesWithBlockByBlockCount) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<uint32_t> offset(0, 1000), length(0, 150), device(1, 2);
    // At most 40 rows give 40 * 39 / 2 = 780 pairs, below the limit of 1000 listed findings, so
    // each pair gets a finding of its own. From 46 rows on (1035 pairs) a summary could appear and
    // the comparison of pairs would no longer hold.
    std::uniform_int_distribution<std::size_t> count(0, 40);
    for (int round = 0; round < 500; ++round) {
        std::vector<PitItem> rows;
        const std::size_t n = count(rng);
        for (std::size_t i = 0; i < n; ++i) {
            // C++ leaves the order of the three draws open, so tables can differ between compilers
            // even with a fixed seed. The result doesn't depend on it, as both counts use the same
            // rows.
            rows.push_back(
                Part("P", static_cast<uint32_t>(i), offset(rng), length(rng), device(rng)));
        }
        std::set<std::vector<std::size_t>> pairs;
        for (std::size_t a = 0; a < n; ++a) {
            for (std::size_t b = a + 1; b < n; ++b) {
                const PitItem& x = rows[a];
                const PitItem& y = rows[b];
                // Two half-open ranges share a block when each starts before the other ends: 0 to
                // 100 and 100 to 200 only touch. Without the length tests, an empty range at block
                // 50 would count as overlapping the first.
                if (x.device_type == y.device_type && x.blklen > 0 && y.blklen > 0 &&
                    x.offset < y.offset + y.blklen && y.offset < x.offset + x.blklen) {
                    pairs.insert({a, b});
                }
            }
        }
        // Unused blocks between the first used block and the last, per device.
        uint64_t unused = 0;
        for (uint32_t d = 1; d <= 2; ++d) {
            // The highest possible end is 1000 + 150 = 1150, so 1200 entries hold any drawn range.
            // Raising the bounds of `offset` or `length` means raising this too.
            std::vector<bool> used(1200, false);
            for (const PitItem& item : rows) {
                if (item.device_type != d) continue;
                for (uint32_t b = item.offset; b < item.offset + item.blklen; ++b) used[b] = true;
            }
            const auto first = std::find(used.begin(), used.end(), true);
            // base() of the reverse iterator points one past the last used block. With blocks 3, 4
            // and 7 used, `first` is at 3 and `last` at 8, and the count between them is 2. With
            // none used, `first` is the end and `last` the beginning, so the test below skips the
            // device.
            const auto last = std::find(used.rbegin(), used.rend(), true).base();
            if (first < last) unused += static_cast<uint64_t>(std::count(first, last, false));
        }

        std::set<std::vector<std::size_t>> found_pairs;
        uint64_t found_unused = 0;
        for (const Finding& f : CheckLayout(HeaderFor(n), rows)) {
            if (f.code == FindingCode::Overlap) found_pairs.insert(f.rows);
            if (f.code == FindingCode::Gap) {
                // stoull reads the leading digits and stops at the space. It relies on the gap
                // message starting with its block count; a message starting with a word would make
                // it throw.
                found_unused += std::stoull(ToUtf8(f.message));  // "N blocks (...) unused ..."
            }
        }
        // Both sides are sets of ascending row pairs, so the order of the report plays no part
        // here.
        EXPECT_EQ(found_pairs, pairs) << "round " << round;
        EXPECT_EQ(found_unused, unused) << "round " << round;
    }
}

TEST(FindingTotals, CountsAndText) {
    // The three findings left untouched are expected to count as notes, which makes Note the
    // severity of a default-constructed Finding.
    std::vector<Finding> findings(6);
    findings[0].severity = findings[1].severity = Severity::Error;
    findings[2].severity = Severity::Warning;
    const FindingTotals totals = CountFindings(findings);
    EXPECT_EQ(totals.errors, 2u);
    EXPECT_EQ(totals.warnings, 1u);
    EXPECT_EQ(totals.notes, 3u);
    EXPECT_EQ(ToUtf8(FindingTotalsText(totals)), "2 errors, 1 warning, 3 notes");
    // Only a count of 1 takes the singular; zero is written with the plural.
    EXPECT_EQ(ToUtf8(FindingTotalsText({0, 0, 1})), "0 errors, 0 warnings, 1 note");
}

// The index a list uses to mark its rows: each row's findings in report
// order and the worst of them.
TEST(RowFindings, EachRowHasItsFindingsAndTheWorstOfThem) {
    PitHdr header = HeaderFor(4);
    header.count = 9;
    const std::vector<PitItem> rows = {Part("A", 1, 0, 100), Part("", 1, 50, 0),
                                       Part("A", 3, 500, 100), Part("D", 4, 550, 100)};
    std::vector<Finding> findings = CheckLayout(header, rows);
    // Row 7 doesn't exist in a table of 4. The finding must still be kept in the whole list and
    // under row 2, with the row out of range ignored.
    findings.push_back(Finding{Severity::Note, FindingCode::Gap, {2, 7}, u"a row past the end"});
    const RowFindings by_row(findings, rows.size());

    EXPECT_EQ(by_row.All().size(), findings.size());
    // The duplicate id and the overlap. The count mismatch is a note without rows, so it belongs
    // to the whole list but shows up under none of the rows below.
    EXPECT_EQ(by_row.Totals().errors, 2u);
    const struct {
        std::size_t row;
        std::optional<Severity> worst;
        std::vector<FindingCode> codes;
    } expected[] = {
        {0,
         Severity::Error,
         {FindingCode::DuplicateId, FindingCode::DuplicateName, FindingCode::Gap}},
        {1,
         Severity::Error,
         {FindingCode::DuplicateId, FindingCode::EmptyName, FindingCode::ZeroLength}},
        {2,
         Severity::Error,
         {FindingCode::Overlap, FindingCode::DuplicateName, FindingCode::Gap, FindingCode::Gap}},
        {3, Severity::Error, {FindingCode::Overlap}},
        {4, std::nullopt, {}},
    };
    // Of() gives positions in All(), not findings, hence the lookup. Row 4 is one past the end and
    // must answer with no severity and an empty list.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(by_row.Worst(e.row), e.worst);
        std::vector<FindingCode> codes;
        for (const std::size_t i : by_row.Of(e.row)) codes.push_back(by_row.All()[i].code);
        EXPECT_EQ(codes, e.codes);
    }
    // The note stands before the warning, against report order, so Worst() has to compare
    // severities and can't just take the row's first finding.
    const RowFindings notes({Finding{Severity::Note, FindingCode::ZeroLength, {0}, u"n"},
                             Finding{Severity::Warning, FindingCode::EmptyName, {0}, u"w"}},
                            1);
    EXPECT_EQ(notes.Worst(0), Severity::Warning);
    // A default-constructed index has no rows, and asking it for row 0 must still give an empty
    // answer.
    EXPECT_EQ(RowFindings().Worst(0), std::nullopt);
}

}  // namespace
