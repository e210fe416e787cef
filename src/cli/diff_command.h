// varn_pit diff A.pit B.pit [--json]: the differences between two tables.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/command_line.h"

// `line` is a command line of diff. Exit status 0 when the tables are the same, 3
// when they differ, 1 when a file cannot be read, 2 for a usage error.
int RunDiff(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err,
            OutputTarget target);
