// The JSON form: tables written and read back byte for byte, documents that
// scripts may reshape, and the documents that the reader refuses.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/pit_file.h"
#include "pit_fixtures.h"
#include "render/json_reader.h"
#include "render/json_writer.h"

namespace {

using Json = nlohmann::ordered_json;

// The writer takes the rows to write as indices, so the whole table is the list 0, 1, 2 and so on.
std::vector<std::size_t> AllRows(const PitTable& table) {
    std::vector<std::size_t> rows(table.RowCount());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    return rows;
}

// The file bytes that importing `text` writes: header with count = entries.
std::vector<uint8_t> Imported(const std::string& text) {
    PitHdr header;
    std::vector<PitItem> items;
    // A refusal is only an EXPECT because a function that returns a value cannot use ASSERT, so
    // the bytes are built even after one.
    const JsonReadResult read = ReadJsonDocument(text, header, items);
    EXPECT_TRUE(read) << read.reason;
    // Whatever count the document holds is overwritten, so a wrong count in it does not show in
    // comparisons made through this function.
    header.count = static_cast<uint32_t>(items.size());
    return EncodePitFile(header, items);
}

// The expected side of a round trip. It goes through the same encoder as Imported, so a difference
// in bytes comes from the JSON form and not from two ways of encoding.
std::vector<uint8_t> FileOf(const PitTable& table) {
    return EncodePitFile(table.Header(), table.Rows());
}

// A header text of non-zero bytes followed by zeros: the form carries each
// non-zero byte, so such a field comes back as it was.
ShortField PackedShort(std::mt19937& rng) {
    // Both bounds are inclusive: length 0 gives an empty text and length 8 fills the field with no
    // zero left. Bytes start at 1, since a zero inside the text would be lost on the way.
    std::uniform_int_distribution<int> length(0, 8), byte(1, 255);
    ShortField field{};
    const int n = length(rng);
    for (int i = 0; i < n; ++i) field[i] = static_cast<uint8_t>(byte(rng));
    return field;
}

// Names and header texts that hold every byte value from 1 to 255 between them.
PitTable EveryByteTable() {
    PitTable table = fixtures::TypicalEmmcTable();
    std::vector<PitItem> rows = table.Rows();
    int next = 1;
    for (PitItem& item : rows) {
        for (NameField* field : {&item.partname, &item.partfile, &item.deltaname}) {
            field->fill(0);
            // The counter runs on across fields and rows: 31 bytes go into a field and its last
            // byte stays zero. Eight fields take 1 to 248, the ninth, the third row's deltaname,
            // takes 249 to 255, and the fields after it stay empty.
            for (std::size_t i = 0; i < 31 && next <= 255; ++i) (*field)[i] = next++;
        }
    }
    PitHdr header = table.Header();
    // Eight bytes with no zero, the full width of the field. The quote, the backslash and the
    // control bytes need escapes in JSON, and the bytes from 0x80 up take two bytes each in UTF-8.
    header.ap_vendor = fixtures::Short("\x01\x7F\x80\xC1\xFE\xFF\"\\");
    header.project_name = fixtures::Short("\t\n\r <&>");
    PitTable every;
    every.SetHeader(header);
    for (const PitItem& item : rows) every.AppendRow(item);
    return every;
}

// The fixed seed brings a failing round back on the next run, and the trace names its number. Each
// table is written to JSON, read back and compared as file bytes.
TEST(JsonForm, RandomTablesComeBackByteForByte) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> rows(0, 40);
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        const PitTable random = fixtures::RandomTable(rng, rows(rng));
        PitHdr header = random.Header();
        // A zero between other bytes of a header text would not come back, so packed texts take
        // the place of the random ones.
        header.ap_vendor = PackedShort(rng);
        header.project_name = PackedShort(rng);
        PitTable table;
        table.SetHeader(header);
        for (PitItem item : random.Rows()) {
            item.image_type = static_cast<uint32_t>(rng());  // any value, not only AP and CP
            table.AppendRow(item);
        }
        EXPECT_EQ(Imported(MakeJsonDocument(table, AllRows(table))), FileOf(table));
    }
    const PitTable every = EveryByteTable();
    EXPECT_EQ(Imported(MakeJsonDocument(every, AllRows(every))), FileOf(every));
}

