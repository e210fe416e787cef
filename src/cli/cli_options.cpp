#include "cli_options.h"

#include <algorithm>

#include "cli/shell_quote.h"

namespace {

struct CommandInfo {
    const char* name;
    CliCommand command;
    bool takes_format;  // --hex, --no-mb
    bool takes_rows;    // --rows
    bool takes_output;  // -o, required
};

constexpr CommandInfo kCommands[] = {
    {"header", CliCommand::Header, false, false, false},
    {"list", CliCommand::List, true, false, false},
    {"text", CliCommand::Text, true, true, false},
    {"xml", CliCommand::Xml, false, true, false},
    {"import", CliCommand::Import, false, false, true},
    {"memmap", CliCommand::Memmap, false, false, true},
};

CliParse Usage(std::string error) { return CliParse{false, {}, std::move(error)}; }

CliParse Only(CliCommand command) {
    CliParse parse{true, {}, {}};
    parse.options.command = command;
    return parse;
}

// A row number: decimal digits only, at most what 64 bits hold.
std::optional<uint64_t> ParseRowNumber(const std::string& text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

const std::string& UsageText() {
    static const std::string text =
        "Usage:\n"
        "  varn_pit header FILE.pit\n"
        "  varn_pit list   FILE.pit [--hex] [--no-mb]\n"
        "  varn_pit text   FILE.pit [--hex] [--no-mb] [--rows LIST]\n"
        "  varn_pit xml    FILE.pit [--rows LIST]\n"
        "  varn_pit import FILE.xml|FILE.json -o OUT.pit\n"
        "  varn_pit memmap FILE.pit -o OUT.xlsx\n"
        "  varn_pit diff   A.pit B.pit [--json]\n"
        "  varn_pit check  FILE.pit [--json] [--capacity DEVICE=BLOCKS]...\n"
        "  varn_pit json   FILE.pit [--rows LIST]\n"
        "  varn_pit layout FILE.pit -o MAP.svg\n"
        "  varn_pit --help | --version\n"
        "\n"
        "  header   print the header line of the table\n"
        "  list     print the partition list, one row per line, cells parted by TAB\n"
        "  text     print the text table of the rows (CR LF line ends)\n"
        "  xml      print the XML document of the rows (CR LF line ends)\n"
        "  import   read an XML document, or the JSON form, and write it as a PIT file\n"
        "  memmap   write the memory map workbook (.xlsx added when OUT has no extension)\n"
        "  diff     compare two tables (exit 0 the same, 3 they differ)\n"
        "  check    check the layout: overlaps, gaps, duplicates, names, codes\n"
        "           (exit 0 no error found, 3 an error found)\n"
        "  json     print the table as one JSON object (import reads it back)\n"
        "  layout   draw the layout map, one strip per device with its gaps and overlaps,\n"
        "           as SVG (or as a PNG image when MAP ends in .png)\n"
        "\n"
        "  --hex        numbers in hexadecimal\n"
        "  --no-mb      block counts without their size in MB\n"
        "  --rows LIST  only these rows, counted from 0: numbers and ranges, e.g. 0,2-5\n"
        "  --json       one JSON object instead of lines\n"
        "  --capacity DEVICE=BLOCKS  the size of a device in 512-byte blocks, e.g.\n"
        "               eMMC=30535680 (DEVICE a name or a device_type number)\n"
        "  FILE may be - for standard input.\n";
    return text;
}

std::optional<std::vector<RowRange>> ParseRowList(const std::string& text) {
    std::vector<RowRange> ranges;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma - start);
        const std::size_t dash = part.find('-');
        RowRange range;
        if (dash == std::string::npos) {
            const auto row = ParseRowNumber(part);
            if (!row) return std::nullopt;
            range = {*row, *row};
        } else {
            const auto first = ParseRowNumber(part.substr(0, dash));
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
    std::vector<bool> chosen(row_count, false);
    for (const RowRange& range : ranges) {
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
    if (args.empty()) return Usage("no command given");
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        return Only(CliCommand::Help);
    }
    if (args.size() == 1 && args[0] == "--version") {
        return Only(CliCommand::Version);
    }
    const auto info = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandInfo& c) { return args[0] == c.name; });
    if (info == std::end(kCommands)) return Usage("unknown command " + QuoteWord(args[0]));

    CliParse parse{true, {}, {}};
    CliOptions& options = parse.options;
    options.command = info->command;
    bool have_input = false;
    bool have_output = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (info->takes_format && arg == "--hex") {
            options.hex = true;
        } else if (info->takes_format && arg == "--no-mb") {
            options.mb = false;
        } else if (info->takes_rows && arg == "--rows") {
            if (!has_value) return Usage("--rows needs a list of rows");
            if (options.rows) return Usage("--rows given twice");
            options.rows = ParseRowList(args[++i]);
            if (!options.rows) return Usage("bad row list " + QuoteWord(args[i]));
        } else if (info->takes_output && arg == "-o") {
            if (!has_value) return Usage("-o needs a file name");
            if (have_output) return Usage("-o given twice");
            options.output = args[++i];
            if (options.output.empty() || options.output == "-") {
                return Usage("-o needs a file name");
            }
            have_output = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + QuoteWord(arg) + " for " + info->name);
        } else if (have_input) {
            return Usage("more than one input file");
        } else {
            options.input = arg;
            have_input = true;
        }
    }
    if (!have_input) return Usage(std::string("no input file for ") + info->name);
    if (info->takes_output && !have_output) {
        return Usage(std::string(info->name) + " needs -o OUTPUT");
    }
    return parse;
}
