// varn_pit layout FILE.pit -o MAP.svg|MAP.png: the layout map as a picture.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/command_line.h"

// `line` is a command line of layout. Exit status 0 when the picture is written, 1
// when the table cannot be read or the picture cannot be written, 2 for a
// usage error.
int RunLayout(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err);
