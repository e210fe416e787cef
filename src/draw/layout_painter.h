// The one drawing code of the layout map: paints a scene with a QPainter, so
// the window, the SVG file and the PNG image show the same picture. Colours
// come from the palette only; overlaps are hatched and outlined, so they show
// in any theme and to anyone.
#pragma once

#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "layout/layout_scene.h"

class QPainter;

// Pixels around a block that its keyboard focus frame reaches.
inline constexpr int kFocusReach = 2;

// A partition's image measured by an image check: its block is filled to
// the share the image takes once written.
struct MapImageFill {
    uint64_t flashed = 0;   // bytes the image takes once written
    uint64_t capacity = 0;  // bytes the partition holds

    bool operator==(const MapImageFill&) const = default;
};

struct MapPaintState {
    std::set<std::size_t> selected;    // rows drawn in the highlight colour
    std::optional<std::size_t> hover;  // the row under the pointer
    std::optional<std::size_t> focus;  // the row whose block has the keyboard focus
    // By row: the images of an image check. A block whose image is larger
    // than it is drawn in the error colour, the overrun past its end.
    std::unordered_map<std::size_t, MapImageFill> images;
};

// A text as the map draws it and the SVG file holds it: control characters
// (C0, DEL and C1) shown as "\xHH", and what is no character at all (half a
// surrogate pair, U+FFFE, U+FFFF) as "\uHHHH". Names may hold any byte, a
// label shows what is there, and XML 1.0 cannot carry any of these.
QString ShownText(std::u16string_view text);

// The colour of a partition whose image does not fit.
QColor ImageErrorColour();

// Where a block is drawn: its edges on whole pixels, so lines stay sharp at
// any scale factor, and at least one pixel wide.
QRectF SnappedRect(const MapRect& rect);

// Scene sizes that fit `font`: one line of text for captions and notes, lanes
// tall enough for a label, `width` the whole scene.
MapMetrics MapMetricsFor(const QFont& font, double width);

// Paints `scene`, built from `table`, (the background included) with the
// painter's font for the texts. Labels are drawn only where the whole name
// fits, and read from `table` only there.
void PaintLayoutScene(QPainter& painter, const LayoutScene& scene, const PitTable& table,
                      const QPalette& palette, const MapPaintState& state = {});
// The same with the labels of partitions, by row, from `label_of`: a scene
// painted with the names it was made with after the table changed.
using PartitionLabels = std::function<std::u16string(std::size_t row)>;
void PaintLayoutScene(QPainter& painter, const LayoutScene& scene,
                      const PartitionLabels& label_of, const QPalette& palette,
                      const MapPaintState& state = {});
