#include "layout_picture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "draw/layout_painter.h"
#include "layout/layout_check.h"

namespace {

// The generator gives the drawing's size in millimetres, which renderers
// round up to one pixel more than drawn; the size in pixels is exact.
void SizeInPixels(QByteArray& svg, const QSize& size) {
    static const QRegularExpression kSize(
        QStringLiteral("<svg width=\"[0-9.]+mm\" height=\"[0-9.]+mm\""));
    QString text = QString::fromUtf8(svg);
    const QRegularExpressionMatch match = kSize.match(text);
    if (!match.hasMatch()) return;
    text.replace(
        match.capturedStart(), match.capturedLength(),
        QStringLiteral("<svg width=\"%1\" height=\"%2\"").arg(size.width()).arg(size.height()));
    svg = text.toUtf8();
}

// The drawing's title: the generator writes its title as given, without
// escaping, so the title is set here, escaped, in the element it wrote.
void SetTitle(QByteArray& svg, const std::string& title) {
    const qsizetype open = svg.indexOf("<title>");
    const qsizetype close = open < 0 ? -1 : svg.indexOf("</title>", open);
    if (close < 0) return;
    // XML 1.0 cannot carry control characters, not even as references: they
    // are shown as "\xHH", as in the drawing's texts.
    const QString text =
        ShownText(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()))
                      .toStdU16String());
    const qsizetype from = open + qsizetype(sizeof("<title>") - 1);
    svg.replace(from, close - from, text.toHtmlEscaped().toUtf8());
}

}  // namespace

QByteArray LayoutPictureBytes(const PitTable& table, PictureFormat format, int width,
                              const std::string& title) {
    // In pixels: the SVG generator writes a font size in points as the same
    // number of pixels.
    QFont font = QGuiApplication::font();
    if (font.pixelSize() <= 0)
        font.setPixelSize(static_cast<int>(std::lround(font.pointSizeF() * 96 / 72)));
    const std::vector<Finding> findings = CheckLayout(table.Header(), table.Rows());
    const LayoutScene scene = BuildLayoutScene(table, MapMetricsFor(font, width), findings);
    const QSize size(width, static_cast<int>(std::ceil(scene.height)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == PictureFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setDescription(QStringLiteral("Layout map drawn by varn_pit"));
        {
            QPainter painter(&svg);
            painter.setFont(font);
            PaintLayoutScene(painter, scene, table, QGuiApplication::palette());
        }
        SizeInPixels(bytes, size);
        SetTitle(bytes, title);
    } else {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QGuiApplication::palette().color(QPalette::Window));
        {
            QPainter painter(&image);
            painter.setFont(font);
            PaintLayoutScene(painter, scene, table, QGuiApplication::palette());
        }
        image.save(&buffer, "PNG");
    }
    return bytes;
}

FileResult WriteLayoutPicture(const PitTable& table, const std::string& path, PictureFormat format,
                              int width, const std::string& title) {
    const QByteArray bytes = LayoutPictureBytes(table, format, width, title);
    if (bytes.isEmpty()) return FileResult::Failure("the picture could not be drawn");
    return WriteFileAtomically(path, WriteMode::Replace,
                               {reinterpret_cast<const uint8_t*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size())});
}
