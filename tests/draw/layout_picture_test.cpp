// The layout map as SVG and PNG: read back by Qt's SVG module, by
// rsvg-convert and as an image, with the scene's blocks where the scene
// says, in the palette's colours.
#include "draw/layout_picture.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/layout_painter.h"
#include "draw/scene_changes.h"
#include "layout/layout_check.h"
#include "layout/layout_scene.h"
#include "small_tables.h"
#include "test_dir.h"

namespace {

using fixtures::Entry;
using fixtures::kSpi;
using fixtures::TableOf;

constexpr int kWidth = 800;

// eMMC: A, B, a gap with the zero-length Z inside it, then C and D sharing
// blocks 5000 to 5999. SPI: E and F.
PitTable TwoDevices() {
    return TableOf({Entry("A", 1, 0, 1000), Entry("B", 2, 1000, 2000), Entry("E", 10, 0, 100, kSpi),
                    Entry("C", 3, 4000, 2000), Entry("Z", 4, 3500, 0), Entry("D", 5, 5000, 2000),
                    Entry("F", 11, 100, 200, kSpi)});
}

LayoutScene SceneOf(const PitTable& table) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(static_cast<int>(std::lround(font.pointSizeF() * 96 / 72)));
    return BuildLayoutScene(table, MapMetricsFor(font, kWidth),
                            CheckLayout(table.Header(), table.Rows()));
}

QColor Role(QPalette::ColorRole role) { return QGuiApplication::palette().color(role); }

QColor At(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

// How many pixels inside a rectangle (3 pixels from its edges) have the
// colour, give or take `tolerance` in the sum of the channel differences
// (an SVG renderer smooths thin lines into their background).
int CountColour(const QImage& image, const MapRect& r, const QColor& colour, int tolerance = 0) {
    int n = 0;
    for (int y = static_cast<int>(r.y) + 3; y < static_cast<int>(r.y + r.height) - 3; ++y) {
        for (int x = static_cast<int>(r.x) + 3; x < static_cast<int>(r.x + r.width) - 3; ++x) {
            const QColor c = image.pixelColor(x, y);
            const int difference = std::abs(c.red() - colour.red()) +
                                   std::abs(c.green() - colour.green()) +
                                   std::abs(c.blue() - colour.blue());
            if (difference <= tolerance) ++n;
        }
    }
    return n;
}

// The picture shows the scene: partition fills inside blocks, the window
// colour in the gap, hatching in the overlap band, the marker's line.
void ExpectSceneDrawn(const QImage& image, const LayoutScene& scene) {
    ASSERT_EQ(image.size(), QSize(kWidth, static_cast<int>(std::ceil(scene.height))));
    const MapStrip& emmc = scene.strips.at(0);
    const MapItem& gap = emmc.items.at(0);
    const MapItem& a = emmc.items.at(1);
    const MapItem& overlap = emmc.items.at(5);
    const MapItem& marker = emmc.items.at(6);
    ASSERT_EQ(gap.kind, MapItemKind::Gap);
    ASSERT_EQ(overlap.kind, MapItemKind::Overlap);
    ASSERT_EQ(marker.kind, MapItemKind::ZeroLength);

    // A's block: its fill, with a few pixels of label.
    const MapRect inside{a.rect.x, a.rect.y, a.rect.width, a.rect.height};
    const double fill = CountColour(image, inside, Role(QPalette::Base));
    EXPECT_GT(fill, 0.7 * (a.rect.width - 6) * (a.rect.height - 6));
    // The gap is empty: window colour away from the marker.
    EXPECT_EQ(At(image, gap.rect.x + 5, gap.rect.y + gap.rect.height / 2).rgb(),
              Role(QPalette::Window).rgb());
    // The overlap band is hatched in the text colour, in both lanes.
    const QColor ink = Role(QPalette::WindowText);
    const double lane = scene.metrics.lane_height;
    const MapRect top{overlap.rect.x, overlap.rect.y, overlap.rect.width, lane};
    const MapRect bottom{overlap.rect.x, overlap.rect.y + overlap.rect.height - lane,
                         overlap.rect.width, lane};
    EXPECT_GT(CountColour(image, top, ink, 300), 0.1 * (top.width - 6) * (lane - 6));
    EXPECT_GT(CountColour(image, bottom, ink, 300), 0.1 * (bottom.width - 6) * (lane - 6));
    // The zero-length row's line, halfway down the bar.
    EXPECT_EQ(
        At(image, std::round(marker.rect.x) - 0.5, marker.rect.y + marker.rect.height / 2).rgb(),
        ink.rgb());
    // SPI's strip below, with E's fill.
    const MapItem& e = scene.strips.at(1).items.at(0);
    EXPECT_EQ(At(image, e.rect.x + 4, e.rect.y + 4).rgb(), Role(QPalette::Base).rgb());
}

TEST(LayoutPicture, PngHasTheSceneSizeAndShowsTheScene) {
    const PitTable table = TwoDevices();
    const QByteArray png = LayoutPictureBytes(table, PictureFormat::Png, kWidth, "two devices");
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    ExpectSceneDrawn(image.convertToFormat(QImage::Format_RGB32), SceneOf(table));
}

// On a raster image the overlap band's hatching is drawn from an image made
// once: the pixels are those its lines give drawn one by one (as a picture
// recorded for another device replays them), in a first paint, a second one
// and one clipped to a part of the band.
TEST(LayoutPicture, HatchingOnScreenIsTheLinesPixelForPixel) {
    const PitTable table = TwoDevices();
    const LayoutScene scene = SceneOf(table);
    const QPalette palette = QGuiApplication::palette();
    const QSize size(kWidth, static_cast<int>(std::ceil(scene.height)));
    const auto paint = [&](const std::optional<QRect>& clip) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        if (clip) painter.setClipRect(*clip);
        PaintLayoutScene(painter, scene, table, palette, {});
        return image;
    };
    QPicture recorded;
    {
        QPainter painter(&recorded);
        PaintLayoutScene(painter, scene, table, palette, {});
    }
    QImage lines(size, QImage::Format_RGB32);
    lines.fill(Qt::white);
    {
        QPainter painter(&lines);
        painter.drawPicture(0, 0, recorded);
    }
    const MapItem& overlap = scene.strips.at(0).items.at(5);
    ASSERT_EQ(overlap.kind, MapItemKind::Overlap);
    const QRect band = SnappedRect(overlap.rect).toAlignedRect();
    const QRect right_half = band.adjusted(band.width() / 2, 0, 0, 0);
    const QImage first = paint(std::nullopt);
    const QImage second = paint(std::nullopt);
    const QImage clipped = paint(right_half);
    EXPECT_EQ(first.copy(band), lines.copy(band));
    EXPECT_EQ(second.copy(band), lines.copy(band));
    EXPECT_EQ(clipped.copy(right_half), lines.copy(right_half));
    EXPECT_GT(CountColour(first, overlap.rect, palette.color(QPalette::WindowText)), 0);
}

