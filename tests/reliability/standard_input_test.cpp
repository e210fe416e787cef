// Standard input is read only as far as a command needs it: `header -` takes
// the 28 bytes of the header, the PIT commands stop at `count` records, and
// input that never ends does not keep a command from answering.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/pit_records.h"
#include "pit_fixtures.h"
#include "run_program.h"
#include "test_dir.h"

namespace {

const std::string kVarnPit = VARN_PIT_PATH;

// The typical table's header with `count`, then its first `records` records.
std::vector<uint8_t> TypicalFile(uint32_t count, std::size_t records) {
    const PitTable table = fixtures::TypicalEmmcTable();
    PitHdr header = table.Header();
    header.count = count;
    return fixtures::FileBytes(
        header, std::vector<PitItem>(table.Rows().begin(), table.Rows().begin() + records));
}

// Runs `command -` with standard input from `input`, then `cat` on the same
// input: what cat prints is what the command left unread.
ProgramRun RunThenCat(const TestDir& dir, const std::string& command, const std::string& input) {
    return RunProgram(
        dir, {"/bin/sh", "-c", "\"$0\" " + command + " - > /dev/null && cat", kVarnPit}, input);
}

TEST(StandardInput, CommandsLeaveWhatTheyDoNotNeed) {
    TestDir dir;
    std::vector<uint8_t> bytes = TypicalFile(3, 5);
    const std::string tail = "TAIL";
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const std::string input = dir.File("input.pit");
    WriteBytes(input, bytes);
    const std::string all(bytes.begin(), bytes.end());
    const std::size_t past_count = kPitHdrSize + 3 * kPitItemSize;
    const struct {
        std::string command;
        std::string left;  // what the command leaves unread
    } cases[] = {
        {"header", all.substr(kPitHdrSize)},
        {"list", all.substr(past_count)},
        {"text", all.substr(past_count)},
        {"xml --rows 1", all.substr(past_count)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const ProgramRun run = RunThenCat(dir, c.command, input);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.left);
    }

    // A count beyond the input's end reads to the end.
    WriteBytes(input, TypicalFile(7, 5));
    const ProgramRun run = RunThenCat(dir, "list", input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

// Feeds `head` and then `pattern` over and over into the FIFO at `path` until
// its reader goes; returns the writer's process id.
pid_t FeedForever(const std::string& path, const std::vector<uint8_t>& head,
                  const std::string& pattern) {
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        const int fd = open(path.c_str(), O_WRONLY);
        if (fd < 0) _exit(1);
        if (!head.empty() && write(fd, head.data(), head.size()) < 0) _exit(0);
        std::string chunk;
        while (chunk.size() < 65536) chunk += pattern;
        while (write(fd, chunk.data(), chunk.size()) > 0) {
        }
        _exit(0);
    }
    return pid;
}

TEST(StandardInput, EndlessInputIsAnsweredAtOnce) {
    TestDir dir;
    const std::string fifo = dir.File("endless");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string command;
        std::vector<uint8_t> head;  // then `pattern` without end
        std::string pattern;
        std::string out;  // empty: only the number of lines is checked
        std::size_t lines;
    } cases[] = {
        {"header of what yes prints",
         "header",
         {},
         "y\n",
         "magic=\"0xa790a79\"\tcount=\"0xa790a79\"\tap_vendor=\"y\ny\ny\ny\n\"\t"
         "project_name=\"y\ny\ny\ny\n\"\topt=\"0x0a790a79\"\n",
         9},
        {"list of a header of 2 records, then zero bytes", "list", TypicalFile(2, 0),
         std::string(kPitItemSize, '\0'), "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t writer = FeedForever(fifo, c.head, c.pattern);
        const ProgramRun run = RunProgram(dir, {kVarnPit, c.command, "-"}, fifo, {}, 20);
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        EXPECT_EQ(run.signal, 0) << "the command did not end (SIGALRM after 20 s)";
        EXPECT_EQ(run.status, 0) << run.err;
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
                  c.lines);
    }
}

}  // namespace
