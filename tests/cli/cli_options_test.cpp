#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace {

TEST(CliOptions, RowListsSelectRowsInListOrderOnce) {
    const struct {
        const char* list;
        std::size_t row_count;
        std::optional<std::vector<std::size_t>> rows;  // nullopt: a usage error
    } cases[] = {
        {"0", 3, std::vector<std::size_t>{0}},
        {"2,0", 3, std::vector<std::size_t>{0, 2}},
        {"1-2,0,2,1-1", 3, std::vector<std::size_t>{0, 1, 2}},
        {"4-5", 6, std::vector<std::size_t>{4, 5}},
        {"3", 3, std::nullopt},    // no such row
        {"0-3", 3, std::nullopt},  // a range past the end
        {"0", 0, std::nullopt},    // an empty table has no rows
        {"18446744073709551615", 3, std::nullopt},
        {"", 3, std::nullopt},
        {"1,", 3, std::nullopt},
        {",1", 3, std::nullopt},
        {"2-1", 3, std::nullopt},
        {"1-", 3, std::nullopt},
        {"-1", 3, std::nullopt},
        {"1-2-3", 3, std::nullopt},
        {" 1", 3, std::nullopt},
        {"0x1", 3, std::nullopt},
        {"99999999999999999999", 3, std::nullopt},  // more than 64 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const auto ranges = ParseRowList(c.list);
        const auto rows = ranges ? SelectRows(*ranges, c.row_count) : std::nullopt;
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(CliOptions, CommandLines) {
    using Args = std::vector<std::string>;
    const struct {
        Args args;
        bool ok;
        CliCommand command;
        std::string input, output;
        bool hex, mb, has_rows;
    } cases[] = {
        {{"--help"}, true, CliCommand::Help, "", "", false, true, false},
        {{"--version"}, true, CliCommand::Version, "", "", false, true, false},
        {{"header", "-"}, true, CliCommand::Header, "-", "", false, true, false},
        {{"list", "--no-mb", "f.pit", "--hex"},
         true,
         CliCommand::List,
         "f.pit",
         "",
         true,
         false,
         false},
        {{"text", "f.pit", "--rows", "0-2"},
         true,
         CliCommand::Text,
         "f.pit",
         "",
         false,
         true,
         true},
        {{"xml", "--rows", "1", "f.pit"}, true, CliCommand::Xml, "f.pit", "", false, true, true},
        {{"import", "-", "-o", "g.pit"},
         true,
         CliCommand::Import,
         "-",
         "g.pit",
         false,
         true,
         false},
        {{"memmap", "f.pit", "-o", "m"},
         true,
         CliCommand::Memmap,
         "f.pit",
         "m",
         false,
         true,
         false},
        // Usage errors.
        {{}, false},
        {{"show", "f.pit"}, false},
        {{"--help", "header"}, false},
        {{"header"}, false},
        {{"header", "a.pit", "b.pit"}, false},
        {{"header", "f.pit", "--hex"}, false},
        {{"list", "f.pit", "--rows", "1"}, false},
        {{"xml", "f.pit", "--no-mb"}, false},
        {{"text", "f.pit", "--rows"}, false},
        {{"text", "f.pit", "--rows", "1", "--rows", "2"}, false},
        {{"text", "f.pit", "--rows", "x"}, false},
        {{"import", "f.xml"}, false},
        {{"import", "f.xml", "-o"}, false},
        {{"import", "f.xml", "-o", "-"}, false},
        {{"import", "f.xml", "-o", "a", "-o", "b"}, false},
        {{"memmap", "f.pit", "--output", "m"}, false},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const CliParse parse = ParseCommandLine(c.args);
        EXPECT_EQ(parse.ok, c.ok);
        if (!c.ok) {
            EXPECT_FALSE(parse.error.empty());
            continue;
        }
        EXPECT_EQ(parse.options.command, c.command);
        EXPECT_EQ(parse.options.input, c.input);
        EXPECT_EQ(parse.options.output, c.output);
        EXPECT_EQ(parse.options.hex, c.hex);
        EXPECT_EQ(parse.options.mb, c.mb);
        EXPECT_EQ(parse.options.rows.has_value(), c.has_rows);
    }
}

}  // namespace
