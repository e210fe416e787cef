#include "viewer_app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

#include "main_dialog.h"

int Cvarn_pit_viewerApp::Run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varn_pit_viewer"));
    QApplication::setApplicationVersion(QStringLiteral("1.04"));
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

    Cvarn_pit_viewerDlg dialog(settings);
    dialog.exec();
    return 0;  // the program ends with the window, whatever it returned
}
