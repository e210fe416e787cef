// One partition as a JSON object: the one writer of a partition, for the JSON
// form of a table (json_writer.h) and for the entries of varn_pit's reports.
// Numbers are the unsigned 32-bit values; each name is its field's bytes up
// to the first zero byte, every byte b the character U+00bb; "names" holds
// the names of the codes as the list shows them.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

#include "core/pit_records.h"

enum class PartitionJsonForm {
    // {"row", the record's fields in file order, "names"}
    Table,
    // A report entry: as Table, with "name" (the partition name) after "row",
    // and "offset_mb" and "blklen_mb" (blocks of 512 bytes) before "names".
    Report,
};

// Keys in the order written.
nlohmann::ordered_json PartitionJson(const PitItem& item, std::size_t row,
                                     PartitionJsonForm form = PartitionJsonForm::Table);

// Blocks of 512 bytes in MB, as the reports give them.
double BlocksToMegabytes(uint32_t blocks);
