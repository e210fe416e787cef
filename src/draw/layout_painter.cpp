#include "layout_painter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace {

// A 1-pixel outline inside `rect`.
QRectF Inner(const QRectF& rect, double pen) {
    return rect.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
}

// Ranges this narrow are drawn once per pixel column: a table of many
// thousand partitions puts hundreds in one column, and drawing each of them
// would only paint the same pixels again.
constexpr double kSliver = 2;

// The pixel columns of one lane (or of the whole bar) already painted by a
// sliver, so that later slivers on the same columns are left out.
class Columns {
public:
    Columns(double left, double width)
        : m_left(static_cast<long>(std::floor(left))),
          m_done(static_cast<std::size_t>(std::max(0.0, std::ceil(width))) + 2, false) {}

    // True when every column of `rect` was painted; otherwise marks them.
    bool Painted(const QRectF& rect) {
        const long first = static_cast<long>(rect.left()) - m_left;
        const long end = static_cast<long>(rect.right()) - m_left;
        if (first < 0 || end > static_cast<long>(m_done.size())) return false;
        bool all = true;
        for (long x = first; x < end; ++x) {
            if (!m_done[static_cast<std::size_t>(x)]) {
                all = false;
                m_done[static_cast<std::size_t>(x)] = true;
            }
        }
        return all;
    }

private:
    long m_left;
    std::vector<bool> m_done;
};

bool Contains(const std::set<std::size_t>& rows, const MapItem& item) {
    if (rows.empty()) return false;
    const std::span<const std::size_t> of_item = RowsOf(item);
    return std::any_of(of_item.begin(), of_item.end(),
                       [&](std::size_t row) { return rows.count(row) > 0; });
}

// The painter's font measured once per paint, not once per block.
struct LabelFont {
    explicit LabelFont(const QFont& font)
        : metrics(font), narrowest(metrics.horizontalAdvance(QLatin1Char('i'))) {}
    QFontMetricsF metrics;
    double narrowest;  // one narrow character
};

// Draws the label that `make_label` gives, centred in `rect`, when it fits.
template <typename MakeLabel>
void DrawLabel(QPainter& p, const LabelFont& font, const QRectF& rect, MakeLabel make_label,
               const QColor& colour) {
    // No text fits in a block narrower than one narrow character: the label
    // is not even made.
    if (rect.width() - 6 < font.narrowest) return;
    const QString text = ShownText(make_label());
    if (text.isEmpty()) return;
    if (font.metrics.horizontalAdvance(text) > rect.width() - 6) return;
    p.setPen(colour);
    p.drawText(rect, Qt::AlignCenter, text);
}

void DrawGap(QPainter& p, const LabelFont& font, const MapItem& item, const QPalette& palette) {
    const QRectF rect = SnappedRect(item.rect);
    QPen pen(palette.color(QPalette::Mid), 1, Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(Inner(rect, 1));
    DrawLabel(
        p, font, rect, [] { return std::u16string(u"unused"); },
        palette.color(QPalette::PlaceholderText));
}

// `a` mixed with `b`, `share` of `b`.
QColor Mixed(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - share) + b.redF() * share),
                            static_cast<float>(a.greenF() * (1 - share) + b.greenF() * share),
                            static_cast<float>(a.blueF() * (1 - share) + b.blueF() * share));
}

const MapImageFill* ImageOf(const MapPaintState& state, const MapItem& item) {
    if (state.images.empty() || item.kind != MapItemKind::Partition) return nullptr;
    const auto found = state.images.find(item.row);
    return found == state.images.end() ? nullptr : &found->second;
}

bool TooLarge(const MapImageFill& image) { return image.flashed > image.capacity; }

// The share of the block its image takes, from the left; a block whose image
// does not fit is all in the error colour.
void DrawImageFill(QPainter& p, const QRectF& rect, const MapImageFill& image,
                   const QPalette& palette, bool selected) {
    if (TooLarge(image)) {
        p.fillRect(rect, ImageErrorColour());
        return;
    }
    if (image.capacity == 0 || image.flashed == 0) return;
    const double share = static_cast<double>(image.flashed) / static_cast<double>(image.capacity);
    const QRectF filled(rect.left(), rect.top(), std::max(1.0, std::round(rect.width() * share)),
                        rect.height());
    const QColor colour =
        selected ? palette.color(QPalette::Highlight).darker(135)
                 : Mixed(palette.color(QPalette::Base), palette.color(QPalette::Highlight), 0.35);
    p.fillRect(filled, colour);
}

