/*
 * Draws the layout of a table as a picture, to a file or to standard output. RunLayout works from
 * cheap to costly: it checks the arguments, loads the table and only then opens the drawing
 * module, whose functions make the picture. ParseLayoutArgs settles the output format early, and
 * the later steps rely on that check.
 */
#include "layout_command.h"

#include <optional>

#include "cli/cli_run.h"
#include "cli/module_loader.h"
#include "cli/shell_quote.h"
#include "draw/layout_module.h"

namespace {

constexpr int kPictureWidth = 1200;  // pixels

struct LayoutOptions {
    std::string input;
    std::string output;
    std::optional<std::string> member;  // --member: the package member to read
};

// Returns the usage error, or the empty text when the arguments are good.
std::string ParseLayoutArgs(const CommandLine& line, LayoutOptions& options) {
    const std::vector<std::string> outputs = line.Values("-o");
    if (outputs.size() > 1) return "-o given twice";
    if (!outputs.empty() && outputs.front().empty()) return "-o needs a file name";
    if (std::string error = ReadMemberOption(line, options.member); !error.empty()) return error;
    if (line.operands.empty()) return "no input file for layout";
    if (line.operands.size() > 1) return "more than one input file";
    options.input = line.operands.front();
    // Asked for after the input checks, so a bare "layout" is first told that its input file is
    // missing.
    if (outputs.empty()) return "layout needs -o MAP.svg or -o MAP.png";
    options.output = outputs.front();
    // "-" is let through although it names no format, so RunLayout must handle it before it asks
    // for one.
    if (options.output != "-" && !PictureFormatOf(options.output)) {
        return "layout writes .svg or .png files, not " + QuoteWord(options.output);
    }
    return {};
}

}  // namespace

int RunLayout(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err) {
    LayoutOptions options;
    if (const std::string error = ParseLayoutArgs(line, options); !error.empty()) {
        return UsageFailure(err, error);
    }
    PitTable table;
    if (const FileResult loaded = LoadInputTable(options.input, options.member, in, table);
        !loaded) {
        return FailWith(err, InputName(options.input), loaded.reason);
    }
    // The drawing (and Qt with it) is loaded only now, once the arguments
    // and the table are good.
    const LayoutModuleLoad drawing = OpenLayoutModule();
    if (drawing.module == nullptr) return FailWith(err, "layout", drawing.reason);
    const std::string title = "Layout of " + InputName(options.input);
    if (options.output == "-") {  // standard output: SVG, the text form
        const std::string bytes =
            drawing.module->picture_bytes(table, PictureFormat::Svg, kPictureWidth, title);
        // Empty bytes are the only sign of failure here, hence the fixed reason; write_picture
        // returns a reason of its own.
        if (bytes.empty()) {
            return FailWith(err, "standard output", "the picture could not be drawn");
        }
        return WriteOutput(out, err, bytes);
    }
    // PictureFormatOf can be dereferenced because ParseLayoutArgs refused every other name without
    // a format, and "-" has already returned above.
    const FileResult written = drawing.module->write_picture(
        table, options.output, *PictureFormatOf(options.output), kPictureWidth, title);
    if (!written) return FailWith(err, QuoteName(options.output), written.reason);
    return kExitOk;
}
