/*
 * Exercises saving a file as a single step: after a save the target holds either all of the new
 * bytes or exactly the old ones, and the folder holds nothing extra. Most tests go through
 * WriteFileAtomically, while the killed-save test drives AtomicFile itself to stop between writing
 * and putting in place. Two scoped helpers change state of the whole process, the choice of
 * temporary file and the file size limit, and undo it in their destructors. They must therefore go
 * out of scope before code that needs the normal state.
 */
#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "core/atomic_file_internal.h"
#include "core/pit_file.h"
#include "pit_fixtures.h"
#include "test_dir.h"

namespace {

// Hidden files are counted as well, since a directory iterator leaves out only "." and "..", so a
// forgotten temporary file shows up here.
std::size_t EntriesIn(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// Sorted because a directory is listed in no fixed order.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Named temporary files for the life of the object, as on a file system that
// refuses unnamed ones.
class NamedTempFilesOnly {
public:
    NamedTempFilesOnly() { atomic_file_internal::UseNamedTempFilesOnly(true); }
    // Switches back to the default, not to an earlier setting, so these objects must not be
    // nested.
    ~NamedTempFilesOnly() { atomic_file_internal::UseNamedTempFilesOnly(false); }
};

// Makes every write past `limit` bytes fail with EFBIG, as a full disk would
// (it works for root too, unlike a read-only folder).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write
        // returns EFBIG and the code under test can report it.
        m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        // Only the soft limit goes down. A lowered hard limit could not be raised again without
        // privileges.
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the handler returns, so that no write in between can meet the
        // limit with the signal active.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_old_handler);
    }

private:
    rlimit m_saved{};
    void (*m_old_handler)(int);
};

TEST(AtomicFile, AFailedWriteLeavesTheOldFileByteForByteAndNoTempFile) {
    TestDir dir;
    const std::string path = dir.File("old.pit");
    const std::vector<uint8_t> old_bytes(300, 0x5A);
    WriteBytes(path, old_bytes);
    const PitTable table = fixtures::TypicalEmmcTable();
    FileResult result;
    {
        // The limit is reached only if the table has eight rows or more: 28 + 7 * 132 = 952 bytes
        // would still fit, 28 + 8 * 132 = 1084 do not. The block ends the limit before the results
        // are checked.
        FileSizeLimit limit(1000);
        result = WritePitFile(path, WriteMode::Replace, table.Header(), table.Rows());
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(result.reason, "File too large");
    EXPECT_EQ(ReadBytes(path), old_bytes);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, TargetsThatCannotBeWrittenFail) {
    TestDir dir;
    const std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(WriteFileAtomically(dir.File("no/such/folder.pit"), WriteMode::Create, bytes).reason,
              "No such file or directory");

    const std::string existing = dir.File("existing.pit");
    WriteBytes(existing, {9});
    EXPECT_EQ(WriteFileAtomically(existing, WriteMode::Create, bytes).reason, "File exists");
    EXPECT_EQ(ReadBytes(existing), std::vector<uint8_t>{9});
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, AFolderWithoutWriteAccessFailsAndKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    TestDir dir;
    const std::string path = dir.File("kept.pit");
    WriteBytes(path, {7, 7});
    // Mode 0500 still lets the folder be listed and entered, but no entry can be made, renamed or
    // removed in it.
    chmod(dir.Path().c_str(), 0500);
    const FileResult result = WriteFileAtomically(path, WriteMode::Replace, {{1, 2}});
    // Restored ahead of the checks, so the folder can be emptied again whatever they find.
    chmod(dir.Path().c_str(), 0700);
    EXPECT_EQ(result.reason, "Permission denied");
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{7, 7}));
}

TEST(AtomicFile, ReplaceKeepsPermissionsAndWritesThroughASymbolicLink) {
    TestDir dir;
    const std::string real = dir.File("real.pit");
    const std::string link = dir.File("link.pit");
    WriteBytes(real, {1});
    chmod(real.c_str(), 0640);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(link, WriteMode::Replace, {{4, 5, 6}}));

    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadBytes(real), (std::vector<uint8_t>{4, 5, 6}));
    // The link and the real file, with no temporary file beside them.
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

TEST(AtomicFile, ARelativeTargetIsWrittenInTheCurrentFolder) {
    TestDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const FileResult result = WriteFileAtomically("plain.pit", WriteMode::Create, {{8}});
    // The current folder belongs to the whole process, so it is put back before the ASSERT, which
    // could leave the function early.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(result) << result.reason;
    EXPECT_EQ(ReadBytes(dir.File("plain.pit")), std::vector<uint8_t>{8});
}

