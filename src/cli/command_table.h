// The commands of varn_pit and the options each one takes, with the texts of
// --help and COMMAND --help made from them, so the parser and the help never
// disagree.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// An option as the command line names it.
struct OptionInfo {
    std::string_view name;        // "--rows", "-o"
    std::string_view value_name;  // "LIST"; empty when the option takes no value
    std::string_view missing;     // the usage error when its value is missing
    std::string_view help;        // its lines in the usage, from the name on
};

struct CommandInfo {
    std::string_view name;
    std::string_view synopsis;              // what follows the name in the usage line
    std::vector<std::string_view> summary;  // what it does, a line each
    std::vector<std::string_view> options;  // the options it takes, as OptionInfo::name
};

// Every option of every command, --help and --version included.
std::span<const OptionInfo> AllOptions();
const OptionInfo* FindOption(std::string_view name);

std::span<const CommandInfo> AllCommands();
const CommandInfo* FindCommand(std::string_view name);
bool CommandTakes(const CommandInfo& command, std::string_view option);

// The text of --help: every command and option.
const std::string& UsageText();
// The text of COMMAND --help: its usage line, what it does and its options.
std::string CommandUsageText(const CommandInfo& command);
