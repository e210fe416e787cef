#include "layout_command.h"

#include <QGuiApplication>
#include <cstdlib>

#include "cli/cli_run.h"
#include "cli/shell_quote.h"
#include "draw/layout_picture.h"

namespace {

constexpr int kPictureWidth = 1200;  // pixels

struct LayoutOptions {
    std::string input;
    std::string output;
};

// Returns the usage error, or the empty text when the arguments are good.
std::string ParseLayoutArgs(const std::vector<std::string>& args, LayoutOptions& options) {
    bool have_input = false;
    bool have_output = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o") {
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1] == "-") {
                return "-o needs a file name";
            }
            if (have_output) return "-o given twice";
            options.output = args[++i];
            have_output = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + QuoteWord(arg) + " for layout";
        } else if (have_input) {
            return "more than one input file";
        } else {
            options.input = arg;
            have_input = true;
        }
    }
    if (!have_input) return "no input file for layout";
    if (!have_output) return "layout needs -o MAP.svg or -o MAP.png";
    if (!PictureFormatOf(options.output)) {
        return "layout writes .svg or .png files, not " + QuoteWord(options.output);
    }
    return {};
}

}  // namespace

int RunLayout(const std::vector<std::string>& args, std::istream& in, std::ostream& /*out*/,
              std::ostream& err) {
    LayoutOptions options;
    if (const std::string error = ParseLayoutArgs(args, options); !error.empty()) {
        return UsageFailure(err, error);
    }
    PitTable table;
    if (const FileResult loaded = LoadInputTable(options.input, in, table); !loaded) {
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
    const FileResult written =
        WriteLayoutPicture(table, options.output, *PictureFormatOf(options.output), kPictureWidth,
                           "Layout of " + InputName(options.input));
    if (!written) return FailWith(err, QuoteName(options.output), written.reason);
    return kExitOk;
}
