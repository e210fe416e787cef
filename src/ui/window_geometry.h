// Where the main window goes: its first geometry on a screen, and whether a
// remembered geometry can be used on the screens there are now. Plain
// functions of rectangles (device-independent pixels), tested with numbers.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

// The first size of a window laid out at `laid_out` on a screen whose
// available area (without panels) is `available`: the laid-out size, shrunk
// to the area where it is larger.
QSize FirstWindowSize(QSize laid_out, QSize available);

// A remembered geometry placed on the screens' available areas: usable when
// its top edge (where the title bar is) lies on one of them over at least
// kMinimumOnScreen pixels (or the whole width of a narrower window); then
// shrunk to that area where it is larger and moved into it where it sticks
// out. Nothing when it lies off every screen.
inline constexpr int kMinimumOnScreen = 100;
std::optional<QRect> PlaceRememberedGeometry(const QRect& remembered,
                                             const QList<QRect>& available_areas);
