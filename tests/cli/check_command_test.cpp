// varn_pit check as a command: its report in lines and in JSON, its options
// and its exit status.
#include "cli/check_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pit_fixtures.h"
#include "run_cli.h"
#include "test_dir.h"

namespace {

// Encodes the table's header and rows as the bytes of a PIT file under `name` in the test's
// directory, and returns the full path, ready to be an argument of check.
std::string Write(const TestDir& dir, const std::string& name, const PitTable& table) {
    const std::string path = dir.File(name);
    WriteBytes(path, fixtures::FileBytes(table.Header(), table.Rows()));
    return path;
}

// The typical table with BOOT (row 7) grown by 1 MB into RECOVERY (row 8).
PitTable OverlappingTable() {
    const PitTable typical = fixtures::TypicalEmmcTable();
    PitTable table;
    table.SetHeader(typical.Header());
    // Each row is taken by value, so that BOOT can grow in the copy while the typical table stays
    // as it is.
    for (PitItem item : typical.Rows()) {
        // Rows are picked by partition_id, not by position: id 8 belongs to BOOT, which stands in
        // row 7. 2048 blocks of 512 bytes make the 1 MB. RECOVERY keeps its start, so the added
        // blocks are exactly the shared ones.
        if (item.partition_id == 8) item.blklen += 2048;
        table.AppendRow(item);
    }
    return table;
}

// The typical table brings this note into its report whatever else is found, so the expected texts
// share it. Its own line end lets a totals line follow directly.
const std::string kUserDataNote =
    "note zero-length rows 30: \"USERDATA\" (row 30) has a length of 0 blocks: it takes no space\n";

TEST(CheckCommand, TheTypicalTableHasNotesOnly) {
    TestDir dir;
    const std::string sample = Write(dir, "sample.pit", fixtures::TypicalEmmcTable());
    const CliOutcome run = RunCli({"check", sample});
    // A note alone does not change the exit status; only the error in the next test turns it into
    // kExitNo.
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_EQ(run.out, kUserDataNote + "0 errors, 0 warnings, 1 note\n");
    EXPECT_EQ(run.err, "");
}

TEST(CheckCommand, AnOverlapIsAnErrorThatNamesBothPartitions) {
    TestDir dir;
    const std::string broken = Write(dir, "broken.pit", OverlappingTable());
    const CliOutcome run = RunCli({"check", broken});
    EXPECT_EQ(run.status, kExitNo);
    // Both ends of the printed range count as shared: 67651 - 65604 + 1 = 2048 blocks. The error
    // comes before the note, and the JSON findings below keep that order.
    EXPECT_EQ(run.out,
              "error overlap rows 7,8: \"BOOT\" (row 7) and \"RECOVERY\" (row 8) share 2048 blocks "
              "(1.00 MB) on eMMC: blocks 65604 to 67651\n" +
                  kUserDataNote + "1 error, 0 warnings, 1 note\n");

    const CliOutcome json = RunCli({"check", "--json", broken});
    EXPECT_EQ(json.status, kExitNo);
    const auto report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["errors"], 1);
    EXPECT_EQ(report["warnings"], 0);
    EXPECT_EQ(report["notes"], 1);
    // An ASSERT, because the next line indexes the array: reading past the end of a const JSON
    // array is undefined, so the test has to stop here if the overlap is absent.
    ASSERT_EQ(report["findings"].size(), 2u);
    const auto& overlap = report["findings"][0];
    EXPECT_EQ(overlap["severity"], "error");
    EXPECT_EQ(overlap["code"], "overlap");
    EXPECT_EQ(overlap["rows"], nlohmann::json({7, 8}));
    EXPECT_EQ(overlap["message"],
              "\"BOOT\" (row 7) and \"RECOVERY\" (row 8) share 2048 blocks (1.00 MB) on eMMC: "
              "blocks 65604 to 67651");
    // The parser skips trailing white space, so the line end that closes the report needs a check
    // of its own.
    EXPECT_EQ(json.out.back(), '\n');
}

