// The command line of varn_pit: its commands and options, parsed into a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CliCommand { Help, Version, Header, List, Text, Xml, Import, Memmap };

// A selection of rows as given by --rows: inclusive ranges, not yet checked
// against a table.
struct RowRange {
    uint64_t first = 0;
    uint64_t last = 0;
};

struct CliOptions {
    CliCommand command = CliCommand::Help;
    std::string input;                          // a path, or "-" for standard input
    std::string output;                         // -o, for import and memmap; "-" standard output
    bool hex = false;                           // --hex
    bool mb = true;                             // cleared by --no-mb
    std::optional<std::vector<RowRange>> rows;  // --rows; every row when absent
    std::optional<std::string> member;          // --member: the package member to read
};

// The outcome of parsing: the options, or the reason for a usage error.
struct CliParse {
    bool ok = false;
    CliOptions options;
    std::string error;  // one line, for a usage error
};

struct CommandLine;

// Parses the arguments after the program name.
CliParse ParseCommandLine(const std::vector<std::string>& args);
// The options of a split command line (command_line.h) of one of the
// commands above.
CliParse ReadCommandOptions(const CommandLine& line);

// Parses a --rows list: comma-separated row numbers and ranges such as 2-5.
// Returns nullopt when the list is malformed.
std::optional<std::vector<RowRange>> ParseRowList(const std::string& text);

// The rows of a table of `row_count` rows that `ranges` select, in list
// order and each once. Returns nullopt when a row does not exist.
std::optional<std::vector<std::size_t>> SelectRows(const std::vector<RowRange>& ranges,
                                                   std::size_t row_count);
