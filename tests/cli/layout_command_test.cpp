// varn_pit layout: the map of a table written as SVG or PNG, and what it
// says when it cannot.
#include "cli/layout_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pit_fixtures.h"
#include "run_cli.h"
#include "test_dir.h"

namespace {

// Width and height from a PNG file's header.
std::pair<uint32_t, uint32_t> PngSize(const std::vector<uint8_t>& png) {
    // PNG stores its numbers with the highest byte first: 1200 is 00 00 04 B0, which gives 4 << 8
    // | 0xB0 = 1024 + 176. Each byte is widened before the shift, so a top byte of 0x80 or more
    // does not overflow an int, and at() throws on a short file instead of reading past its end.
    const auto be32 = [&](std::size_t at) {
        return uint32_t{png.at(at)} << 24 | uint32_t{png.at(at + 1)} << 16 |
               uint32_t{png.at(at + 2)} << 8 | uint32_t{png.at(at + 3)};
    };
    // The eight signature bytes, a four-byte chunk length and the chunk type "IHDR" come first,
    // which puts the width at 16 and the height at 20.
    return {be32(16), be32(20)};
}

TEST(LayoutCommand, WritesTheMapAsPngOrSvg) {
    TestDir dir;
    const PitTable sample = fixtures::TypicalEmmcTable();
    const std::vector<uint8_t> bytes = fixtures::FileBytes(sample.Header(), sample.Rows());
    const std::string pit = dir.File("sample.pit");
    WriteBytes(pit, bytes);

    // The upper-case ending checks that the format is chosen without regard to case.
    const CliOutcome png = RunCli({"layout", pit, "-o", dir.File("map.PNG")});
    EXPECT_EQ(png.status, kExitOk) << png.err;
    EXPECT_EQ(png.out, "");
    EXPECT_EQ(png.err, "");
    const std::vector<uint8_t> image = ReadBytes(dir.File("map.PNG"));
    // PngSize reads up to byte 23, so a shorter file has to end the test here.
    ASSERT_GT(image.size(), 24u);
    EXPECT_EQ(std::string(image.begin() + 1, image.begin() + 4), "PNG");
    const auto [width, height] = PngSize(image);
    EXPECT_EQ(width, 1200u);
    EXPECT_GT(height, 40u);
    EXPECT_LT(height, 120u);  // one strip, one lane

    // The same table now comes through standard input, so the two drawings can be compared.
    const CliOutcome svg =
        RunCli({"layout", "-", "-o", dir.File("map.svg")}, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(svg.status, kExitOk) << svg.err;
    const std::vector<uint8_t> drawing = ReadBytes(dir.File("map.svg"));
    const std::string text(drawing.begin(), drawing.end());
    // The height is the one read from the PNG, so both formats must lay the table out alike.
    EXPECT_NE(text.find("<svg width=\"1200\" height=\"" + std::to_string(height) + "\""),
              std::string::npos);
    EXPECT_NE(text.find("<title>Layout of standard input</title>"), std::string::npos);
    EXPECT_NE(text.find(">SYSTEM</text>"), std::string::npos);
}

TEST(LayoutCommand, UsageErrorsAndFailures) {
    TestDir dir;
    const PitTable sample = fixtures::TypicalEmmcTable();
    const std::string pit = dir.File("sample.pit");
    WriteBytes(pit, fixtures::FileBytes(sample.Header(), sample.Rows()));
    const std::string missing = dir.File("missing.pit");
    const std::string no_folder = dir.File("no/such/map.png");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err_start;
    } cases[] = {
        {{"layout", pit},
         kExitUsage,
         "varn_pit: layout needs -o MAP.svg or -o MAP.png\nTry 'varn_pit --help'"},
        {{"layout", pit, "-o", dir.File("map.jpg")},
         kExitUsage,
         "varn_pit: layout writes .svg or .png files, not '" + dir.File("map.jpg") + "'\n"},
        {{"layout", "-o", dir.File("map.png")}, kExitUsage, "varn_pit: no input file for layout\n"},
        {{"layout", pit, pit, "-o", dir.File("map.png")},
         kExitUsage,
         "varn_pit: more than one input file\n"},
        {{"layout", pit, "-o"}, kExitUsage, "varn_pit: -o needs a file name\n"},
        {{"layout", pit, "--json", "-o", dir.File("map.png")},
         kExitUsage,
         "varn_pit: unknown option '--json' for layout\n"},
        {{"layout", missing, "-o", dir.File("map.png")},
         kExitFailure,
         "varn_pit: " + missing + ": No such file or directory\n"},
        {{"layout", pit, "-o", no_folder},
         kExitFailure,
         "varn_pit: " + no_folder + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err_start);
        const CliOutcome run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        // Only the start is compared, as usage errors may go on with more text. A message shorter
        // than expected makes substr return less, and the comparison fails.
        EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start);
        // The cases share one folder, so a map left behind by one of them fails the later ones
        // too.
        EXPECT_FALSE(std::filesystem::exists(dir.File("map.png")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("map.jpg")));
    }
}

}  // namespace
