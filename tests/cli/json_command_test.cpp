// varn_pit json and the JSON branch of varn_pit import: the table through
// its JSON form and back, selections, and what a refused document does.
#include "cli/json_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "core/pit_file.h"
#include "pit_fixtures.h"
#include "run_cli.h"
#include "test_dir.h"

namespace {

// The header and the rows are passed separately, so a caller can edit the header, for example its
// count, without building a table.
std::string Write(const TestDir& dir, const std::string& name, const PitHdr& header,
                  const std::vector<PitItem>& rows) {
    const std::string path = dir.File(name);
    WriteBytes(path, fixtures::FileBytes(header, rows));
    return path;
}

// json F | import - -o G gives F's bytes back when F's count is its rows.
TEST(JsonCommand, JsonPipedIntoImportGivesTheFileBack) {
    TestDir dir;
    std::vector<std::string> files;
    const PitTable typical = fixtures::TypicalEmmcTable();
    files.push_back(Write(dir, "typical.pit", typical.Header(), typical.Rows()));
    const fixtures::OddTable odd = fixtures::OddCasesTable();
    PitHdr odd_header = odd.header;
    // The header is changed in a copy, so that its count equals the rows actually kept; the round
    // trip is promised only for such files.
    odd_header.count = static_cast<uint32_t>(odd.kept.size());
    files.push_back(Write(dir, "odd.pit", odd_header, odd.kept));
    // The fixed seed starts every run from the same state, so a failing table can be produced
    // again.
    std::mt19937 rng(5);
    // The tables have 0, 3, 6 and so on up to 57 rows, so a file with no partitions is covered
    // too.
    for (int i = 0; i < 20; ++i) {
        PitTable random = fixtures::RandomTable(rng, static_cast<std::size_t>(i * 3));
        PitHdr header = random.Header();
        // These bytes are hard to carry in JSON: two are not ASCII, one is a control character,
        // and the quote and backslash need escapes. The field below adds tab, line breaks and DEL.
        header.ap_vendor = fixtures::Short("\x80\xFF\x01\"\\v");
        header.project_name = fixtures::Short("\t\r\n\x7F");
        files.push_back(Write(dir, "random" + std::to_string(i) + ".pit", header, random.Rows()));
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const CliOutcome json = RunCli({"json", file});
        ASSERT_EQ(json.status, kExitOk) << json.err;
        const std::string copy = dir.File("copy.pit");
        // The same target is used for every file, so from the second round on import also has to
        // replace an existing one.
        const CliOutcome import = RunCli({"import", "-", "-o", copy}, json.out);
        ASSERT_EQ(import.status, kExitOk) << import.err;
        EXPECT_EQ(import.out, "");
        // Whole files are compared byte for byte, so anything the JSON form dropped or altered
        // would show.
        EXPECT_EQ(ReadBytes(copy), ReadBytes(file));
    }
}

TEST(JsonCommand, RowsSelectPartitionsAndKeepTheirNumbers) {
    TestDir dir;
    const PitTable typical = fixtures::TypicalEmmcTable();
    const std::string file = Write(dir, "typical.pit", typical.Header(), typical.Rows());
    // The list is deliberately out of order. The output follows the table, giving rows 0, 1, 2 and
    // 30.
    const CliOutcome run = RunCli({"json", file, "--rows", "30,2,0-1"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const auto document = nlohmann::json::parse(run.out);
    // The header still gives the table's own count of 31, not the four rows selected.
    EXPECT_EQ(document["header"]["count"], 31);
    std::vector<int> rows;
    for (const auto& partition : document["partitions"]) rows.push_back(partition["row"]);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 30}));
    EXPECT_EQ(document["partitions"][3]["partname"], "USERDATA");

