// Writes the seed corpora of the fuzz targets: files made from our own
// fixtures, and hand-made bad inputs. Run from the build folder:
//   make_fuzz_seeds SOURCE/fuzz/corpus
// Each target's seeds go to a folder named after the target.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/pit_file.h"
#include "core/text_codec.h"
#include "package_fixtures.h"
#include "pit_fixtures.h"
#include "render/json_writer.h"
#include "render/xml_writer.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Creates missing parent folders first, so the corpus root need not exist. An existing seed of the
// same name is truncated and rewritten, while other files in the folder stay, so a seed that is
// renamed here leaves its old file behind.
void Write(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Shifts and masks put the low byte first whatever the host's byte order, so 0xFFFE becomes FE FF.
// No byte order mark is added, and each code unit is taken alone, so an unpaired surrogate such as
// 0xD800 goes through unchanged as 00 D8.
Bytes Utf16LeBytes(std::u16string_view text) {
    Bytes bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// The header is passed on as it stands, its count included, so a caller that gives only some of a
// table's rows must set the count first, as XmlSeeds does.
std::u16string XmlOf(const PitHdr& header, const std::vector<PitItem>& items) {
    PitXml xml;
    xml.header = header;
    xml.items = items;
    return ProcessXmlMake(xml);
}

// PIT files: good ones of our fixtures, and files that break the reader's
// assumptions (short, cut inside a record, count past the end, negative count).
std::vector<std::pair<std::string, Bytes>> PitSeeds() {
    const PitTable typical = fixtures::TypicalEmmcTable();
    const fixtures::OddTable odd = fixtures::OddCasesTable();
    // The fixed seed makes the generator give the same numbers on each run, so random4.pit does
    // not change when the corpus is written again.
    std::mt19937 rng(7);
    const PitTable random = fixtures::RandomTable(rng, 4);
    const Bytes typical_bytes = fixtures::FileBytes(typical.Header(), typical.Rows());

    // The cuts are counted from the file layout, a 28-byte header followed by 132-byte records. 27
    // bytes is one short of a header; 28 + 264 + 61 = 353 bytes holds the header, two whole
    // records and 61 bytes of a third. The typical table must therefore have at least three rows,
    // or the end iterator would pass the end of the vector.
    std::vector<std::pair<std::string, Bytes>> seeds = {
        {"typical.pit", typical_bytes},
        {"odd.pit", fixtures::FileBytes(odd.header, odd.records)},
        {"random4.pit", fixtures::FileBytes(random.Header(), random.Rows())},
        {"header_only.pit", fixtures::FileBytes(typical.Header(), {})},
        {"short27.pit", Bytes(typical_bytes.begin(), typical_bytes.begin() + 27)},
        {"cut_in_record.pit",
         Bytes(typical_bytes.begin(), typical_bytes.begin() + 28 + 132 * 2 + 61)},
    };
    PitHdr header = typical.Header();
    const std::vector<PitItem> two(typical.Rows().begin(), typical.Rows().begin() + 2);
    // The largest count that is still positive as a signed 32-bit number. Only two records follow,
    // so a reader has to stop at the data present and not at the count.
    header.count = 0x7FFFFFFF;
    seeds.emplace_back("huge_count.pit", fixtures::FileBytes(header, two));
    // Read as a signed 32-bit number this is -2147483647. The PIT reader target expects no records
    // from such a file, although two whole ones follow the header.
    header.count = 0x80000001;
    seeds.emplace_back("negative_count.pit", fixtures::FileBytes(header, two));
    return seeds;
}

// XML texts: the writer's documents of our fixtures, and hand-made documents
// that each fail (or pass) one step of the reader.
std::vector<std::pair<std::string, std::u16string>> XmlSeeds() {
    const PitTable typical = fixtures::TypicalEmmcTable();
    const fixtures::OddTable odd = fixtures::OddCasesTable();
    PitHdr odd_header = odd.header;
    // Only the kept rows go into the document, so the count is set to their number and no longer
    // to that of all the odd records.
    odd_header.count = static_cast<uint32_t>(odd.kept.size());
    const std::vector<PitItem> first(typical.Rows().begin(), typical.Rows().begin() + 1);
    PitHdr one = typical.Header();
    one.count = 1;
    const std::u16string small = XmlOf(one, first);

    // In entities.xml both character references stand for A, so project_name reads AA, and
    // partfile names an external entity. In entity_expansion.xml the entity a has 10 characters
    // and each further one repeats the last 8 times: 80, 640, then 5120 for d. non_characters.xml
    // holds U+FFFE and an unpaired surrogate. namespaces.xml puts prefixed elements beside plain
    // ones of the same local name, so a reader that ignores the namespace would take the wrong
    // ones.
    std::vector<std::pair<std::string, std::u16string>> seeds = {
        {"typical.xml", XmlOf(typical.Header(), typical.Rows())},
        {"odd.xml", XmlOf(odd_header, odd.kept)},
        {"one_item.xml", small},
        {"not_well_formed.xml", small.substr(0, small.size() / 2)},
        {"unescaped_ampersand.xml",
         u"<PIT><PITHEADER><info magic=\"0x12349876\" count=\"0x01\" ap_vendor=\"A&B\" "
         u"project_name=\"P\" opt=\"\"/></PITHEADER><PIT_ITEMS/></PIT>"},
        {"nested_and_comments.xml",
         u"<root><!-- c --><PIT><!-- in PIT --><PITHEADER/><PIT_ITEMS><!-- x --></PIT_ITEMS></PIT>"
         u"<PIT/></root>"},
        {"entities.xml",
         u"<!DOCTYPE PIT [<!ENTITY n \"BOOT\"><!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         u"<PIT><PITHEADER><info magic=\"0x12349876\" count=\"1\" ap_vendor=\"&n;\" "
         u"project_name=\"&#x41;&#65;\" opt=\"0x1\"/></PITHEADER><PIT_ITEMS><item "
         u"image_type=\"AP\" "
         u"device_type=\"eMMC\" partition_id=\"1\" part_type=\"Data\" fs_type=\"Ext4\" "
         u"offset=\"0\" "
         u"blklen=\"1\" blksize=\"0\" filesize=\"0\" partname=\"&n;&amp;\" partfile=\"&x;\" "
         u"deltaname=\"\"/></PIT_ITEMS></PIT>"},
        {"entity_expansion.xml",
         u"<!DOCTYPE PIT [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
         u"<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         u"<PIT><PITHEADER><info magic=\"0x12349876\" count=\"1\" ap_vendor=\"&d;\" "
         u"project_name=\"x\" opt=\"\"/></PITHEADER></PIT>"},
        {"bad_type_name.xml",
         u"<PIT><PITHEADER><info magic=\"12349876\" count=\"0x01\" ap_vendor=\"V\" "
         u"project_name=\"P\" opt=\"\"/></PITHEADER><PIT_ITEMS><item image_type=\"ap\" "
         u"device_type=\"MMC\" partition_id=\"1\" part_type=\"UNKNOWN\" fs_type=\"UNKNOWN\" "
         u"offset=\"1\" blklen=\"1\" blksize=\"1\" filesize=\"1\" partname=\"\" partfile=\"\" "
         u"deltaname=\"\"/></PIT_ITEMS></PIT>"},
        {"non_characters.xml", u"<PIT a=\"\uFFFE\xD800\"><PITHEADER/></PIT>"},
        {"namespaces.xml",
         u"<r xmlns:p=\"urn:p\"><p:PIT/><PIT "
         u"p:x=\"1\"><p:PITHEADER/><PITHEADER><p:info/></PITHEADER>"
         u"<PIT_ITEMS><p:item/></PIT_ITEMS></PIT></r>"},
    };
    return seeds;
}

// JSON documents: the writer's documents of a few rows of our fixtures, and
// hand-made documents that each break one rule of the reader.
std::vector<std::pair<std::string, std::string>> JsonSeeds() {
    const PitTable typical = fixtures::TypicalEmmcTable();
    const fixtures::OddTable odd = fixtures::OddCasesTable();
    PitTable odd_table;
    odd_table.SetHeader(odd.header);
    for (const PitItem& item : odd.kept) odd_table.AppendRow(item);
    const std::string one = MakeJsonDocument(typical, {0});
    // The raw strings keep the backslashes, so the JSON reader itself meets the escapes: a quote
    // inside a string and a zero character between A and B. 2048.0 is a whole number written with
    // a fraction, and row and names are extra members, the latter nested.
    const std::string body =
        R"({"header":{"magic":305436790,"count":1,"ap_vendor":"\u00ff\"","project_name":"","opt":0},)"
        R"("partitions":[{"image_type":0,"device_type":2,"partition_id":1,"part_type":5,)"
        R"("fs_type":5,"offset":0,"blklen":2048.0,"blksize":0,"filesize":0,)"
        R"("partname":"A\u0000B","partfile":"","deltaname":"","row":"x","names":[{"a":[1,{}]}]}]})";
    // Each variant edits its own copy of body, and the lengths given to replace must match the
    // text found: 6 for 2048.0 and 11 for the offset member with its comma. For twice.json only
    // the opening quote of offset is replaced, which puts a blklen before it while the original
    // one still follows. The odd table needs at least one row, as RowCount() - 1 would wrap on
    // zero.
    return {
        {"one_row.json", one},
        {"empty.json", MakeJsonDocument(typical, {})},
        {"odd_rows.json", MakeJsonDocument(odd_table, {0, odd_table.RowCount() - 1})},
        {"hand_made.json", body},
        {"negative.json", std::string(body).replace(body.find("2048.0"), 6, "-1")},
        {"missing_field.json", std::string(body).replace(body.find("\"offset\":0,"), 11, "")},
        {"twice.json", std::string(body).replace(body.find("\"offset\""), 1, "\"blklen\":1,\"")},
        {"cut.json", one.substr(0, one.size() / 2)},
        {"not_an_object.json", "[{\"header\":{}}]"},
        {"bom.json", "\xEF\xBB\xBF {\"header\":[],\"partitions\":{}}"},
    };
}

