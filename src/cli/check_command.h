// varn_pit check FILE.pit [--json] [--capacity DEVICE=BLOCKS]...: the layout
// check's findings about a table.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/command_line.h"

// `line` is a command line of check. Exit status 0 when no finding is an error, 3
// when one is, 1 when the file cannot be read, 2 for a usage error.
int RunCheck(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err,
             OutputTarget target);
