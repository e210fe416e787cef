/*
 * Builds one partition as an ordered JSON object, in the plain form or with the extra members of a
 * report. Keys come out in the order of the assignments, so moving a line changes the output; for
 * the Table form, AppendPartition in json_writer.cpp has to follow.
 */
#include "partition_json.h"

#include "core/code_names.h"
#include "core/text_codec.h"
#include "core/text_fields.h"

namespace {

constexpr double kBlocksPerMb = 2048.0;  // blocks of 512 bytes

std::string NameText(const NameField& field) { return ToUtf8(NameFieldToText(field)); }

}  // namespace

// Dividing by a power of two loses nothing in a double: 3072 blocks give 1.5 and a single block
// gives 0.00048828125, not rounded to hundredths as in the list.
double BlocksToMegabytes(uint32_t blocks) { return static_cast<double>(blocks) / kBlocksPerMb; }

nlohmann::ordered_json PartitionJson(const PitItem& item, std::size_t row, PartitionJsonForm form) {
    const bool report = form == PartitionJsonForm::Report;
    nlohmann::ordered_json entry = {{"row", row}};
    if (report) entry["name"] = NameText(item.partname);
    entry["image_type"] = item.image_type;
    entry["device_type"] = item.device_type;
    entry["partition_id"] = item.partition_id;
    entry["part_type"] = item.part_type;
    entry["fs_type"] = item.fs_type;
    entry["offset"] = item.offset;
    entry["blklen"] = item.blklen;
    entry["blksize"] = item.blksize;
    entry["filesize"] = item.filesize;
    entry["partname"] = NameText(item.partname);
    entry["partfile"] = NameText(item.partfile);
    entry["deltaname"] = NameText(item.deltaname);
    if (report) {
        // The raw block counts stay in the entry beside these derived figures.
        entry["offset_mb"] = BlocksToMegabytes(item.offset);
        entry["blklen_mb"] = BlocksToMegabytes(item.blklen);
    }
    entry["names"] = {{"image_type", ToUtf8(GetImageTypeName(item.image_type))},
                      {"device_type", ToUtf8(GetDevTypeName(item.device_type))},
                      {"part_type", ToUtf8(GetPartTypeName(item.part_type))},
                      {"fs_type", ToUtf8(GetFsTypeName(item.fs_type))}};
    return entry;
}
