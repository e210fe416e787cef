// A real spreadsheet reads our workbooks: LibreOffice Calc, headless, with
// recalculation on load, converts them to CSV, and the figures it computes
// must equal the results stored in the files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "memmap/memory_map.h"
#include "memmap_cases.h"
#include "pit_fixtures.h"
#include "test_dir.h"
#include "zip_entry.h"

namespace {

// Makes LibreOffice recalculate xlsx formulas on load instead of showing
// the results stored in the file.
constexpr const char* kRecalculateOnLoad =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)";

using Grid = std::vector<std::vector<std::string>>;

// Comma-separated rows; quoted fields may hold commas, quotes and line breaks.
Grid ParseCsv(const std::string& text) {
    // Starts with one empty row so that grid.back() is valid from the first character on.
    Grid grid(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a""b" reads as a"b. The extra step
            // skips the second quote, which would otherwise close the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            grid.back().push_back(field);
            field.clear();
        } else if (c == '\n') {
            // A blank line still yields a row, holding one empty field, so grid rows stay in step
            // with the sheet's row numbers.
            grid.back().push_back(field);
            field.clear();
            grid.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    // Closes a last line that has no line break. The second test keeps a trailing empty field:
    // "a," gives two cells.
    if (!field.empty() || !grid.back().empty()) grid.back().push_back(field);
    // A final line break has already opened another row; dropping it leaves no extra row, and
    // empty text gives an empty grid.
    if (grid.back().empty()) grid.pop_back();
    return grid;
}

// Takes a cell as the sheet names it, with rows from 1: ('B', 3) is grid[2][1]. A cell outside the
// grid reads as empty text, so short rows need no special care.
std::string At(const Grid& grid, char column, int row) {
    const auto r = static_cast<std::size_t>(row - 1);
    const auto c = static_cast<std::size_t>(column - 'A');
    if (r >= grid.size() || c >= grid[r].size()) return {};
    return grid[r][c];
}

// The stored value of every cell that has one, from the worksheet part.
std::map<std::string, std::string> StoredValues(const std::string& sheet_xml) {
    std::map<std::string, std::string> values;
    // The formula is optional and skipped, so a cell with <f>A1+1</f><v>6</v> yields 6. Cells
    // without a value directly after it do not match and get no entry. The text is kept as it
    // stands in the XML.
    static const std::regex kCell(
        R"re(<c r="([A-Z]+[0-9]+)"[^>]*>(?:<f>[^<]*</f>)?<v>([^<]*)</v>)re");
    for (auto it = std::sregex_iterator(sheet_xml.begin(), sheet_xml.end(), kCell);
         it != std::sregex_iterator(); ++it) {
        values[(*it)[1]] = (*it)[2];
    }
    return values;
}

std::string Cell(char column, int row) { return column + std::to_string(row); }

// The tolerance is relative above 1 and absolute below it: a stored 2000 allows a difference of
// 2e-9, a stored 0 allows 1e-12. Empty text is refused first, because strtod would read it as 0
// and match a stored 0. A failed ASSERT leaves only this helper, and the caller goes on.
void ExpectSameNumber(const std::string& computed, const std::string& stored) {
    ASSERT_FALSE(computed.empty());
    ASSERT_FALSE(stored.empty());
    const double a = std::strtod(computed.c_str(), nullptr);
    const double b = std::strtod(stored.c_str(), nullptr);
    EXPECT_LE(std::fabs(a - b), 1e-12 * std::max(1.0, std::fabs(b)))
        << "computed " << computed << ", stored " << stored;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool HaveSoffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// The name is the stem of both in/<name>.xlsx and out/<name>.csv and goes unquoted into the shell
// command, so it must be unique and a plain word.
struct Workbook {
    std::string name;
    std::vector<PitItem> items;
};

}  // namespace

// Works in three stages: export every workbook, convert them all in one run, then compare each CSV
// with the values stored in its xlsx.
TEST(LibreOffice, ComputesTheFiguresWeStored) {
    if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed (libreoffice-calc-nogui)";
    TestDir dir;
    const std::filesystem::path root = dir.Path();
    // LibreOffice gets its own profile, config, cache and runtime directories here, so settings of
    // the user running the test do not affect the result.
    for (const char* sub : {"in", "out", "profile/user", "config", "cache", "runtime"}) {
        std::filesystem::create_directories(root / sub);
    }
    // The XDG rules want the runtime directory to be accessible to its owner alone.
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    // The temporary stream closes at the end of the statement, so the setting is on disk before
    // LibreOffice starts with this profile.
    std::ofstream(root / "profile/user/registrymodifications.xcu") << kRecalculateOnLoad;

    const PitTable typical = fixtures::TypicalEmmcTable();
    // "empty" leaves only the summary figures to check. "names" holds texts a spreadsheet might
    // reinterpret: _x0041_ is the xlsx escape for the letter A, 007 could lose its zeros, and =1+1
    // could become a formula.
    const std::vector<Workbook> books = {
        {"four", memmap_cases::FourEntries()},
        {"typical", typical.Rows()},
        {"odd", fixtures::OddCasesTable().kept},
        {"empty", {}},
        {"names",
         {memmap_cases::Item("_x0041_", 1, 2, "=1+1"), memmap_cases::Item("007", 3, 4, "2024-5-9"),
          memmap_cases::Item("-5", 5, 6, "x_x00e9_y")}},
    };
    // After the cd, the relative in/, out and soffice.log paths all resolve inside the test
    // directory.
    std::string command = "cd '" + root.string() + "' && XDG_CONFIG_HOME='" +
                          (root / "config").string() + "' XDG_CACHE_HOME='" +
                          (root / "cache").string() + "' XDG_RUNTIME_DIR='" +
                          (root / "runtime").string() + "' soffice -env:UserInstallation=file://" +
                          (root / "profile").string() + " --headless --convert-to csv --outdir out";
    for (const Workbook& book : books) {
        const std::string path = (root / "in" / (book.name + ".xlsx")).string();
        ASSERT_EQ(memmap_cases::Messages(RunMemoryMapExport(path, book.items, memmap_cases::kDate)),
                  "")
            << book.name;
        command += " in/" + book.name + ".xlsx";
    }
    command += " > soffice.log 2>&1";
    // One start of LibreOffice for all workbooks: each start costs seconds.
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(root / "soffice.log");

    for (const Workbook& book : books) {
        SCOPED_TRACE(book.name);
        const auto sheet_xml = ReadZipEntry((root / "in" / (book.name + ".xlsx")).string(),
                                            "xl/worksheets/sheet1.xml");
        ASSERT_TRUE(sheet_xml);
        const auto stored = StoredValues(*sheet_xml);
        const std::filesystem::path csv = root / "out" / (book.name + ".csv");
        // Checked for each book, as the exit status covers the whole run and does not tell which
        // files were written.
        ASSERT_TRUE(std::filesystem::exists(csv)) << ReadText(root / "soffice.log");
        const Grid grid = ParseCsv(ReadText(csv));

        EXPECT_EQ(At(grid, 'B', 3), "2024-05-09");
        // The title contains a line break, so this also depends on ParseCsv keeping breaks inside
        // quotes; otherwise the rows below would shift.
        EXPECT_EQ(At(grid, 'F', 5), "first sector \nnumber(HEX)");
        const int n = static_cast<int>(book.items.size());
        for (int i = 0; i < n; ++i) {
            // Items start at row 7, so four of them fill rows 7 to 10 and the summary loop below
            // covers 12 to 15.
            const int r = i + 7;
            SCOPED_TRACE(r);
            // Names read back as the text they are, never as a formula,
            // number, date or character code (all names here are ASCII).
            if (book.name == "names") {
                const PitItem& item = book.items[static_cast<std::size_t>(i)];
                EXPECT_EQ(At(grid, 'B', r), reinterpret_cast<const char*>(item.partname.data()));
                EXPECT_EQ(At(grid, 'K', r), reinterpret_cast<const char*>(item.partfile.data()));
            }
            char hex[16];
            // Eight digits with leading zeros, so 0x22 is expected as 00000022. The stored text is
            // checked against the item first, then LibreOffice's result against the stored text.
            std::snprintf(hex, sizeof hex, "%08X", book.items[static_cast<std::size_t>(i)].offset);
            EXPECT_EQ(stored.at(Cell('F', r)), hex);
            EXPECT_EQ(At(grid, 'F', r), stored.at(Cell('F', r)));
            ExpectSameNumber(At(grid, 'I', r), stored.at(Cell('I', r)));
        }
        for (int t = n + 8; t <= n + 11; ++t) {
            SCOPED_TRACE(t);
            ExpectSameNumber(At(grid, 'D', t), stored.at(Cell('D', t)));
            // Column C is compared with the stored value of D, so both columns must come to the
            // same figure.
            ExpectSameNumber(At(grid, 'C', t), stored.at(Cell('D', t)));
        }
    }
}
