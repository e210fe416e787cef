// Draws the program icon (a flash chip divided into coloured partitions next
// to the rows of a table) and writes it as PNG files of the given sizes:
//   draw_icon OUTPUT_FOLDER 32 48 256
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    // Rounded tile.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    QLinearGradient sky(0, 8, 0, 248);
    sky.setColorAt(0, QColor(0x2f, 0x5d, 0x9e));
    sky.setColorAt(1, QColor(0x1b, 0x33, 0x5c));
    p.fillPath(tile, sky);

    // The storage: a tall bar cut into partitions of different sizes.
    const QRectF bar(36, 36, 64, 184);
    const struct {
        double share;
        QColor colour;
    } parts[] = {{0.10, QColor(0xf2, 0xb1, 0x34)},
                 {0.08, QColor(0xe8, 0x6a, 0x4a)},
                 {0.22, QColor(0x5c, 0xc2, 0x8f)},
                 {0.35, QColor(0x4f, 0xa3, 0xe0)},
                 {0.25, QColor(0xb4, 0x8c, 0xe8)}};
    double y = bar.top();
    for (const auto& part : parts) {
        const double h = bar.height() * part.share;
        p.fillRect(QRectF(bar.left(), y, bar.width(), h - 3), part.colour);
        y += h;
    }

    // The table: header row and rows, each row's marker in its partition's colour.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(116, 36, 104, 26), 6, 6);
    y = 76;
    for (const auto& part : parts) {
        p.setBrush(part.colour);
        p.drawRoundedRect(QRectF(116, y, 18, 18), 4, 4);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawRoundedRect(QRectF(142, y + 3, 78, 12), 5, 5);
        y += 30;
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return 2;
    for (int i = 2; i < args.size(); ++i) {
        const int size = args[i].toInt();
        if (!DrawIcon(size).save(QStringLiteral("%1/icon-%2.png").arg(args[1]).arg(size))) return 1;
    }
    return 0;
}
