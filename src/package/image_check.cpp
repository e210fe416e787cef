/*
 * Pairs the rows of a partition table with the image files in a catalog and reports what does not
 * fit: missing, corrupt or oversized images, checksum mismatches and files no row names.
 * MatchImage looks a row's partfile up both as it stands and with ".lz4" added, and CheckImages
 * turns the matches into sorted findings. ImageLimits answers the reverse question, from a file
 * name to the largest capacity still waiting for that file. Both sides must derive the two names
 * and the capacity alike, so they share PartFileName, RowCapacity and kLz4Suffix.
 */
#include "image_check.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "core/text_codec.h"
#include "layout/finding_text.h"
#include "layout/layout_check.h"

namespace {

constexpr std::string_view kLz4Suffix = ".lz4";

// Widens byte by byte, so it is right for ASCII only; text that may hold UTF-8, such as a path,
// goes through FromUtf8.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string Number(uint64_t value) { return Ascii(std::to_string(value)); }

// "1048576 bytes (1.00 MB)"
std::u16string BytesText(uint64_t bytes) {
    // The longest text, for the largest 64-bit count, is 49 characters, so it fits with its
    // terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%llu %s (%.2f MB)",
                  static_cast<unsigned long long>(bytes), bytes == 1 ? "byte" : "bytes",
                  static_cast<double>(bytes) / 1048576.0);
    return Ascii(buffer);
}

// A file's path or a member's place, as it stands (UTF-8 where it is).
std::u16string PlaceText(const std::string& place) { return FromUtf8(place); }

// A partfile between quotes, escaped as partition names are.
std::u16string QuotedFile(const std::string& name) {
    // Starts zeroed so that a short name is followed by NULs; the min keeps the copy inside the
    // array.
    NameField field{};
    std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
    return QuotedName(field);
}

// Dereferences both the entry and its size, so RowFindings calls it only after checking the two.
std::u16string ImageText(const RowImage& image) {
    return PlaceText(image.entry->place) + u" (" + Ascii(ImageKindName(image.entry->size->kind)) +
           u")";
}

// Adds at most one finding per row: each test returns once it reports, so a corrupt image is not
// judged by its size as well.
void RowFindings(std::span<const PitItem> rows, const RowImage& image, std::vector<Finding>& out) {
    const std::u16string who = RowName(rows, image.row);
    if (image.entry == nullptr) {
        out.push_back({Severity::Note,
                       FindingCode::ImageMissing,
                       {image.row},
                       who + u": no source holds its image " + QuotedFile(image.partfile) +
                           u" (nor " + QuotedFile(image.partfile + std::string(kLz4Suffix)) +
                           u")"});
        return;
    }
    if (!image.entry->size) return;  // its content was not read
    const ImageSize& size = *image.entry->size;
    if (size.fault) {
        out.push_back({Severity::Error,
                       FindingCode::ImageCorrupt,
                       {image.row},
                       who + u": its image " + ImageText(image) + u" cannot be read to its end: " +
                           FromUtf8(*size.fault)});
        return;
    }
    // An image that fills the partition exactly fits. The test also keeps the subtraction below
    // from wrapping: 4608 bytes for a capacity of 4096 reports an excess of 512.
    if (size.flashed && *size.flashed > image.capacity) {
        out.push_back({Severity::Error,
                       FindingCode::ImageTooLarge,
                       {image.row},
                       who + u": its image " + ImageText(image) + u" takes " +
                           BytesText(*size.flashed) + u" once written, more than the partition's " +
                           BytesText(image.capacity) + u" by " +
                           BytesText(*size.flashed - image.capacity)});
        return;
    }
    // Reading stopped once past the limit: too large for any row no bigger.
    if (size.past_limit && image.capacity <= size.limit) {
        // The limit is only a lower bound of the size, so no excess is given. A row of 8192 bytes
        // gets no finding from a limit of 4096, since the image may still fit there.
        out.push_back({Severity::Error,
                       FindingCode::ImageTooLarge,
                       {image.row},
                       who + u": its image " + ImageText(image) + u" takes more than the " +
                           u"partition's " + BytesText(image.capacity) +
                           u" once written (decoding stopped there)"});
    }
}

bool ExemptFromUnlisted(std::string_view name) {
    return EndsWithNoCase(name, ".pit") || EndsWithNoCase(name, ".md5");
}

}  // namespace

// Widened before multiplying: 8388608 blocks make 4294967296 bytes, which 32-bit arithmetic would
// wrap to 0.
uint64_t RowCapacity(const PitItem& item) { return uint64_t{item.blklen} * 512; }

