/*
 * Keeps one table of options and one of commands, answers lookups in them and builds both help
 * texts from them. The two are joined by spelling alone: a command lists its options as strings
 * that must equal an option's name exactly, dashes included. Lookups hand out pointers and spans
 * into the tables rather than copies, which works because both tables have static storage and do
 * not change once built.
 */
#include "command_table.h"

#include <algorithm>

namespace {

constexpr std::string_view kProgram = "varn_pit";
// SplitCommandLine acts on these two names before it asks CommandTakes, so no command lists them,
// and COMMAND --help therefore does not show them.
constexpr std::string_view kHelp = "--help";
constexpr std::string_view kVersion = "--version";

// An entry's index matters: the parser gives getopt_long kLongBase plus the index for a long
// option and uses the number it gets back to find the entry. An empty value_name declares an
// option without a value; an entry with a value also needs `missing`, the error shown when the
// value is absent. Each name must end in a zero byte, since the parser passes name.data() + 2 as a
// C string. The order here is also the order of the help lines.
const OptionInfo kOptions[] = {
    {"--hex", "", "", "  --hex        numbers in hexadecimal\n"},
    {"--no-mb", "", "", "  --no-mb      block counts without their size in MB\n"},
    {"--rows", "LIST", "--rows needs a list of rows",
     "  --rows LIST  only these rows, counted from 0: numbers and ranges, e.g. 0,2-5\n"},
    {"--json", "", "", "  --json       one JSON object instead of lines\n"},
    {"--capacity", "DEVICE=BLOCKS", "--capacity needs DEVICE=BLOCKS",
     "  --capacity DEVICE=BLOCKS  the size of a device in 512-byte blocks, e.g.\n"
     "               eMMC=30535680 (DEVICE a name or a device_type number)\n"},
    {"-o", "OUT", "-o needs a file name",
     "  -o OUT       the file to write; - writes to standard output (memmap, layout)\n"},
    {"--images", "SOURCE", "--images needs a folder or a package",
     "  --images SOURCE  check the partitions' images too: a folder or a package,\n"
     "               given once per source\n"},
    {"--pit", "FILE", "--pit needs a PIT file or a package",
     "  --pit FILE   the table for images: a PIT file or a package (else the one .pit\n"
     "               file or member among the sources)\n"},
    {"--member", "NAME", "--member needs the path of a package member",
     "  --member NAME  the .pit member of a package to read, as the archive names it\n"},
    {kHelp, "", "", "  --help       print this help; after a command, that command's help\n"},
    {kVersion, "", "", "  --version    print the program's name and version\n"},
};

// Summary lines after the first are indented under the first in the usage.
constexpr std::size_t kSummaryColumn = 11;
// Command names are padded to this width in the usage lines.
constexpr std::size_t kNameWidth = 6;

const std::vector<CommandInfo>& Commands() {
    // Built on the first call and constant afterwards, so the pointer that CommandLine keeps to
    // its command stays good. An option name misspelt here still compiles, but the parser then
    // refuses the real option for that command and its help line goes missing.
    static const std::vector<CommandInfo> commands = {
        {"header", "FILE.pit", {"print the header line of the table"}, {"--member"}},
        {"list",
         "FILE.pit [--hex] [--no-mb]",
         {"print the partition list, one row per line, cells parted by TAB"},
         {"--hex", "--no-mb", "--member"}},
        {"text",
         "FILE.pit [--hex] [--no-mb] [--rows LIST]",
         {"print the text table of the rows (CR LF line ends)"},
         {"--hex", "--no-mb", "--rows", "--member"}},
        {"xml",
         "FILE.pit [--rows LIST]",
         {"print the XML document of the rows (CR LF line ends)"},
         {"--rows", "--member"}},
        {"import",
         "FILE.xml|FILE.json -o OUT.pit",
         {"read an XML document, or the JSON form, and write it as a PIT file"},
         {"-o"}},
        {"memmap",
         "FILE.pit -o OUT.xlsx",
         {"write the memory map workbook (.xlsx added when OUT has no extension)"},
         {"-o", "--member"}},
        {"diff",
         "A.pit B.pit [--json]",
         {"compare two tables (exit 0 the same, 3 they differ)"},
         {"--json", "--member"}},
        {"check",
         "FILE.pit [--json] [--capacity DEVICE=BLOCKS]... [--images SOURCE]...",
         {"check the layout: overlaps, gaps, duplicates, names, codes; with --images,",
          "the partitions' images too (exit 0 no error found, 3 an error found)"},
         {"--json", "--capacity", "--images", "--member"}},
        {"json",
         "FILE.pit [--rows LIST]",
         {"print the table as one JSON object (import reads it back)"},
         {"--rows", "--member"}},
        {"layout",
         "FILE.pit -o MAP.svg",
         {"draw the layout map, one strip per device with its gaps and overlaps,",
          "as SVG (or as a PNG image when MAP ends in .png)"},
         {"-o", "--member"}},
        {"images",
         "SOURCE... [--pit FILE] [--member NAME] [--json]",
         {"each partition's image in folders and packages: where it is, what it",
          "takes once written and whether it fits (exit 0 all fit, 3 an error found)"},
         {"--pit", "--member", "--json"}},
    };
    return commands;
}

// Fills with spaces on the right: "xml" at width 6 gets three. A text as long as the width or
// longer comes back whole, never cut, so a longer command name would push its line out of column.
std::string Padded(std::string_view text, std::size_t width) {
    std::string padded(text);
    if (padded.size() < width) padded.append(width - padded.size(), ' ');
    return padded;
}

// Closes both help texts, and carries its own final line break because neither of them adds one.
const std::string_view kFileNote =
    "  FILE may be - for standard input, or a package (tar, tar.gz, zip, .tar.md5)\n"
    "  that holds one .pit member. Options go anywhere after the command, as\n"
    "  --opt VALUE or --opt=VALUE; -- ends the options.\n";

}  // namespace

