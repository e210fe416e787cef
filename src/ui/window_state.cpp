#include "window_state.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "partition_view.h"
#include "settings/window_settings.h"
#include "window_geometry.h"

WindowState::WindowState(QWidget& window, PartitionListView& list, std::string settings_path)
    : m_window(window), m_list(list), m_settingsPath(std::move(settings_path)) {}

void WindowState::Restore() {
    const WindowSettings saved = LoadWindowSettings(m_settingsPath);
    m_list.SetUserColumnWidths(saved.column_widths);

    std::optional<QRect> geometry;
    if (const auto& g = saved.geometry) {
        QList<QRect> areas;
        for (const QScreen* screen : QGuiApplication::screens())
            areas << screen->availableGeometry();
        geometry = PlaceRememberedGeometry(QRect(g->x, g->y, g->width, g->height), areas);
    }
    if (geometry) {
        m_window.setGeometry(*geometry);
    } else {
        // The laid-out size, on the screen where the window will open (the
        // one under the mouse), which then centres it.
        m_window.ensurePolished();
        m_window.layout()->activate();
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        const QSize laid_out = m_window.sizeHint();
        m_window.resize(screen ? FirstWindowSize(laid_out, screen->availableGeometry().size())
                               : laid_out);
        m_givenSize = m_window.size();
    }
    if (saved.maximized) m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
}

void WindowState::Save() const {
    WindowSettings settings;
    const bool maximized = m_window.isMaximized();
    const QRect normal = maximized ? m_window.normalGeometry() : m_window.geometry();
    if (normal.isValid())
        settings.geometry = WindowRect{normal.x(), normal.y(), normal.width(), normal.height()};
    settings.maximized = maximized;
    const std::vector<int> widths = m_list.UserColumnWidths();
    if (std::any_of(widths.begin(), widths.end(), [](int width) { return width > 0; }))
        settings.column_widths = widths;
    // A settings file that cannot be written costs only the remembered
    // place; the window is closing, so there is nobody left to tell.
    SaveWindowSettings(m_settingsPath, settings);
}

void WindowState::GrowToShowColumns() {
    if (m_givenSize.isEmpty() || m_window.size() != m_givenSize) {
        m_givenSize = QSize();  // remembered or chosen by the user: theirs from now on
        return;
    }
    if (!m_window.isVisible() ||
        (m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // Rows that arrive with the load may add the vertical scroll bar yet.
    const QScrollBar* rows_bar = m_list.verticalScrollBar();
    const int bar = rows_bar->isVisible() ? 0 : rows_bar->sizeHint().width();
    const int overflow = m_list.horizontalHeader()->length() + bar - m_list.viewport()->width();
    const QScreen* shown_on = m_window.screen();
    if (overflow <= 0 || shown_on == nullptr) return;
    const QRect area = shown_on->availableGeometry();
    const int width = std::min(m_window.width() + overflow, area.width());
    if (width <= m_window.width()) return;
    QRect grown = m_window.geometry();
    grown.setWidth(width);
    // Kept on the screen: moved left where the wider window would stick out.
    if (grown.right() > area.right()) grown.moveRight(area.right());
    if (grown.left() < area.left()) grown.moveLeft(area.left());
    m_window.setGeometry(grown);
    m_givenSize = m_window.size();
}
