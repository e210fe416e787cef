// The PIT file: a 28-byte header and `count` 132-byte records, little-endian.
// Only records of image type 0 (AP) and 1 (CP) are kept on reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "file_result.h"
#include "input_file.h"
#include "pit_records.h"

// Receives each kept entry, in file order, while the file is read.
using PitItemReceiver = std::function<void(const PitItem&)>;

// Reads the file at `path`. On success `header` holds the file's header and
// every kept entry among the first `count` records has gone to `receiver`; a
// file that ends early yields the whole records it holds. A file shorter than
// the header, one that cannot be opened and one that is not a regular file
// fail and leave `header` untouched.
FileResult ReadPitFile(const std::string& path, PitHdr& header, const PitItemReceiver& receiver);

// The same reading rules applied to bytes already in memory (standard input,
// tests, fuzzing).
FileResult ParsePitBytes(std::span<const uint8_t> bytes, PitHdr& header,
                         const PitItemReceiver& receiver);

// Reads the file into a table: its header and its kept entries as rows.
FileResult ReadPitTable(const std::string& path, PitTable& table);

// What a reader of a table may ask for besides the table.
struct TableReadControl {
    // A file of more records than this is refused before any is read.
    std::size_t max_records = SIZE_MAX;
    // Told the number of records read so far after each chunk; returning
    // false stops the read, which then fails with kReadCancelled.
    std::function<bool(std::size_t records_read)> progress;
};
inline constexpr const char* kReadCancelled = "cancelled";

FileResult ReadPitTable(const std::string& path, PitTable& table, const TableReadControl& control);

// The number of records a read of the file goes through: the header's
// count, no more than the file holds.
FileResult CountPitRecords(const std::string& path, std::size_t& records);

// The same from an input already open (a file or standard input): the
// records are read as they come, and reading stops at `count`.
FileResult ReadPitTable(InputFile& input, PitTable& table);
FileResult ReadPitTable(InputFile& input, PitTable& table, const TableReadControl& control);

// Reads the 28-byte header of the input and nothing more.
FileResult ReadPitHeader(InputFile& input, PitHdr& header);

// The file's bytes: the header as given (count included) and then each entry.
std::vector<uint8_t> EncodePitFile(const PitHdr& header, std::span<const PitItem> items);

// Writes the header as given and the entries, atomically (see atomic_file.h).
FileResult WritePitFile(const std::string& path, WriteMode mode, const PitHdr& header,
                        std::span<const PitItem> items);