// Past the end of a block whose image does not fit: a band as long as the
// bytes too many take at the strip's scale (at least a few pixels), up to
// the end of the strip, over whatever follows.
void DrawOverrun(QPainter& p, const MapItem& item, const MapImageFill& image,
                 const MapStrip& strip) {
    const QRectF rect = SnappedRect(item.rect);
    const double blocks = static_cast<double>(image.flashed - image.capacity) / 512.0;
    const double bar_end = strip.bar.x + strip.bar.width;
    const double width = std::min(std::max(6.0, blocks * strip.pixels_per_block),
                                  std::max(0.0, bar_end - rect.right()));
    if (width <= 0) return;
    const double height = std::max(4.0, std::round(rect.height() / 3));
    const QRectF band(rect.right(), rect.bottom() - height, std::round(width), height);
    p.fillRect(band, ImageErrorColour());
    p.setPen(QPen(ImageErrorColour().darker(160), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Inner(band, 1));
}

void DrawPartition(QPainter& p, const LabelFont& font, const MapItem& item,
                   const PartitionLabels& label_of, const QPalette& palette,
                   const MapPaintState& state, bool odd) {
    const QRectF rect = SnappedRect(item.rect);
    const bool selected = Contains(state.selected, item);
    const QPalette::ColorRole fill =
        selected ? QPalette::Highlight : (odd ? QPalette::AlternateBase : QPalette::Base);
    p.fillRect(rect, palette.brush(fill));
    const MapImageFill* image = ImageOf(state, item);
    if (image != nullptr) DrawImageFill(p, rect, *image, palette, selected);
    p.setPen(QPen(palette.color(QPalette::Dark), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Inner(rect, 1));
    if (state.hover && Contains({*state.hover}, item)) {
        p.setPen(
            QPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight), 2));
        p.drawRect(Inner(rect, 2).adjusted(1, 1, -1, -1));
    }
    const bool error = image != nullptr && TooLarge(*image);
    DrawLabel(
        p, font, rect, [&] { return label_of(item.row); },
        error ? QColor(Qt::white)
              : palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
}

// The hatching of an overlap band over `rect`: lines x - y = c (falling) and
// x + y = c (rising), clipped to the rect.
void DrawHatchLines(QPainter& p, const QRectF& rect) {
    constexpr double kStep = 6;
    const double w = rect.width();
    const double h = rect.height();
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
}

// Pixels around a band's hatching image that its lines may reach.
constexpr int kHatchMargin = 2;

// The hatching of a band of `size` pixels in `ink` on a transparent image,
// with kHatchMargin pixels around it, drawn once and kept for the paints
// that follow: a map of many partitions has one band as wide as the map,
// several hundred lines that a raster paint engine draws pixel by pixel.
// The band's corners fall on whole pixels, so the image holds the very
// pixels the lines give on the map.
const QImage& HatchImage(const QSize& size, const QColor& ink) {
    thread_local QImage image;
    thread_local QSize image_size;
    thread_local QRgb image_ink = 0;
    if (image.isNull() || image_size != size || image_ink != ink.rgba()) {
        image = QImage(size.width() + 2 * kHatchMargin, size.height() + 2 * kHatchMargin,
                       QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(ink, 1));
        DrawHatchLines(painter, QRectF(kHatchMargin, kHatchMargin, size.width(), size.height()));
        image_size = size;
        image_ink = ink.rgba();
    }
    return image;
}

// True when `p` draws on raster pixels moved by whole pixels at most, so
// that an image drawn on it lands pixel for pixel.
bool DrawsWholePixels(const QPainter& p) {
    const QPaintEngine* engine = p.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) return false;
    if (p.device() == nullptr || p.device()->devicePixelRatio() != 1.0) return false;
    if (p.testRenderHint(QPainter::Antialiasing)) return false;
    const QTransform t = p.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) &&
           t.dy() == std::round(t.dy());
}

