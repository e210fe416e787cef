// The window's start when its settings file is huge, with the address space
// limited: the file is refused by its size before it is read, so the window
// starts with its defaults in little memory, says why, and leaves the file as
// it was. Reading it whole would need hundreds of megabytes and a minute.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "run_program.h"
#include "test_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ViewerStart, AHugeSettingsFileIsRefusedAndKeptUnderAMemoryLimit) {
#if defined(VARN_SANITIZED)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    TestDir dir;
    // A copy of the viewer in a writable folder keeps its settings beside it.
    const std::string viewer = dir.File("varn_pit_viewer");
    fs::copy_file(VARN_VIEWER_PATH, viewer);
    const std::string settings = dir.File("varn_pit_viewer.ini");
    {
        // 200 MB of one line, "[RECENT]" first: far more than the limit below.
        WriteBytes(settings, {'[', 'R', 'E', 'C', 'E', 'N', 'T', ']', '\n'});
        ASSERT_EQ(truncate(settings.c_str(), 200 << 20), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(settings.c_str(), &before), 0);

    const ChildStep limits = [] {
        const rlimit as{rlim_t{512} << 20, rlim_t{512} << 20};
        setrlimit(RLIMIT_AS, &as);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    };
    // Still running when the time is up: the window started and waits for the user.
    const ProgramRun run = RunProgram(dir, {viewer}, "/dev/null", {limits}, 5);
    EXPECT_EQ(run.signal, SIGALRM) << "status " << run.status << "\n" << run.err;
    EXPECT_NE(run.err.find("settings not read"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("larger than 1 MiB"), std::string::npos) << run.err;

    struct stat after {};
    ASSERT_EQ(stat(settings.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

}  // namespace
