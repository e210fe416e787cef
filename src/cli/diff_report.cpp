/*
 * Renders a finished TableDiff either as readable lines or as one JSON object; nothing is compared
 * here. Both writers walk the diff in the same order: header changes, differing pairs, removed
 * rows, added rows. Row numbers in `removed` belong to table a and those in `added` to table b, so
 * both writers need the very tables the diff was made from, in the same order. Output is appended
 * to the string behind RowOutput, with EndRow marking the points between pieces. The variants that
 * return a string run the same writers over a local one.
 */
#include "diff_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/code_names.h"
#include "core/text_codec.h"
#include "render/partition_json.h"

namespace {

using json = nlohmann::ordered_json;  // keys in the order written

constexpr double kBlocksPerMb = 2048.0;  // blocks of 512 bytes, for a signed change

// Bytes taken as ISO-8859-1 (byte b is U+00bb), in UTF-8.
std::string Latin1ToUtf8(const std::string& bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    // The cast to uint8_t has to come first: where char is signed, byte 0xE9 would otherwise widen
    // to U+FFE9 instead of U+00E9.
    for (const char c : bytes) text += static_cast<char16_t>(static_cast<uint8_t>(c));
    return ToUtf8(text);
}

// Text for a terminal: ISO-8859-1 in UTF-8, control characters (and, when
// quoted, the quote and the backslash) escaped so a line stays one line.
std::string Printable(const std::string& bytes, bool quoted) {
    std::string shown;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        // 0x80 to 0x9F are the C1 control characters of ISO-8859-1, which some terminals act on,
        // so they are escaped like those below 0x20. Bytes from 0xA0 up are shown as characters.
        if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0) ||
            (quoted && (c == '\\' || c == '"'))) {
            // The longest escape, \x and two hex digits, takes four characters and the terminator.
            char escape[8];
            if (c == '\\' || c == '"') {
                std::snprintf(escape, sizeof escape, "\\%c", c);
            } else {
                std::snprintf(escape, sizeof escape, "\\x%02x", b);
            }
            shown += escape;
        } else {
            shown += Latin1ToUtf8(std::string(1, c));
        }
    }
    return quoted ? '"' + shown + '"' : shown;
}

// Both callers ask only for fields whose KindOf is Code. A field newly given that kind needs a
// case here too, or ValueText prints its number followed by empty parentheses.
std::u16string CodeName(PitField field, uint32_t code) {
    switch (field) {
        case PitField::ImageType:
            return GetImageTypeName(code);
        case PitField::DeviceType:
            return GetDevTypeName(code);
        case PitField::PartType:
            return GetPartTypeName(code);
        case PitField::FsType:
            return GetFsTypeName(code);
        default:
            return {};
    }
}

std::string BlocksText(uint32_t blocks) {
    char text[64];
    std::snprintf(text, sizeof text, "%u (%.2f MB)", blocks, BlocksToMegabytes(blocks));
    return text;
}

// Only Text reads `bytes`; the other kinds read `number`. The switch has no default, so a compiler
// can warn when a new FieldKind lacks a case.
std::string ValueText(PitField field, uint32_t number, const std::string& bytes) {
    switch (KindOf(field)) {
        case FieldKind::Text:
            return Printable(bytes, true);
        case FieldKind::Blocks:
            return BlocksText(number);
        case FieldKind::Code:
            return std::to_string(number) + " (" + ToUtf8(CodeName(field, number)) + ")";
        case FieldKind::Number:
            break;
    }
    return std::to_string(number);
}

// "blklen 4194304 (2048.00 MB) -> 5242880 (2560.00 MB), +1048576 (+512.00 MB)":
// block counts also say by how much they moved or grew.
std::string ChangeText(const FieldChange& change) {
    std::string text = std::string(FieldName(change.field)) + " " +
                       ValueText(change.field, change.a, change.a_text) + " -> " +
                       ValueText(change.field, change.b, change.b_text);
    if (KindOf(change.field) == FieldKind::Blocks) {
        // Widened to signed 64 bits before subtracting: in uint32_t a shrink from 5242880 to
        // 4194304 would wrap to 4293918720, where this gives -1048576 and so "-512.00 MB".
        const int64_t blocks = int64_t{change.b} - int64_t{change.a};
        char delta[64];
        std::snprintf(delta, sizeof delta, ", %+lld (%+.2f MB)", static_cast<long long>(blocks),
                      static_cast<double>(blocks) / kBlocksPerMb);
        text += delta;
    }
    return text;
}

// "\"SYSTEM\"" (quoted as the layout check quotes names), or
// "(no name, partition_id 5)".
std::string PartitionLabel(const PitItem& item) {
    const std::string name = NameBytes(item.partname);
    if (name.empty()) return "(no name, partition_id " + std::to_string(item.partition_id) + ")";
    return Printable(name, true);
}

std::string RowsText(const RowPair& pair) {
    if (pair.a_row == pair.b_row) return "(row " + std::to_string(pair.a_row) + ")";
    return "(row " + std::to_string(pair.a_row) + " -> " + std::to_string(pair.b_row) + ")";
}

// `row` is printed as given, so it must be the index of `item` in its own table: a for removed
// entries, b for added ones.
std::string EntryLine(const char* what, const PitItem& item, std::size_t row) {
    return std::string(what) + " " + PartitionLabel(item) + " (row " + std::to_string(row) +
           "): " + ToUtf8(GetDevTypeName(item.device_type)) + ", offset " +
           BlocksText(item.offset) + ", blklen " + BlocksText(item.blklen) + "\n";
}

// Only 1 takes the singular, so none gives "0 header fields".
std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

