// varn_pit json FILE.pit [--rows LIST]: the table in its JSON form; and the
// JSON branch of varn_pit import.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/command_line.h"

// `line` is a command line of json. Exit status 0, 1 when the file cannot be read,
// 2 for a usage error.
int RunJson(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err);

// Reads `bytes` as the JSON form and writes the table to `output` as a PIT
// file (atomically, count = entries written). A refused document gives one
// line on `err` naming `input_name`, and nothing is written.
int ImportJsonTable(const std::string& bytes, const std::string& input_name,
                    const std::string& output, std::ostream& err);
