// The varn_pit program as a function: arguments and standard streams in, the
// exit status out (0 success, 1 a file or XML problem, 2 a usage error, 3 a
// difference found).
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/file_result.h"
#include "core/pit_records.h"

struct CommandLine;
class RowOutput;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNo = 3;  // done, and the answer is no (a difference found)

// Where standard output goes. On a terminal, the reports meant for people
// (header, list, text, xml, and check and diff without --json) show control
// characters as escapes (terminal_text.h); elsewhere they stay byte for byte.
enum class OutputTarget { Pipe, Terminal };

// Runs one command. Standard output gets nothing until the command's input
// has been read and checked; the result is then written as it is made, row
// by row, so a table of a million rows is never held as one text.
int RunVarnPit(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, OutputTarget target = OutputTarget::Pipe);

// Shared with the commands kept in files of their own.

// Reads a PIT file, the table inside a package (its one .pit member, or
// `member`), or standard input for "-". `member` given for a PIT file is
// refused, unless `member_if_package` (diff: it applies to the packages).
// Reads --member, given once at most, into `member`. Returns the usage
// error, or the empty text.
std::string ReadMemberOption(const CommandLine& line, std::optional<std::string>& member);

FileResult LoadInputTable(const std::string& path, const std::optional<std::string>& member,
                          std::istream& in, PitTable& table, bool member_if_package = false);
// "standard input" for "-", else the path.
std::string InputName(const std::string& path);
// Prints "varn_pit: NAME: REASON" as one line and returns kExitFailure.
int FailWith(std::ostream& err, const std::string& name, const std::string& reason);
// Prints the reason and where to find the usage, and returns kExitUsage.
int UsageFailure(std::ostream& err, const std::string& reason);
// Writes the whole result at once; returns kExitOk or, when the write fails, kExitFailure.
int WriteOutput(std::ostream& out, std::ostream& err, const std::string& text);
// Writes what `render` writes as it comes, in chunks that end at a row's
// end; returns kExitOk or, when a write fails, kExitFailure. With `target` a
// terminal, control characters are shown as escapes (pass Pipe for output
// meant for programs).
int StreamOutput(std::ostream& out, std::ostream& err, OutputTarget target,
                 const std::function<void(RowOutput&)>& render);
// WriteOutput for a report meant for people: on a terminal, control
// characters are shown as escapes.
int WriteReadableOutput(std::ostream& out, std::ostream& err, const std::string& text,
                        OutputTarget target);
