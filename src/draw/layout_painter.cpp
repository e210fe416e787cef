#include "layout_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>

namespace {

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

// Edges on whole pixels, so lines stay sharp at any scale factor.
QRectF Snapped(const MapRect& r) {
    const double left = std::round(r.x);
    const double right = std::max(left + 1, std::round(r.x + r.width));
    return QRectF(left, std::round(r.y), right - left, std::round(r.height));
}

// A 1-pixel outline inside `rect`.
QRectF Inner(const QRectF& rect, double pen) {
    return rect.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
}

bool Contains(const std::set<std::size_t>& rows, const MapItem& item) {
    return std::any_of(item.rows.begin(), item.rows.end(),
                       [&](std::size_t row) { return rows.count(row) > 0; });
}

void DrawLabel(QPainter& p, const QRectF& rect, const QString& text, const QColor& colour) {
    const QFontMetricsF metrics(p.font());
    if (text.isEmpty() || metrics.horizontalAdvance(text) > rect.width() - 6) return;
    p.setPen(colour);
    p.drawText(rect, Qt::AlignCenter, text);
}

void DrawGap(QPainter& p, const MapItem& item, const QPalette& palette) {
    const QRectF rect = Snapped(item.rect);
    QPen pen(palette.color(QPalette::Mid), 1, Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(Inner(rect, 1));
    DrawLabel(p, rect, QStringLiteral("unused"), palette.color(QPalette::PlaceholderText));
}

void DrawPartition(QPainter& p, const MapItem& item, const QPalette& palette,
                   const MapPaintState& state, bool odd) {
    const QRectF rect = Snapped(item.rect);
    const bool selected = Contains(state.selected, item);
    const QPalette::ColorRole fill =
        selected ? QPalette::Highlight : (odd ? QPalette::AlternateBase : QPalette::Base);
    p.fillRect(rect, palette.brush(fill));
    p.setPen(QPen(palette.color(QPalette::Dark), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Inner(rect, 1));
    if (state.hover && Contains({*state.hover}, item)) {
        p.setPen(
            QPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight), 2));
        p.drawRect(Inner(rect, 2).adjusted(1, 1, -1, -1));
    }
    DrawLabel(p, rect, ToQString(item.label),
              palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
}

// Hatched across every lane, with a heavy outline: shared blocks cannot be
// missed, whatever the colours.
// The hatching is drawn as lines, not with a pattern brush, which SVG output
// would drop.
void DrawOverlap(QPainter& p, const MapItem& item, const QPalette& palette) {
    const QRectF rect = Snapped(item.rect);
    const QColor ink = palette.color(QPalette::WindowText);
    p.setPen(QPen(ink, 1));
    constexpr double kStep = 6;
    const double w = rect.width();
    const double h = rect.height();
    // Lines x - y = c (falling) and x + y = c (rising), clipped to the rect.
    for (double c = -h + kStep / 2; c < w; c += kStep) {
        const double x0 = std::max(0.0, c);
        const double x1 = std::min(w, c + h);
        p.drawLine(QPointF(rect.left() + x0, rect.top() + x0 - c),
                   QPointF(rect.left() + x1, rect.top() + x1 - c));
    }
    for (double c = kStep / 2; c < w + h; c += kStep) {
        const double x0 = std::max(0.0, c - h);
        const double x1 = std::min(w, c);
        p.drawLine(QPointF(rect.left() + x0, rect.top() + c - x0),
                   QPointF(rect.left() + x1, rect.top() + c - x1));
    }
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Inner(rect, 2));
}

// A partition of no blocks: a line at its offset with a small triangle above.
void DrawMarker(QPainter& p, const MapItem& item, const QPalette& palette,
                const MapPaintState& state) {
    const double x = std::round(item.rect.x);
    const double top = std::round(item.rect.y);
    const double bottom = top + std::round(item.rect.height);
    const bool selected = Contains(state.selected, item);
    const QColor ink = palette.color(selected ? QPalette::Highlight : QPalette::WindowText);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    QPainterPath arrow;
    arrow.moveTo(x - 4, top);
    arrow.lineTo(x + 4, top);
    arrow.lineTo(x, top + 6);
    arrow.closeSubpath();
    p.fillPath(arrow, ink);
}

void DrawStrip(QPainter& p, const MapStrip& strip, const MapMetrics& m, const QPalette& palette,
               const MapPaintState& state) {
    const QFontMetricsF metrics(p.font());
    const QColor text = palette.color(QPalette::WindowText);
    p.setPen(text);
    const QRectF caption(strip.bar.x, strip.rect.y, strip.bar.width, m.caption_height);
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(ToQString(strip.caption), Qt::ElideRight, caption.width()));

    std::size_t partitions = 0;
    for (const MapItem& item : strip.items) {
        switch (item.kind) {
            case MapItemKind::Gap:
                DrawGap(p, item, palette);
                break;
            case MapItemKind::Partition:
                DrawPartition(p, item, palette, state, partitions++ % 2 == 1);
                break;
            case MapItemKind::Overlap:
                DrawOverlap(p, item, palette);
                break;
            case MapItemKind::ZeroLength:
                DrawMarker(p, item, palette, state);
                break;
        }
    }

    p.setPen(text);
    double y = strip.bar.y + strip.bar.height;
    for (const std::u16string& note : strip.notes) {
        const QRectF line(strip.bar.x, y, strip.bar.width, m.note_height);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(ToQString(note), Qt::ElideRight, line.width()));
        y += m.note_height;
    }
}

}  // namespace

MapMetrics MapMetricsFor(const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    MapMetrics m;
    m.width = width;
    m.caption_height = std::ceil(metrics.height() + 4);
    m.note_height = std::ceil(metrics.height() + 2);
    m.lane_height = std::ceil(std::max(24.0, metrics.height() * 1.8));
    return m;
}

void PaintLayoutScene(QPainter& painter, const LayoutScene& scene, const QPalette& palette,
                      const MapPaintState& state) {
    painter.save();
    painter.fillRect(QRectF(0, 0, scene.width, scene.height), palette.brush(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const MapMetrics& m = scene.metrics;
    if (!scene.empty_text.empty()) {
        painter.setPen(palette.color(QPalette::WindowText));
        painter.drawText(QRectF(m.margin, m.margin, scene.width - 2 * m.margin, m.caption_height),
                         Qt::AlignLeft | Qt::AlignVCenter, ToQString(scene.empty_text));
    }
    for (const MapStrip& strip : scene.strips) DrawStrip(painter, strip, m, palette, state);
    painter.restore();
}
