#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "core/pit_file.h"
#include "pit_fixtures.h"
#include "test_dir.h"

namespace {

std::size_t EntriesIn(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// Makes every write past `limit` bytes fail with EFBIG, as a full disk would
// (it works for root too, unlike a read-only folder).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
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
    chmod(dir.Path().c_str(), 0500);
    const FileResult result = WriteFileAtomically(path, WriteMode::Replace, {{1, 2}});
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
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

TEST(AtomicFile, ARelativeTargetIsWrittenInTheCurrentFolder) {
    TestDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const FileResult result = WriteFileAtomically("plain.pit", WriteMode::Create, {{8}});
    std::filesystem::current_path(previous);
    ASSERT_TRUE(result) << result.reason;
    EXPECT_EQ(ReadBytes(dir.File("plain.pit")), std::vector<uint8_t>{8});
}

}  // namespace
