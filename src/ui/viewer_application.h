// The Qt application object of the window. Running out of memory in any
// command ends that command with a message box, never the program.
#pragma once

#include <QApplication>

class ViewerApplication : public QApplication {
public:
    ViewerApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    // Delivers the event; a std::bad_alloc thrown while it is handled is
    // answered with a message box, and the event counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override;
};