// An overlap band is painted by its place alone: a band that keeps its
// place with other rows sharing it needs no paint, one that moves does.
TEST(SceneChanges, ABandIsComparedByItsPlace) {
    const PitTable table = TwoDevices();
    const LayoutScene before = SceneOf(table);
    const SceneLabels labels = LabelsOf(before, table);
    LayoutScene after = before;
    MapItem& band = after.strips.at(0).items.at(5);
    ASSERT_EQ(band.kind, MapItemKind::Overlap);
    band.rows = {0, 3, 5};
    const std::optional<QRegion> same = ChangedRegion(before, labels, after, labels, {}, {});
    ASSERT_TRUE(same.has_value());
    EXPECT_TRUE(same->isEmpty());
    band.rect.x += 3;
    const std::optional<QRegion> moved = ChangedRegion(before, labels, after, labels, {}, {});
    ASSERT_TRUE(moved.has_value());
    EXPECT_TRUE(moved->contains(SnappedRect(band.rect).toAlignedRect()));
}

TEST(LayoutPicture, SvgReadByQtsSvgModule) {
    const PitTable table = TwoDevices();
    const QByteArray svg = LayoutPictureBytes(table, PictureFormat::Svg, kWidth, "two devices");
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    const LayoutScene scene = SceneOf(table);
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, kWidth, static_cast<int>(std::ceil(scene.height))));
    QImage image(renderer.viewBox().size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    ExpectSceneDrawn(image, scene);
    EXPECT_TRUE(svg.contains("<title>two devices</title>"));
}

// Every element of the document named `name`, in document order.
void CollectElements(xmlNode* node, const char* name, std::vector<xmlNode*>& found) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0)
            found.push_back(node);
        CollectElements(node->children, name, found);
    }
}

std::string TextOf(xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string result = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return result;
}