json ChangeJson(const FieldChange& change) {
    // The double braces make an object, not an array: nlohmann-json turns a list into an object
    // when each element is a pair that starts with a string.
    json entry = {{"field", FieldName(change.field)}};
    if (KindOf(change.field) == FieldKind::Text) {
        // Latin1ToUtf8 and not Printable: dump() adds the escapes JSON needs, and escaping here as
        // well would leave backslashes in the value a script reads.
        entry["a"] = Latin1ToUtf8(change.a_text);
        entry["b"] = Latin1ToUtf8(change.b_text);
        return entry;
    }
    entry["a"] = change.a;
    entry["b"] = change.b;
    if (KindOf(change.field) == FieldKind::Blocks) {
        entry["a_mb"] = BlocksToMegabytes(change.a);
        entry["b_mb"] = BlocksToMegabytes(change.b);
    } else if (KindOf(change.field) == FieldKind::Code) {
        entry["a_name"] = ToUtf8(CodeName(change.field, change.a));
        entry["b_name"] = ToUtf8(CodeName(change.field, change.b));
    }
    return entry;
}

}  // namespace

void WriteDiffReportText(const TableDiff& diff, const PitTable& a, const PitTable& b,
                         RowOutput& out) {
    if (diff.Same()) {
        out.Text() += "no differences\n";
        return;
    }
    std::string& text = out.Text();
    for (const FieldChange& change : diff.header) text += "header " + ChangeText(change) + "\n";
    // One EndRow covers the header lines together, and it is called even when there are none.
    out.EndRow();
    for (const RowPair& pair : diff.pairs) {
        if (!pair.Differs()) continue;
        // The label comes from table a, so a pair whose name differs is listed under the name it
        // has in a.
        const std::string label = PartitionLabel(a.Row(pair.a_row));
        // A pair that both changed and moved gives two lines, "changed" and then "moved"; one that
        // only moved gives just the second.
        if (!pair.changes.empty()) {
            text += "changed " + label + " " + RowsText(pair) + ": ";
            for (std::size_t i = 0; i < pair.changes.size(); ++i) {
                if (i > 0) text += "; ";
                text += ChangeText(pair.changes[i]);
            }
            text += "\n";
        }
        if (pair.moved) text += "moved " + label + " " + RowsText(pair) + "\n";
        out.EndRow();
    }
    for (const std::size_t row : diff.removed) {
        text += EntryLine("removed", a.Row(row), row);
        out.EndRow();
    }
    for (const std::size_t row : diff.added) {
        text += EntryLine("added", b.Row(row), row);
        out.EndRow();
    }
    text += Counted(diff.header.size(), "header field", "header fields") + ", " +
            std::to_string(diff.ChangedPairs()) + " changed, " + std::to_string(diff.MovedPairs()) +
            " moved, " + std::to_string(diff.removed.size()) + " removed, " +
            std::to_string(diff.added.size()) + " added\n";
    out.EndRow();
}

std::string DiffReportText(const TableDiff& diff, const PitTable& a, const PitTable& b) {
    std::string text;
    RowOutput out(text);
    WriteDiffReportText(diff, a, b, out);
    return text;
}

void WriteDiffReportJson(const TableDiff& diff, const PitTable& a, const PitTable& b,
                         RowOutput& out) {
    // Written entry by entry, as one compact object: no tree of the whole
    // report is built. A report of a million rows then never holds one, and
    // running out of memory while writing never ends in freeing a huge tree
    // (nlohmann-json allocates while it frees an array, and a failure there
    // ends the program).
    std::string& text = out.Text();
    text += diff.Same() ? "{\"same\":true" : "{\"same\":false";
    bool first = true;
    // Each array can open with a comma because "same" is already written before it. Resetting
    // `first` keeps a comma from landing in front of the new array's first entry.
    const auto open = [&](const char* name) {
        text += ",\"";
        text += name;
        text += "\":[";
        first = true;
    };
    // The entry is turned into text at once, so only one entry's tree exists at a time. `first` is
    // shared with `open`, which must run before the first `add` of an array.
    const auto add = [&](const json& entry) {
        if (!first) text += ',';
        first = false;
        text += entry.dump();
        out.EndRow();
    };
    open("header");
    for (const FieldChange& change : diff.header) add(ChangeJson(change));
    text += ']';
    open("changed");
    for (const RowPair& pair : diff.pairs) {
        if (!pair.Differs()) continue;
        const PitItem& item = a.Row(pair.a_row);
        // Starting from json::array() gives a pair that only moved "fields":[]; a default-made
        // json would come out as null.
        json fields = json::array();
        for (const FieldChange& change : pair.changes) fields.push_back(ChangeJson(change));
        // dump() throws on text that is not valid UTF-8. Latin1ToUtf8 gives valid UTF-8 for every
        // byte value, so a name with odd bytes cannot stop the report.
        add({{"name", Latin1ToUtf8(NameBytes(item.partname))},
             {"partition_id", item.partition_id},
             {"row_a", pair.a_row},
             {"row_b", pair.b_row},
             {"moved", pair.moved},
             {"fields", std::move(fields)}});
    }
    text += ']';
    open("removed");
    for (const std::size_t row : diff.removed)
        add(PartitionJson(a.Row(row), row, PartitionJsonForm::Report));
    text += ']';
    open("added");
    for (const std::size_t row : diff.added)
        add(PartitionJson(b.Row(row), row, PartitionJsonForm::Report));
    text += "]}\n";
    out.EndRow();
}

std::string DiffReportJson(const TableDiff& diff, const PitTable& a, const PitTable& b) {
    std::string text;
    RowOutput out(text);
    WriteDiffReportJson(diff, a, b, out);
    return text;
}
