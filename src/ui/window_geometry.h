// Where the main window goes: its first geometry on a screen, and whether a
// remembered geometry can be used on the screens there are now. Plain
// functions of rectangles (device-independent pixels), tested with numbers.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>

// The window manager's frame (title bar and borders) assumed around a window
// that is not on the screen yet, whose real frame is not known: room for the
// frames of common window managers. Once shown, FittedWithFrame() corrects
// the geometry with the real frame.
inline constexpr QMargins kAssumedFrame(6, 36, 6, 6);

// The first size of a window laid out at `laid_out` on a screen whose
// available area (without panels) is `available`, inside a window manager's
// `frame`: the laid-out size, shrunk where it and its frame are larger than
// the area.
QSize FirstWindowSize(QSize laid_out, QSize available, QMargins frame);

// A window's geometry (its contents, without the frame) moved and shrunk so
// that with its `frame` it lies within `available`; a window that lies
// within already keeps its geometry.
QRect FittedWithFrame(const QRect& geometry, QMargins frame, const QRect& available);

// A remembered geometry placed on the screens' available areas: usable when
// its top edge (where the title bar is) lies on one of them over at least
// kMinimumOnScreen pixels (or the whole width of a narrower window); then
// shrunk to that area where it is larger and moved into it where it sticks
// out. Nothing when it lies off every screen.
inline constexpr int kMinimumOnScreen = 100;
std::optional<QRect> PlaceRememberedGeometry(const QRect& remembered,
                                             const QList<QRect>& available_areas);
