// The varn_pit program as a function: arguments and standard streams in, the
// exit status out (0 success, 1 a file or XML problem, 2 a usage error).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs one command. Standard output gets the whole result or nothing: it is
// written only once the command has succeeded.
int RunVarnPit(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err);