TEST(AtomicFile, SymbolicLinksAreFollowedEvenWhenTheyPointNowhere) {
    TestDir dir;
    const std::string link = dir.File("link.pit");
    // A relative link is resolved from the folder the link is in, so the save has to create
    // made.pit there and not in the current folder.
    ASSERT_EQ(symlink("made.pit", link.c_str()), 0);  // relative, and nothing there yet
    ASSERT_TRUE(WriteFileAtomically(link, WriteMode::Create, {{1, 2}}));
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(dir.File("made.pit")), (std::vector<uint8_t>{1, 2}));

    // A chain of links through another folder reaches the last one's file.
    std::filesystem::create_directory(dir.File("sub"));
    // The ".." counts from sub, where this link lies: chain.pit leads to sub/up.pit and that to
    // made.pit in the test folder. Resolving it from the folder of chain.pit would end up one
    // level too high.
    ASSERT_EQ(symlink("../made.pit", dir.File("sub/up.pit").c_str()), 0);
    ASSERT_EQ(symlink("sub/up.pit", dir.File("chain.pit").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(dir.File("chain.pit"), WriteMode::Replace, {{3}}));
    EXPECT_EQ(ReadBytes(dir.File("made.pit")), std::vector<uint8_t>{3});

    // A link to itself never reaches a file, so following it has to end with an error instead of
    // running on.
    ASSERT_EQ(symlink("loop.pit", dir.File("loop.pit").c_str()), 0);
    EXPECT_EQ(WriteFileAtomically(dir.File("loop.pit"), WriteMode::Replace, {{4}}).reason,
              "Too many levels of symbolic links");
    EXPECT_EQ(Names(dir.Path()),
              (std::vector<std::string>{"chain.pit", "link.pit", "loop.pit", "made.pit", "sub"}));
}

// Where unnamed files are refused, a hidden named file stands in; it is
// removed on failure and never outlives the save.
TEST(AtomicFile, NamedTemporaryFilesWhereUnnamedOnesAreRefused) {
    NamedTempFilesOnly named;
    TestDir dir;
    const std::string path = dir.File("t.pit");
    ASSERT_TRUE(WriteFileAtomically(path, WriteMode::Create, {{1}}));
    chmod(path.c_str(), 0604);
    ASSERT_TRUE(WriteFileAtomically(path, WriteMode::Replace, {{2, 3}}));
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{2, 3}));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The wider mask also takes in the set-user-ID, set-group-ID and sticky bits, which must stay
    // clear.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(WriteFileAtomically(path, WriteMode::Create, {{4}}).reason, "File exists");
    {
        FileSizeLimit limit(1000);
        EXPECT_EQ(WriteFileAtomically(path, WriteMode::Replace, std::vector<uint8_t>(5000)).reason,
                  "File too large");
    }
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"t.pit"});
}

// A save killed half-way, with the new content written and the file not yet
// in place: the old file stays and no temporary file is left, SIGKILL
// included. An unnamed file is not even seen in the folder meanwhile.
TEST(AtomicFile, AKilledSaveLeavesNoTemporaryFile) {
    struct Case {
        const char* label;
        bool named;  // a named temporary file, where unnamed ones are refused
        int signal_number;
    };
    // SIGKILL is paired with unnamed files only: it cannot be caught, so a process has no chance
    // to remove a named file, whereas the kernel frees an unnamed one by itself.
    const Case cases[] = {
        {"unnamed, SIGKILL", false, SIGKILL}, {"unnamed, SIGTERM", false, SIGTERM},
        {"named, SIGTERM", true, SIGTERM},    {"named, SIGINT", true, SIGINT},
        {"named, SIGHUP", true, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDir dir;
        const std::string path = dir.File("old.pit");
        WriteBytes(path, {'o', 'l', 'd'});
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set after the fork, so the switch changes in the child alone and the parent and
            // later cases keep the default.
            atomic_file_internal::UseNamedTempFilesOnly(c.named);
            AtomicFile file;
            if (!file.Open(path, WriteMode::Replace) ||
                !file.Write(std::vector<uint8_t>(100000, 'n'))) {
                // _exit leaves without running the destructors and exit handlers copied from the
                // test process. The parent then reads no byte and fails the case.
                _exit(3);
            }
            // Tells the parent that all the content is written. The child then waits without
            // finishing the save, so the signal arrives at just that point.
            [[maybe_unused]] const ssize_t told = write(ready[1], "r", 1);
            while (true) pause();
        }
        // With its own write end closed, the parent's read returns 0 if the child dies early. Left
        // open, it would make the read wait forever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // A named temporary file is visible beside old.pit at this moment, an unnamed one is not.
        EXPECT_EQ(EntriesIn(dir.Path()), c.named ? 2u : 1u);
        kill(child, c.signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die of the signal itself, so any clean-up on a signal may not turn the
        // death into a normal exit.
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal_number);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"old.pit"});
        EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
}

}  // namespace
