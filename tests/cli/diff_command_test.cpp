// varn_pit diff as a command: its arguments, its inputs and its exit status.
#include "cli/diff_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/pit_file.h"
#include "layout/table_diff.h"
#include "pit_fixtures.h"
#include "run_cli.h"
#include "test_dir.h"

namespace {

// The sample's layout with SYSTEM grown by 512 MB and every later partition
// moved up by as much.
PitTable GrownSystem() {
    const PitTable sample = fixtures::TypicalEmmcTable();
    PitTable grown;
    // The header is copied whole and the loop below keeps every row, so the diff has no header
    // field, added row or removed row to report.
    grown.SetHeader(sample.Header());
    bool after_system = false;
    for (PitItem item : sample.Rows()) {
        // This test stands before the SYSTEM check, so SYSTEM keeps its own offset and only the
        // rows after it shift. The step is 0x100000 = 1048576 blocks of 512 bytes, which is 512
        // MB.
        if (after_system) item.offset += 0x100000;
        if (NameBytes(item.partname) == "SYSTEM") {
            item.blklen += 0x100000;
            after_system = true;
        }
        grown.AppendRow(item);
    }
    return grown;
}

std::string Write(const TestDir& dir, const std::string& name, const PitTable& table) {
    const std::string path = dir.File(name);
    // The bytes come from the table's own header and rows, and the returned path can go straight
    // into a command line.
    WriteBytes(path, fixtures::FileBytes(table.Header(), table.Rows()));
    return path;
}

TEST(DiffCommand, AGrownSystemAndThePartitionsShiftedAfterIt) {
    TestDir dir;
    const std::string sample = Write(dir, "sample.pit", fixtures::TypicalEmmcTable());
    const std::string grown = Write(dir, "grown.pit", GrownSystem());

    const CliOutcome text = RunCli({"diff", sample, grown});
    EXPECT_EQ(text.status, kExitNo);
    EXPECT_EQ(text.err, "");
    std::istringstream lines(text.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    // Rows 16 to 30 give 15 changed lines and the summary is the sixteenth. This is an ASSERT
    // because the checks below index up to got[15].
    ASSERT_EQ(got.size(), 16u) << text.out;
    EXPECT_EQ(got[0],
              "changed \"SYSTEM\" (row 16): blklen 4194304 (2048.00 MB) -> 5242880 (2560.00 MB), "
              "+1048576 (+512.00 MB)");
    EXPECT_EQ(got[1],
              "changed \"VENDOR\" (row 17): offset 4460612 (2178.03 MB) -> 5509188 (2690.03 MB), "
              "+1048576 (+512.00 MB)");
    // Only the first 27 characters are compared, up to the closing bracket of the row number;
    // got[14] is row 16 + 14 = 30.
    EXPECT_EQ(got[14].substr(0, 27), "changed \"USERDATA\" (row 30)");
    EXPECT_EQ(got[15], "0 header fields, 15 changed, 0 moved, 0 removed, 0 added");

    const std::vector<uint8_t> grown_bytes = ReadBytes(grown);
    // The second table arrives on standard input. The string is built from a pair of iterators, so
    // zero bytes in the file do not cut it short.
    const CliOutcome json = RunCli({"diff", "--json", sample, "-"},
                                   std::string(grown_bytes.begin(), grown_bytes.end()));
    EXPECT_EQ(json.status, kExitNo);
    const auto report = nlohmann::json::parse(json.out);
    EXPECT_FALSE(report["same"]);
    ASSERT_EQ(report["changed"].size(), 15u);
    EXPECT_EQ(report["changed"][0]["name"], "SYSTEM");
    EXPECT_EQ(report["changed"][0]["fields"][0]["b_mb"], 2560.0);
    // Entry 0 is SYSTEM, whose changed field is blklen, so the loop over the shifted partitions
    // starts at 1.
    for (std::size_t i = 1; i < 15; ++i) {
        EXPECT_EQ(report["changed"][i]["fields"][0]["field"], "offset");
    }

    const CliOutcome same = RunCli({"diff", sample, sample});
    EXPECT_EQ(same.status, kExitOk);
    EXPECT_EQ(same.out, "no differences\n");
}

TEST(DiffCommand, UnreadableFilesAndUsageErrors) {
    TestDir dir;
    const std::string sample = Write(dir, "sample.pit", fixtures::TypicalEmmcTable());
    const std::string missing = dir.File("missing.pit");
    // Inputs that cannot be read end in kExitFailure and wrong command lines in kExitUsage.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err_start;
    } cases[] = {
        {{"diff", sample, missing},
         kExitFailure,
         "varn_pit: " + missing + ": No such file or directory\n"},
        {{"diff", missing, sample}, kExitFailure, "varn_pit: " + missing + ": "},
        {{"diff", sample, "-"}, kExitFailure, "varn_pit: standard input: not a PIT file"},
        {{"diff", sample}, kExitUsage, "varn_pit: diff needs two files\nTry 'varn_pit --help'"},
        {{"diff", sample, sample, sample}, kExitUsage, "varn_pit: diff needs two files\n"},
        {{"diff", "-", "-"}, kExitUsage, "varn_pit: diff can read only one of its files"},
        {{"diff", sample, sample, "--hex"}, kExitUsage, "varn_pit: unknown option '--hex'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliOutcome run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        // Nothing may reach standard output, even when the first file was readable and only the
        // second failed.
        EXPECT_EQ(run.out, "");
        // Only the start of the message is compared, so a case can leave out the system's reason
        // or the help hint that follows.
        EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start);
    }
}

}  // namespace
