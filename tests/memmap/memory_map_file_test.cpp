// The workbook file: its name, the atomic write, the failure of the write
// phase, and the worksheet and styles parts against checked-in copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "memmap/memory_map.h"
#include "memmap_cases.h"
#include "test_dir.h"
#include "zip_entry.h"

namespace {

std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(MemoryMapFileName, AddsXlsxWhenTheNameHasNoExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"map", "map.xlsx"},
        {"/tmp/out/map", "/tmp/out/map.xlsx"},
        {"/tmp/v1.2/map", "/tmp/v1.2/map.xlsx"},
        {"dir/.map", "dir/.map.xlsx"},
        {"map.xlsx", "map.xlsx"},
        {"map.xls", "map.xls"},
        {"map.XLSX", "map.XLSX"},
        {"/tmp/map.txt", "/tmp/map.txt"},
        {"dir/", "dir/"},
        {"", ""},
    };
    for (const auto& [given, written] : cases) {
        EXPECT_EQ(MemoryMapFileName(given), written) << given;
    }
}

TEST(ExportMemoryMap, WritesTheWorkbookUnderItsName) {
    TestDir dir;
    const auto items = memmap_cases::FourEntries();
    const MemoryMapResult result = ExportMemoryMap(dir.File("map"), items);
    EXPECT_TRUE(result);
    EXPECT_EQ(memmap_cases::Messages(result), "");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"map.xlsx"});
    const auto sheet = ReadZipEntry(dir.File("map.xlsx"), "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(sheet);
    EXPECT_NE(sheet->find("<f>DEC2HEX(G7,8)</f><v>00000022</v>"), std::string::npos);

    // A name that holds a character code in the workbook's "_xHHHH_" form
    // keeps it as text: its underscore is written as "_x005F_".
    const std::vector<PitItem> coded = {memmap_cases::Item("_x0041_", 0, 0, "a_x00e9_b_x12_")};
    ASSERT_TRUE(ExportMemoryMap(dir.File("coded.xlsx"), coded));
    const auto strings = ReadZipEntry(dir.File("coded.xlsx"), "xl/sharedStrings.xml");
    ASSERT_TRUE(strings);
    EXPECT_NE(strings->find("<t>_x005F_x0041_</t>"), std::string::npos);
    EXPECT_NE(strings->find("<t>a_x005F_x00e9_b_x12_</t>"), std::string::npos);
    std::filesystem::remove(dir.File("coded.xlsx"));

    // An existing workbook is replaced whole.
    WriteBytes(dir.File("old.xlsx"), std::vector<uint8_t>(100000, 'x'));
    EXPECT_TRUE(ExportMemoryMap(dir.File("old.xlsx"), {}));
    EXPECT_TRUE(ReadZipEntry(dir.File("old.xlsx"), "xl/worksheets/sheet1.xml"));
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"map.xlsx", "old.xlsx"}));
}

// A target that cannot be written fails the write phase with libxlsxwriter's
// file error and leaves nothing behind.
TEST(ExportMemoryMap, UnwritableTargetFailsTheWritePhase) {
    struct Case {
        const char* label;
        const char* target;  // inside the scratch folder
        const char* reason;
    };
    const Case cases[] = {
        {"missing folder", "missing/map.xlsx", "No such file or directory"},
        {"folder is a file", "file/map.xlsx", "Not a directory"},
        {"target is a folder", "folder.xlsx", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDir dir;
        WriteBytes(dir.File("file"), {'f'});
        std::filesystem::create_directory(dir.File("folder.xlsx"));
        const auto before = Listing(dir.Path());
        const MemoryMapResult result =
            ExportMemoryMap(dir.File(c.target), memmap_cases::FourEntries());
        EXPECT_FALSE(result);
        EXPECT_EQ(memmap_cases::Messages(result),
                  std::string("Excel write fail\r\nError 0x00000002; (Error "
                              "creating output xlsx file. Usually a permissions "
                              "error. (") +
                      c.reason + "))\r\n");
        EXPECT_EQ(Listing(dir.Path()), before);
        EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder.xlsx")));
    }
}

// The worksheet and styles parts of a workbook with a fixed date equal the
// checked-in copies: cell types, cached formula results, merges, widths,
// heights, fonts, fills and borders.
TEST(ExportMemoryMap, WorkbookPartsMatchTheirGoldenCopies) {
    TestDir dir;
    const std::string path = dir.File("map.xlsx");
    ASSERT_EQ(memmap_cases::Messages(
                  RunMemoryMapExport(path, memmap_cases::FourEntries(), memmap_cases::kDate)),
              "");
    for (const char* part : {"sheet1.xml", "styles.xml"}) {
        SCOPED_TRACE(part);
        const std::string member =
            std::string(part) == "sheet1.xml" ? "xl/worksheets/sheet1.xml" : "xl/styles.xml";
        const auto text = ReadZipEntry(path, member);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, ReadText(std::string(VARN_MEMMAP_GOLDEN_DIR) + "/" + part));
    }
}
