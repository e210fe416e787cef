// The layout map's SVG for any table and any file name: always a well-formed
// XML document that libxml2 reads without a fault, with one title that holds
// the file's name (its control characters shown as "\xHH") and no element of
// its own from either: names and titles never become markup.
//
// Input: one byte, the title's length; the title's bytes; one byte for the
// drawing's width; the rest, a PIT file.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "core/pit_file.h"
#include "draw/layout_picture.h"
#include "fuzz_check.h"

namespace {

// The elements Qt's SVG generator writes; any other came from a text.
const std::set<std::string_view> kGeneratorElements = {
    "svg", "title", "desc", "defs", "g", "path", "rect", "text", "polyline", "polygon",
    "line", "ellipse", "circle", "image", "linearGradient", "radialGradient", "stop", "pattern",
    "clipPath"};

void CheckElements(xmlNode* node, int& titles, std::string& title_text) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string_view name = reinterpret_cast<const char*>(node->name);
        if (!kGeneratorElements.contains(name)) {
            std::fprintf(stderr, "element <%.*s> in the SVG\n", static_cast<int>(name.size()),
                         name.data());
            FUZZ_CHECK(false);
        }
        if (name == "title") {
            ++titles;
            xmlChar* text = xmlNodeGetContent(node);
            title_text = text ? reinterpret_cast<const char*>(text) : "";
            xmlFree(text);
        }
        CheckElements(node->children, titles, title_text);
    }
}

bool HasControl(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return true;
    }
    return false;
}

// Valid UTF-8 without control characters, shown as it is.
bool IsPlainText(std::string_view text) {
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (decoded.toUtf8() != QByteArray(text.data(), static_cast<qsizetype>(text.size())))
        return false;
    for (const QChar c : decoded) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u >= 0xFFFE) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    xmlInitParser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t title_size = data[0];
    if (size < 2 + title_size) return 0;
    const std::string title(reinterpret_cast<const char*>(data + 1), title_size);
    const int width = 120 + data[1 + title_size] * 4;
    const std::span<const uint8_t> pit(data + 2 + title_size, size - 2 - title_size);

    PitTable table;
    PitHdr header;
    if (!ParsePitBytes(pit, header, [&](const PitItem& item) { table.AppendRow(item); })) return 0;
    table.SetHeader(header);

    const QByteArray svg = LayoutPictureBytes(table, PictureFormat::Svg, width, title);
    FUZZ_CHECK(!svg.isEmpty());
    xmlDoc* doc = xmlReadMemory(svg.constData(), static_cast<int>(svg.size()), "map.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        std::fprintf(stderr, "libxml2 refused the SVG:\n%s\n", svg.constData());
        FUZZ_CHECK(doc != nullptr);
    }
    int titles = 0;
    std::string title_text;
    CheckElements(xmlDocGetRootElement(doc), titles, title_text);
    xmlFreeDoc(doc);
    FUZZ_CHECK(titles == 1);
    FUZZ_CHECK(!HasControl(title_text));
    // A file name of plain text without control characters is the title as it is.
    if (IsPlainText(title)) FUZZ_CHECK(title_text == title);
    return 0;
}
