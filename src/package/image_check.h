// Whether each partition's image fits: rows matched to the images that the
// sources hold, and the image findings (too large, corrupt, missing,
// unlisted, checksum mismatch) in the layout check's shape. Pure functions of
// the table and of what was read, so they can be made again after every edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/pit_records.h"
#include "layout/findings.h"
#include "package/image_sources.h"

// A row's capacity in bytes: blklen blocks of 512 bytes.
uint64_t RowCapacity(const PitItem& item);

// The row's partfile: its bytes up to the first zero byte.
std::string PartFileName(const PitItem& item);

struct RowImage {
    std::size_t row = 0;
    std::string partfile;
    const ImageEntry* entry = nullptr;  // the image; none when no source holds it
    uint64_t capacity = 0;
};

// Every row with a partfile, and its image: the first file or member named
// partfile or partfile + ".lz4".
std::vector<RowImage> MatchImages(std::span<const PitItem> rows, const ImageCatalog& catalog);

// The same for one row; none when its partfile is empty.
std::optional<RowImage> MatchImage(std::span<const PitItem> rows, std::size_t row,
                                   const ImageCatalog& catalog);

// The blocks of 512 bytes that hold `bytes`: a partition's length that fits them.
inline uint64_t BlocksToHold(uint64_t bytes) { return bytes / 512 + (bytes % 512 != 0 ? 1 : 0); }

// The image findings, in report order (see FindingBefore).
std::vector<Finding> CheckImages(std::span<const PitItem> rows, const ImageCatalog& catalog);

// How far a scan needs to read a file or member: up to the largest capacity
// of the rows whose image it is, so that reading stops once the answer is
// known; not at all when it is no row's image.
class ImageLimits {
public:
    explicit ImageLimits(std::span<const PitItem> rows);
    std::optional<uint64_t> operator()(std::string_view name, const ImageCatalog& catalog) const;

private:
    struct Want {
        std::string partfile;
        uint64_t capacity = 0;
    };
    std::unordered_map<std::string, std::vector<Want>> m_byName;  // by partfile and partfile.lz4
};