// Sparse images of small blocks and LZ4 frames, whole and broken, made by
// the package tests' writers. The sparse walk's input starts with the piece
// size; the LZ4 reader's with the limit (2 bytes) and the piece size, and
// without the frame's magic, which the target puts back.
std::vector<std::pair<std::string, Bytes>> SparseSeeds() {
    const SparseHeader header{16, 10};
    // The chunks add up to the header's total: 2 + 3 + 4 + 0 + 1 = 10 blocks. Change one and the
    // other must follow, or this is no longer the good image.
    const Bytes whole =
        SparseImage(header, {{kRaw, 2}, {kFill, 3}, {kDontCare, 4}, {kCrc, 0}, {kRaw, 1}});
    Bytes cut = whole;
    // The last chunk is one raw block of 16 bytes, so dropping 5 bytes ends the image inside chunk
    // data, not at a chunk boundary.
    cut.resize(cut.size() - 5);
    // short_of_total has chunks for 5 of its 11 blocks. The type 0xCAC5 is one past the four chunk
    // types of the Android sparse format, 0xCAC1 to 0xCAC4.
    return {
        {"whole", whole},
        {"cut", cut},
        {"short_of_total", SparseImage({16, 11}, {{kRaw, 2}, {kFill, 3}})},
        {"unknown_type", SparseImage({16, 1}, {{0xCAC5, 1, 12, Bytes{}}})},
    };
}

