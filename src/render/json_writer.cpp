/*
 * Renders the header and the chosen rows of a table as JSON, appending to a RowOutput row by row
 * so that a long table can leave in chunks. The header is built as an ordered_json and dumped
 * once, while each partition is put together from string pieces without a JSON object per row.
 * Those pieces must stay in step with the Table form of PartitionJson in key order, escaping and
 * code names. WriteJsonDocument does not call Finish, so a caller with a sink must do so to pass
 * on the last bytes.
 */
#include "json_writer.h"

#include <nlohmann/json.hpp>

#include "core/text_codec.h"
#include "render/utf8_cells.h"

namespace {

using Json = nlohmann::ordered_json;  // keys in the order written

// The header texts: every non-zero byte, as the header line shows them, but
// each byte b as U+00bb.
std::string ShortText(const ShortField& field) {
    // A zero byte is skipped and does not end the text, unlike in a name: 41 00 42 gives "AB".
    std::u16string text;
    for (const uint8_t b : field) {
        if (b != 0) text.push_back(static_cast<char16_t>(b));
    }
    return ToUtf8(text);
}

// Each inner pair starts with a string, which makes nlohmann-json build an object and not an array
// of arrays.
Json HeaderJson(const PitHdr& header) {
    return Json{{"magic", header.magic},
                {"count", header.count},
                {"ap_vendor", ShortText(header.ap_vendor)},
                {"project_name", ShortText(header.project_name)},
                {"opt", header.opt}};
}

// A name field as a JSON string, escaped as nlohmann-json's dump escapes.
void AppendNameString(std::string& out, const NameField& field) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const uint8_t b : field) {
        if (b == 0) break;
        switch (b) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (b < 0x20) {
                    out += "\\u00";
                    out += kHex[b >> 4];
                    out += kHex[b & 0xF];
                } else {
                    AppendLatin1(out, b);
                }
                break;
        }
    }
    out += '"';
}

void AppendNumberMember(std::string& out, const char* key, uint64_t value) {
    out += key;
    AppendDecimal(out, value);
}

// `key` must end with the opening quote of the value, since just the closing one is added here.
template <typename AppendName>
void AppendCodeMember(std::string& out, const char* key, AppendName append_name, uint32_t code) {
    out += key;
    append_name(out, code);  // names are plain ASCII: nothing to escape
    out += '"';
}

// PartitionJson(item, row).dump(), written directly.
void AppendPartition(std::string& out, const PitItem& item, std::size_t row) {
    AppendNumberMember(out, "{\"row\":", row);
    AppendNumberMember(out, ",\"image_type\":", item.image_type);
    AppendNumberMember(out, ",\"device_type\":", item.device_type);
    AppendNumberMember(out, ",\"partition_id\":", item.partition_id);
    AppendNumberMember(out, ",\"part_type\":", item.part_type);
    AppendNumberMember(out, ",\"fs_type\":", item.fs_type);
    AppendNumberMember(out, ",\"offset\":", item.offset);
    AppendNumberMember(out, ",\"blklen\":", item.blklen);
    AppendNumberMember(out, ",\"blksize\":", item.blksize);
    AppendNumberMember(out, ",\"filesize\":", item.filesize);
    out += ",\"partname\":";
    AppendNameString(out, item.partname);
    out += ",\"partfile\":";
    AppendNameString(out, item.partfile);
    out += ",\"deltaname\":";
    AppendNameString(out, item.deltaname);
    // This key also opens the "names" object; the first of the two final braces closes it.
    AppendCodeMember(out, ",\"names\":{\"image_type\":\"", AppendImageTypeName, item.image_type);
    AppendCodeMember(out, ",\"device_type\":\"", AppendDevTypeName, item.device_type);
    AppendCodeMember(out, ",\"part_type\":\"", AppendPartTypeName, item.part_type);
    AppendCodeMember(out, ",\"fs_type\":\"", AppendFsTypeName, item.fs_type);
    out += "}}";
}

}  // namespace

void WriteJsonDocument(const PitTable& table, std::span<const std::size_t> rows, RowOutput& out) {
    out.Text() += "{\"header\":" + HeaderJson(table.Header()).dump() + ",\"partitions\":[";
    for (std::size_t i = 0; i < rows.size() && out.Ok(); ++i) {
        // The separator goes before a row, so no comma is left after the last one.
        out.Text() += i == 0 ? "\n" : ",\n";
        AppendPartition(out.Text(), table.Row(rows[i]), rows[i]);
        out.EndRow();
    }
    // After a failed write this tail is still appended, but Drain then clears it unsent.
    out.Text() += rows.empty() ? "]}\n" : "\n]}\n";
    out.EndRow();
}

std::string MakeJsonDocument(const PitTable& table, const std::vector<std::size_t>& rows) {
    std::string text;
    RowOutput out(text);
    WriteJsonDocument(table, rows, out);
    return text;
}