// What the form does not carry: bytes after a name's first zero byte, and
// the places of zero bytes between a header text's other bytes.
TEST(JsonForm, BytesAfterAZeroAreNotCarried) {
    PitTable table;
    PitHdr header;
    header.count = 1;
    // Read back, B moves from index 2 to 1 and C from index 7 to 2, as the zeros between them are
    // dropped.
    header.ap_vendor = {'A', 0, 'B', 0, 0, 0, 0, 'C'};
    table.SetHeader(header);
    PitItem item;
    item.partname = fixtures::Name("BOOT");
    // The name ends at its first zero, at index 4, so this byte lies past its end and is expected
    // to be gone after the round trip.
    item.partname[10] = 'x';
    table.AppendRow(item);

    PitHdr read_header;
    std::vector<PitItem> items;
    ASSERT_TRUE(ReadJsonDocument(MakeJsonDocument(table, {0}), read_header, items));
    EXPECT_EQ(read_header.ap_vendor, (ShortField{'A', 'B', 'C', 0, 0, 0, 0, 0}));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].partname, fixtures::Name("BOOT"));
}

// Pins the exact text, so a change in key order, spacing or line breaks fails here. The magic
// 305436790 is 0x12349876 in decimal.
TEST(JsonForm, TheDocumentOfTheSample) {
    const PitTable table = fixtures::TypicalEmmcTable();
    // Two of the 31 rows are written. Their "row" is the index in the table, 0 and 30, not the
    // place in the array, and the header's count stays 31.
    const std::string text = MakeJsonDocument(table, {0, 30});
    EXPECT_EQ(text,
              "{\"header\":{\"magic\":305436790,\"count\":31,\"ap_vendor\":\"COM_TAR2\","
              "\"project_name\":\"SM8150\",\"opt\":0},\"partitions\":[\n"
              "{\"row\":0,\"image_type\":0,\"device_type\":2,\"partition_id\":1,\"part_type\":2,"
              "\"fs_type\":1,\"offset\":34,\"blklen\":4096,\"blksize\":0,\"filesize\":0,"
              "\"partname\":\"BOOTLOADER\",\"partfile\":\"sboot.bin\",\"deltaname\":\"\","
              "\"names\":{\"image_type\":\"AP\",\"device_type\":\"eMMC\",\"part_type\":\"BLoader\","
              "\"fs_type\":\"Basic\"}},\n"
              "{\"row\":30,\"image_type\":0,\"device_type\":2,\"partition_id\":31,\"part_type\":5,"
              "\"fs_type\":5,\"offset\":8262212,\"blklen\":0,\"blksize\":0,\"filesize\":0,"
              "\"partname\":\"USERDATA\",\"partfile\":\"userdata.img\",\"deltaname\":\"\","
              "\"names\":{\"image_type\":\"AP\",\"device_type\":\"eMMC\",\"part_type\":\"Data\","
              "\"fs_type\":\"Ext4\"}}\n"
              "]}\n");
    // Without rows the array closes on the header's line, and count is again the table's own 31.
    EXPECT_EQ(MakeJsonDocument(table, {}),
              "{\"header\":{\"magic\":305436790,\"count\":31,\"ap_vendor\":\"COM_TAR2\","
              "\"project_name\":\"SM8150\",\"opt\":0},\"partitions\":[]}\n");
}

// A document as a script may hand it back: keys in another order, other
// white space, numbers written as 2048.0, "row" and "names" changed or gone.
TEST(JsonForm, ReshapedDocumentsReadTheSame) {
    const PitTable table = EveryByteTable();
    const std::string text = MakeJsonDocument(table, AllRows(table));
    nlohmann::json sorted = nlohmann::json::parse(text);  // keys sorted by name
    for (auto& partition : sorted["partitions"]) {
        // The reader takes nothing from these two keys: a text for the row number and missing
        // names still give the same entry.
        partition["row"] = "ignored";
        partition.erase("names");
    }
    // Has to come after the loop, which erases names. The nested array and object show that the
    // reader passes over a whole subtree under this key.
    sorted["partitions"][3]["names"] = {{"nested", {1, 2, {{"deep", nullptr}}}}};
    // A byte order mark and blanks go in front, and the indent of 4 makes dump write a space after
    // each colon, which the search text below counts on.
    std::string reshaped = "\xEF\xBB\xBF \r\n" + sorted.dump(4);
    const std::string blklen = "\"blklen\": " + std::to_string(table.Row(5).blklen);
    const std::size_t at = reshaped.find(blklen);
    ASSERT_NE(at, std::string::npos);
    // Turns the integer into the same number with a fraction of zero. The match must hold the
    // whole number: .0 set inside a longer run of digits would change its value.
    reshaped.insert(at + blklen.size(), ".0");
    ASSERT_TRUE(LooksLikeJson(reshaped));
    EXPECT_EQ(Imported(reshaped), FileOf(table));
}

