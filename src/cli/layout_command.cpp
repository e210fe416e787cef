#include "layout_command.h"

#include <QGuiApplication>
#include <cstdlib>
#include <optional>

#include "cli/cli_run.h"
#include "cli/shell_quote.h"
#include "draw/layout_picture.h"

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
    if (outputs.empty()) return "layout needs -o MAP.svg or -o MAP.png";
    options.output = outputs.front();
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
    // Drawing needs a GUI application but never a display; Qt's own notes
    // about the environment are not the user's concern.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int argc = 1;
    char program[] = "varn_pit";
    char* argv[] = {program, nullptr};
    const QGuiApplication application(argc, argv);
    const std::string title = "Layout of " + InputName(options.input);
    if (options.output == "-") {  // standard output: SVG, the text form
        const QByteArray bytes =
            LayoutPictureBytes(table, PictureFormat::Svg, kPictureWidth, title);
        if (bytes.isEmpty()) {
            return FailWith(err, "standard output", "the picture could not be drawn");
        }
        return WriteOutput(out, err, bytes.toStdString());
    }
    const FileResult written = WriteLayoutPicture(
        table, options.output, *PictureFormatOf(options.output), kPictureWidth, title);
    if (!written) return FailWith(err, QuoteName(options.output), written.reason);
    return kExitOk;
}
