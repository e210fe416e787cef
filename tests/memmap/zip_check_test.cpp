// The read-back of a finished workbook: a whole workbook passes; every cut,
// a changed byte in any member, and an XML part cut short but stored with a
// matching CRC (what a failed write of the library's temporary part gives)
// are caught.
#include "memmap/zip_check.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "memmap/memory_map.h"
#include "memmap_cases.h"
#include "test_dir.h"

namespace {

// Checks `bytes` as a file in memory.
FileResult CheckBytes(const std::vector<uint8_t>& bytes) {
    const int fd = memfd_create("workbook", MFD_CLOEXEC);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        return FileResult::Failure("memfd");
    }
    const FileResult result = CheckZipFile(fd);
    close(fd);
    return result;
}

void Put(std::vector<uint8_t>& out, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A zip file of stored members, each with the CRC of what it holds.
std::vector<uint8_t> StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> directory;
    for (const auto& [name, data] : members) {
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<uint32_t>(out.size());
        const auto size = static_cast<uint32_t>(data.size());
        const auto name_size = static_cast<uint32_t>(name.size());
        Put(out, 0x04034b50, 4);
        Put(out, 20, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 4);
        Put(out, crc, 4), Put(out, size, 4), Put(out, size, 4);
        Put(out, name_size, 2), Put(out, 0, 2);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());
        Put(directory, 0x02014b50, 4);
        Put(directory, 20, 2), Put(directory, 20, 2), Put(directory, 0, 2), Put(directory, 0, 2);
        Put(directory, 0, 4), Put(directory, crc, 4), Put(directory, size, 4);
        Put(directory, size, 4), Put(directory, name_size, 2), Put(directory, 0, 2);
        Put(directory, 0, 2), Put(directory, 0, 2), Put(directory, 0, 2), Put(directory, 0, 4);
        Put(directory, offset, 4);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    const auto directory_offset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    const auto count = static_cast<uint32_t>(members.size());
    Put(out, 0x06054b50, 4), Put(out, 0, 2), Put(out, 0, 2), Put(out, count, 2);
    Put(out, count, 2), Put(out, static_cast<uint32_t>(directory.size()), 4);
    Put(out, directory_offset, 4), Put(out, 0, 2);
    return out;
}

uint32_t Le(const std::vector<uint8_t>& b, std::size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Where each member's local header starts and its data ends, from the
// central directory of a zip file written without a comment.
std::vector<std::pair<std::size_t, std::size_t>> MemberSpans(const std::vector<uint8_t>& zip) {
    const std::size_t end = zip.size() - 22;
    std::size_t at = Le(zip, end + 16, 4);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (uint32_t i = 0; i < Le(zip, end + 10, 2); ++i) {
        const std::size_t local = Le(zip, at + 42, 4);
        const std::size_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
        spans.emplace_back(local, data + Le(zip, at + 20, 4));
        at += 46 + Le(zip, at + 28, 2) + Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
    }
    return spans;
}

TEST(ZipCheck, AWholeWorkbookPassesAndCutsAndChangedBytesFail) {
    TestDir dir;
    const std::string path = dir.File("map.xlsx");
    ASSERT_TRUE(ExportMemoryMap(path, memmap_cases::FourEntries()));
    const std::vector<uint8_t> whole = ReadBytes(path);
    ASSERT_TRUE(CheckBytes(whole));

    // Cuts everywhere, and at every byte of the last kilobyte (the central
    // directory and the end record).
    for (std::size_t size = 0; size < whole.size(); size += size + 1024 < whole.size() ? 61 : 1) {
        const FileResult cut =
            CheckBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + size));
        ASSERT_FALSE(cut) << "cut to " << size << " bytes";
        ASSERT_EQ(cut.reason.rfind("the written workbook does not read back: ", 0), 0u);
    }
    // A changed byte in a member's data, its name, CRC or sizes in either
    // header, or the directory's place.
    std::vector<std::size_t> changed_bytes;
    for (const auto& [local, data_end] : MemberSpans(whole)) {
        for (const std::size_t field : {14, 18, 22, 30}) changed_bytes.push_back(local + field);
        // (The last bytes of deflated data hold the end-of-block code and
        // padding bits, which a reader needs no more once it has every byte
        // of the member and its CRC.)
        for (std::size_t at = data_end - 3; at > local + 30; at -= 13) changed_bytes.push_back(at);
    }
    const std::size_t directory = Le(whole, whole.size() - 22 + 16, 4);
    for (std::size_t at = directory; at < whole.size() - 22; at += 46) {
        for (const std::size_t field : {16, 20, 24, 42, 46}) changed_bytes.push_back(at + field);
        at += Le(whole, at + 28, 2) + Le(whole, at + 30, 2) + Le(whole, at + 32, 2);
    }
    changed_bytes.push_back(whole.size() - 22 + 16);
    for (const std::size_t at : changed_bytes) {
        std::vector<uint8_t> changed = whole;
        changed[at] ^= 0x20;
        EXPECT_FALSE(CheckBytes(changed)) << "byte " << at << " changed";
    }
}

TEST(ZipCheck, XmlPartsMustEndWithTheirRootElement) {
    struct Case {
        const char* label;
        std::string data;
        bool whole;
    };
    const std::string head = "<?xml version=\"1.0\"?>\n<worksheet xmlns=\"x\"><sheetData>";
    const Case cases[] = {
        {"whole", head + "<row r=\"1\"/></sheetData></worksheet>\n", true},
        {"cut in a row", head + "<row r=\"1\"/><row r", false},
        {"cut after an inner end tag", head + "<row r=\"1\"/></sheetData>", false},
        {"empty", "", false},
        {"one empty root", "<?xml version=\"1.0\"?>\n<sst count=\"0\"/>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const FileResult result = CheckBytes(StoredZip({{"[Content_Types].xml", "<Types></Types>"},
                                                        {"xl/worksheets/sheet1.xml", c.data},
                                                        {"xl/media/image1.png", "\x89PNG, cut"}}));
        EXPECT_EQ(result.ok, c.whole);
        if (!c.whole) {
            EXPECT_EQ(result.reason,
                      "the written workbook does not read back: "
                      "xl/worksheets/sheet1.xml is cut short");
        }
    }
}

}  // namespace