// The first character after an optional byte order mark and blanks decides, and it has to be an
// opening brace. An array is turned down as well, since the reader wants an object.
TEST(JsonForm, WhatLooksLikeJson) {
    EXPECT_TRUE(LooksLikeJson("{}"));
    EXPECT_TRUE(LooksLikeJson(" \t\r\n{"));
    EXPECT_TRUE(LooksLikeJson("\xEF\xBB\xBF{"));
    EXPECT_FALSE(LooksLikeJson(""));
    EXPECT_FALSE(LooksLikeJson("<?xml version=\"1.0\"?><PIT/>"));
    EXPECT_FALSE(LooksLikeJson("\xEF\xBB\xBF<PIT/>"));
    EXPECT_FALSE(LooksLikeJson("[{}]"));
}

// A small valid document, changed by each case.
Json BaseDocument() {
    // Two partitions, so that a case can spoil partition 0 or 1 and check the index in the reason.
    // The header's count is still 31, and the reader accepts that mismatch.
    PitTable table = fixtures::TypicalEmmcTable();
    return Json::parse(MakeJsonDocument(table, {0, 1}));
}

// Faults that a parsed document can hold are made by change. A key given twice, text cut short,
// trailing text and broken UTF-8 are given as raw text, since a Json value cannot hold them or
// write them out.
TEST(JsonForm, RefusedDocuments) {
    const struct {
        const char* name;
        std::function<void(Json&)> change;  // applied to BaseDocument()
        std::string raw;                    // the document itself when there is no change
        std::string reason;                 // exact, or its start when it ends with "..."
    } cases[] = {
        {"negative", [](Json& d) { d["partitions"][0]["blklen"] = -1; }, "",
         "partition 0: field \"blklen\" is not an integer in 0..4294967295"},
        {"2^32", [](Json& d) { d["partitions"][1]["offset"] = 4294967296ull; }, "",
         "partition 1: field \"offset\" is not an integer in 0..4294967295"},
        {"fraction", [](Json& d) { d["partitions"][0]["blksize"] = 1.5; }, "",
         "partition 0: field \"blksize\" is not an integer in 0..4294967295"},
        {"number as text", [](Json& d) { d["partitions"][0]["filesize"] = "2048"; }, "",
         "partition 0: field \"filesize\" is not an integer in 0..4294967295"},
        {"null number", [](Json& d) { d["header"]["magic"] = nullptr; }, "",
         "header: field \"magic\" is not an integer in 0..4294967295"},
        {"object for a number", [](Json& d) { d["partitions"][1]["fs_type"] = Json::object(); }, "",
         "partition 1: field \"fs_type\" is not an integer in 0..4294967295"},
        {"array for a text", [](Json& d) { d["partitions"][0]["partfile"] = Json::array(); }, "",
         "partition 0: field \"partfile\" is not a text"},
        {"number for a text", [](Json& d) { d["header"]["project_name"] = 5; }, "",
         "header: field \"project_name\" is not a text"},
        {"name of 33 bytes", [](Json& d) { d["partitions"][1]["partname"] = std::string(33, 'N'); },
         "", "partition 1: field \"partname\" is longer than 32 bytes"},
        {"header text of 9 bytes", [](Json& d) { d["header"]["ap_vendor"] = "123456789"; }, "",
         "header: field \"ap_vendor\" is longer than 8 bytes"},
        {"character above U+00FF",
         [](Json& d) { d["partitions"][0]["deltaname"] = "caf\u00e9\u0100"; }, "",
         "partition 0: field \"deltaname\" holds a character above U+00FF"},
        {"character outside the BMP", [](Json& d) { d["header"]["ap_vendor"] = "\U0001F600"; }, "",
         "header: field \"ap_vendor\" holds a character above U+00FF"},
        {"missing partition field", [](Json& d) { d["partitions"][1].erase("blklen"); }, "",
         "partition 1: field \"blklen\" is missing"},
        {"missing header field", [](Json& d) { d["header"].erase("opt"); }, "",
         "header: field \"opt\" is missing"},
        {"missing header", [](Json& d) { d.erase("header"); }, "", "field \"header\" is missing"},
        {"missing partitions", [](Json& d) { d.erase("partitions"); }, "",
         "field \"partitions\" is missing"},
        {"unknown partition field", [](Json& d) { d["partitions"][1]["blkln"] = 5; }, "",
         "partition 1: unknown field \"blkln\""},
        {"unknown header field", [](Json& d) { d["header"]["version"] = 2; }, "",
         "header: unknown field \"version\""},
        {"unknown top field", [](Json& d) { d["comment"] = "x"; }, "",
         "unknown field \"comment\" in the document"},
        {"partition not an object", [](Json& d) { d["partitions"][1] = 7; }, "",
         "partition 1 is not an object"},
        {"partition an array", [](Json& d) { d["partitions"][0] = Json::array(); }, "",
         "partition 0 is not an object"},
        {"partitions an object", [](Json& d) { d["partitions"] = Json::object(); }, "",
         "\"partitions\" is not an array"},
        {"header an array", [](Json& d) { d["header"] = Json::array(); }, "",
         "\"header\" is not an object"},
        {"header a number", [](Json& d) { d["header"] = 1; }, "", "\"header\" is not an object"},
        {"field given twice", nullptr,
         R"({"header":{"magic":1,"count":0,"ap_vendor":"","project_name":"","opt":0,"opt":1},)"
         R"("partitions":[]})",
         "header: field \"opt\" is given twice"},
        {"not an object", nullptr, "[]", "the document is not a JSON object"},
        {"cut short", nullptr, R"({"header":{"magic":1,)", "not a JSON document: parse error..."},
        {"trailing text", nullptr,
         R"({"header":{"magic":1,"count":0,"ap_vendor":"","project_name":"","opt":0},)"
         R"("partitions":[]} x)",
         "not a JSON document: parse error..."},
        {"bytes that are not UTF-8", nullptr, "{\"header\":{\"ap_vendor\":\"\xC1\"}}",
         "not a JSON document: parse error..."},
        {"lone surrogate", nullptr, R"({"header":{"ap_vendor":"\ud800"}})",
         "not a JSON document: parse error..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.raw;
        if (c.change) {
            Json document = BaseDocument();
            c.change(document);
            text = document.dump();
        }
        PitHdr header;
        std::vector<PitItem> items;
        const JsonReadResult read = ReadJsonDocument(text, header, items);
        EXPECT_FALSE(read);
        EXPECT_EQ(read.reason.find('\n'), std::string::npos) << read.reason;
        // Drops the three dots and compares the start alone, so that the rest of the JSON
        // library's message may differ.
        if (c.reason.ends_with("...")) {
            EXPECT_TRUE(read.reason.starts_with(c.reason.substr(0, c.reason.size() - 3)))
                << read.reason;
        } else {
            EXPECT_EQ(read.reason, c.reason);
        }
    }
}

// Numbers are read from their digits: a token is taken only when it is
// exactly an integer in 0..2^32-1, however it is written.
TEST(JsonForm, NumbersAreExactIntegers) {
    // A double would hide some of these: 2048.0000000000001 and 4294967295.0000001 round to whole
    // numbers and 1e-400 becomes 0, yet all three must be refused. By its digits 42949672.95e2 is
    // 4294967295, the largest value taken, and minus zero counts as 0.
    const struct {
        const char* token;
        std::optional<uint32_t> value;
    } cases[] = {
        {"2048", 2048},
        {"2048.0", 2048},
        {"2.048e3", 2048},
        {"2048000e-3", 2048},
        {"20480E-1", 2048},
        {"0.2048e+4", 2048},
        {"-0", 0},
        {"-0.0e5", 0},
        {"0e-400", 0},
        {"4294967295", 4294967295u},
        {"4294967295.000", 4294967295u},
        {"42949672.95e2", 4294967295u},
        {"2048.0000000000001", std::nullopt},
        {"4294967295.0000001", std::nullopt},
        {"4294967296", std::nullopt},
        {"4294967296.0", std::nullopt},
        {"1e-400", std::nullopt},
        {"1e10", std::nullopt},
        {"1e999999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"-1.0", std::nullopt},
        {"0.5", std::nullopt},
        {"18446744073709551616", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        Json document = BaseDocument();
        // The first partition's blklen is 4096, so with 1 here the search text below is found in
        // partition 1 and nowhere before it.
        document["partitions"][1]["blklen"] = 1;
        std::string text = document.dump();
        const std::string field = "\"blklen\":1";
        const std::size_t at = text.find(field);
        ASSERT_NE(at, std::string::npos);
        // The token goes in as text, because a Json value would write the number in its own way:
        // 2.048e3 would come out as 2048.0.
        text.replace(at, field.size(), "\"blklen\":" + std::string(c.token));
        PitHdr header;
        std::vector<PitItem> items;
        const JsonReadResult read = ReadJsonDocument(text, header, items);
        if (c.value) {
            ASSERT_TRUE(read) << read.reason;
            EXPECT_EQ(items.at(1).blklen, *c.value);
        } else {
            EXPECT_EQ(read.reason,
                      "partition 1: field \"blklen\" is not an integer in 0..4294967295");
        }
    }
    // A number of 100,000 digits is refused like any other, and not echoed.
    Json document = BaseDocument();
    std::string text = document.dump();
    const std::string magic = "\"magic\":";
    // The nines go in front of the digits already there, so the token stays one number. Comparing
    // the whole reason shows that none of them is quoted.
    text.insert(text.find(magic) + magic.size(), std::string(100000, '9'));
    PitHdr header;
    std::vector<PitItem> items;
    EXPECT_EQ(ReadJsonDocument(text, header, items).reason,
              "header: field \"magic\" is not an integer in 0..4294967295");
}

// The document ends where its object ends: nothing but blanks may follow,
// and a zero byte does not end it early.
TEST(JsonForm, NothingButBlanksAfterTheDocument) {
    const std::string document = BaseDocument().dump();
    const struct {
        const char* name;
        // A std::string and not a char pointer, as the cases with a zero byte need the length
        // given: a pointer's text would end at the zero.
        std::string after;
        bool ok;
    } cases[] = {
        {"nothing", "", true},
        {"blanks", " \r\n\t\n", true},
        {"a second object", "{}", false},
        {"text", " x", false},
        {"a zero byte", std::string("\0", 1), false},
        {"text after a zero byte", std::string("\0garbage", 8), false},
        {"a zero byte after blanks", std::string("\n\0{}", 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PitHdr header;
        std::vector<PitItem> items;
        const JsonReadResult read = ReadJsonDocument(document + c.after, header, items);
        EXPECT_EQ(bool(read), c.ok) << read.reason;
        if (!c.ok) {
            EXPECT_TRUE(read.reason.starts_with("not a JSON document: ")) << read.reason;
        }
    }
    PitHdr header;
    std::vector<PitItem> items;
    // Bytes are counted from 1 here: the zero comes right after document.size() bytes, so its
    // place is that size plus one.
    EXPECT_EQ(ReadJsonDocument(document + std::string("\0x", 2), header, items).reason,
              "not a JSON document: a zero byte at byte " + std::to_string(document.size() + 1));
}

// A reason quotes at most a short excerpt of what the input holds.
TEST(JsonForm, ReasonsQuoteShortExcerpts) {
    const std::string long_key(100000, 'k');
    const std::string long_token = "t" + std::string(100000, 'r') + "ue";
    const struct {
        const char* name;
        std::string text;
        std::string start;  // the reason starts so
    } cases[] = {
        {"an unknown key", R"({"header":{")" + long_key + R"(":1}})",
         "header: unknown field \"" + std::string(40, 'k') + "...\""},
        {"an unknown top key", R"({")" + long_key + R"(":1})",
         "unknown field \"" + std::string(40, 'k') + "...\" in the document"},
        {"a long bad literal", R"({"header":)" + long_token + "}",
         "not a JSON document: parse error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PitHdr header;
        std::vector<PitItem> items;
        const JsonReadResult read = ReadJsonDocument(c.text, header, items);
        EXPECT_TRUE(read.reason.starts_with(c.start)) << read.reason.substr(0, 200);
        EXPECT_LT(read.reason.size(), 200u);
    }
}

// Each character up to U+00FF becomes one byte of the field: U+00FF takes two bytes of UTF-8 in
// the document and comes back as the single byte 0xFF.
TEST(JsonForm, TextsMayHoldEveryCharacterUpToFF) {
    Json document = BaseDocument();
    // The length 3 keeps the zero, at which a plain literal would end. The reader does not stop
    // there either: B lands at index 2, although the writer would cut such a name at the zero.
    document["partitions"][0]["partname"] = std::string("A\0B", 3);  // written as "A\u0000B"
    document["partitions"][0]["partfile"] = "\u00ff\u0080\t";
    document["header"]["opt"] = -0.0;
    PitHdr header;
    std::vector<PitItem> items;
    ASSERT_TRUE(ReadJsonDocument(document.dump(), header, items));
    EXPECT_EQ(header.opt, 0u);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].partname[0], 'A');
    EXPECT_EQ(items[0].partname[1], 0);
    EXPECT_EQ(items[0].partname[2], 'B');
    EXPECT_EQ(items[0].partfile[0], 0xFF);
    EXPECT_EQ(items[0].partfile[1], 0x80);
    EXPECT_EQ(items[0].partfile[2], '\t');
}

}  // namespace
