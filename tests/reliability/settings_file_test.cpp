// The settings file when it is garbled, too large, unreadable or cannot be
// written, written by several windows at once, and paths that an INI line
// cannot hold as they are: the list reads what it can, the other lines of the
// file stay as they were, and a failed write leaves the old file byte for byte.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_program.h"
#include "settings/ini_file.h"
#include "settings/layout_map_setting.h"
#include "settings/recent_files.h"
#include "settings/window_settings.h"
#include "test_dir.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Copied from begin to end, so NUL bytes inside the text are kept, as the binary junk case needs.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Splits at each '\n' and drops one '\r' before it, so "a\r\nb" gives "a" and "b". A line end at
// the very end adds no empty last line, and a last line without one still counts.
Strings Lines(const std::string& text) {
    Strings lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The search may match at position 0 and nowhere else, which makes it a prefix test. The section
// is not looked at: a FILE_ line under [OTHER] counts too.
bool IsRecentKeyLine(const std::string& line) { return line.rfind("FILE_", 0) == 0; }

// True when every line of `old_text` other than a FILE_n key line is in
// `new_text`, in the same order.
bool KeepsOtherLines(const std::string& old_text, const std::string& new_text) {
    // Held in a variable because `at` points into it for the whole loop.
    const Strings now = Lines(new_text);
    auto at = now.begin();
    for (const std::string& line : Lines(old_text)) {
        if (IsRecentKeyLine(line)) continue;
        // The search goes on from the last match, which is what checks the order: with old lines
        // a, b and new lines b, a, a is found last and b is then missing. New lines in between are
        // allowed.
        at = std::find(at, now.end(), line);
        if (at == now.end()) return false;
        // Steps past the match, so a line that stands twice in the old text must stand twice in
        // the new one.
        ++at;
    }
    return true;
}

TEST(SettingsFile, GarbledFilesGiveWhatTheyHoldAndKeepTheirOtherLines) {
    const struct {
        const char* name;
        // A std::string and not a char pointer, since the first case holds NUL bytes and is built
        // with an explicit length.
        std::string text;
        // The order follows the key numbers, not the lines: FILE_1=/b.pit before FILE_0=/a.pit
        // still gives /a.pit first. Of a key given twice the first value counts, and an
        // INVALID_VALUE leaves no gap in the list.
        Strings entries;
    } cases[] = {
        {"binary junk", std::string("\0\x01\xFF\xFE junk\0\n\x7F\x80[\n=\n", 16), {}},
        {"junk around the section",
         "junk line\n[RECENT]\nno key here\nFILE_1=/b.pit\n=\n\xFF\xFE\nFILE_0=/a.pit\n"
         "[OTHER]\nFILE_2=/x.pit\n",
         {"/a.pit", "/b.pit"}},
        {"section name not closed", "[RECENT\nFILE_0=/a.pit\n", {}},
        {"CR LF and no line end at the end",
         "[RECENT]\r\nFILE_0=/a.pit\r\nFILE_1=/b.pit",
         {"/a.pit", "/b.pit"}},
        {"section twice: the first counts",
         "[RECENT]\nFILE_0=/a.pit\n[OTHER]\nk=v\n[RECENT]\nFILE_1=/b.pit\n",
         {"/a.pit"}},
        {"INVALID_VALUE and a key twice",
         "[RECENT]\nFILE_0=INVALID_VALUE\nFILE_1=/b.pit\nFILE_1=/c.pit\n",
         {"/b.pit"}},
        {"keys past FILE_99 and odd numbers",
         "[RECENT]\nFILE_100=/x.pit\nFILE_-1=/y.pit\nFILE_007=/z.pit\nFILE_1=/one.pit\n",
         {"/one.pit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        const std::string path = dir.File("varn_pit_viewer.ini");
        WriteBytes(path, Bytes(c.text));
        RecentFiles recent(path);
        recent.LoadRecentList();
        EXPECT_EQ(recent.Entries(), c.entries);

        ASSERT_TRUE(recent.AddRecentFile("/new.pit")) << "the file is written again";
        const std::string written = Text(ReadBytes(path));
        EXPECT_TRUE(KeepsOtherLines(c.text, written)) << written;
        // A second object reads the list back from the file, so the check covers what was written
        // and not what `recent` holds in memory.
        RecentFiles again(path);
        again.LoadRecentList();
        // The added path goes to the front, with the entries read from the garbled file behind it
        // in their old order.
        Strings expected = {"/new.pit"};
        expected.insert(expected.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(again.Entries(), expected);
    }
}

// Runs `body` in a child process after `step`, and gives its exit status.
int InChild(const ChildStep& step, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Runs in the child alone, so a changed user or a lowered limit does not carry over to the
        // test process and later cases.
        step();
        try {
            // _exit skips the exit handlers and buffered output the child inherited from the test
            // program, and keeps it from running on into the parent's code.
            _exit(body());
        } catch (...) {
            _exit(4);  // nothing may escape, or the window would end
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which none of the bodies returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A settings file that exists but cannot be read (too large, no read access)
// gives the defaults, says why, and is never rewritten: no writer replaces it
// with only what it sets.
TEST(SettingsFile, AFileThatCannotBeReadIsNeverRewritten) {
    TestDir dir;
    // Search permission on the directory lets a child under another user id reach the files by
    // path. Without it the lookup itself would be refused, whatever the file's own mode.
    fs::permissions(dir.Path(), fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::add);
    // A valid entry stands at the start, so a reader that took the first part of the file would
    // show /a.pit and fail the check for an empty list. The loop below adds 1003 bytes a time,
    // which ends just past the limit.
    std::string huge = "; a comment\n[RECENT]\nFILE_0=/a.pit\n[JUNK]\n";
    while (huge.size() <= kMaxSettingsFileSize) huge += std::string(1000, 'j') + "=v\n";
    const std::string small = "; kept\n[WINDOW]\nMAXIMIZED=1\n[RECENT]\nFILE_0=/a.pit\n";
    const struct {
        const char* name;
        std::string text;
        mode_t mode;
        ChildStep step;
        std::string reason;
    } cases[] = {
        {"larger than 1 MiB", huge, 0644, [] {}, "larger than 1 MiB"},
        {"an 8 MB line", "[RECENT]\nFILE_0=" + std::string(8 << 20, 'x') + "\n", 0644, [] {},
         "larger than 1 MiB"},
        {"write-only for its owner", small, 0200, AsUnprivilegedUser(), "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".ini");
        WriteBytes(path, Bytes(c.text));
        // Under root the file is handed to the user the child becomes, so that the owner bits of
        // `mode` apply to it: 0200 lets it write but not read.
        if (geteuid() == 0) chown(path.c_str(), kUnprivilegedId, kUnprivilegedId);
        chmod(path.c_str(), c.mode);
        // The child reports by exit status, because a failed EXPECT inside it would not be counted
        // in the parent. Each number names the first check that failed.
        const int status = InChild(c.step, [&] {
            if (IniFile::Check(path).reason != c.reason) return 1;
            RecentFiles recent(path);
            recent.LoadRecentList();
            if (!recent.Entries().empty()) return 2;  // the defaults
            const FileResult saved = recent.AddRecentFile("/new.pit");
            // The save must give the same reason as Check, so the user learns why the file could
            // not be read.
            if (saved.ok || saved.reason != c.reason) return 3;
            if (recent.Entries() != Strings{"/new.pit"}) return 4;  // shown all the same
            if (SaveWindowSettings(path, WindowSettings{}).ok) return 5;
            if (SaveLayoutMapVisible(path, false).ok) return 6;
            return 0;
        });
        EXPECT_EQ(status, 0) << "1: Check, 2: not the defaults, 3: the recent list written, "
                                "4: list not updated, 5: window settings written, 6: map setting "
                                "written";
        // Read access has to come back first, or a test run as an ordinary user could not read the
        // write-only file below.
        chmod(path.c_str(), 0644);
        EXPECT_EQ(Text(ReadBytes(path)), c.text);
    }
}

// Two windows adding files at once: each write takes the others' new entries
// along instead of writing back the list it read at its start.
TEST(SettingsFile, WindowsAddingAtOnceKeepEachOthersEntries) {
    TestDir dir;
    const std::string path = dir.File("varn_pit_viewer.ini");
    WriteBytes(path, Bytes("; mine\n[RECENT]\nFILE_0=/old.pit\n"));
    // Both objects load before either one writes, so `second` knows just /old.pit and can learn of
    // /first.pit only from the file at the time of its own write.
    RecentFiles first(path), second(path);
    first.LoadRecentList();
    second.LoadRecentList();
    ASSERT_TRUE(first.AddRecentFile("/first.pit"));
    ASSERT_TRUE(second.AddRecentFile("/second.pit"));
    EXPECT_EQ(second.Entries(), (Strings{"/second.pit", "/first.pit", "/old.pit"}));
    RecentFiles again(path);
    again.LoadRecentList();
    EXPECT_EQ(again.Entries(), second.Entries());

    // Processes writing at the same moment, each many times: none is lost.
    constexpr int kWriters = 3, kEach = 15;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            RecentFiles recent(path);
            recent.LoadRecentList();
            for (int i = 0; i < kEach; ++i)
                recent.AddRecentFile("/w" + std::to_string(w) + "_" + std::to_string(i) + ".pit");
            // Ends the child here; otherwise it would go on with the loop and fork writers of its
            // own.
            _exit(0);
        }
        children.push_back(pid);
    }
    // All writers must be done before the list is loaded and counted.
    for (const pid_t pid : children) waitpid(pid, nullptr, 0);
    again.LoadRecentList();
    // 3 writers with 15 paths each and the 3 entries from above make 48. Writer and step are both
    // in the name, so no two paths are equal, and 48 stays below the 100 keys FILE_0 to FILE_99.
    // `again` already held 3 entries, so loading must replace them, not add to them.
    EXPECT_EQ(again.Entries().size(), std::size_t{kWriters * kEach + 3});
    EXPECT_TRUE(Text(ReadBytes(path)).starts_with("; mine\n"));
}

TEST(SettingsFile, AFileThatCannotBeWrittenStaysAsItWas) {
    TestDir dir;
    fs::permissions(dir.Path(), fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::add);
    const std::string old_text = "; kept\n[RECENT]\nFILE_0=/old.pit\n";
    const std::string locked = dir.File("locked");
    fs::create_directory(locked);
    WriteBytes(locked + "/varn_pit_viewer.ini", Bytes(old_text));
    // Root owns the folder when the test runs as root, so 0755 already denies writing to the
    // child's other user. Otherwise the child keeps the owner's id, and the owner's write bit has
    // to go too.
    chmod(locked.c_str(), geteuid() == 0 ? 0755 : 0555);
    WriteBytes(dir.File("full.ini"), Bytes(old_text));
    fs::create_directory(dir.File("folder.ini"));

    const struct {
        const char* name;
        std::string path;
        ChildStep step;
        std::string reason;
    } cases[] = {
        {"a full disk", dir.File("full.ini"), FileSizeLimit(10), "File too large"},
        {"a folder without write access", locked + "/varn_pit_viewer.ini", AsUnprivilegedUser(),
         "Permission denied"},
        {"a folder in the file's place", dir.File("folder.ini"), [] {}, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> before =
            fs::is_regular_file(c.path) ? ReadBytes(c.path) : std::vector<uint8_t>{};
        // Counting uses up a directory iterator, so a fresh one is made after the save.
        const auto entries_before = fs::directory_iterator(fs::path(c.path).parent_path());
        const std::size_t count_before = std::distance(entries_before, fs::directory_iterator());
        const int status = InChild(c.step, [&] {
            RecentFiles recent(c.path);
            recent.LoadRecentList();
            const FileResult saved = recent.AddRecentFile("/new.pit");
            // The window still shows the new entry.
            if (recent.Entries() != Strings{"/new.pit", "/old.pit"} &&
                recent.Entries() != Strings{"/new.pit"}) {
                // Tested before the save's result, since the list must be updated even when saving
                // fails. /old.pit is there when the old file could be read, and missing when a
                // folder stands in its place.
                return 3;
            }
            if (saved.ok) return 1;
            return saved.reason == c.reason ? 0 : 2;
        });
        EXPECT_EQ(status, 0)
            << "1: the save succeeded, 2: another reason, 3: list not updated, 4: an exception";
        if (fs::is_regular_file(c.path)) {
            EXPECT_EQ(ReadBytes(c.path), before);
        }
        const auto entries_after = fs::directory_iterator(fs::path(c.path).parent_path());
        EXPECT_EQ(static_cast<std::size_t>(std::distance(entries_after, fs::directory_iterator())),
                  count_before)
            << "a temporary file was left behind";
    }
}

TEST(SettingsFile, PathsThatALineCannotHoldAreLeftOutAndInjectNothing) {
    TestDir dir;
    const std::string path = dir.File("varn_pit_viewer.ini");
    // Spaces at the ends, '=', ';', '#' and brackets mean something in an INI file, yet these
    // paths must come back unchanged. The two with a line break are the ones to be left out.
    const Strings added = {
        " /lead.pit",     "/trail.pit ",      "/in side/x y.pit",
        "/한글/파일.pit", "/latin1/\xE9.pit", "/x\nFILE_0=/etc/passwd",
        "/cr\r.pit",      "[RECENT]",         ";comment.pit",
        "#hash.pit",      "/a=b.pit",
    };
    RecentFiles recent(path);
    for (const std::string& p : added) recent.AddRecentFile(p);
    Strings kept;
    // Walks backwards because the newest entry leads the list: of the 11 paths 9 remain, from
    // /a=b.pit to " /lead.pit".
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
        if (it->find_first_of("\r\n") == std::string::npos) kept.push_back(*it);
    }
    RecentFiles again(path);
    again.LoadRecentList();
    EXPECT_EQ(again.Entries(), kept);
    // Written as it is, the line break would make FILE_0=/etc/passwd a key line of its own. The
    // raw text is searched, so a trace that the reader skips would be found too.
    EXPECT_EQ(Text(ReadBytes(path)).find("/etc/passwd"), std::string::npos);
}

}  // namespace