    const struct {
        // The rows are numbered from 0 to 30, so 31 is the first one refused. A range that runs
        // backwards is a bad list, not an empty selection.
        std::vector<std::string> args;
        std::string first_line;
    } usage[] = {
        {{"json"}, "varn_pit: no input file for json"},
        {{"json", file, "--rows", "31"},
         "varn_pit: --rows names a row that " + file + " does not have (it has 31 rows)"},
        {{"json", file, "--rows", "2-1"}, "varn_pit: bad row list '2-1'"},
        {{"json", file, "--rows"}, "varn_pit: --rows needs a list of rows"},
        {{"json", file, "--hex"}, "varn_pit: unknown option '--hex' for json"},
    };
    for (const auto& c : usage) {
        SCOPED_TRACE(c.first_line);
        const CliOutcome refused = RunCli(c.args);
        EXPECT_EQ(refused.status, kExitUsage);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')), c.first_line);
    }
}

TEST(JsonCommand, ARefusedDocumentWritesNothingAndSaysWhereInOneLine) {
    TestDir dir;
    const PitTable typical = fixtures::TypicalEmmcTable();
    const std::string file = Write(dir, "typical.pit", typical.Header(), typical.Rows());
    auto document = nlohmann::ordered_json::parse(RunCli({"json", file}).out);
    // A blklen is unsigned and 32 bits wide, so the negative number must be refused, not wrapped
    // round to a large one.
    document["partitions"][7]["blklen"] = -2048;
    const std::string target = dir.File("target.pit");
    // The target already has content, which shows that a refused import leaves the old file as it
    // was.
    WriteBytes(target, {'o', 'l', 'd'});

    const CliOutcome run = RunCli({"import", "-", "-o", target}, document.dump());
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "varn_pit: standard input: partition 7: field \"blklen\" is not an integer in "
              "0..4294967295\n");
    EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));

    const CliOutcome missing =
        RunCli({"import", "-", "-o", dir.File("new.pit")}, "{\"header\":{}}");
    EXPECT_EQ(missing.status, kExitFailure);
    EXPECT_EQ(missing.err, "varn_pit: standard input: header: field \"magic\" is missing\n");
    // A target that did not exist must not be left behind, not even empty.
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.pit")));
}

// Names and values the user gave are quoted in messages as elsewhere: raw
// control characters never reach the terminal.
TEST(JsonCommand, OutputNamesAndOptionValuesAreQuoted) {
    TestDir dir;
    const PitTable typical = fixtures::TypicalEmmcTable();
    const std::string file = Write(dir, "typical.pit", typical.Header(), typical.Rows());
    const std::string document = RunCli({"json", file}).out;
    // Control characters come out in the shell's $'...' form: escape as \033 and bell as \a. The
    // values cover a path that cannot be opened and options refused while parsing.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"import", "-", "-o", dir.File("no\x1b]0;x\a/t.pit")},
         "varn_pit: '" + dir.File("no") +
             "'$'\\033'']0;x'$'\\a''/t.pit': No such file or directory\n"},
        {{"check", file, "--capacity", "e\aMMC=1"},
         "varn_pit: unknown device 'e'$'\\a''MMC' in --capacity: give NAND, eMMC, SPI, IDE, "
         "Nand_x16 or a device_type number\n"},
        {{"check", file, "--capacity", "eMMC=\x1b[2J"},
         "varn_pit: bad --capacity 'eMMC='$'\\033''[2J': BLOCKS is a number of 512-byte blocks\n"},
        {{"json", file, "--rows", "\x1b[2J"}, "varn_pit: bad row list ''$'\\033''[2J'\n"},
        {{"layout", file, "-o", "map\a.txt"},
         "varn_pit: layout writes .svg or .png files, not 'map'$'\\a''.txt'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The document is passed to every case, but only import, with its "-", asks for standard
        // input.
        const CliOutcome run = RunCli(c.args, document);
        // The cases mix failures and usage errors, so only a status other than 0 is required.
        EXPECT_NE(run.status, 0);
        // Adding 1 keeps the line break in the comparison. If there were none, find would give
        // npos, the sum would wrap to 0 and the empty result would fail the check.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err);
        // The whole of the error output is searched, so lines after the first may not hold a raw
        // bell or escape either.
        EXPECT_EQ(run.err.find_first_of("\a\x1b"), std::string::npos) << run.err;
    }
}

}  // namespace
