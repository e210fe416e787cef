/*
 * Turns a PIT table into its JSON form, and a JSON document back into a PIT file. RunJson first
 * checks what needs no table, then loads the table, resolves the row list against its row count
 * and streams the chosen rows. ImportJsonTable writes its output only after the whole document has
 * been read without error.
 */
#include "json_command.h"

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/shell_quote.h"
#include "core/pit_file.h"
#include "render/json_reader.h"
#include "render/json_writer.h"

int RunJson(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err) {
    // Left unset when --rows is absent, which selects every row.
    std::optional<std::vector<RowRange>> ranges;
    if (const auto lists = line.Values("--rows"); !lists.empty()) {
        if (lists.size() > 1) return UsageFailure(err, "--rows given twice");
        ranges = ParseRowList(lists.front());
        if (!ranges) return UsageFailure(err, "bad row list " + QuoteWord(lists.front()));
    }
    std::optional<std::string> member;
    if (std::string error = ReadMemberOption(line, member); !error.empty()) {
        return UsageFailure(err, error);
    }
    if (line.operands.empty()) return UsageFailure(err, "no input file for json");
    if (line.operands.size() > 1) return UsageFailure(err, "more than one input file");
    const std::string& input = line.operands.front();

    PitTable table;
    if (const FileResult loaded = LoadInputTable(input, member, in, table); !loaded) {
        return FailWith(err, InputName(input), loaded.reason);
    }
    std::vector<std::size_t> rows;
    if (ranges) {
        // Whether the rows exist can be told only after loading, yet a missing one still counts as
        // a usage error.
        auto selected = SelectRows(*ranges, table.RowCount());
        if (!selected) {
            return UsageFailure(err, "--rows names a row that " + InputName(input) +
                                         " does not have (it has " +
                                         std::to_string(table.RowCount()) + " rows)");
        }
        rows = std::move(*selected);
    } else {
        for (std::size_t row = 0; row < table.RowCount(); ++row) rows.push_back(row);
    }
    // The callback refers to `table` and `rows`, which live until StreamOutput returns.
    return StreamOutput(out, err, OutputTarget::Pipe,
                        [&](RowOutput& rendering) { WriteJsonDocument(table, rows, rendering); });
}

int ImportJsonTable(const std::string& bytes, const std::string& input_name,
                    const std::string& output, std::ostream& err) {
    PitHdr header;
    std::vector<PitItem> items;
    if (const JsonReadResult read = ReadJsonDocument(bytes, header, items); !read) {
        return FailWith(err, input_name, read.reason);
    }
    // Replaces whatever count the reader left, so the header matches the entries written.
    header.count = static_cast<uint32_t>(items.size());
    const FileResult written = WritePitFile(output, WriteMode::Replace, header, items);
    if (!written) return FailWith(err, QuoteName(output), written.reason);
    return kExitOk;
}
