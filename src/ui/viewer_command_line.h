// The viewer's command line: `varn_pit_viewer [FILE]`, --help and --version.
// Qt's own options (-platform, -style, ...) are taken out by QApplication
// before the arguments reach ParseViewerCommandLine.
#pragma once

#include <string>
#include <vector>

struct ViewerCommandLine {
    enum class Action {
        Run,         // open the window, with `file` loaded when given
        Help,        // print ViewerHelpText() and end
        Version,     // print ViewerVersionText() and end
        UsageError,  // print `error` and the usage line, and end with kViewerExitUsage
    };
    Action action = Action::Run;
    std::string file;   // the PIT file to load at start, bytes as given; empty for none
    std::string error;  // what is wrong with the arguments
};

inline constexpr int kViewerExitUsage = 2;

// Reads the arguments after the program's name. --help and --version win
// over anything else before "--"; after "--" every argument is a file name.
ViewerCommandLine ParseViewerCommandLine(const std::vector<std::string>& args);

const std::string& ViewerHelpText();
const std::string& ViewerVersionText();
