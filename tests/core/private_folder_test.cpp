/*
 * Checks a folder whose path is chosen by Reserve, created later by Make and deleted with its
 * content by Remove. Each test works in its own TestDir and judges by what is left on disk. The
 * last one forks, since death by a signal has to be watched from another process.
 */
#include "core/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "test_dir.h"

namespace {

namespace fs = std::filesystem;

// Counts direct entries only. The iterator leaves out just "." and "..", so a folder whose name
// starts with a dot is counted.
std::size_t EntriesIn(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

TEST(PrivateFolder, MadeWhenAskedOnlyForThisUserAndRemovedWithWhatItHolds) {
    TestDir dir;
    PrivateFolder folder;
    ASSERT_TRUE(folder.Reserve(dir.Path().string(), "map.xlsx"));
    const std::string path = folder.Path();
    EXPECT_EQ(fs::path(path).filename().string().rfind(".map.xlsx.", 0), 0u);
    EXPECT_FALSE(fs::exists(path));  // nothing made yet
    ASSERT_TRUE(folder.Make());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask includes the setuid, setgid and sticky bits, so one of those set would fail too.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    WriteBytes(path + "/left.tmp", {1});
    folder.Remove();
    EXPECT_EQ(EntriesIn(dir.Path()), 0u);
}

TEST(PrivateFolder, AFolderThatIsNotOursIsNeitherUsedNorRemoved) {
    TestDir dir;
    PrivateFolder folder;
    ASSERT_TRUE(folder.Reserve(dir.Path().string(), "map.xlsx"));
    const std::string path = folder.Path();
    fs::create_directory(path);  // someone else's, made under the chosen name
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    WriteBytes(path + "/theirs", {1});
    EXPECT_EQ(folder.Make().reason, "File exists");
    folder.Remove();
    EXPECT_EQ(ReadBytes(path + "/theirs"), std::vector<uint8_t>{1});
}

// An interrupted program removes its private folder and what it holds.
TEST(PrivateFolder, AnInterruptedProgramRemovesIt) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        TestDir dir;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PrivateFolder folder;
            // _exit ends the child without running the destructors and exit handlers it shares
            // with the test program.
            if (!folder.Reserve(dir.Path().string(), "map.xlsx") || !folder.Make()) _exit(3);
            WriteBytes(folder.Path() + "/part.tmp", {1, 2, 3});
            [[maybe_unused]] const ssize_t told = write(ready[1], "r", 1);
            while (true) pause();
        }
        // With this end left open, read would block forever if the child quit before writing.
        close(ready[1]);
        char byte = 0;
        // The byte is sent after part.tmp is written, so the signal cannot arrive before there is
        // something to remove.
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        EXPECT_EQ(EntriesIn(dir.Path()), 1u);
        kill(child, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that cleaned up and then called exit would fail here: the signal itself must end
        // it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
        EXPECT_EQ(EntriesIn(dir.Path()), 0u);
    }
}

}  // namespace
