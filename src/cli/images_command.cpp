/*
 * Lists the image behind each partition with its size and fill, followed by the findings about
 * those images. RunImages parses the arguments, loads the table from --pit or from the sources
 * themselves, and scans the sources into an ImageCatalog. The table has to come first, because the
 * limits of the scan are made from its rows. The listing and the findings both come from that one
 * catalog, and are printed as text or JSON.
 */
#include "images_command.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/command_line.h"
#include "cli/finding_report.h"
#include "cli/shell_quote.h"
#include "core/pit_file.h"
#include "core/text_codec.h"
#include "core/text_fields.h"
#include "package/image_check.h"
#include "package/package_table.h"

namespace {

struct ImagesOptions {
    std::vector<std::string> sources;
    std::optional<std::string> pit;     // --pit
    std::optional<std::string> member;  // --member, with --pit
    bool json = false;
};

// Returns the usage error, or the empty text when the arguments are good.
std::string ParseImagesArgs(const CommandLine& line, ImagesOptions& options) {
    options.json = line.Has("--json");
    const std::vector<std::string> pits = line.Values("--pit");
    if (pits.size() > 1) return "--pit given twice";
    if (!pits.empty()) options.pit = pits.front();
    if (std::string error = ReadMemberOption(line, options.member); !error.empty()) return error;
    options.sources = line.operands;
    if (options.sources.empty()) return "no folder or package for images";
    // Without --pit the table comes from ReadSourcesTable, which is given no member, so the option
    // would have no effect.
    if (options.member && !options.pit) return "--member chooses the member of --pit PACKAGE";
    return {};
}

// "97.3%" of the capacity; none for a partition of no blocks.
std::optional<double> FillPercent(uint64_t flashed, uint64_t capacity) {
    // Dividing by zero is avoided here; the listing then shows "-" and the JSON null.
    if (capacity == 0) return std::nullopt;
    // Converted to double before multiplying, so a large size times 100 cannot overflow 64 bits.
    // 973 of 1000 gives 97.3.
    return static_cast<double>(flashed) * 100.0 / static_cast<double>(capacity);
}

std::string PercentText(double percent) {
    char buffer[32];
    // The largest quotient, a full 64-bit size over a capacity of 1, is about 1.8e21 and prints as
    // 25 characters, which fits.
    std::snprintf(buffer, sizeof buffer, "%.1f%%", percent);
    return buffer;
}

// A place as UTF-8, whatever bytes the file system or the archive gave.
std::string PlaceUtf8(const std::string& place) { return ToUtf8(FromUtf8(place)); }

std::string NameUtf8(const NameField& field) { return ToUtf8(NameFieldToText(field)); }

// One line per row with a partfile, cells parted by TAB, under a title line.
std::string ListingText(const PitTable& table, const std::vector<RowImage>& images) {
    std::string text = "row\tpartname\tpartfile\tsource\tkind\tstored\tflashed\tcapacity\tfill\n";
    for (const RowImage& image : images) {
        const PitItem& item = table.Row(image.row);
        text += std::to_string(image.row) + "\t" + NameUtf8(item.partname) + "\t" +
                NameUtf8(item.partfile) + "\t";
        // An entry whose size is not set is listed just like a row with no entry. The line still
        // fills all nine cells, so the columns stay in step with the title.
        if (image.entry == nullptr || !image.entry->size) {
            text += "missing\t-\t-\t-\t" + std::to_string(image.capacity) + "\t-\n";
            continue;
        }
        const ImageSize& size = *image.entry->size;
        text += PlaceUtf8(image.entry->place) + "\t" + std::string(ImageKindName(size.kind)) +
                "\t" + std::to_string(size.stored) + "\t";
        // These values stay when the image has neither a flashed size nor the past_limit mark.
        std::string flashed = "corrupt";
        std::string fill = "-";
        if (size.flashed) {
            flashed = std::to_string(*size.flashed);
            if (const auto percent = FillPercent(*size.flashed, image.capacity)) {
                fill = PercentText(*percent);
            }
        } else if (size.past_limit) {
            flashed = "more than " + std::to_string(size.limit);
            // All that is known is that the size exceeds `limit`, so more than 100% is certain
            // only if the capacity is no larger. With a limit of 5000, a capacity of 4000 gives
            // "more than 100.0%", while 6000 leaves "-".
            if (image.capacity > 0 && image.capacity <= size.limit) fill = "more than 100.0%";
        }
        text += flashed + "\t" + std::to_string(image.capacity) + "\t" + fill + "\n";
    }
    return text;
}

nlohmann::ordered_json ListingJson(const PitTable& table, const std::vector<RowImage>& images) {
    using Json = nlohmann::ordered_json;
    Json list = Json::array();
    for (const RowImage& image : images) {
        const PitItem& item = table.Row(image.row);
        const ImageSize* size =
            image.entry != nullptr && image.entry->size ? &*image.entry->size : nullptr;
        // Every key is set up front, so each row has the same keys in the same order; the
        // assignments below replace values in place.
        Json row = {{"row", image.row},
                    {"partname", NameUtf8(item.partname)},
                    {"partfile", NameUtf8(item.partfile)},
                    {"source", nullptr},
                    {"kind", nullptr},
                    {"stored", nullptr},
                    {"flashed", nullptr},
                    {"capacity", image.capacity},
                    {"fill", nullptr}};
        if (size != nullptr) {
            row["source"] = PlaceUtf8(image.entry->place);
            row["kind"] = ImageKindName(size->kind);
            row["stored"] = size->stored;
            // `flashed` and `fill` stay null without a flashed size, also when past_limit is set;
            // only the text listing words that case differently.
            if (size->flashed) {
                row["flashed"] = *size->flashed;
                if (const auto percent = FillPercent(*size->flashed, image.capacity)) {
                    // Rounded to one decimal to match the text form: 97.3412 becomes 973.412, then
                    // 973, then 97.3.
                    row["fill"] = std::round(*percent * 10.0) / 10.0;
                }
            }
        }
        list.push_back(std::move(row));
    }
    return list;
}

}  // namespace