// Hatched across every lane, with a heavy outline: shared blocks cannot be
// missed, whatever the colours.
// The hatching is drawn as lines, not with a pattern brush, which SVG output
// would drop.
void DrawOverlap(QPainter& p, const MapItem& item, const QPalette& palette) {
    const QRectF rect = SnappedRect(item.rect);
    const QColor ink = palette.color(QPalette::WindowText);
    if (DrawsWholePixels(p) && ink.alpha() == 255) {
        p.drawImage(QPointF(rect.left() - kHatchMargin, rect.top() - kHatchMargin),
                    HatchImage(rect.size().toSize(), ink));
    } else {
        p.setPen(QPen(ink, 1));
        DrawHatchLines(p, rect);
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

// True when `item` is a sliver whose columns are painted already. Selected
// and hovered partitions are always drawn, so they show however narrow.
bool Redundant(const MapItem& item, const MapPaintState& state, Columns& columns) {
    const QRectF rect = SnappedRect(item.rect);
    if (rect.width() > kSliver) return false;
    if (item.kind == MapItemKind::Partition || item.kind == MapItemKind::ZeroLength) {
        if (Contains(state.selected, item)) return false;
        if (state.hover && Contains({*state.hover}, item)) return false;
        if (state.focus && Contains({*state.focus}, item)) return false;
        if (const MapImageFill* image = ImageOf(state, item); image && TooLarge(*image))
            return false;
    }
    return columns.Painted(rect);
}

void DrawStrip(QPainter& p, const MapStrip& strip, const MapMetrics& m,
               const PartitionLabels& label_of, const QPalette& palette, const MapPaintState& state,
               const std::optional<QRegion>& clip) {
    const LabelFont font(p.font());
    const QFontMetricsF& metrics = font.metrics;
    const QColor text = palette.color(QPalette::WindowText);
    p.setPen(text);
    const QRectF caption(strip.bar.x, strip.rect.y, strip.bar.width, m.caption_height);
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(ShownText(strip.caption), Qt::ElideRight, caption.width()));

    // Painted columns: one set per lane for partitions, one each for the gaps,
    // the overlap bands and the markers, which span the whole bar.
    std::vector<Columns> lanes(strip.lanes, Columns(strip.bar.x, strip.bar.width));
    Columns gaps(strip.bar.x, strip.bar.width);
    Columns overlaps(strip.bar.x, strip.bar.width);
    Columns markers(strip.bar.x, strip.bar.width);
    const auto columns_of = [&](const MapItem& item) -> Columns& {
        switch (item.kind) {
            case MapItemKind::Gap:
                return gaps;
            case MapItemKind::Partition:
                return lanes[std::min(item.lane, lanes.size() - 1)];
            case MapItemKind::Overlap:
                return overlaps;
            case MapItemKind::ZeroLength:
                break;
        }
        return markers;
    };

    // A partition that later ones paint over entirely has no item.
    for (const MapItem& item : strip.items) {
        // A marker reaches a few pixels beyond its line.
        if (clip &&
            !clip->intersects(SnappedRect(item.rect).adjusted(-5, 0, 5, 0).toAlignedRect())) {
            continue;
        }
        if (Redundant(item, state, columns_of(item))) continue;
        switch (item.kind) {
            case MapItemKind::Gap:
                DrawGap(p, font, item, palette);
                break;
            case MapItemKind::Partition:
                DrawPartition(p, font, item, label_of, palette, state, item.shaded);
                break;
            case MapItemKind::Overlap:
                DrawOverlap(p, item, palette);
                break;
            case MapItemKind::ZeroLength:
                DrawMarker(p, item, palette, state);
                break;
        }
    }

    // Overruns last: they reach over the partitions after theirs.
    if (!state.images.empty()) {
        for (const MapItem& item : strip.items) {
            const MapImageFill* image = ImageOf(state, item);
            if (image != nullptr && TooLarge(*image)) DrawOverrun(p, item, *image, strip);
        }
    }

    p.setPen(text);
    double y = strip.bar.y + strip.bar.height;
    for (const std::u16string& note : strip.notes) {
        const QRectF line(strip.bar.x, y, strip.bar.width, m.note_height);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(ShownText(note), Qt::ElideRight, line.width()));
        y += m.note_height;
    }
}

