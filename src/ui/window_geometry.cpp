/*
 * Fits window rectangles into screen areas, with one helper that first shrinks and then moves
 * serving both framed and remembered windows.
 */
#include "window_geometry.h"

#include <algorithm>

namespace {

// `rect` shrunk to `area` where it is larger and moved into it.
QRect MovedInto(QRect rect, const QRect& area) {
    // Shrinking comes first because std::clamp needs an upper bound not below the lower one.
    // right() is left + width - 1, hence the + 1: in an area 1920 wide from 0, a rect 800 wide
    // gets a left of at most 1919 - 800 + 1 = 1120.
    rect.setSize(rect.size().boundedTo(area.size()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}

}  // namespace

QSize FirstWindowSize(QSize laid_out, QSize available, QMargins frame) {
    const QSize inside = available.shrunkBy(frame).expandedTo(QSize(1, 1));
    return laid_out.boundedTo(inside);
}

QRect FittedWithFrame(const QRect& geometry, QMargins frame, const QRect& available) {
    const QRect framed = MovedInto(geometry.marginsAdded(frame), available);
    return framed.marginsRemoved(frame);
}

std::optional<QRect> PlaceRememberedGeometry(const QRect& remembered,
                                             const QList<QRect>& available_areas) {
    if (!remembered.isValid()) return std::nullopt;
    const int needed = std::min(kMinimumOnScreen, remembered.width());
    // The first area that qualifies wins, even if a later one shares more of the window.
    for (const QRect& area : available_areas) {
        const bool top_on_area =
            remembered.top() >= area.top() && remembered.top() <= area.bottom();
        const QRect shared = remembered.intersected(area);
        if (top_on_area && shared.width() >= needed) return MovedInto(remembered, area);
    }
    return std::nullopt;
}