// Ends at the first NUL, or takes the whole field when it holds none.
std::string PartFileName(const PitItem& item) {
    const auto end = std::find(item.partfile.begin(), item.partfile.end(), uint8_t{0});
    return std::string(item.partfile.begin(), end);
}

// An empty partfile gives nullopt, so the row is never reported; a named image that is not found
// gives a RowImage with a null entry, which becomes the missing note.
std::optional<RowImage> MatchImage(std::span<const PitItem> rows, std::size_t row,
                                   const ImageCatalog& catalog) {
    RowImage image{row, PartFileName(rows[row]), nullptr, RowCapacity(rows[row])};
    if (image.partfile.empty()) return std::nullopt;
    const ImageEntry* plain = catalog.Find(image.partfile);
    const ImageEntry* packed = catalog.Find(image.partfile + std::string(kLz4Suffix));
    // The one met first: entries are kept in the order met.
    image.entry = plain == nullptr    ? packed
                  : packed == nullptr ? plain
                                      : (plain < packed ? plain : packed);
    return image;
}

// Rows without a partfile are left out, so a position in the result is not a row number; use the
// image's own row.
std::vector<RowImage> MatchImages(std::span<const PitItem> rows, const ImageCatalog& catalog) {
    std::vector<RowImage> images;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (std::optional<RowImage> image = MatchImage(rows, row, catalog))
            images.push_back(std::move(*image));
    }
    return images;
}

std::vector<Finding> CheckImages(std::span<const PitItem> rows, const ImageCatalog& catalog) {
    std::vector<Finding> findings;
    for (const ChecksumMismatch& mismatch : catalog.Mismatches()) {
        findings.push_back({Severity::Error,
                            FindingCode::ChecksumMismatch,
                            {},
                            PlaceText(mismatch.source) + u": the checksum line gives MD5 " +
                                Ascii(mismatch.check.expected) + u", the archive's MD5 is " +
                                Ascii(mismatch.check.actual)});
    }
    std::unordered_set<std::string> named;
    for (const RowImage& image : MatchImages(rows, catalog)) {
        RowFindings(rows, image, findings);
        // Both names count as named whichever one matched, so a second copy in the other form is
        // not reported as unlisted.
        named.insert(image.partfile);
        named.insert(image.partfile + std::string(kLz4Suffix));
    }
    std::size_t unlisted = 0;
    for (const ImageEntry& entry : catalog.Entries()) {
        if (named.count(entry.name) > 0 || ExemptFromUnlisted(entry.name)) continue;
        // Counting goes on past the cap, so the closing note can tell how many were left out.
        if (++unlisted > kMaxListedFindings) continue;
        findings.push_back({Severity::Note,
                            FindingCode::ImageUnlisted,
                            {},
                            PlaceText(entry.place) + u": no row names this file as its image"});
    }
    if (unlisted > kMaxListedFindings) {
        findings.push_back({Severity::Note,
                            FindingCode::ImageUnlisted,
                            {},
                            u"and " + Number(unlisted - kMaxListedFindings) +
                                u" more image-unlisted findings, not listed one by one"});
    }
    // Stable, so findings that FindingBefore ranks alike keep the order they were added in.
    std::stable_sort(findings.begin(), findings.end(), FindingBefore);
    return findings;
}

ImageLimits::ImageLimits(std::span<const PitItem> rows) {
    for (const PitItem& item : rows) {
        std::string partfile = PartFileName(item);
        if (partfile.empty()) continue;
        const Want want{partfile, RowCapacity(item)};
        m_byName[partfile].push_back(want);
        // Rows naming "a.img" and "a.img.lz4" both land under "a.img.lz4", which is why each want
        // carries its own partfile.
        m_byName[partfile + std::string(kLz4Suffix)].push_back(want);
    }
}

// Nullopt means that no row needs the file, either because none names it or because their images
// were all met before.
std::optional<uint64_t> ImageLimits::operator()(std::string_view name,
                                                const ImageCatalog& catalog) const {
    const auto found = m_byName.find(std::string(name));
    if (found == m_byName.end()) return std::nullopt;
    std::optional<uint64_t> limit;
    for (const Want& want : found->second) {
        // A row whose image was met already does not need this one.
        if (catalog.Contains(want.partfile) ||
            catalog.Contains(want.partfile + std::string(kLz4Suffix))) {
            continue;
        }
        // The largest capacity serves every waiting row: with 4096 and 8192 the limit is 8192, so
        // an image of 6000 bytes stays within it and can be judged for each row.
        limit = std::max(limit.value_or(0), want.capacity);
    }
    return limit;
}