std::vector<std::pair<std::string, Bytes>> Lz4Seeds() {
    const Bytes content = Pattern(3000, 9);
    const Bytes sparse = SparseImage({16, 10}, {{kRaw, 2}, {kDontCare, 8}});
    Bytes cut = Lz4Frame(content);
    cut.resize(cut.size() - 7);
    // lying_size states 2000 bytes for a content of 3000. The sparse seed wraps a sparse image, so
    // that the target also gets past the plain LZ4 kind.
    return {
        {"raw", Lz4Frame(content)},
        {"no_size", Lz4Frame(content, false)},
        {"lying_size", Lz4Frame(content, true, 2000)},
        {"sparse", Lz4Frame(sparse)},
        {"cut", cut},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }
    const fs::path root = argv[1];
    // These targets take the PIT bytes with nothing in front, so one set of seeds serves them all.
    for (const auto& [name, bytes] : PitSeeds()) {
        Write(root / "pit_reader_fuzz", name, bytes);
        Write(root / "pit_roundtrip_fuzz", name, bytes);
        Write(root / "xml_roundtrip_fuzz", name, bytes);
        Write(root / "layout_check_fuzz", name, bytes);
    }
    // The SVG writer: a title's length and bytes, a width byte, then the table.
    const std::string titles[] = {"sample.pit", "R&D </title><script>x</script>\x01\x7f.pit"};
    for (const auto& [name, bytes] : PitSeeds()) {
        for (std::size_t t = 0; t < 2; ++t) {
            // The title's length has to fit in this one byte, so a title may have at most 255
            // bytes. For sample.pit the input starts with 10, then the ten characters, then the
            // width byte 170.
            Bytes input = {static_cast<uint8_t>(titles[t].size())};
            input.insert(input.end(), titles[t].begin(), titles[t].end());
            input.push_back(static_cast<uint8_t>(t == 0 ? 170 : 3));
            input.insert(input.end(), bytes.begin(), bytes.end());
            Write(root / "svg_writer_fuzz", name + (t == 0 ? "" : "_hostile_title"), input);
        }
    }
    // Settings files as the window writes them, and as hands and other programs leave them.
    const std::pair<const char*, std::string> settings[] = {
        {"window_and_recent.ini",
         "[RECENT]\nFILE_0=/home/user/firmware/sample.pit\nFILE_1=/tmp/a.pit\n\n[WINDOW]\n"
         "GEOMETRY=10,20,1100,700\nMAXIMIZED=0\nCOLUMNS=0,120,0,80\n\n[LAYOUT_MAP]\nvisible=1\n"},
        {"crlf_and_comments.ini",
         "; written by hand\r\n[window]\r\n  geometry = -5,0,800,600\r\n# note\r\n"
         "[Recent]\r\nFILE_3=/x.pit\r\n"},
        {"gaps_duplicates.ini",
         "[RECENT]\nFILE_5=/five.pit\nFILE_0=/zero.pit\nFILE_0=/again.pit\nFILE_1=INVALID_VALUE\n"
         "[RECENT]\nFILE_2=/second_section.pit\n"},
        {"odd_values.ini",
         "[WINDOW]\nGEOMETRY=1,2,0,4\nCOLUMNS=,1\nMAXIMIZED=yes\n[LAYOUT_MAP]\nvisible=0\n"
         "key=value=more\n[ no end\n"},
    };
    for (const auto& [name, text] : settings)
        Write(root / "settings_reader_fuzz", name, TextBytes(text));
    for (const auto& [name, bytes] : SparseSeeds()) {
        // The target takes the piece size as this byte % 37 + 1, so 7 gives pieces of 8 bytes.
        Bytes input = {7};
        input.insert(input.end(), bytes.begin(), bytes.end());
        Write(root / "sparse_walk_fuzz", name, input);
    }
    for (const auto& [name, bytes] : Lz4Seeds()) {
        // The first two bytes are the limit, high byte first: 0x1000 is 4096, enough for the 3000
        // bytes of content. The third gives pieces of 13 % 61 + 1 = 14 bytes.
        Bytes input = {0x10, 0x00, 13};
        // Skips the 4 magic bytes. Left in, they would follow the magic that the target adds and
        // be read as the frame's header.
        input.insert(input.end(), bytes.begin() + 4, bytes.end());
        Write(root / "lz4_size_fuzz", name, input);
    }
    for (const auto& [name, text] : JsonSeeds())
        Write(root / "json_reader_fuzz", name, TextBytes(text));
    // --rows lists after one byte that gives the table's row count.
    const std::pair<const char*, std::string> rows[] = {
        {"one_row",
         "\x1F"
         "5"},
        {"rows_and_ranges",
         "\x1F"
         "0,2-5,3,30"},
        {"past_the_end",
         "\x03"
         "1,3"},
        {"reversed_range",
         "\x1F"
         "5-2"},
        {"open_range",
         "\x1F"
         "2-"},
        {"empty_part",
         "\x1F"
         "1,,2"},
        {"nineteen_digits",
         "\xFF"
         "0-9999999999999999999"},
        {"twenty_digits",
         "\xFF"
         "18446744073709551616"},
        {"sign_and_space",
         "\x1F"
         "+1, 2"},
    };
    // The count byte is a literal of its own because a hex escape would swallow the digits after
    // it. 0x1F gives 31 rows, so row 30 is the last one; with 0x03, row 3 does not exist. The
    // 19-digit number fits in 64 bits, while the 20-digit one is 2^64, one more than fits.
    for (const auto& [name, text] : rows) Write(root / "rows_parser_fuzz", name, TextBytes(text));
    // The same texts go to both XML targets, so each case is tried in both encodings.
    for (const auto& [name, text] : XmlSeeds()) {
        Write(root / "xml_reader_utf8_fuzz", name, TextBytes(ToUtf8(text)));
        Write(root / "xml_reader_utf16_fuzz", name, Utf16LeBytes(text));
    }
    return 0;
}
