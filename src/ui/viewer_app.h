// The application: reads the command line, sets up Qt, runs the main window
// modally and ends with it.
#pragma once

#include <string>

class Cvarn_pit_viewerDlg;

class Cvarn_pit_viewerApp {
public:
    // The whole life of the program; returns the process's exit status.
    int Run(int argc, char** argv);
};

// Shows the window and, when `file` is not empty, loads it as the Load button
// does, once the window is up; a failure tells why in a message box. A
// relative `file` is taken from the working folder.
void ShowStartWindow(Cvarn_pit_viewerDlg& dialog, const std::string& file);
