// What the layout map shows of an image check: for each row with a
// partfile, the fill of its block (the image's flashed size against the
// partition's) and the lines its tooltip gains: image, kind, sizes, fill.
#pragma once

#include <QString>
#include <cstddef>
#include <unordered_map>

#include "draw/layout_painter.h"

class ImageCatalog;
class PitTable;

struct MapImages {
    std::unordered_map<std::size_t, MapImageFill> fills;  // rows whose flashed size is known
    std::unordered_map<std::size_t, QString> texts;       // every row with a partfile
};

MapImages BuildMapImages(const PitTable& table, const ImageCatalog& catalog);
