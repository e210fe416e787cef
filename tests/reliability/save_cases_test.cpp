// Saves through the built varn_pit, `import` (a PIT file) and `memmap` (a
// workbook), one table of targets run by root and by an unprivileged user.
// Each case checks the exit status, the message, the bytes the target ends
// with, its owner and mode, and that the folder holds nothing else
// afterwards: no temporary file, whatever happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/text_codec.h"
#include "memmap/zip_check.h"
#include "pit_fixtures.h"
#include "render/pit_xml.h"
#include "render/xml_writer.h"
#include "run_program.h"
#include "test_dir.h"
#include "zip_entry.h"

namespace {

namespace fs = std::filesystem;

const std::string kVarnPit = VARN_PIT_PATH;
constexpr uid_t kOtherUser = 1234;
constexpr gid_t kOtherGroup = 5678;
constexpr std::size_t kRows = 3000;  // the workbook's worksheet part is then about 1.3 MB

// The table saved: the typical rows over and over, each with its own name.
PitTable SavedTable() {
    const PitTable typical = fixtures::TypicalEmmcTable();
    PitTable table;
    PitHdr header = typical.Header();
    header.count = kRows;
    table.SetHeader(header);
    for (std::size_t i = 0; i < kRows; ++i) {
        PitItem item = typical.Row(i % typical.RowCount());
        item.partname = fixtures::Name("P" + std::to_string(i));
        item.offset = static_cast<uint32_t>(i * 64);
        table.AppendRow(item);
    }
    return table;
}

enum class Command { Import, Memmap };

struct Actor {
    const char* name;
    bool privileged;  // root: the file's permission bits do not stop it
    uid_t uid;
    gid_t gid;
};

enum class Content { Old, New };

// How varn_pit memmap words a failure: "cannot write NAME: REASON".
enum class MemmapReason {
    FileError,  // the system's reason
    Library,    // an error the library reports: only "cannot write NAME: " is checked
    Exact,      // the case's own text
};

// What a case must give for one actor.
struct Outcome {
    int status = 0;
    std::string reason;  // the system's reason for a refused save ("" on success)
    Content content = Content::New;
    bool other_owner = false;  // the file belongs to kOtherUser:kOtherGroup, else to the actor
    mode_t mode = 0644;
};

struct SaveCase {
    std::string name;
    // Makes the target's state in `folder` for `actor`; `target` is the name saved to.
    std::function<void(const std::string& folder, const std::string& target, const Actor&)> set_up;
    std::vector<ChildStep> steps{};  // run in the child before it becomes the actor
    Outcome privileged;
    Outcome unprivileged;
    std::string holder{};  // the file that gets the content, when not the target itself
    bool needs_root = false;
    bool memmap_only = false;
    MemmapReason memmap_reason = MemmapReason::FileError;
    std::string exact_memmap_reason{};  // for MemmapReason::Exact
};

void MakeOld(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    WriteBytes(path, {'o', 'l', 'd'});
    ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// A private mount namespace with a small tmpfs over /tmp, filled up, so that
// nothing can be written in the system's temporary folder. The child goes on
// in the folder it was in (under /tmp or not).
ChildStep FullTemporaryFolder() {
    return [] {
        const int here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (here < 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/tmp", "tmpfs", 0, "size=64k,mode=1777") != 0) {
            _exit(124);
        }
        const int fill = open("/tmp/fill", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::vector<char> block(4096, 'f');
        while (fill >= 0 && write(fill, block.data(), block.size()) > 0) {
        }
        if (fchdir(here) != 0) _exit(124);
    };
}

bool MountNamespacesWork() {
    if (geteuid() != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        FullTemporaryFolder()();
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildStep EnterFolder(const std::string& folder) {
    return [folder] {
        if (chdir(folder.c_str()) != 0) _exit(124);
    };
}

ChildStep UsualUmask() {
    return [] { umask(022); };
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The last line of standard error; the workbook library may print lines of
// its own before ours.
std::string LastLine(const std::string& text) {
    if (text.empty()) return text;
    const std::size_t start = text.rfind('\n', text.size() - 2);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

class SaveCases : public ::testing::Test {
protected:
    void SetUp() override {
        fs::permissions(m_dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
        const PitTable table = SavedTable();
        m_pit_bytes = fixtures::FileBytes(table.Header(), table.Rows());
        PitXml xml;
        xml.header = table.Header();
        xml.items = table.Rows();
        const std::string text = ToUtf8(ProcessXmlMake(xml));
        WriteBytes(m_dir.File("table.xml"), std::vector<uint8_t>(text.begin(), text.end()));
        WriteBytes(m_dir.File("table.pit"), m_pit_bytes);
        m_last_name = "P" + std::to_string(kRows - 1);
    }

    std::vector<Actor> Actors() const {
        if (geteuid() != 0) return {{"the current user", false, geteuid(), getegid()}};
        return {{"root", true, 0, 0}, {"nobody", false, kUnprivilegedId, kUnprivilegedId}};
    }

    void Run(const std::vector<SaveCase>& cases) {
        int number = 0;
        for (const Actor& actor : Actors()) {
            for (const Command command : {Command::Import, Command::Memmap}) {
                for (const SaveCase& c : cases) {
                    if (c.memmap_only && command == Command::Import) continue;
                    if (c.needs_root && geteuid() != 0) continue;
                    SCOPED_TRACE(c.name + (command == Command::Import ? ", import" : ", memmap") +
                                 ", as " + actor.name);
                    RunOne(c, command, actor, m_dir.File("case" + std::to_string(++number)));
                }
            }
        }
    }

    bool mount_namespaces = MountNamespacesWork();

    std::string Folder(const std::string& name) {
        const std::string folder = m_dir.File(name);
        fs::create_directories(folder);
        return folder;
    }

    TestDir m_dir;
    std::vector<uint8_t> m_pit_bytes;
    std::string m_last_name;

private:
    void RunOne(const SaveCase& c, Command command, const Actor& actor, const std::string& folder) {
        const std::string target = command == Command::Import ? "target.pit" : "target.xlsx";
        fs::create_directory(folder);
        ASSERT_EQ(chown(folder.c_str(), actor.uid, actor.gid), 0);
        c.set_up(folder, target, actor);
        const std::vector<std::string> names_before = Names(folder);
        const std::string holder = folder + "/" + (c.holder.empty() ? target : c.holder);

        std::vector<ChildStep> steps = {EnterFolder(folder)};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.push_back(UsualUmask());
        if (!actor.privileged) steps.push_back(AsUnprivilegedUser());
        const std::vector<std::string> args =
            command == Command::Import
                ? std::vector<std::string>{kVarnPit, "import", "../table.xml", "-o", target}
                : std::vector<std::string>{kVarnPit, "memmap", "../table.pit", "-o", target};
        const ProgramRun run = RunProgram(m_dir, args, "/dev/null", steps, 120);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);

        const Outcome& want = actor.privileged ? c.privileged : c.unprivileged;
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, want.status) << run.err;
        EXPECT_EQ(run.out, "");
        if (want.status == 0) {
            EXPECT_EQ(run.err, "");
        } else if (command == Command::Import) {
            EXPECT_EQ(run.err, "varn_pit: " + target + ": " + want.reason + "\n");
        } else if (c.memmap_reason == MemmapReason::Library) {
            EXPECT_EQ(LastLine(run.err).rfind("varn_pit: cannot write " + target + ": ", 0), 0u)
                << run.err;
        } else {
            const std::string reason =
                c.memmap_reason == MemmapReason::Exact ? c.exact_memmap_reason : want.reason;
            EXPECT_EQ(LastLine(run.err), "varn_pit: cannot write " + target + ": " + reason + "\n");
        }

        if (want.content == Content::Old) {
            EXPECT_EQ(ReadBytes(holder), (std::vector<uint8_t>{'o', 'l', 'd'}));
        } else if (command == Command::Import) {
            EXPECT_EQ(ReadBytes(holder), m_pit_bytes);
        } else {
            const int fd = open(holder.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_TRUE(CheckZipFile(fd)) << holder;
            if (fd >= 0) close(fd);
            const auto strings = ReadZipEntry(holder, "xl/sharedStrings.xml");
            EXPECT_TRUE(strings && strings->find("<t>" + m_last_name + "</t>") != std::string::npos)
                << "the last row's name is in the workbook";
        }
        struct stat st {};
        ASSERT_EQ(lstat(holder.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, want.other_owner ? kOtherUser : actor.uid);
        EXPECT_EQ(st.st_gid, want.other_owner ? kOtherGroup : actor.gid);
        EXPECT_EQ(st.st_mode & 07777, want.mode);
        if (!c.holder.empty()) {
            ASSERT_EQ(lstat((folder + "/" + target).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        }
        std::vector<std::string> names_after = names_before;
        const std::string holder_name = fs::path(holder).filename().string();
        if (want.content == Content::New &&
            std::find(names_after.begin(), names_after.end(), holder_name) == names_after.end()) {
            names_after.push_back(holder_name);
            std::sort(names_after.begin(), names_after.end());
        }
        EXPECT_EQ(Names(folder), names_after) << "nothing but the saved file is added";
    }
};

TEST_F(SaveCases, KeepWhatTheUserHadOrFailWithTheReason) {
    const auto own = [](mode_t mode) {
        return [mode](const std::string& folder, const std::string& target, const Actor& a) {
            MakeOld(folder + "/" + target, a.uid, a.gid, mode);
        };
    };
    const auto others = [](mode_t mode) {
        return [mode](const std::string& folder, const std::string& target, const Actor&) {
            MakeOld(folder + "/" + target, kOtherUser, kOtherGroup, mode);
        };
    };
    const Outcome written{0, "", Content::New, false, 0644};
    const auto kept = [](const char* reason, bool other_owner, mode_t mode) {
        return Outcome{1, reason, Content::Old, other_owner, mode};
    };
    const auto new_content = [](bool other_owner, mode_t mode) {
        return Outcome{0, "", Content::New, other_owner, mode};
    };
    std::vector<SaveCase> cases = {
        {.name = "a new file",
         .set_up = [](auto&&...) {},
         .privileged = written,
         .unprivileged = written},
        {.name = "the saver's own file, 0640",
         .set_up = own(0640),
         .privileged = new_content(false, 0640),
         .unprivileged = new_content(false, 0640)},
        {.name = "another user's file, 0640",
         .set_up = others(0640),
         .privileged = new_content(true, 0640),
         .unprivileged = kept("Permission denied", true, 0640),
         .needs_root = true},
        {.name = "another user's file that all may write, 0666",
         .set_up = others(0666),
         .privileged = new_content(true, 0666),
         .unprivileged = new_content(false, 0666),
         .needs_root = true},
        {.name = "the saver's own set-user-ID file, 4755",
         .set_up = own(04755),
         .privileged = new_content(false, 04755),
         .unprivileged = new_content(false, 04755)},
        {.name = "another user's set-user-ID file that all may write, 4777",
         .set_up = others(04777),
         .privileged = new_content(true, 04777),
         .unprivileged = new_content(false, 0777),  // not a set-user-ID file of the saver's
         .needs_root = true},
        {.name = "a read-only file, 0444 (root writes it, as the shell's > does)",
         .set_up = own(0444),
         .privileged = new_content(false, 0444),
         .unprivileged = kept("Permission denied", false, 0444)},
        {.name = "a symbolic link to the saver's file",
         .set_up =
             [](const std::string& folder, const std::string& target, const Actor& a) {
                 MakeOld(folder + "/real", a.uid, a.gid, 0640);
                 ASSERT_EQ(symlink("real", (folder + "/" + target).c_str()), 0);
             },
         .privileged = new_content(false, 0640),
         .unprivileged = new_content(false, 0640),
         .holder = "real"},
        {.name = "a dangling symbolic link",
         .set_up =
             [](const std::string& folder, const std::string& target, const Actor&) {
                 ASSERT_EQ(symlink("made", (folder + "/" + target).c_str()), 0);
             },
         .privileged = written,
         .unprivileged = written,
         .holder = "made"},
        {.name = "a read-only folder (root writes it, as the shell's > does)",
         .set_up =
             [](const std::string& folder, const std::string& target, const Actor& a) {
                 MakeOld(folder + "/" + target, a.uid, a.gid, 0644);
                 chmod(folder.c_str(), 0555);
             },
         .privileged = written,
         .unprivileged = kept("Permission denied", false, 0644)},
        {.name = "a full disk (1000-byte file size limit)",
         .set_up = own(0644),
         .steps = {FileSizeLimit(1000)},
         .privileged = kept("File too large", false, 0644),
         .unprivileged = kept("File too large", false, 0644),
         .memmap_reason = MemmapReason::Library},
        // The workbook library's temporary parts cannot be written (a file
        // size limit below the worksheet part, above the finished workbook):
        // the library does not notice, the read-back does.
        {.name = "the library's temporary parts cannot be written",
         .set_up = own(0644),
         .steps = {FileSizeLimit(400000)},
         .privileged = kept("", false, 0644),
         .unprivileged = kept("", false, 0644),
         .memmap_only = true,
         .memmap_reason = MemmapReason::Exact,
         .exact_memmap_reason =
             "the written workbook does not read back: xl/worksheets/sheet1.xml is cut short"},
    };
    // The system's temporary folder is full: the save does not use it.
    if (mount_namespaces) {
        cases.push_back({.name = "a full temporary folder",
                         .set_up = own(0644),
                         .steps = {FullTemporaryFolder()},
                         .privileged = written,
                         .unprivileged = written,
                         .needs_root = true});
    } else {
        std::cout << "[   NOTE   ] no private mount namespace here: the full temporary folder "
                     "case is left out\n";
    }
    Run(cases);
}

// Starts varn_pit with `args` in `folder`, its output thrown away.
pid_t Start(const std::string& folder, const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 ||
            chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        std::vector<std::string> text = args;
        std::vector<char*> argv;
        for (std::string& a : text) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Waits for `child` and for every process it left behind (this process
// adopts them, see PR_SET_CHILD_SUBREAPER); returns the child's status.
int WaitForAllOf(pid_t child) {
    int child_status = 0;
    while (true) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0 && errno == EINTR) continue;
        if (ended < 0) return child_status;
        if (ended == child) child_status = status;
    }
}

// Saves killed at moments spread over their run: the old file stays (or the
// new one is whole, when the save was done), and nothing else is left, once
// the memory map's library process (which ends with the program) has ended
// too.
TEST_F(SaveCases, KilledSavesLeaveNoTemporaryFile) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const Command command : {Command::Import, Command::Memmap}) {
        const std::string target = command == Command::Import ? "target.pit" : "target.xlsx";
        const std::vector<std::string> args =
            command == Command::Import
                ? std::vector<std::string>{kVarnPit, "import", "../table.xml", "-o", target}
                : std::vector<std::string>{kVarnPit, "memmap", "../table.pit", "-o", target};
        // How long a whole save takes here.
        const std::string timing = Folder(target + "_timing");
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(WaitFor(Start(timing, args)), 0);
        const auto whole = std::chrono::steady_clock::now() - started;

        for (const int signal_number : {SIGKILL, SIGTERM, SIGINT}) {
            for (const int percent : {5, 20, 40, 60, 80, 95}) {
                SCOPED_TRACE(std::string(command == Command::Import ? "import" : "memmap") +
                             ", signal " + std::to_string(signal_number) + " at " +
                             std::to_string(percent) + "%");
                const std::string folder = Folder(target + "_" + std::to_string(signal_number) +
                                                  "_" + std::to_string(percent));
                MakeOld(folder + "/" + target, geteuid(), getegid(), 0644);
                const pid_t child = Start(folder, args);
                std::this_thread::sleep_for(whole * percent / 100);
                kill(child, signal_number);
                const int status = WaitForAllOf(child);

                // Done or not, the target is the old file or the whole new one.
                const bool done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                EXPECT_TRUE(done || (WIFSIGNALED(status) && WTERMSIG(status) == signal_number));
                const std::string path = folder + "/" + target;
                const std::vector<uint8_t> bytes = ReadBytes(path);
                if (bytes != std::vector<uint8_t>{'o', 'l', 'd'}) {
                    if (command == Command::Import) {
                        EXPECT_EQ(bytes, m_pit_bytes);
                    } else {
                        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
                        EXPECT_TRUE(CheckZipFile(fd));
                        close(fd);
                    }
                } else {
                    EXPECT_FALSE(done);
                }
                EXPECT_EQ(Names(folder), std::vector<std::string>{target});
            }
        }
    }
}

}  // namespace
