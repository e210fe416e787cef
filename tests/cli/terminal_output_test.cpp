// Control characters of a PIT file's names reach a terminal as visible
// escapes, and reach a pipe or a file byte for byte.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/terminal_text.h"
#include "pit_fixtures.h"
#include "test_dir.h"

namespace {

TEST(TerminalText, ControlCharactersBecomeEscapes) {
    const struct {
        std::string in;
        std::string shown;
    } cases[] = {
        {"plain text\tand tab\n", "plain text\tand tab\n"},
        {"\x1b[31mRED", "\\x1B[31mRED"},
        {"a\x07"
         "b\x7f"
         "c\x01",
         "a\\x07b\\x7Fc\\x01"},
        {"line\r\n", "line\r\n"},               // a line end stays
        {"over\rwrite\n", "over\\x0Dwrite\n"},  // a lone CR would hide what came before
        {"end\r", "end\\x0D"},
        {"C1 \xc2\x9b"
         "2J",
         "C1 \\x9B2J"},                            // U+009B, the one-character CSI
        {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},  // no-break space and é are text
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\xff\xc2", "\xff\xc2"},  // invalid UTF-8 is kept as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ShowControlsVisibly(c.in), c.shown);
    }
}

// The typical table with an escape sequence in one name and a C1 control
// (byte 0x9B, a CSI once it reaches the terminal as U+009B) in another.
std::string WriteHostileTable(const TestDir& dir) {
    PitTable typical = fixtures::TypicalEmmcTable();
    PitTable table;
    table.SetHeader(typical.Header());
    for (PitItem item : typical.Rows()) {
        if (table.RowCount() == 2)
            item.partname = fixtures::Name(
                "\x1b]0;owned\x07"
                "BOOT");
        if (table.RowCount() == 3)
            item.partfile = fixtures::Name(
                "x\x9b"
                "2J.img");
        table.AppendRow(item);
    }
    const std::string path = dir.File("hostile.pit");
    WriteBytes(path, fixtures::FileBytes(table.Header(), table.Rows()));
    return path;
}

std::string RunInProcess(const std::vector<std::string>& args, OutputTarget target) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunVarnPit(args, in, out, err, target), 0) << err.str();
    return out.str();
}

TEST(TerminalOutput, ReportsEscapeOnATerminalOnly) {
    TestDir dir;
    const std::string pit = WriteHostileTable(dir);
    for (const std::string command : {"list", "text", "xml"}) {
        SCOPED_TRACE(command);
        const std::string piped = RunInProcess({command, pit}, OutputTarget::Pipe);
        const std::string shown = RunInProcess({command, pit}, OutputTarget::Terminal);
        EXPECT_EQ(ShowControlsVisibly(piped), shown);
        EXPECT_NE(piped, shown);
        EXPECT_EQ(shown.find('\x1b'), std::string::npos);
        EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos);
        EXPECT_NE(shown.find("\\x1B]0;owned\\x07BOOT"), std::string::npos);
    }
    // JSON escapes control characters by its own rules and stays as it is.
    EXPECT_EQ(RunInProcess({"json", pit}, OutputTarget::Terminal),
              RunInProcess({"json", pit}, OutputTarget::Pipe));
}

// A workbook is bytes for a file, not for the eyes: "-o -" to a terminal is
// refused, as compressors refuse to write to one.
TEST(TerminalOutput, AWorkbookIsNotWrittenToATerminal) {
    TestDir dir;
    const std::string pit = WriteHostileTable(dir);
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunVarnPit({"memmap", pit, "-o", "-"}, in, out, err, OutputTarget::Terminal),
              kExitFailure);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "varn_pit: standard output: a workbook is not written to a terminal; redirect it "
              "or give -o FILE\n");
}

// The program itself: run under a pseudo-terminal, its output is escaped;
// to a pipe it is not.
TEST(TerminalOutput, TheProgramKnowsWhenItWritesToATerminal) {
    TestDir dir;
    const std::string pit = WriteHostileTable(dir);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(VARN_PIT_PATH, VARN_PIT_PATH, "list", pit.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(seen.find("\\x1B]0;owned\\x07BOOT"), std::string::npos) << seen;
    EXPECT_EQ(seen.find('\x1b'), std::string::npos);
}

}  // namespace
