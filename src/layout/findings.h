// What the layout check reports: findings with a severity, a stable code for
// scripts, the rows they concern and a message for people.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class Severity {
    Error,    // the table cannot be right as it stands
    Warning,  // probably a mistake
    Note,     // worth knowing, often intended
};

enum class FindingCode {
    BadMagic,          // the header's magic is not PIT_MAGIC
    Overlap,           // two rows of one device share blocks
    Beyond32Bit,       // a range ends past what a 32-bit block number addresses
    BeyondDevice,      // a range ends past the given capacity of its device
    DuplicateId,       // rows share a partition_id
    DuplicateName,     // rows share a non-empty partname
    EmptyName,         // partname is empty
    UnterminatedName,  // a name field fills its 32 bytes with no zero byte
    UnknownCode,       // device_type, part_type or fs_type has no name
    ZeroLength,        // blklen is 0
    OutOfOrder,        // a row starts before the row before it on its device
    Gap,               // unused blocks between two ranges of one device
    CountMismatch,     // the header's count differs from the number of rows
    ImageTooLarge,     // a row's image takes more bytes once written than the row holds
    ImageCorrupt,      // a row's image cannot be read to its end
    ChecksumMismatch,  // a package's checksum line does not match its archive
    ImageMissing,      // no source holds the image a row names
    ImageUnlisted,     // a file or member that no row names
};

struct Finding {
    Severity severity = Severity::Note;
    FindingCode code = FindingCode::BadMagic;
    std::vector<std::size_t> rows;  // rows of the partition list, ascending; empty for the header
    std::u16string message;         // names partitions by name and row
};

struct FindingTotals {
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t notes = 0;
};

// "bad-magic", "overlap", ...: the code as scripts see it.
std::string_view FindingCodeName(FindingCode code);

// The severity that every finding of `code` has.
Severity SeverityOf(FindingCode code);

// "error", "warning", "note".
std::string_view SeverityName(Severity severity);

FindingTotals CountFindings(std::span<const Finding> findings);

// "2 errors, 1 warning, 3 notes".
std::u16string FindingTotalsText(const FindingTotals& totals);

// True when `a` comes before `b` in a report: errors, warnings, notes; then
// by first row (findings about the header first); then by code; then by
// the other rows.
bool FindingBefore(const Finding& a, const Finding& b);