// The keyboard focus: a heavy outline of the block and a dotted frame
// around it, drawn over everything so a narrow or hatched block shows it too.
void DrawFocus(QPainter& p, const MapItem& item, const QPalette& palette,
               const MapPaintState& state) {
    QRectF rect = SnappedRect(item.rect);
    if (item.kind == MapItemKind::ZeroLength) rect.adjust(-4, 0, 4, 0);
    const bool selected = Contains(state.selected, item);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight), 2));
    p.drawRect(Inner(rect, 2));
    p.setPen(QPen(palette.color(QPalette::WindowText), 1, Qt::DotLine));
    p.drawRect(Inner(rect.adjusted(-kFocusReach, -kFocusReach, kFocusReach, kFocusReach), 1));
}

}  // namespace

QString ShownText(std::u16string_view text) {
    auto is_control = [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
    auto is_surrogate = [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; };
    auto needs_care = [&](char16_t c) { return is_control(c) || is_surrogate(c) || c >= 0xFFFE; };
    if (std::none_of(text.begin(), text.end(), needs_care))
        return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    constexpr char kHex[] = "0123456789ABCDEF";
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size()) + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (is_control(c)) {
            shown += QLatin1String("\\x");
            shown += QLatin1Char(kHex[c >> 4]);
            shown += QLatin1Char(kHex[c & 0xF]);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            shown += QChar(c);  // a pair: a character beyond the first 65,536
            shown += QChar(text[++i]);
        } else if (is_surrogate(c) || c >= 0xFFFE) {
            // Half a pair, U+FFFE and U+FFFF are no characters at all.
            shown += QLatin1String("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                shown += QLatin1Char(kHex[(c >> shift) & 0xF]);
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}

QColor ImageErrorColour() { return QColor(0xc6, 0x28, 0x28); }

QRectF SnappedRect(const MapRect& r) {
    const double left = std::round(r.x);
    const double right = std::max(left + 1, std::round(r.x + r.width));
    return QRectF(left, std::round(r.y), right - left, std::round(r.height));
}

MapMetrics MapMetricsFor(const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    MapMetrics m;
    m.width = width;
    m.caption_height = std::ceil(metrics.height() + 4);
    m.note_height = std::ceil(metrics.height() + 2);
    m.lane_height = std::ceil(std::max(24.0, metrics.height() * 1.8));
    return m;
}

void PaintLayoutScene(QPainter& painter, const LayoutScene& scene, const PitTable& table,
                      const QPalette& palette, const MapPaintState& state) {
    PaintLayoutScene(
        painter, scene, [&](std::size_t row) { return PartitionLabel(table, row); }, palette,
        state);
}

void PaintLayoutScene(QPainter& painter, const LayoutScene& scene,
                      const PartitionLabels& label_of, const QPalette& palette,
                      const MapPaintState& state) {
    painter.save();
    painter.fillRect(QRectF(0, 0, scene.width, scene.height), palette.brush(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const MapMetrics& m = scene.metrics;
    if (!scene.empty_text.empty()) {
        painter.setPen(palette.color(QPalette::WindowText));
        painter.drawText(QRectF(m.margin, m.margin, scene.width - 2 * m.margin, m.caption_height),
                         Qt::AlignLeft | Qt::AlignVCenter, ShownText(scene.empty_text));
    }
    if (!scene.more_text.empty()) {
        painter.setPen(palette.color(QPalette::WindowText));
        painter.drawText(
            QRectF(m.margin, scene.more_y, scene.width - 2 * m.margin, m.caption_height),
            Qt::AlignLeft | Qt::AlignVCenter, ShownText(scene.more_text));
    }
    // Only what the painter's clip shows is drawn (a widget repainting the
    // block under the pointer).
    // The region itself, not its bounding rectangle: an edit's repaint is a
    // caption, a few blocks and a note line, far apart.
    std::optional<QRegion> clip;
    if (painter.hasClipping()) clip = painter.clipRegion();
    for (const MapStrip& strip : scene.strips) {
        if (clip &&
            !clip->intersects(QRectF(strip.rect.x, strip.rect.y, strip.rect.width, strip.rect.height)
                                  .toAlignedRect())) {
            continue;
        }
        DrawStrip(painter, strip, m, label_of, palette, state, clip);
    }
    if (state.focus) {
        if (const MapItem* focused = ItemOfRow(scene, *state.focus))
            DrawFocus(painter, *focused, palette, state);
    }
    painter.restore();
}
