#include "json_writer.h"

#include <nlohmann/json.hpp>

#include "core/text_codec.h"
#include "render/partition_json.h"

namespace {

using Json = nlohmann::ordered_json;  // keys in the order written

// The header texts: every non-zero byte, as the header line shows them, but
// each byte b as U+00bb.
std::string ShortText(const ShortField& field) {
    std::u16string text;
    for (const uint8_t b : field) {
        if (b != 0) text.push_back(static_cast<char16_t>(b));
    }
    return ToUtf8(text);
}

Json HeaderJson(const PitHdr& header) {
    return Json{{"magic", header.magic},
                {"count", header.count},
                {"ap_vendor", ShortText(header.ap_vendor)},
                {"project_name", ShortText(header.project_name)},
                {"opt", header.opt}};
}

}  // namespace

std::string MakeJsonDocument(const PitTable& table, const std::vector<std::size_t>& rows) {
    // Written a partition at a time, so that a large table never exists as a
    // whole JSON tree in memory.
    std::string text = "{\"header\":" + HeaderJson(table.Header()).dump() + ",\"partitions\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += i == 0 ? "\n" : ",\n";
        text += PartitionJson(table.Row(rows[i]), rows[i]).dump();
    }
    text += rows.empty() ? "]}\n" : "\n]}\n";
    return text;
}
