// The streamed renderings: what goes out in chunks is the document itself,
// chunks end at rows, a failed write stops the rendering, and the cells
// written straight into UTF-8 read as printf and nlohmann-json write them.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pit_fixtures.h"
#include "render/json_writer.h"
#include "render/list_lines.h"
#include "render/partition_json.h"
#include "render/row_output.h"
#include "render/text_table.h"
#include "render/utf8_cells.h"
#include "render/xml_writer.h"

namespace {

// Entries with every byte value in their names, codes past the named ones
// and numbers of every width.
PitTable OddTable(std::size_t count) {
    std::mt19937 random(7);
    PitTable table;
    PitHdr header;
    header.magic = PIT_MAGIC;
    header.count = static_cast<uint32_t>(count);
    header.ap_vendor = {'A', 0xC1, '&', '"', 0x09, 0x0A, 0x7F, 0x85};
    table.SetHeader(header);
    for (std::size_t i = 0; i < count; ++i) {
        PitItem item;
        item.image_type = static_cast<uint32_t>(i % 2);
        item.device_type = static_cast<uint32_t>(i % 8);
        item.partition_id = random();
        item.part_type = static_cast<uint32_t>(i % 12);
        item.fs_type = static_cast<uint32_t>(i % 7);
        item.offset = random() >> (i % 32);
        item.blklen = i < 2048 ? static_cast<uint32_t>(i * 2049) : random();
        item.blksize = random() >> 20;
        item.filesize = random();
        for (NameField* field : {&item.partname, &item.partfile, &item.deltaname}) {
            const std::size_t length = random() % 33;
            for (std::size_t k = 0; k < length; ++k) {
                (*field)[k] = static_cast<uint8_t>((i * 32 + k) % 255 + 1);
            }
        }
        table.AppendRow(item);
    }
    return table;
}

std::vector<std::size_t> AllRows(const PitTable& table) {
    std::vector<std::size_t> rows(table.RowCount());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    return rows;
}

// The chunks that a rendering passes on, with a small chunk size.
struct Chunks {
    std::vector<std::string> parts;
    std::string Joined() const {
        std::string all;
        for (const std::string& part : parts) all += part;
        return all;
    }
};

TEST(RowOutput, ChunksJoinToTheDocumentAndEndAtARowsEnd) {
    const PitTable table = OddTable(300);
    const std::vector<std::size_t> rows = AllRows(table);
    const NumberFormat format{};
    const std::vector<std::pair<const char*, std::function<void(RowOutput&)>>> renderings = {
        {"xml", [&](RowOutput& out) { WriteXmlDocument(table, rows, out); }},
        {"json", [&](RowOutput& out) { WriteJsonDocument(table, rows, out); }},
        {"text", [&](RowOutput& out) { WriteTextTable(table, rows, format, out); }},
        {"list", [&](RowOutput& out) { WriteListLines(table, format, out); }},
    };
    for (const auto& [name, render] : renderings) {
        SCOPED_TRACE(name);
        std::string document;
        RowOutput whole(document);
        render(whole);
        ASSERT_TRUE(whole.Finish());

        Chunks chunks;
        RowOutput streamed(
            [&](std::string_view bytes) {
                chunks.parts.emplace_back(bytes);
                return true;
            },
            1000);
        render(streamed);
        ASSERT_TRUE(streamed.Finish());
        EXPECT_EQ(chunks.Joined(), document);
        EXPECT_GT(chunks.parts.size(), 20u);
        for (const std::string& part : chunks.parts) {
            // A line's end, or a JSON partition's (its separator comes before the next).
            EXPECT_TRUE(part.back() == '\n' || (name == std::string("json") && part.back() == '}'));
            EXPECT_LT(part.size(), 1000u + 1000u);  // a chunk and at most one row
        }
    }
}

TEST(RowOutput, AFailedWriteStopsTheRendering) {
    const PitTable table = OddTable(2000);
    int writes = 0;
    RowOutput out(
        [&](std::string_view) {
            ++writes;
            return false;
        },
        4096);
    WriteXmlDocument(table, AllRows(table), out);
    EXPECT_FALSE(out.Ok());
    EXPECT_FALSE(out.Finish());
    EXPECT_EQ(writes, 1);
}

// Each partition line of the JSON form is nlohmann-json's dump of the
// partition, names with every byte value included.
TEST(JsonDocument, PartitionLinesAreThoseOfTheJsonLibrary) {
    const PitTable table = OddTable(600);
    const std::string document = MakeJsonDocument(table, AllRows(table));
    std::size_t line_start = document.find('\n') + 1;
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        const std::size_t line_end = document.find('\n', line_start);
        ASSERT_NE(line_end, std::string::npos);
        std::string line = document.substr(line_start, line_end - line_start);
        if (line.back() == ',') line.pop_back();
        ASSERT_EQ(line, PartitionJson(table.Row(row), row).dump()) << "row " << row;
        line_start = line_end + 1;
    }
}

std::string Printf(const char* format, auto... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The number cells as printf writes them: every fraction of a MB (halves
// rounded to even among them), the largest values, both bases.
TEST(NumberCell, ReadsAsPrintfWritesIt) {
    std::vector<uint32_t> values = {0, 1, 9, 10, 255, 4096, 0xFFFFFFFFu, 0xFFFFF800u, 0x7FFFFFFFu};
    for (uint32_t fraction = 0; fraction < 2048; ++fraction) {
        values.push_back(fraction);
        values.push_back(2048 * 1234 + fraction);
        values.push_back(0xFFFFF800u - 2048 + fraction);
    }
    for (const uint32_t v : values) {
        const auto cell = [&](int width, bool blocks, NumberFormat format) {
            std::string text;
            AppendNumberCell(text, width, v, blocks, format);
            return text;
        };
        const double mb = static_cast<double>(uint64_t{v} * 512) / 1048576.0;
        ASSERT_EQ(cell(8, true, {false, true}), Printf("%*u (%7.2fMB)", 8, v, mb)) << v;
        ASSERT_EQ(cell(3, false, {false, true}), Printf("%*u", 3, v)) << v;
        ASSERT_EQ(cell(8, false, {true, true}), Printf("%*x", 8, v)) << v;
        ASSERT_EQ(cell(8, true, {true, false}), Printf("%*x", 8, v)) << v;
        ASSERT_EQ(cell(8, true, {true, true}),
                  v % 2048 == 0 ? Printf("%*x (%6x MB)", 8, v, v / 2048)
                                : Printf("%*x (%4x.? MB)", 8, v, v / 2048))
            << v;
    }
}

}  // namespace
