// The main window's size and place and the list's column widths: laid out at
// first, remembered in the [WINDOW] section of the settings file, and the
// columns fitted to the table's texts.
#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <algorithm>

#include "main_dialog.h"
#include "partition_view.h"
#include "pit_document.h"
#include "render/list_cells.h"
#include "settings/window_settings.h"
#include "window_geometry.h"

void Cvarn_pit_viewerDlg::RestoreWindowState() {
    const WindowSettings saved = LoadWindowSettings(m_settingsPath);
    m_list->SetUserColumnWidths(saved.column_widths);

    std::optional<QRect> geometry;
    if (const auto& g = saved.geometry) {
        QList<QRect> areas;
        for (const QScreen* screen : QGuiApplication::screens())
            areas << screen->availableGeometry();
        geometry = PlaceRememberedGeometry(QRect(g->x, g->y, g->width, g->height), areas);
    }
    if (geometry) {
        setGeometry(*geometry);
    } else {
        // The laid-out size, on the screen where the window will open (the
        // one under the mouse), which then centres it.
        ensurePolished();
        layout()->activate();
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        const QSize laid_out = sizeHint();
        resize(screen ? FirstWindowSize(laid_out, screen->availableGeometry().size()) : laid_out);
    }
    if (saved.maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void Cvarn_pit_viewerDlg::SaveWindowState() const {
    WindowSettings settings;
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    if (normal.isValid())
        settings.geometry = WindowRect{normal.x(), normal.y(), normal.width(), normal.height()};
    settings.maximized = isMaximized();
    const std::vector<int> widths = m_list->UserColumnWidths();
    if (std::any_of(widths.begin(), widths.end(), [](int width) { return width > 0; }))
        settings.column_widths = widths;
    // A settings file that cannot be written costs only the remembered
    // place; the window is closing, so there is nobody left to tell.
    SaveWindowSettings(m_settingsPath, settings);
}

void Cvarn_pit_viewerDlg::done(int result) {
    if (isVisible()) SaveWindowState();
    QDialog::done(result);
}

void Cvarn_pit_viewerDlg::FitListColumns() {
    const auto texts = LongestColumnTexts(Table(), Format());
    std::array<QString, kListColumnCount> longest;
    for (std::size_t c = 0; c < texts.size(); ++c) longest[c] = QString::fromStdU16String(texts[c]);
    m_list->FitColumns(longest);
}
