// The drawing module: the layout picture functions behind the plain
// interface of layout_module.h, each run inside a Qt GUI application on the
// offscreen platform (drawing needs one, but never a display).
#include "layout_module.h"

#include <QGuiApplication>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

#include "draw/layout_picture.h"

namespace {

// A GUI application for the length of one drawing, unless one is running.
std::unique_ptr<QGuiApplication> StartApplication() {
    if (QCoreApplication::instance() != nullptr) return nullptr;
    // Qt's own notes about the environment are not the user's concern.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static int argc = 1;
    static char program[] = "varn_pit";
    static char* argv[] = {program, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::string PictureBytes(const PitTable& table, PictureFormat format, int width,
                         const std::string& title) {
    try {
        const auto application = StartApplication();
        return LayoutPictureBytes(table, format, width, title).toStdString();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

FileResult WritePicture(const PitTable& table, const std::string& path, PictureFormat format,
                        int width, const std::string& title) {
    try {
        const auto application = StartApplication();
        return WriteLayoutPicture(table, path, format, width, title);
    } catch (const std::bad_alloc&) {
        return FileResult::FromErrno(ENOMEM);
    }
}

constexpr LayoutModule kModule{kLayoutModuleVersion, &PictureBytes, &WritePicture};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LayoutModule* varn_layout_module() {
    return &kModule;
}