// Names and file names as an attacker or an unlucky user gives them: the SVG
// stays a well-formed XML document whose title and texts say what they hold.
TEST(LayoutPicture, SvgOfHostileTextsIsWellFormed) {
    const struct {
        const char* name;
        std::string title;
        std::string partition;
        std::string shown_title;
        std::string shown_label;  // a text element holds it ("" for no check)
    } cases[] = {
        {"an ampersand", "R&D.pit", "R&D", "R&D.pit", "R&D"},
        {"markup", "</title><script>alert(1)</script>.pit", "<script>x</script>",
         "</title><script>alert(1)</script>.pit", ""},
        {"quotes and a CDATA end", "a\"b'c]]>.pit", "]]>\"'", "a\"b'c]]>.pit", ""},
        {"control characters", std::string("bell\a\x1b[31m\x01.pit"),
         std::string("N\x01\x1f\x7f", 4), "bell\\x07\\x1B[31m\\x01.pit", "N\\x01\\x1F\\x7F"},
        {"a zero byte and C1", "z.pit", std::string("A\0B", 3) + "\x85", "z.pit", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PitTable table = TableOf({Entry("SAFE", 1, 0, 1000), Entry(c.partition, 2, 1000, 4000)});
        const QByteArray svg = LayoutPictureBytes(table, PictureFormat::Svg, kWidth, c.title);
        xmlDoc* doc =
            xmlReadMemory(svg.constData(), static_cast<int>(svg.size()), "map.svg", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        ASSERT_NE(doc, nullptr) << svg.toStdString();
        std::vector<xmlNode*> titles, scripts, texts;
        CollectElements(xmlDocGetRootElement(doc), "title", titles);
        CollectElements(xmlDocGetRootElement(doc), "script", scripts);
        CollectElements(xmlDocGetRootElement(doc), "text", texts);
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(TextOf(titles[0]), c.shown_title);
        EXPECT_TRUE(scripts.empty());
        if (!c.shown_label.empty()) {
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](xmlNode* text) {
                return TextOf(text).find(c.shown_label) != std::string::npos;
            }));
        }
        xmlFreeDoc(doc);
    }
}

// 10,000 device types: the picture draws the first ones and sums the rest,
// instead of a picture half a million pixels high.
TEST(LayoutPicture, ThousandsOfDevicesGiveAPictureOfBoundedHeight) {
    std::vector<PitItem> rows;
    for (uint32_t d = 0; d < 10000; ++d) rows.push_back(Entry("P", d, 0, 100, d));
    QImage image;
    ASSERT_TRUE(image.loadFromData(
        LayoutPictureBytes(TableOf(rows), PictureFormat::Png, kWidth, "many"), "PNG"));
    EXPECT_LT(image.height(), 2000);
    const QByteArray svg = LayoutPictureBytes(TableOf(rows), PictureFormat::Svg, kWidth, "many");
    EXPECT_TRUE(svg.contains("9984 more devices with 9984 partitions, not drawn"));
}

bool HaveRsvgConvert() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

TEST(LayoutPicture, SvgReadByRsvgConvert) {
    if (!HaveRsvgConvert()) GTEST_SKIP() << "rsvg-convert is not installed (librsvg2-bin)";
    TestDir dir;
    const PitTable table = TwoDevices();
    const std::string svg = dir.File("map.svg");
    ASSERT_TRUE(WriteLayoutPicture(table, svg, PictureFormat::Svg, kWidth, "two devices"));
    const std::string png = dir.File("map.png");
    const std::string command =
        "rsvg-convert -o '" + png + "' '" + svg + "' 2>'" + dir.File("rsvg.log") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    ExpectSceneDrawn(image.convertToFormat(QImage::Format_RGB32), SceneOf(table));
}

TEST(LayoutPicture, FormatsAndFailures) {
    EXPECT_EQ(PictureFormatOf("map.svg"), PictureFormat::Svg);
    EXPECT_EQ(PictureFormatOf("MAP.PNG"), PictureFormat::Png);
    EXPECT_EQ(PictureFormatOf("map.svg.txt"), std::nullopt);
    EXPECT_EQ(PictureFormatOf("png"), std::nullopt);

    TestDir dir;
    const std::string missing_folder = dir.File("no/such/map.png");
    const FileResult failed =
        WriteLayoutPicture(TwoDevices(), missing_folder, PictureFormat::Png, kWidth, "");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.reason, "No such file or directory");

    // An empty table gives a picture that says so.
    QImage empty;
    ASSERT_TRUE(
        empty.loadFromData(LayoutPictureBytes(PitTable{}, PictureFormat::Png, kWidth, ""), "PNG"));
    EXPECT_EQ(empty.width(), kWidth);
    EXPECT_GT(CountColour(empty.convertToFormat(QImage::Format_RGB32),
                          {0, 0, kWidth, static_cast<double>(empty.height())},
                          Role(QPalette::WindowText)),
              0);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery, at build time) needs no application.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