std::span<const OptionInfo> AllOptions() { return kOptions; }

// Matches the whole name only; abbreviations of long options have been resolved by getopt_long
// before the parser asks. Returns null when no entry has the name.
const OptionInfo* FindOption(std::string_view name) {
    const auto found = std::find_if(std::begin(kOptions), std::end(kOptions),
                                    [&](const OptionInfo& o) { return o.name == name; });
    return found == std::end(kOptions) ? nullptr : &*found;
}

std::span<const CommandInfo> AllCommands() { return Commands(); }

// Commands, unlike long options, cannot be abbreviated: "imp" gives null, which the parser reports
// as an unknown command.
const CommandInfo* FindCommand(std::string_view name) {
    const auto& commands = Commands();
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const CommandInfo& c) { return c.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

bool CommandTakes(const CommandInfo& command, std::string_view option) {
    return std::find(command.options.begin(), command.options.end(), option) !=
           command.options.end();
}

const std::string& UsageText() {
    // The lambda runs once, on the first call; later calls return the same string.
    static const std::string text = [] {
        std::string usage = "Usage:\n";
        for (const CommandInfo& command : Commands()) {
            // Every synopsis starts after 18 characters: two spaces, the 8 of the program's name,
            // a space, the padded 6 and a space.
            usage += "  " + std::string(kProgram) + " " + Padded(command.name, kNameWidth) + " " +
                     std::string(command.synopsis) + "\n";
        }
        usage += "  varn_pit --help | --version\n";
        usage += "  varn_pit COMMAND --help\n\n";
        for (const CommandInfo& command : Commands()) {
            for (std::size_t i = 0; i < command.summary.size(); ++i) {
                // The two spaces already written count towards the column: 2 + 9 gives the same 11
                // as the blank indent of the following lines, so "check" gets four spaces after
                // it.
                usage += i == 0 ? "  " + Padded(command.name, kSummaryColumn - 2)
                                : std::string(kSummaryColumn, ' ');
                usage += std::string(command.summary[i]) + "\n";
            }
        }
        usage += "\n";
        // Each help text brings its own indent and line breaks, so it is appended as it stands.
        for (const OptionInfo& option : kOptions) usage += option.help;
        usage += kFileNote;
        return usage;
    }();
    return text;
}

std::string CommandUsageText(const CommandInfo& command) {
    std::string usage = "Usage: " + std::string(kProgram) + " " + std::string(command.name) + " " +
                        std::string(command.synopsis) + "\n";
    for (const std::string_view line : command.summary) usage += "  " + std::string(line) + "\n";
    usage += "\n";
    // Walks the option table, not the command's own list, so the lines keep the order of the full
    // help: images lists --pit, --member, --json but shows --json first.
    for (const OptionInfo& option : kOptions) {
        if (CommandTakes(command, option.name)) usage += option.help;
    }
    usage += kFileNote;
    return usage;
}
