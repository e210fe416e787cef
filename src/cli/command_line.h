// The command line of varn_pit split as the GNU tools split theirs (glibc's
// getopt_long): options anywhere after the program's name, "--opt VALUE" and
// "--opt=VALUE", "-oVALUE", unambiguous abbreviations of long options, and
// "--" ending the options. The first operand is the command; every option is
// then checked against the options that the command takes.
#pragma once

#include <string>
#include <vector>

#include "cli/command_table.h"

// An option as given: its name as the command table has it, and its value.
struct GivenOption {
    std::string name;   // "--rows", "-o"
    std::string value;  // empty for an option without a value
};

struct CommandLine {
    enum class Ask { Run, Help, Version };
    Ask ask = Ask::Run;
    const CommandInfo* command = nullptr;  // null only for Help and Version without a command
    std::vector<GivenOption> options;      // in the order given, --help and --version left out
    std::vector<std::string> operands;     // after the command, in the order given

    // The values given to `name`, in order.
    std::vector<std::string> Values(const std::string& name) const;
    bool Has(const std::string& name) const;
};

// The outcome of splitting: the command line, or the usage error (one line).
struct CommandLineSplit {
    bool ok = false;
    CommandLine line;
    std::string error;
};

// Splits the arguments after the program's name. --help or --version wins
// over what follows it (as in the GNU tools, where they act at once), but
// not over an option before it that is not understood.
CommandLineSplit SplitCommandLine(const std::vector<std::string>& args);
