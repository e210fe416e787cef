/*
 * Checks how the text of a command line becomes options, without running a command or creating the
 * files that the arguments name. A row list takes two steps: ParseRowList reads the text without
 * knowing the table, and SelectRows then applies the ranges to a row count; each can answer with
 * nullopt. A whole line goes through ParseCommandLine, whose options are looked at only after its
 * ok flag has been asserted. The cases stand in tables, and each is traced by its own arguments,
 * so a failure names its input.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace {

TEST(CliOptions, RowListsSelectRowsInListOrderOnce) {
    // Rows come out ascending and without repeats, whatever the list's order: "1-2,0,2,1-1" names
    // 1, 2, 0, 2 and 1 and gives 0, 1, 2. 18446744073709551615 is the largest 64-bit number;
    // adding 1 to it for an exclusive end would wrap to 0, so it has to be refused like any other
    // row past the end.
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
        // SelectRows may only be given ranges that were parsed, so a refused list becomes nullopt
        // here. The table does not tell which of the two steps refused.
        const auto rows = ranges ? SelectRows(*ranges, c.row_count) : std::nullopt;
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(CliOptions, CommandLines) {
    using Args = std::vector<std::string>;
    const struct {
        Args args;
        CliCommand command;
        std::string input, output;
        // mb is on unless --no-mb, or its abbreviation --no, is given, hence true for commands
        // that do not take the option. For rows only the presence is compared.
        bool hex, mb, has_rows;
    } cases[] = {
        {{"--help"}, CliCommand::Help, "", "", false, true, false},
        {{"--version"}, CliCommand::Version, "", "", false, true, false},
        {{"header", "-"}, CliCommand::Header, "-", "", false, true, false},
        {{"list", "--no-mb", "f.pit", "--hex"}, CliCommand::List, "f.pit", "", true, false, false},
        {{"text", "f.pit", "--rows", "0-2"}, CliCommand::Text, "f.pit", "", false, true, true},
        {{"xml", "--rows", "1", "f.pit"}, CliCommand::Xml, "f.pit", "", false, true, true},
        {{"import", "-", "-o", "g.pit"}, CliCommand::Import, "-", "g.pit", false, true, false},
        {{"memmap", "f.pit", "-o", "m"}, CliCommand::Memmap, "f.pit", "m", false, true, false},
        // GNU forms: --opt=VALUE, -oVALUE, options before the command, "--".
        {{"text", "--rows=0,2", "f.pit"}, CliCommand::Text, "f.pit", "", false, true, true},
        {{"--hex", "list", "f.pit"}, CliCommand::List, "f.pit", "", true, true, false},
        {{"--no-mb", "--rows", "1", "text", "f.pit"},
         CliCommand::Text,
         "f.pit",
         "",
         false,
         false,
         true},
        {{"list", "--no", "f.pit"}, CliCommand::List, "f.pit", "", false, false, false},
        {{"header", "--", "-x.pit"}, CliCommand::Header, "-x.pit", "", false, true, false},
        {{"--", "header", "--hex"}, CliCommand::Header, "--hex", "", false, true, false},
        {{"import", "-og.pit", "-"}, CliCommand::Import, "-", "g.pit", false, true, false},
        {{"memmap", "f.pit", "-o", "-"}, CliCommand::Memmap, "f.pit", "-", false, true, false},
        {{"memmap", "f.pit", "-o-"}, CliCommand::Memmap, "f.pit", "-", false, true, false},
        // --help and --version anywhere: help of the command, the version.
        {{"--help", "header"}, CliCommand::Help, "", "", false, true, false},
        {{"header", "f.pit", "-h"}, CliCommand::Help, "", "", false, true, false},
        {{"list", "f.pit", "--version", "--bogus"},
         CliCommand::Version,
         "",
         "",
         false,
         true,
         false},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const CliParse parse = ParseCommandLine(c.args);
        // A refused line ends the whole test here, since its options would mean nothing; the
        // remaining cases and the usage errors below are then not run.
        ASSERT_TRUE(parse.ok) << parse.error;
        EXPECT_EQ(parse.options.command, c.command);
        EXPECT_EQ(parse.options.input, c.input);
        EXPECT_EQ(parse.options.output, c.output);
        EXPECT_EQ(parse.options.hex, c.hex);
        EXPECT_EQ(parse.options.mb, c.mb);
        EXPECT_EQ(parse.options.rows.has_value(), c.has_rows);
    }

    // An option is judged by the command it belongs to: --hex is known, yet wrong for header.
    // Order matters too: "--bogus --help" is an error, while "--version --bogus" above is
    // accepted, so whichever comes first decides. An empty value, as in "--rows=" or an empty -o,
    // is refused like an absent one.
    const Args usage_errors[] = {
        {},
        {"show", "f.pit"},
        {"header"},
        {"header", "a.pit", "b.pit"},
        {"header", "f.pit", "--hex"},
        {"list", "f.pit", "--rows", "1"},
        {"xml", "f.pit", "--no-mb"},
        {"text", "f.pit", "--rows"},
        {"text", "f.pit", "--rows", "1", "--rows", "2"},
        {"text", "f.pit", "--rows", "x"},
        {"import", "f.xml"},
        {"import", "f.xml", "-o"},
        {"import", "f.xml", "-o", "-"},
        {"import", "f.xml", "-o", "a", "-o", "b"},
        {"memmap", "f.pit", "--output", "m"},
        {"--hex"},
        {"list", "f.pit", "--bogus", "--help"},
        {"list", "f.pit", "--hex=1"},
        {"text", "f.pit", "--rows="},
        {"text", "f.pit", "--h"},
        {"header", "--", "f.pit", "--hex"},
        {"memmap", "f.pit", "-o", ""},
    };
    for (const Args& args : usage_errors) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        const CliParse parse = ParseCommandLine(args);
        EXPECT_FALSE(parse.ok);
        // A refusal has to carry a message, whose wording is not compared here.
        EXPECT_FALSE(parse.error.empty());
    }
}

}  // namespace