TEST(CheckCommand, CapacitiesByNameOrNumber) {
    TestDir dir;
    const std::string sample = Write(dir, "sample.pit", fixtures::TypicalEmmcTable());
    // The typical table ends at block 8262212; CACHE (row 18) is the first of
    // the twelve partitions that reach past block 8000000.
    const struct {
        // A capacity is the number of blocks, so a table ending at 8262212 just fits 8262212 and
        // has one finding at 8262211. "2" is the type number of eMMC. A NAND capacity does not
        // touch eMMC rows. Capacity 0 gives 30 findings, not 31, because the empty USERDATA takes
        // no space.
        std::vector<std::string> capacities;
        int status;
        std::size_t beyond;  // beyond-device findings
    } cases[] = {
        {{"--capacity", "eMMC=8262212"}, kExitOk, 0},
        {{"--capacity", "2=8262211"}, kExitNo, 1},
        {{"--capacity", "eMMC=8000000"}, kExitNo, 12},
        {{"--capacity", "NAND=1", "--capacity", "eMMC=30535680"}, kExitOk, 0},
        {{"--capacity", "eMMC=0"}, kExitNo, 30},
    };
    for (const auto& c : cases) {
        // Element 1 is the value after the first --capacity, which differs in each case and so
        // tells them apart.
        SCOPED_TRACE(c.capacities[1]);
        std::vector<std::string> args = {"check", sample, "--json"};
        args.insert(args.end(), c.capacities.begin(), c.capacities.end());
        const CliOutcome run = RunCli(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        std::size_t beyond = 0;
        const auto report = nlohmann::json::parse(run.out);
        for (const auto& finding : report["findings"]) {
            // Only this code is counted, since the findings also hold the note on USERDATA.
            if (finding["code"] == "beyond-device") ++beyond;
        }
        EXPECT_EQ(beyond, c.beyond);
    }
}

TEST(CheckCommand, UsageErrorsAndUnreadableFiles) {
    TestDir dir;
    const std::string sample = Write(dir, "sample.pit", fixtures::TypicalEmmcTable());
    // Device names are matched with their case, so "emmc" is refused. 18446744073709551616 is
    // 2^64, one more than 64 bits hold. "eMMC=5" and "2=6" name one device in two spellings, which
    // counts as given twice, and the message quotes the second.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string first_line;
    } cases[] = {
        {{"check"}, kExitUsage, "varn_pit: no input file for check"},
        {{"check", sample, sample}, kExitUsage, "varn_pit: more than one input file"},
        {{"check", sample, "--hex"}, kExitUsage, "varn_pit: unknown option '--hex' for check"},
        {{"check", sample, "--capacity"}, kExitUsage, "varn_pit: --capacity needs DEVICE=BLOCKS"},
        {{"check", sample, "--capacity", "eMMC"},
         kExitUsage,
         "varn_pit: bad --capacity 'eMMC': give DEVICE=BLOCKS, e.g. eMMC=30535680"},
        {{"check", sample, "--capacity", "emmc=5"},
         kExitUsage,
         "varn_pit: unknown device 'emmc' in --capacity: give NAND, eMMC, SPI, IDE, Nand_x16 or "
         "a device_type number"},
        {{"check", sample, "--capacity", "UNKNOWN=5"},
         kExitUsage,
         "varn_pit: unknown device 'UNKNOWN' in --capacity: give NAND, eMMC, SPI, IDE, Nand_x16 "
         "or a device_type number"},
        {{"check", sample, "--capacity", "eMMC=-5"},
         kExitUsage,
         "varn_pit: bad --capacity 'eMMC=-5': BLOCKS is a number of 512-byte blocks"},
        {{"check", sample, "--capacity", "eMMC=18446744073709551616"},
         kExitUsage,
         "varn_pit: bad --capacity 'eMMC=18446744073709551616': BLOCKS is a number of 512-byte "
         "blocks"},
        {{"check", sample, "--capacity", "eMMC=5", "--capacity", "2=6"},
         kExitUsage,
         "varn_pit: --capacity given twice for 2"},
        {{"check", dir.File("missing.pit")},
         kExitFailure,
         "varn_pit: " + dir.File("missing.pit") + ": No such file or directory"},
        {{"check", "-"},
         kExitFailure,
         "varn_pit: standard input: not a PIT file: the file is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliOutcome run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
        // Only a wrong command line is followed by the pointer to --help, and nothing may come
        // after it. For a file that cannot be read just the first line is compared.
        if (c.status == kExitUsage) {
            EXPECT_EQ(run.err.substr(run.err.find('\n') + 1),
                      "Try 'varn_pit --help' for more information.\n");
        }
    }
}

TEST(CheckCommand, ReadsStandardInput) {
    const PitTable table = OverlappingTable();
    const std::vector<uint8_t> bytes = fixtures::FileBytes(table.Header(), table.Rows());
    // The string is built from the iterator range, so the zero bytes of the binary table are kept;
    // a C string would end at the first one.
    const CliOutcome run = RunCli({"check", "-"}, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(run.status, kExitNo);
    EXPECT_TRUE(run.out.starts_with("error overlap rows 7,8: ")) << run.out;
}

}  // namespace
