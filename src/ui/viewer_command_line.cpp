/*
 * Turns the viewer's arguments into one ViewerCommandLine and holds the help and version texts.
 * Parsing goes over the arguments twice: first for a request for help or version, which settles
 * the result at once, then for the file name and for mistakes. Nothing is printed or opened here;
 * the caller acts on the returned action.
 */
#include "viewer_command_line.h"

#ifndef VARN_VERSION
#error "VARN_VERSION must be defined by the build"
#endif

namespace {

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }
bool IsVersion(const std::string& arg) { return arg == "--version" || arg == "-v"; }

// "-" alone is a file name (it names no standard input here), as is every
// argument after "--".
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg.front() == '-'; }

ViewerCommandLine Failure(std::string error) {
    ViewerCommandLine line;
    line.action = ViewerCommandLine::Action::UsageError;
    line.error = std::move(error);
    return line;
}

}  // namespace

ViewerCommandLine ParseViewerCommandLine(const std::vector<std::string>& args) {
    // A pass of its own, so that a mistake earlier on the line cannot hide the request: "--bad -h"
    // gives Help, not a usage error, while "-- -h" names a file called -h.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (IsHelp(arg)) return {ViewerCommandLine::Action::Help, {}, {}};
        if (IsVersion(arg)) return {ViewerCommandLine::Action::Version, {}, {}};
    }
    ViewerCommandLine line;
    bool options_ended = false;
    bool have_file = false;
    for (const std::string& arg : args) {
        // Only the first "--" ends the options; a second one is taken as a file name.
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (!options_ended && IsOption(arg)) return Failure("unknown option '" + arg + "'");
        if (have_file) return Failure("more than one file given");
        line.file = arg;
        have_file = true;
    }
    // An empty `file` in the result means that none was given, so an empty argument has to fail
    // here.
    if (have_file && line.file.empty()) return Failure("the file name is empty");
    return line;
}

const std::string& ViewerHelpText() {
    static const std::string text =
        "Usage: varn_pit_viewer [OPTION]... [FILE]\n"
        "Show the partition table of a PIT file in a window, and edit, save, copy and\n"
        "export it.\n"
        "\n"
        "With FILE, the window opens with that file loaded, as its Load button loads\n"
        "it; when the file cannot be loaded, a message says why.\n"
        "\n"
        "  -h, --help     print this help and exit\n"
        "  -v, --version  print the version and exit\n"
        "  --             end of options: the next argument is the FILE\n"
        "\n"
        "Qt's own options, such as -platform NAME or -style NAME, are taken as well.\n";
    return text;
}

const std::string& ViewerVersionText() {
    static const std::string text = std::string("varn_pit_viewer ") + VARN_VERSION + "\n";
    return text;
}
