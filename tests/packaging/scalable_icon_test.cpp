// The scalable icons drawn as SVG by hand against the PNG icons that
// draw_icon paints: rendered at 256 pixels, each must look like its PNG, so a
// change of one is seen in the other.
#include <cstdlib>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace {

QImage RenderSvg(const QString& path, int size) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// The share of pixels whose channels differ by more than `tolerance`.
double DifferingShare(const QImage& a, const QImage& b, int tolerance) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            if (std::abs(qRed(p) - qRed(q)) > tolerance ||
                std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance ||
                std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++differing;
        }
    }
    return double(differing) / (double(x.width()) * x.height());
}

}  // namespace

class ScalableIconTest : public QObject {
    Q_OBJECT
private slots:
    void matchesPng_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("program") << QStringLiteral("icon");
        QTest::newRow("PIT file") << QStringLiteral("pit-file");
    }
    void matchesPng() {
        QFETCH(QString, name);
        const QString folder = QStringLiteral(ICON_FOLDER);
        const QImage png(folder + "/" + name + "-256.png");
        QVERIFY(!png.isNull());
        const QImage svg = RenderSvg(folder + "/" + name + ".svg", 256);
        QVERIFY2(!svg.isNull(), "the SVG icon does not load");
        // Edges are antialiased by two painters: a few pixels along them may
        // differ, a shape or colour that differs changes many more.
        const double share = DifferingShare(png, svg, 24);
        QVERIFY2(share < 0.01, qPrintable(QStringLiteral("%1% of the pixels differ")
                                              .arg(share * 100, 0, 'f', 2)));
    }
};

QTEST_GUILESS_MAIN(ScalableIconTest)
#include "scalable_icon_test.moc"
