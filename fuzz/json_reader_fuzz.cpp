// The JSON reader on arbitrary bytes. A document it accepts, written again
// by the JSON writer, reads back to the same table, apart from what the form
// does not carry: bytes after a name's first zero byte and the places of zero
// bytes inside a header text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "render/json_reader.h"
#include "render/json_writer.h"

namespace {

void CutAtZero(NameField& field) {
    bool ended = false;
    for (uint8_t& b : field) {
        ended = ended || b == 0;
        if (ended) b = 0;
    }
}

ShortField Packed(const ShortField& field) {
    ShortField packed{};
    std::size_t n = 0;
    for (const uint8_t b : field) {
        if (b != 0) packed[n++] = b;
    }
    return packed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PitHdr header;
    std::vector<PitItem> items;
    const JsonReadResult read = ReadJsonDocument(text, header, items);
    FUZZ_CHECK(read.reason.find('\n') == std::string::npos);
    if (!read) {
        FUZZ_CHECK(!read.reason.empty());
        return 0;
    }
    FUZZ_CHECK(LooksLikeJson(text));

    header.ap_vendor = Packed(header.ap_vendor);
    header.project_name = Packed(header.project_name);
    PitTable table;
    table.SetHeader(header);
    std::vector<std::size_t> rows;
    for (PitItem item : items) {
        CutAtZero(item.partname);
        CutAtZero(item.partfile);
        CutAtZero(item.deltaname);
        rows.push_back(table.RowCount());
        table.AppendRow(item);
    }
    PitHdr again_header;
    std::vector<PitItem> again;
    FUZZ_CHECK(ReadJsonDocument(MakeJsonDocument(table, rows), again_header, again));
    FUZZ_CHECK(again_header == table.Header());
    FUZZ_CHECK(again == table.Rows());
    return 0;
}
