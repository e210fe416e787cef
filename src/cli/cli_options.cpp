/*
 * Turns the arguments of the commands in `kCommands` into a CliOptions value, or into the text of
 * a usage error. ParseCommandLine splits the arguments and passes the result to
 * ReadCommandOptions, which also takes a line that was split elsewhere. Row lists are handled in
 * two steps: ParseRowList checks the writing alone, and SelectRows applies the ranges once the
 * number of rows is known.
 */
#include "cli_options.h"

#include <algorithm>

#include "cli/cli_run.h"
#include "cli/command_line.h"
#include "cli/shell_quote.h"

namespace {

CliParse Usage(std::string error) { return CliParse{false, {}, std::move(error)}; }

CliParse Only(CliCommand command) {
    CliParse parse{true, {}, {}};
    parse.options.command = command;
    return parse;
}

// A row number: decimal digits only, at most what 64 bits hold.
std::optional<uint64_t> ParseRowNumber(const std::string& text) {
    // Any 19 digits stay below 2^64, so the loop needs no overflow test. Longer texts are refused,
    // leading zeros included.
    if (text.empty() || text.size() > 19) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// Help and Version are absent because they arrive through `line.ask`, not as a command name.
constexpr struct {
    std::string_view name;
    CliCommand command;
} kCommands[] = {
    {"header", CliCommand::Header}, {"list", CliCommand::List},     {"text", CliCommand::Text},
    {"xml", CliCommand::Xml},       {"import", CliCommand::Import}, {"memmap", CliCommand::Memmap},
};

}  // namespace

std::optional<std::vector<RowRange>> ParseRowList(const std::string& text) {
    std::vector<RowRange> ranges;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the length is huge and substr cuts it at the end of the text.
        // "0,2-5" gives the parts "0" and "2-5"; a trailing comma gives an empty part, which
        // ParseRowNumber refuses.
        const std::string part = text.substr(start, comma - start);
        const std::size_t dash = part.find('-');
        RowRange range;
        if (dash == std::string::npos) {
            const auto row = ParseRowNumber(part);
            if (!row) return std::nullopt;
            range = {*row, *row};
        } else {
            const auto first = ParseRowNumber(part.substr(0, dash));
            // The split is at the first dash, so "1-2-3" leaves "2-3" here and fails on its second
            // dash.
            const auto last = ParseRowNumber(part.substr(dash + 1));
            if (!first || !last || *first > *last) return std::nullopt;
            range = {*first, *last};
        }
        ranges.push_back(range);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ranges;
}

std::optional<std::vector<std::size_t>> SelectRows(const std::vector<RowRange>& ranges,
                                                   std::size_t row_count) {
    // One flag per row removes duplicates and restores table order: "3,1-3" on five rows selects
    // 1, 2 and 3.
    std::vector<bool> chosen(row_count, false);
    for (const RowRange& range : ranges) {
        // This must come before the flags are set, as it keeps the index in bounds. Testing `last`
        // is enough because ParseRowList refuses descending ranges.
        if (range.last >= row_count) return std::nullopt;
        for (uint64_t row = range.first; row <= range.last; ++row) chosen[row] = true;
    }
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < row_count; ++row) {
        if (chosen[row]) rows.push_back(row);
    }
    return rows;
}

CliParse ParseCommandLine(const std::vector<std::string>& args) {
    const CommandLineSplit split = SplitCommandLine(args);
    if (!split.ok) return Usage(split.error);
    return ReadCommandOptions(split.line);
}

CliParse ReadCommandOptions(const CommandLine& line) {
    if (line.ask == CommandLine::Ask::Help) return Only(CliCommand::Help);
    if (line.ask == CommandLine::Ask::Version) return Only(CliCommand::Version);
    // A line that asks for neither help nor version must have its command set, as the pointer is
    // not tested.
    const std::string_view name = line.command->name;
    const auto info = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const auto& c) { return c.name == name; });
    if (info == std::end(kCommands)) return Usage("unknown command " + QuoteWord(name));

    CliParse parse{true, {}, {}};
    CliOptions& options = parse.options;
    options.command = info->command;
    if (std::string error = ReadMemberOption(line, options.member); !error.empty()) {
        return Usage(std::move(error));
    }
    options.hex = line.Has("--hex");
    options.mb = !line.Has("--no-mb");
    // Without the option `options.rows` stays empty, which stands for every row.
    if (const auto rows = line.Values("--rows"); !rows.empty()) {
        if (rows.size() > 1) return Usage("--rows given twice");
        options.rows = ParseRowList(rows.front());
        if (!options.rows) return Usage("bad row list " + QuoteWord(rows.front()));
    }
    // A missing -o is an error only for the commands that take it.
    const bool takes_output = CommandTakes(*line.command, "-o");
    if (const auto outputs = line.Values("-o"); !outputs.empty()) {
        if (outputs.size() > 1) return Usage("-o given twice");
        options.output = outputs.front();
        if (options.output.empty()) return Usage("-o needs a file name");
        // A PIT file is only ever written whole, by renaming it into place.
        if (options.command == CliCommand::Import && options.output == "-") {
            return Usage("import writes a file: -o needs a file name, not -");
        }
    } else if (takes_output) {
        return Usage(std::string(name) + " needs -o OUTPUT");
    }
    if (line.operands.empty()) return Usage("no input file for " + std::string(name));
    if (line.operands.size() > 1) return Usage("more than one input file");
    options.input = line.operands.front();
    return parse;
}
