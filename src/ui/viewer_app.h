// The application: sets up Qt, runs the main window modally and ends with it.
#pragma once

class Cvarn_pit_viewerApp {
public:
    // The whole life of the program; returns the process's exit status.
    int Run(int argc, char** argv);
};
