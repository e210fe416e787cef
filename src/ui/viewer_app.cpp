#include "viewer_app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>
#include <iostream>

#include "main_dialog.h"
#include "message_box.h"
#include "settings/ini_file.h"
#include "settings/recent_files.h"
#include "viewer_command_line.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

// A file named relative to the folder the program was started in: the recent
// list must name the file from anywhere, so the name is made absolute first
// (byte for byte otherwise).
std::string AbsolutePath(std::string path) {
    while (path.starts_with("./")) path.erase(0, 2);
    if (path.starts_with('/')) return path;
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

}  // namespace

void ShowStartWindow(Cvarn_pit_viewerDlg& dialog, const std::string& file) {
    dialog.show();
    if (file.empty()) return;
    // Loaded once the window is up, so that a failure's message box stands
    // over the window it belongs to.
    QTimer::singleShot(0, &dialog,
                       [&dialog, path = AbsolutePath(file)] { dialog.LoadAndReport(path); });
}

int Cvarn_pit_viewerApp::Run(int argc, char** argv) {
    // --help and --version answer before Qt reaches the display, so they work
    // in a terminal without one.
    if (const ViewerCommandLine early = ParseViewerCommandLine(Arguments(argc, argv));
        early.action == ViewerCommandLine::Action::Help ||
        early.action == ViewerCommandLine::Action::Version) {
        std::cout << (early.action == ViewerCommandLine::Action::Help ? ViewerHelpText()
                                                                      : ViewerVersionText());
        return 0;
    }

    // Takes Qt's own options out of argv. Running out of memory is caught by
    // the commands that do the work (load, import, workbook), never here:
    // no exception crosses Qt's event delivery.
    QApplication app(argc, argv);
    const ViewerCommandLine line = ParseViewerCommandLine(Arguments(argc, argv));
    if (line.action != ViewerCommandLine::Action::Run) {
        std::cerr << "varn_pit_viewer: " << line.error << "\n"
                  << "Usage: varn_pit_viewer [OPTION]... [FILE]\n"
                  << "Try 'varn_pit_viewer --help' for more information.\n";
        return kViewerExitUsage;
    }

    QApplication::setApplicationName(QStringLiteral("varn_pit_viewer"));
    QApplication::setApplicationVersion(QStringLiteral(VARN_VERSION));
    // Matches the installed varn_pit_viewer.desktop, so desktops (Wayland
    // above all) find the icon and group the window with its launcher.
    QGuiApplication::setDesktopFileName(QStringLiteral("varn_pit_viewer"));
    QIcon icon;
    for (int size : {32, 48, 256})
        icon.addFile(QStringLiteral(":/varn_pit_viewer/icon-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const std::string settings =
        ChooseSettingsPath(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(),
                           QFile::encodeName(config).toStdString());
    QDir().mkpath(QFileInfo(QFile::decodeName(QByteArray::fromStdString(settings))).absolutePath());

    Cvarn_pit_viewerDlg dialog(settings, MakeDialogFileChooser(settings));
    ShowStartWindow(dialog, line.file);
    // A settings file that cannot be read is left alone (no writer replaces
    // it) and the window runs on its defaults; the user learns why.
    if (const FileResult usable = IniFile::Check(settings); !usable) {
        const QString text = QStringLiteral(
                                 "Settings not read: %1\n%2\nThe window uses its "
                                 "defaults and leaves the file as it is.")
                                 .arg(QFile::decodeName(QByteArray::fromStdString(settings)),
                                      QString::fromStdString(usable.reason));
        std::cerr << "varn_pit_viewer: settings not read: " << settings << ": " << usable.reason
                  << "\n";
        QTimer::singleShot(0, &dialog, [&dialog, text] { ShowMessage(&dialog, text); });
    }
    dialog.exec();
    return 0;  // the program ends with the window, whatever it returned
}
