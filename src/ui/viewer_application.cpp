#include "viewer_application.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "message_box.h"

bool ViewerApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // What the command had built is freed by now, so the box has room.
        ShowMessage(activeWindow(), QString::fromLocal8Bit(std::strerror(ENOMEM)));
        return false;
    }
}
