#include "window_state.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "list_splitter.h"
#include "partition_view.h"
#include "settings/window_settings.h"
#include "window_geometry.h"

WindowState::WindowState(QWidget& window, PartitionListView& list, ListSplitter& splitter,
                         std::string settings_path)
    : m_window(window), m_list(list), m_splitter(splitter), m_settingsPath(std::move(settings_path)) {
    m_window.installEventFilter(this);
}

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
        m_window.resize(screen ? FirstWindowSize(laid_out, screen->availableGeometry().size(),
                                                 kAssumedFrame)
                               : laid_out);
        m_givenSize = m_window.size();
        // On a low screen the list keeps its rows before the recent list does.
        if (!saved.panes) m_splitter.ShrinkRecentFor(laid_out.height() - m_window.height());
    }
    if (saved.panes) {
        m_window.layout()->activate();
        m_splitter.SetHeights(*saved.panes);
    }
    m_placedSize = m_window.size();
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
    settings.panes = m_splitter.Heights();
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
    const QMargins frame = Frame();
    const int width =
        std::min(m_window.width() + overflow, area.width() - frame.left() - frame.right());
    if (width <= m_window.width()) return;
    QRect grown = m_window.geometry();
    grown.setWidth(width);
    // Kept on the screen with its frame: moved left where the wider window
    // would stick out.
    m_window.setGeometry(FittedWithFrame(grown, frame, area));
    m_givenSize = m_window.size();
    m_placedSize = m_givenSize;
}

QMargins WindowState::Frame() const {
    const QRect geometry = m_window.geometry();
    const QRect framed = m_window.frameGeometry();
    if (framed == geometry) return kAssumedFrame;
    return QMargins(geometry.left() - framed.left(), geometry.top() - framed.top(),
                    framed.right() - geometry.right(), framed.bottom() - geometry.bottom());
}

bool WindowState::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_window || !m_fitFramePending) return false;
    // The window manager frames the window before it shows it: the frame is
    // known by its first paint or activation, or its first move or resize
    // after it.
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize &&
        type != QEvent::Paint && type != QEvent::WindowActivate)
        return false;
    if (!m_window.isVisible()) return false;
    // A size set since Restore() (by the program or the user) stays as it is.
    if (m_window.size() != m_placedSize) {
        m_fitFramePending = false;
        return false;
    }
    // A window without a frame (none drawn, or no window manager) has none to fit.
    const QRect geometry = m_window.geometry();
    if (m_window.frameGeometry() == geometry) return false;
    m_fitFramePending = false;
    if (m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return false;
    const QScreen* shown_on = m_window.screen();
    if (shown_on == nullptr) return false;
    const QRect fitted = FittedWithFrame(geometry, Frame(), shown_on->availableGeometry());
    if (fitted != geometry) {
        const bool given = m_window.size() == m_givenSize;
        m_window.setGeometry(fitted);
        if (given) m_givenSize = fitted.size();
        m_placedSize = fitted.size();
    }
    return false;
}
