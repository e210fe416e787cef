/*
 * Compares two tables and reports the result as text or JSON, with an exit status that tells
 * whether they differ. The arguments are checked first, then both tables are loaded in the order
 * given, and only then does the report start, so a second input that fails to load leaves no
 * partial output.
 */
#include "diff_command.h"

#include <optional>

#include "cli/cli_run.h"
#include "cli/diff_report.h"
#include "layout/table_diff.h"

namespace {

struct DiffOptions {
    std::vector<std::string> inputs;
    bool json = false;
    std::optional<std::string> member;  // --member, for each package among the inputs
};

// Returns the usage error, or the empty text when the arguments are good.
std::string ParseDiffArgs(const CommandLine& line, DiffOptions& options) {
    options.json = line.Has("--json");
    options.inputs = line.operands;
    if (std::string error = ReadMemberOption(line, options.member); !error.empty()) return error;
    if (options.inputs.size() != 2) return "diff needs two files";
    // Both loads would draw on the same `in`, which cannot supply two separate files.
    if (options.inputs[0] == "-" && options.inputs[1] == "-") {
        return "diff can read only one of its files from standard input";
    }
    return {};
}

}  // namespace

int RunDiff(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err,
            OutputTarget target) {
    DiffOptions options;
    if (const std::string error = ParseDiffArgs(line, options); !error.empty()) {
        return UsageFailure(err, error);
    }
    PitTable tables[2];
    for (int i = 0; i < 2; ++i) {
        // The final `true` lets --member stand when one input is a plain PIT file, so a package
        // can be compared with one.
        const FileResult loaded =
            LoadInputTable(options.inputs[i], options.member, in, tables[i], true);
        if (!loaded) return FailWith(err, InputName(options.inputs[i]), loaded.reason);
    }
    const TableDiff diff = CompareTables(tables[0], tables[1]);
    // JSON passes Pipe whatever `target` is, so programs get the same bytes everywhere.
    const int written =
        options.json ? StreamOutput(out, err, OutputTarget::Pipe,
                                    [&](RowOutput& report) {
                                        WriteDiffReportJson(diff, tables[0], tables[1], report);
                                    })
                     : StreamOutput(out, err, target, [&](RowOutput& report) {
                           WriteDiffReportText(diff, tables[0], tables[1], report);
                       });
    // A failed write outranks the comparison: the status is then 1, not 0 or 3.
    if (written != kExitOk) return written;
    return diff.Same() ? kExitOk : kExitNo;
}
