// The --rows parser of varn_pit on arbitrary text, and the selection it makes
// on a table of 0 to 255 rows (the first input byte). Both are checked
// against a plain reading of the syntax: numbers of 1 to 19 decimal digits and
// ranges first-last with first <= last, parted by commas, nothing else.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "fuzz_check.h"

namespace {

// One number of the list, or nothing when the text is not one.
std::optional<uint64_t> Number(const std::string& text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    if (text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoull(text);
}

std::optional<std::vector<RowRange>> ExpectedRanges(const std::string& text) {
    std::vector<RowRange> ranges;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t dash = part.find('-');
        const auto first = Number(part.substr(0, dash));
        const auto last = dash == std::string::npos ? first : Number(part.substr(dash + 1));
        if (!first || !last || *first > *last) return std::nullopt;
        ranges.push_back({*first, *last});
        if (comma == std::string::npos) return ranges;
        start = comma + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t row_count = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto ranges = ParseRowList(text);
    const auto expected = ExpectedRanges(text);
    FUZZ_CHECK(ranges.has_value() == expected.has_value());
    if (!ranges) return 0;
    FUZZ_CHECK(ranges->size() == expected->size());
    for (std::size_t i = 0; i < ranges->size(); ++i) {
        FUZZ_CHECK((*ranges)[i].first == (*expected)[i].first);
        FUZZ_CHECK((*ranges)[i].last == (*expected)[i].last);
    }

    // The selection: every named row once, in list order, or nothing when a
    // row does not exist.
    std::set<std::size_t> named;
    bool all_exist = true;
    for (const RowRange& range : *ranges) {
        if (range.last >= row_count) {
            all_exist = false;
            break;
        }
        for (uint64_t row = range.first; row <= range.last; ++row) named.insert(row);
    }
    const auto rows = SelectRows(*ranges, row_count);
    FUZZ_CHECK(rows.has_value() == all_exist);
    if (rows) FUZZ_CHECK(*rows == std::vector<std::size_t>(named.begin(), named.end()));
    return 0;
}
