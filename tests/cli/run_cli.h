// Runs varn_pit in-process, as the command-line tests call it: the arguments
// and standard input given, the exit status and both outputs returned.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"

struct CliOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline CliOutcome RunCli(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunVarnPit(args, in, out, err);
    return {status, out.str(), err.str()};
}
