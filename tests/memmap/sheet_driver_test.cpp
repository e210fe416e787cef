// Typed input, range addresses, formula results and the driver's failure
// handling.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "memmap/formula_eval.h"
#include "memmap/memory_map_sheet.h"
#include "memmap/spreadsheet_driver.h"
#include "test_dir.h"

TEST(TypedInput, ReadsAsASpreadsheetDoes) {
    struct Case {
        const char* text;
        InputKind kind;
        double value;
    };
    // Dates count from 1900-1-1 as day 1. 1900-2-28 is 31 + 28 = 59, and the next real day is 61
    // because 60 goes to the phantom one. A date that does not exist, such as 2023-2-29, is not an
    // error but plain text, and so is a number with a leading space. Text and formulas report the
    // value 0.
    const Case cases[] = {
        {"=G7+H7", InputKind::Formula, 0},
        {"=", InputKind::Formula, 0},
        {"512", InputKind::Number, 512},
        {"4294967295", InputKind::Number, 4294967295.0},
        {"-12.5", InputKind::Number, -12.5},
        {"+5", InputKind::Number, 5},
        {"2024-5-9", InputKind::Date, 45421},
        {"2024-05-09", InputKind::Date, 45421},
        {"1900-1-1", InputKind::Date, 1},
        {"1900-2-28", InputKind::Date, 59},
        {"1900-3-1", InputKind::Date, 61},  // after the phantom 1900-02-29
        {"2024-2-29", InputKind::Date, 45351},
        {"2023-2-29", InputKind::Text, 0},
        {"2024-13-1", InputKind::Text, 0},
        {"1899-12-31", InputKind::Text, 0},
        {"1-2", InputKind::Text, 0},
        {"12a", InputKind::Text, 0},
        {".", InputKind::Text, 0},
        {"-", InputKind::Text, 0},
        {" 5", InputKind::Text, 0},
        {"Total", InputKind::Text, 0},
        {"first sector \nnumber", InputKind::Text, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value that no case expects, so a call that leaves it untouched fails, even
        // for text and formulas, whose value is 0.
        double value = -1;
        EXPECT_EQ(ReadTypedInput(c.text, value), c.kind);
        EXPECT_EQ(value, c.value);
    }
}

TEST(RangeAddress, ParsesAndNormalises) {
    struct Case {
        const char* text;
        std::optional<SheetRange> range;
    };
    // A column is one capital letter from A to Z and a row runs from 1 to 1048576. Reversed
    // corners are put in order for both row and column, so K10:B5 equals B5:K10. '[' is the
    // character after 'Z', which is what counting one column too far produces. Spaces, a missing
    // second corner or a third one make the whole address invalid.
    const Case cases[] = {
        {"B3", SheetRange{'B', 3, 'B', 3}},
        {"B5:K10", SheetRange{'B', 5, 'K', 10}},
        {"F7:F6", SheetRange{'F', 6, 'F', 7}},
        {"K10:B5", SheetRange{'B', 5, 'K', 10}},
        {"Z1048576", SheetRange{'Z', 1048576, 'Z', 1048576}},
        {"A0", std::nullopt},
        {"B1048577", std::nullopt},
        {"b3", std::nullopt},
        {"[5", std::nullopt},
        {"AB1", std::nullopt},
        {"B", std::nullopt},
        {"B1:", std::nullopt},
        {" B1", std::nullopt},
        {"B1:C2:D3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRangeAddress(c.text), c.range);
    }
}

TEST(FormulaEvaluator, ComputesTheSheetsFormulas) {
    std::map<CellKey, SheetCell> cells;
    // Gives a cell the kind and value that typed input would have, so "34" is a number and
    // "=G1+H1" a formula. The key is row first, while the arguments name the column first.
    auto put = [&](char column, int row, const char* text) {
        SheetCell cell{column, row, text, InputKind::Text, 0};
        cell.kind = ReadTypedInput(text, cell.value);
        cells[{row, column}] = cell;
    };
    put('G', 1, "34");
    put('G', 2, "4294967295");
    put('H', 1, "4096");
    put('D', 1, "512");
    put('T', 1, "abc");
    put('N', 1, "12");
    put('F', 1, "=G1+H1");
    // X1 and Y1 refer to each other. Evaluating either one has to end with an error instead of
    // recursing without end.
    put('X', 1, "=Y1+1");
    put('Y', 1, "=X1");
    // Set directly, because `put` would read the digits as a number, as it does for N1.
    cells[{2, 'N'}] = SheetCell{'N', 2, "12", InputKind::Text, 0};  // digits kept as text

    // `number` is compared only for numeric results. For text and for errors `text` is compared,
    // an error being its code, such as "#NUM!".
    struct Case {
        const char* formula;
        CellValue::Kind kind;
        double number;
        const char* text;
    };
    using K = CellValue::Kind;
    // 34 is 22 in hexadecimal, padded to eight digits. 4294967296 is 2^32 and needs nine digits,
    // so eight places are too few; 549755813888 is 2^39, one past the largest number DEC2HEX
    // takes. Negative numbers come out as ten digits in two's complement. Operators of equal rank
    // go from left to right: 8/2/2 is 2, not 8, and 1-2-3 is -4, not 2. The minus sign in -G1+1
    // applies to G1 alone, giving -33 rather than -35.
    const Case cases[] = {
        {"=DEC2HEX(G1,8)", K::Text, 0, "00000022"},
        {"=DEC2HEX(G2,8)", K::Text, 0, "FFFFFFFF"},
        {"=DEC2HEX(2147483648,8)", K::Text, 0, "80000000"},
        {"=DEC2HEX(E1,8)", K::Text, 0, "00000000"},
        {"=DEC2HEX(255)", K::Text, 0, "FF"},
        {"=DEC2HEX(-1)", K::Text, 0, "FFFFFFFFFF"},
        {"=DEC2HEX(4294967296,8)", K::Error, 0, "#NUM!"},
        {"=DEC2HEX(549755813888)", K::Error, 0, "#NUM!"},
        {"=DEC2HEX(T1,8)", K::Error, 0, "#VALUE!"},
        {"=H1*D1/1024/1024", K::Number, 2, ""},
        {"=G2*D1/1024/1024", K::Number, 4294967295.0 * 512 / 1024 / 1024, ""},
        {"=G1+H1", K::Number, 4130, ""},
        {"=F1*D1", K::Number, 4130 * 512, ""},
        {"=E1+G1", K::Number, 34, ""},  // an empty cell is 0
        {"=N2*2", K::Number, 24, ""},   // text that reads as a number
        {"=1-2-3", K::Number, -4, ""},
        {"=2*(3+4)", K::Number, 14, ""},
        {"=-G1+1", K::Number, -33, ""},
        {"=8/2/2", K::Number, 2, ""},
        {"=T1+1", K::Error, 0, "#VALUE!"},
        {"=G1/0", K::Error, 0, "#DIV/0!"},
        {"=FOO(1)", K::Error, 0, "#NAME?"},
        {"=G1+", K::Error, 0, "#NAME?"},
        {"=(G1", K::Error, 0, "#NAME?"},
        {"=X1", K::Error, 0, "#VALUE!"},  // circular
    };
    // One evaluator serves all the cases in turn, so an error in one formula must not affect the
    // result of the next.
    FormulaEvaluator evaluator(cells);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const CellValue value = evaluator.Evaluate(c.formula);
        EXPECT_EQ(value.kind, c.kind);
        if (c.kind == K::Number) {
            EXPECT_DOUBLE_EQ(value.number, c.number);
        } else {
            EXPECT_EQ(value.text, c.text);
        }
    }
}

TEST(SpreadsheetDriver, OperationsBeforeStartFail) {
    SpreadsheetDriver driver;
    EXPECT_FALSE(driver.WriteCellText('B', 3, "x"));
    EXPECT_TRUE(driver.Failed());
    EXPECT_EQ(driver.Error().code, 12u);
    EXPECT_EQ(driver.Error().text, "NULL function parameter ignored.");
    // Without this, the failure of Close below could be put down to the recorded error rather than
    // to the missing Start.
    driver.ClearError();
    EXPECT_FALSE(driver.Close());
}

// The first failing operation ends the building: nothing after it changes
// the sheet, and its code and text are the error.
TEST(SpreadsheetDriver, FirstFailureEndsTheBuilding) {
    // `fail` makes the driver fail in one particular way; the code and text are the error that has
    // to be kept afterwards.
    struct Case {
        const char* label;
        std::function<void(SpreadsheetDriver&)> fail;
        uint32_t code;
        const char* text;
    };
    // Some cases fail in the inner call that makes the range, and the outer call then receives
    // that range. The error must remain the inner one: "B5:" gives 23, although SetRowHeight still
    // runs after it. The long text has 32768 characters, one more than the limit.
    const Case cases[] = {
        {"column past Z", [](SpreadsheetDriver& d) { d.WriteCellText('[', 5, "x"); }, 23,
         "Worksheet row or column index out of range."},
        {"row 0", [](SpreadsheetDriver& d) { d.CellRange('B', 0); }, 23,
         "Worksheet row or column index out of range."},
        {"bad address", [](SpreadsheetDriver& d) { d.SetRowHeight(d.RangeByAddress("B5:"), 16); },
         23, "Worksheet row or column index out of range."},
        {"unknown alignment",
         [](SpreadsheetDriver& d) { d.SetHorizontalAlignment(d.CellRange('B', 3), 7); }, 13,
         "Function parameter validation error."},
        {"unknown border",
         [](SpreadsheetDriver& d) { d.SetBorderWeight(d.CellRange('B', 3), 5, 2); }, 13,
         "Function parameter validation error."},
        {"overlapping merge",
         [](SpreadsheetDriver& d) {
             // The first merge is valid. The second shares only D8 with it, and one common cell is
             // enough to be refused.
             d.MergeRange(d.RangeByAddress("C8:D8"));
             d.MergeRange(d.RangeByAddress("D8:E9"));
         },
         13, "Function parameter validation error."},
        {"text too long",
         [](SpreadsheetDriver& d) { d.WriteCellText('B', 7, std::string(32768, 'x')); }, 21,
         "String exceeds Excel's limit of 32,767 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SpreadsheetDriver driver;
        ASSERT_TRUE(driver.Start());
        // Written before the failure, and it has to survive it: a failure stops the building but
        // does not undo it.
        ASSERT_TRUE(driver.WriteCellText('B', 1, "before"));
        c.fail(driver);
        EXPECT_TRUE(driver.Failed());
        // Counted after the failure, so the comparison at the end covers only the calls that
        // follow it.
        const std::size_t settings = driver.Sheet()->settings.size();
        EXPECT_FALSE(driver.WriteCellText('B', 2, "after"));
        EXPECT_FALSE(driver.SetRangeFill(driver.CellRange('B', 1), 0));
        // Two more operations have been refused by now, and the error must still be that of the
        // first.
        EXPECT_EQ(driver.Error().code, c.code);
        EXPECT_EQ(driver.Error().text, c.text);
        EXPECT_NE(driver.Sheet()->Cell('B', 1), nullptr);
        EXPECT_EQ(driver.Sheet()->Cell('B', 2), nullptr);
        EXPECT_EQ(driver.Sheet()->settings.size(), settings);
    }
}

TEST(SpreadsheetDriver, WritesCellsAsTypedInput) {
    SpreadsheetDriver driver;
    ASSERT_TRUE(driver.Start());
    // The largest unsigned 32-bit value; a signed conversion on the way would write -1.
    EXPECT_TRUE(driver.WriteCellInt('G', 7, 0xFFFFFFFFu));
    EXPECT_TRUE(driver.WriteCellText('D', 9, "512"));
    // The same characters as in D9, but through the call that does not interpret them, so the cell
    // stays text.
    EXPECT_TRUE(driver.WriteCellPlainText('B', 7, "512"));
    EXPECT_TRUE(driver.WriteCellText('C', 1, "x"));
    EXPECT_TRUE(driver.WriteCellText('C', 1, ""));             // empties the cell
    EXPECT_TRUE(driver.MergeRange(driver.CellRange('C', 2)));  // one cell: nothing to merge
    const MemoryMapSheet& sheet = *driver.Sheet();
    EXPECT_EQ(sheet.Cell('G', 7)->input, "4294967295");
    EXPECT_EQ(sheet.Cell('G', 7)->kind, InputKind::Number);
    EXPECT_EQ(sheet.Cell('G', 7)->value, 4294967295.0);
    EXPECT_EQ(sheet.Cell('D', 9)->kind, InputKind::Number);
    EXPECT_EQ(sheet.Cell('B', 7)->kind, InputKind::Text);
    EXPECT_EQ(sheet.Cell('C', 1), nullptr);
    EXPECT_TRUE(sheet.merges.empty());
}

TEST(SpreadsheetDriver, PhaseMessages) {
    // The same text with two phases shows that the first line depends on the phase: Start and
    // Close share "Excel Init fail", while Write has its own. The code is printed as eight
    // hexadecimal digits in capitals, so 2 becomes 0x00000002.
    const std::string text = "Error creating output xlsx file. Usually a permissions error.";
    EXPECT_EQ(PhaseFailureMessage(SheetError{SheetPhase::Start, 2, text, {}}),
              "Excel Init fail\r\nError 0x00000002; (Error creating output xlsx file. Usually a "
              "permissions error.)\r\n");
    EXPECT_EQ(PhaseFailureMessage(SheetError{SheetPhase::Close, 2, text, {}}),
              PhaseFailureMessage(SheetError{SheetPhase::Start, 2, text, {}}));
    EXPECT_EQ(PhaseFailureMessage(SheetError{SheetPhase::Write, 0xABCDEF12u, "x", {}}),
              "Excel write fail\r\nError 0xABCDEF12; (x)\r\n");
}

// A failure while building ends the write phase before the save: the run
// reports it, writes nothing and leaves an existing file as it was.
TEST(SpreadsheetDriver, RunStopsAtAFailedOperation) {
    TestDir dir;
    const std::string target = dir.File("map.xlsx");
    WriteBytes(target, {'o', 'l', 'd'});
    // The address "B3:[3" cannot be parsed, so the second statement fails with code 23, which is
    // 0x17 in the message. The callback itself does not stop there: the driver has to ignore the
    // last write.
    const MemoryMapResult result = RunSpreadsheet(target, [](SpreadsheetDriver& d) {
        d.WriteCellText('B', 3, "2024-5-9");
        d.SetNumberFormat(d.RangeByAddress("B3:[3"), "yyyy-mm-dd");
        d.WriteCellText('B', 5, "never");
    });
    // Exactly one error: closing after the failed write phase must not add a second. It also has
    // to hold before errors[0] is read.
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].phase, SheetPhase::Write);
    EXPECT_EQ(PhaseFailureMessage(result.errors[0]),
              "Excel write fail\r\nError 0x00000017; (Worksheet row or column index out of "
              "range.)\r\n");
    EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // The old workbook is the only entry in the folder, so no temporary file was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