int ScanImageSources(const PitTable& table, const std::vector<std::string>& sources,
                     ImageCatalog& catalog, std::ostream& err) {
    const ImageLimits limits(table.Rows());
    ScanControl control;
    // The callback holds `limits` by reference, so `limits` must live until ScanSources returns.
    control.limit_for = [&](std::string_view name, const ImageCatalog& seen) {
        return limits(name, seen);
    };
    const ScanResult scanned = ScanSources(sources, control, catalog);
    if (!scanned) return FailWith(err, QuoteName(scanned.source), scanned.reason);
    return kExitOk;
}

int RunImages(const CommandLine& line, std::ostream& out, std::ostream& err, OutputTarget target) {
    ImagesOptions options;
    if (const std::string error = ParseImagesArgs(line, options); !error.empty()) {
        return UsageFailure(err, error);
    }
    PitTable table;
    // `read` fills the local `table`, whichever of the two loaders below calls it.
    const TableReader read = [&](InputFile& input) { return ReadPitTable(input, table); };
    if (options.pit) {
        if (const FileResult loaded = ReadTableFile(*options.pit, options.member, read); !loaded) {
            return FailWith(err, QuoteName(*options.pit), loaded.reason);
        }
    } else if (const PackageTableResult found = ReadSourcesTable(options.sources, read); !found) {
        return FailWith(err, "images", found.reason);
    }
    ImageCatalog catalog;
    if (const int scanned = ScanImageSources(table, options.sources, catalog, err);
        scanned != kExitOk) {
        return scanned;
    }
    const std::vector<RowImage> images = MatchImages(table.Rows(), catalog);
    const std::vector<Finding> findings = CheckImages(table.Rows(), catalog);
    int written = kExitOk;
    if (options.json) {
        nlohmann::ordered_json report = nlohmann::ordered_json::object();
        report["images"] = ListingJson(table, images);
        AddFindingsJson(report, findings);
        // The `replace` handler writes U+FFFD for bytes that are not valid UTF-8, where the
        // default would throw; the indent of -1 keeps the report on one line.
        written = WriteOutput(
            out, err,
            report.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
    } else {
        written = WriteReadableOutput(
            out, err, ListingText(table, images) + "\n" + FindingLinesText(findings), target);
    }
    // A failed write outranks the findings, so kExitNo is returned only once the report has been
    // written.
    if (written != kExitOk) return written;
    return CountFindings(findings).errors > 0 ? kExitNo : kExitOk;
}
