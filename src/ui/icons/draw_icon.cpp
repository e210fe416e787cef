// Draws the program icon (a flash chip divided into coloured partitions next
// to the rows of a table) and the icon of PIT files (the same partitions and
// rows on a sheet of paper), and writes each as PNG files of the given sizes:
//   draw_icon OUTPUT_FOLDER 16 32 256   writes icon-N.png and pit-file-N.png
// icon.svg and pit-file.svg beside them draw the same shapes for desktops
// that scale icons; tests/packaging/scalable_icon_test.cpp keeps them alike.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// The partitions of the storage bar: share of the bar and colour.
struct Part {
    double share;
    QColor colour;
};
const Part kParts[] = {{0.10, QColor(0xf2, 0xb1, 0x34)},
                       {0.08, QColor(0xe8, 0x6a, 0x4a)},
                       {0.22, QColor(0x5c, 0xc2, 0x8f)},
                       {0.35, QColor(0x4f, 0xa3, 0xe0)},
                       {0.25, QColor(0xb4, 0x8c, 0xe8)}};

// A canvas of `size` pixels drawn in a 256-unit square.
QImage Canvas(int size, QPainter& p) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    return image;
}

// The storage: a tall bar cut into partitions of different sizes.
void DrawBar(QPainter& p, const QRectF& bar, double gap) {
    double y = bar.top();
    for (const Part& part : kParts) {
        const double h = bar.height() * part.share;
        p.fillRect(QRectF(bar.left(), y, bar.width(), h - gap), part.colour);
        y += h;
    }
}

// The table: a row per partition, each row's marker in its partition's colour.
// `scale` 1 gives markers of 18 units and labels of 12.
void DrawRows(QPainter& p, double left, double top, double width, double pitch, double scale,
              const QColor& line) {
    p.setPen(Qt::NoPen);
    double y = top;
    for (const Part& part : kParts) {
        p.setBrush(part.colour);
        p.drawRoundedRect(QRectF(left, y, 18 * scale, 18 * scale), 4 * scale, 4 * scale);
        p.setBrush(line);
        p.drawRoundedRect(QRectF(left + 26 * scale, y + 3 * scale, width - 26 * scale, 12 * scale),
                          5 * scale, 5 * scale);
        y += pitch;
    }
}

QImage DrawAppIcon(int size) {
    QPainter p;
    QImage image = Canvas(size, p);

    // Rounded tile.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    QLinearGradient sky(0, 8, 0, 248);
    sky.setColorAt(0, QColor(0x2f, 0x5d, 0x9e));
    sky.setColorAt(1, QColor(0x1b, 0x33, 0x5c));
    p.fillPath(tile, sky);

    DrawBar(p, QRectF(36, 36, 64, 184), 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(116, 36, 104, 26), 6, 6);
    DrawRows(p, 116, 76, 104, 30, 1, QColor(255, 255, 255, 200));
    p.end();
    return image;
}

QImage DrawFileIcon(int size) {
    QPainter p;
    QImage image = Canvas(size, p);

    // A sheet of paper with its top right corner folded.
    constexpr double kLeft = 36, kTop = 8, kRight = 220, kBottom = 248, kFold = 48;
    QPainterPath sheet;
    sheet.moveTo(kLeft, kTop);
    sheet.lineTo(kRight - kFold, kTop);
    sheet.lineTo(kRight, kTop + kFold);
    sheet.lineTo(kRight, kBottom);
    sheet.lineTo(kLeft, kBottom);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x8a, 0x93, 0xa0), 6));
    p.setBrush(QColor(0xfb, 0xfc, 0xfd));
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(kRight - kFold, kTop);
    fold.lineTo(kRight - kFold, kTop + kFold);
    fold.lineTo(kRight, kTop + kFold);
    fold.closeSubpath();
    p.setBrush(QColor(0xd5, 0xda, 0xe1));
    p.drawPath(fold);

    DrawBar(p, QRectF(60, 72, 44, 152), 4);
    DrawRows(p, 118, 80, 80, 30, 1, QColor(0x9a, 0xa4, 0xb1));
    p.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return 2;
    for (int i = 2; i < args.size(); ++i) {
        const int size = args[i].toInt();
        if (size <= 0) return 2;
        if (!DrawAppIcon(size).save(QStringLiteral("%1/icon-%2.png").arg(args[1]).arg(size)))
            return 1;
        if (!DrawFileIcon(size).save(QStringLiteral("%1/pit-file-%2.png").arg(args[1]).arg(size)))
            return 1;
    }
    return 0;
}
