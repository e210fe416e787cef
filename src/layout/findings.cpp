/*
 * Turns finding codes and severities into text, tallies findings and defines their order in a
 * report. One table, indexed by the code's enum value, supplies both the script name and the
 * severity, so the two cannot drift apart. The order of the Severity values matters as well,
 * because sorting compares them directly.
 */
#include "findings.h"

#include <algorithm>
#include <array>

namespace {

struct CodeInfo {
    std::string_view name;
    Severity severity;
};

// In the order of FindingCode.
constexpr std::array<CodeInfo, 18> kCodes = {{
    {"bad-magic", Severity::Error},
    {"overlap", Severity::Error},
    {"beyond-32-bit", Severity::Error},
    {"beyond-device", Severity::Error},
    {"duplicate-id", Severity::Error},
    {"duplicate-name", Severity::Warning},
    {"empty-name", Severity::Warning},
    {"unterminated-name", Severity::Warning},
    {"unknown-code", Severity::Warning},
    {"zero-length", Severity::Note},
    {"out-of-order", Severity::Note},
    {"gap", Severity::Note},
    {"count-mismatch", Severity::Note},
    {"image-too-large", Severity::Error},
    {"image-corrupt", Severity::Error},
    {"checksum-mismatch", Severity::Error},
    {"image-missing", Severity::Note},
    {"image-unlisted", Severity::Note},
}};
// Stops the build when a code is inserted before ImageUnlisted without a table entry. Swapped
// entries go unnoticed, and a code added after ImageUnlisted needs this line changed.
static_assert(static_cast<std::size_t>(FindingCode::ImageUnlisted) + 1 == kCodes.size());

std::u16string CountText(std::size_t count, std::string_view one, std::string_view many) {
    const std::string text = std::to_string(count) + " " + std::string(count == 1 ? one : many);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

std::string_view FindingCodeName(FindingCode code) {
    return kCodes[static_cast<std::size_t>(code)].name;
}

Severity SeverityOf(FindingCode code) { return kCodes[static_cast<std::size_t>(code)].severity; }

std::string_view SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            break;
    }
    return "note";
}

// Goes by the severity stored in each finding, not by its code.
FindingTotals CountFindings(std::span<const Finding> findings) {
    FindingTotals totals;
    for (const Finding& finding : findings) {
        switch (finding.severity) {
            case Severity::Error:
                ++totals.errors;
                break;
            case Severity::Warning:
                ++totals.warnings;
                break;
            case Severity::Note:
                ++totals.notes;
                break;
        }
    }
    return totals;
}

std::u16string FindingTotalsText(const FindingTotals& totals) {
    return CountText(totals.errors, "error", "errors") + u", " +
           CountText(totals.warnings, "warning", "warnings") + u", " +
           CountText(totals.notes, "note", "notes");
}

bool FindingBefore(const Finding& a, const Finding& b) {
    if (a.severity != b.severity) return a.severity < b.severity;
    // Also ensures that both lists are non-empty or both empty, so the front() calls below are
    // valid.
    if (a.rows.empty() != b.rows.empty()) return a.rows.empty();
    if (!a.rows.empty() && a.rows.front() != b.rows.front()) {
        return a.rows.front() < b.rows.front();
    }
    // Alphabetical, not enum order: for the same row, "beyond-32-bit" precedes "overlap". Findings
    // that differ only in message compare as equal, and the stable sort in CheckLayout keeps them
    // as they were added.
    if (a.code != b.code) return FindingCodeName(a.code) < FindingCodeName(b.code);
    return a.rows < b.rows;  // pairs that share their first row: by the second
}
