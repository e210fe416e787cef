// The main window's size and place and the list's column widths: laid out at
// first, remembered in the [WINDOW] section of the settings file, and the
// columns fitted to the table's texts.
#include <QCursor>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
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
        m_givenSize = size();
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
    GrowToShowColumns();
}

void Cvarn_pit_viewerDlg::GrowToShowColumns() {
    if (m_givenSize.isEmpty() || size() != m_givenSize) {
        m_givenSize = QSize();  // remembered or chosen by the user: theirs from now on
        return;
    }
    if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    // Rows that arrive with the load may add the vertical scroll bar yet.
    const QScrollBar* rows_bar = m_list->verticalScrollBar();
    const int bar = rows_bar->isVisible() ? 0 : rows_bar->sizeHint().width();
    const int overflow =
        m_list->horizontalHeader()->length() + bar - m_list->viewport()->width();
    const QScreen* shown_on = screen();
    if (overflow <= 0 || shown_on == nullptr) return;
    const QRect area = shown_on->availableGeometry();
    const int width = std::min(this->width() + overflow, area.width());
    if (width <= this->width()) return;
    QRect grown = geometry();
    grown.setWidth(width);
    // Kept on the screen: moved left where the wider window would stick out.
    if (grown.right() > area.right()) grown.moveRight(area.right());
    if (grown.left() < area.left()) grown.moveLeft(area.left());
    setGeometry(grown);
    m_givenSize = size();
}
