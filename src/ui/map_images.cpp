/*
 * Turns the matches between table rows and catalog images into two maps keyed by row: a tooltip
 * text for each match, and a fill only where a flashed size is known. Describe builds the text
 * step by step and returns early once a fact is missing, so a tooltip ends with the last thing
 * known about its image.
 */
#include "map_images.h"

#include <QFile>

#include "package/image_check.h"
#include "package/image_sources.h"

namespace {

// "12582912 bytes (12.00 MB)"
QString Bytes(uint64_t bytes) {
    return QStringLiteral("%1 %2 (%3 MB)")
        .arg(bytes)
        .arg(bytes == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"))
        .arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 2);
}

QString Text(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

QString Describe(const RowImage& image) {
    if (image.entry == nullptr || !image.entry->size)
        return QStringLiteral("Image %1: in none of the sources").arg(Text(image.partfile));
    const ImageSize& size = *image.entry->size;
    // The three texts go in with one arg() call, so a percent sign in a file name is not taken for
    // a placeholder.
    QString text = QStringLiteral("Image %1 (%2), from %3")
                       .arg(Text(image.entry->name),
                            QString::fromLatin1(ImageKindName(size.kind)),
                            Text(image.entry->place));
    if (size.fault) {
        return text + QStringLiteral("\ncannot be read to its end: ") + Text(*size.fault);
    }
    if (!size.flashed) return text;
    const uint64_t flashed = *size.flashed;
    text += QStringLiteral("\nflashed %1, partition %2").arg(Bytes(flashed), Bytes(image.capacity));
    // Compared before subtracting, since the sizes are unsigned: 1500 flashed into 1000 is too
    // large by 500.
    if (flashed > image.capacity) {
        text += QStringLiteral("\ntoo large by %1").arg(Bytes(flashed - image.capacity));
    } else if (image.capacity > 0) {
        // The capacity test above avoids dividing by zero when both sizes are 0. 750 flashed into
        // 1000 gives "75.0% full".
        text += QStringLiteral(": %1% full")
                    .arg(static_cast<double>(flashed) * 100.0 / static_cast<double>(image.capacity),
                         0, 'f', 1);
    }
    return text;
}

}  // namespace

MapImages BuildMapImages(const PitTable& table, const ImageCatalog& catalog) {
    MapImages images;
    for (const RowImage& image : MatchImages(table.Rows(), catalog)) {
        images.texts.emplace(image.row, Describe(image));
        if (image.entry == nullptr || !image.entry->size || !image.entry->size->flashed) continue;
        images.fills.emplace(image.row, MapImageFill{*image.entry->size->flashed, image.capacity});
    }
    return images;
}
