/*
 * Turns a split check command line into a list of findings and an exit status. The arguments
 * become a CheckOptions value first, so a usage error is reported before the input is opened. The
 * table is then loaded and checked against the given capacities, and the images, if named, are
 * scanned into the same list of findings. One report is written at the end, as JSON or as text,
 * and the number of errors in it decides the status.
 */
#include "check_command.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "cli/cli_run.h"
#include "cli/finding_report.h"
#include "cli/formats_module.h"
#include "cli/module_loader.h"
#include "cli/shell_quote.h"
#include "core/code_names.h"
#include "core/text_codec.h"
#include "layout/layout_check.h"

namespace {

struct CheckOptions {
    std::string input;
    bool json = false;
    DeviceCapacities capacities;
    std::vector<std::string> images;    // --images: sources of the partition images
    std::optional<std::string> member;  // --member: the package member to read
};

// Decimal digits only, no more than `max`.
std::optional<uint64_t> ParseDecimal(const std::string& text, uint64_t max) {
    // The largest 64-bit value has 20 digits. Leading zeros count towards the length too.
    if (text.empty() || text.size() > 20) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so `value` cannot wrap. With `max` 4294967295 and `value`
        // 429496729, a next digit 5 gives the bound 429496729 and passes, while 6 gives 428 at the
        // end instead of 729 and is refused. `max` must be at least 9, or the subtraction would
        // wrap.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A device_type as the list shows it ("eMMC"), or its number.
std::optional<uint32_t> ParseDevice(const std::string& text) {
    for (uint32_t code = 0; code < 16; ++code) {
        // "UNKNOWN" is skipped because it would otherwise match the first code without a name. The
        // match is exact, case included.
        const std::string name = ToUtf8(GetDevTypeName(code));
        if (name != "UNKNOWN" && name == text) return code;
    }
    const auto number = ParseDecimal(text, 0xFFFFFFFFu);
    if (!number) return std::nullopt;
    return static_cast<uint32_t>(*number);
}

// Returns the usage error, or the empty text when the arguments are good.
std::string ParseCheckArgs(const CommandLine& line, CheckOptions& options) {
    options.json = line.Has("--json");
    for (const std::string& value : line.Values("--capacity")) {
        // The first '=' splits the value. "eMMC=" passes here and fails below, as an empty block
        // count is no number.
        const std::size_t equals = value.find('=');
        if (equals == std::string::npos) {
            return "bad --capacity " + QuoteWord(value) +
                   ": give DEVICE=BLOCKS, e.g. eMMC=30535680";
        }
        const auto device = ParseDevice(value.substr(0, equals));
        if (!device) {
            return "unknown device " + QuoteWord(value.substr(0, equals)) +
                   " in --capacity: give NAND, eMMC, SPI, IDE, Nand_x16 or a device_type "
                   "number";
        }
        const auto blocks = ParseDecimal(value.substr(equals + 1), UINT64_MAX);
        if (!blocks) {
            return "bad --capacity " + QuoteWord(value) + ": BLOCKS is a number of 512-byte blocks";
        }
        // The key is the device code, so a name and its number count as the same device.
        if (!options.capacities.emplace(*device, *blocks).second) {
            return "--capacity given twice for " + QuoteName(value.substr(0, equals));
        }
    }
    options.images = line.Values("--images");
    if (std::string error = ReadMemberOption(line, options.member); !error.empty()) return error;
    if (line.operands.empty()) return "no input file for check";
    if (line.operands.size() > 1) return "more than one input file";
    options.input = line.operands.front();
    return {};
}

}  // namespace

int RunCheck(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err,
             OutputTarget target) {
    CheckOptions options;
    if (const std::string error = ParseCheckArgs(line, options); !error.empty()) {
        return UsageFailure(err, error);
    }
    PitTable table;
    if (const FileResult loaded = LoadInputTable(options.input, options.member, in, table);
        !loaded) {
        return FailWith(err, InputName(options.input), loaded.reason);
    }
    std::vector<Finding> findings = CheckLayout(table.Header(), table.Rows(), options.capacities);
    if (!options.images.empty()) {
        const FormatsModuleLoad formats = OpenFormatsModule();
        if (formats.module == nullptr) return FailWith(err, "check", formats.reason);
        if (const int scanned = formats.module->check_images(table, options.images, err, findings);
            scanned != kExitOk) {
            // A scan that did not end well gives its status to the caller, and no report is
            // written.
            return scanned;
        }
        // Equal findings keep the order in which they were added.
        std::stable_sort(findings.begin(), findings.end(), FindingBefore);
    }
    int written = kExitOk;
    if (options.json) {
        nlohmann::ordered_json report = nlohmann::ordered_json::object();
        AddFindingsJson(report, findings);
        written = WriteOutput(out, err, report.dump() + "\n");
    } else {
        written = WriteReadableOutput(out, err, FindingLinesText(findings), target);
    }
    // A failed write outranks the findings: kExitNo is returned only for a report that was
    // written.
    if (written != kExitOk) return written;
    return CountFindings(findings).errors > 0 ? kExitNo : kExitOk;
}
