// Bad input given to varn_pit, run as a user would run it: every case ends
// with the reason on standard error (one line naming the file, or the XML
// reader's diagnostics for a refused document), nothing on standard output,
// no hang, and every file that was there before left byte for byte.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/pit_file.h"
#include "core/text_codec.h"
#include "pit_fixtures.h"
#include "render/xml_writer.h"
#include "run_program.h"
#include "test_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kVarnPit = VARN_PIT_PATH;

// The reader's diagnostics for a text that is not well-formed XML.
const std::string kNotWellFormed =
    "ProcessXmlParse_PitHdr : <PITHEADER> fail.\r\n"
    "ProcessXmlParse_PitHdr(pNodeList) fail\r\n\r\n";

struct Case {
    std::string name;
    std::vector<std::string> args;  // after the program's name
    std::string stdin_path;         // standard input; empty for /dev/null
    std::vector<ChildStep> steps;
    int status = 1;
    std::string err;            // standard error, exactly
    std::size_t out_lines = 0;  // lines on standard output when the command succeeds
    bool err_starts = false;    // `err` without its line end starts the last line
};

struct FileState {
    std::uintmax_t size = 0;
    std::vector<uint8_t> bytes;  // of files below 1 MiB
    bool operator==(const FileState&) const = default;
};

// Every entry under `folder`, with the size and bytes of its files.
std::map<std::string, FileState> Snapshot(const fs::path& folder) {
    std::map<std::string, FileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        FileState state;
        if (entry.is_regular_file()) {
            state.size = entry.file_size();
            if (state.size < (1u << 20)) state.bytes = ReadBytes(entry.path().string());
        }
        files[entry.path().string()] = state;
    }
    return files;
}

// Runs every case in `dir` and checks what it gives and that `dir` holds the
// same files with the same bytes afterwards (stdout and stderr aside).
void RunCases(const TestDir& dir, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = Snapshot(dir.Path());
        std::vector<std::string> args = {kVarnPit};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run =
            RunProgram(dir, args, c.stdin_path.empty() ? "/dev/null" : c.stdin_path, c.steps, 60);
        EXPECT_EQ(run.signal, 0) << "the program was killed (a hang ends with SIGALRM)";
        EXPECT_EQ(run.status, c.status);
        if (c.err_starts) {
            // The last line; the workbook library prints lines of its own before it.
            const std::size_t last = run.err.rfind('\n', run.err.size() - 2) + 1;
            EXPECT_EQ(run.err.compare(last, c.err.size() - 1, c.err, 0, c.err.size() - 1), 0)
                << run.err;
        } else {
            EXPECT_EQ(run.err, c.err);
        }
        if (c.status == 0) {
            EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
                      c.out_lines);
        } else {
            EXPECT_EQ(run.out, "");
        }
        auto after = Snapshot(dir.Path());
        for (auto* files : {&before, &after}) {
            files->erase(dir.File("stdout"));
            files->erase(dir.File("stderr"));
        }
        EXPECT_TRUE(before == after) << "files were changed, added or removed";
    }
}

// A folder that the unprivileged user may enter and read but not write.
void OpenForReading(const TestDir& dir) {
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
}

// The unprivileged user (or, when not root, the current one) cannot read it.
std::vector<ChildStep> UnreadableFor(const std::string& path) {
    chmod(path.c_str(), geteuid() == 0 ? 0600 : 0000);
    return {AsUnprivilegedUser()};
}

std::string Error(const std::string& name, const std::string& reason) {
    return "varn_pit: " + name + ": " + reason + "\n";
}

std::vector<uint8_t> TypicalFile(uint32_t count, std::size_t records) {
    const PitTable table = fixtures::TypicalEmmcTable();
    PitHdr header = table.Header();
    header.count = count;
    return fixtures::FileBytes(
        header, std::vector<PitItem>(table.Rows().begin(), table.Rows().begin() + records));
}

TEST(BadInput, PitFiles) {
    TestDir dir;
    OpenForReading(dir);
    const std::vector<uint8_t> typical = TypicalFile(31, 31);
    const auto file = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteBytes(dir.File(name), bytes);
        return dir.File(name);
    };
    const std::string empty = file("empty.pit", {});
    const std::string short_header = file("short.pit", {typical.begin(), typical.begin() + 27});
    const std::string cut = file("cut.pit", {typical.begin(), typical.begin() + 28 + 3 * 132 + 50});
    const std::string huge_count = file("huge_count.pit", TypicalFile(0x7FFFFFFF, 3));
    // 4 GiB, nearly all of it a hole after the 31 records that count names.
    const std::string oversized = file("oversized.pit", typical);
    fs::resize_file(oversized, 4ull << 30);
    const std::string unreadable = file("unreadable.pit", typical);
    const std::string fifo = dir.File("no_writer.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string folder = dir.Path().string();

    // clang-format off
    RunCases(dir, {
        {"empty file", {"header", empty}, {}, {}, 1,
         Error(empty, "not a PIT file: the file is empty")},
        {"shorter than the header", {"header", short_header}, {}, {}, 1,
         Error(short_header, "not a PIT file: shorter than its 28-byte header")},
        {"cut inside a record: the whole records", {"list", cut}, {}, {}, 0, "", 3},
        {"count far past the end", {"list", huge_count}, {}, {}, 0, "", 3},
        {"oversized: bytes after the counted records", {"list", oversized}, {}, {}, 0, "", 31},
        {"a folder", {"header", folder}, {}, {}, 1, Error(folder, "Is a directory")},
        {"standard input from a folder", {"header", "-"}, folder, {}, 1,
         Error("standard input", "Is a directory")},
        {"a character device", {"header", "/dev/zero"}, {}, {}, 1,
         Error("/dev/zero", "not a regular file")},
        {"a pipe nobody writes to", {"list", fifo}, {}, {}, 1,
         Error(fifo, "not a regular file")},
        {"a file that fails on reading", {"header", "/proc/self/mem"}, {}, {}, 1,
         Error("/proc/self/mem", "Input/output error")},
        {"a file without read permission", {"header", unreadable}, {}, UnreadableFor(unreadable),
         1, Error(unreadable, "Permission denied")},
        {"a missing file", {"header", dir.File("missing.pit")}, {}, {}, 1,
         Error(dir.File("missing.pit"), "No such file or directory")},
    });
    // clang-format on
}

std::string XmlOf(const PitTable& table) {
    PitXml xml;
    xml.header = table.Header();
    xml.items = table.Rows();
    return ToUtf8(ProcessXmlMake(xml));
}

std::string Nested(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<PIT>";
    for (std::size_t i = 0; i < depth; ++i) text += "</PIT>";
    return text;
}

// Ten levels of entities, each ten times the one below: 10^10 characters
// once expanded.
std::string EntityExpansion() {
    std::string text = "<!DOCTYPE PIT [<!ENTITY e0 \"ha\">";
    for (int level = 1; level <= 9; ++level) {
        text += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) text += "&e" + std::to_string(level - 1) + ";";
        text += "\">";
    }
    return text +
           "]><PIT><PITHEADER><info magic=\"0x12349876\" count=\"1\" ap_vendor=\"&e9;\" "
           "project_name=\"p\" opt=\"\"/></PITHEADER></PIT>";
}

TEST(BadInput, XmlDocuments) {
    TestDir dir;
    const auto file = [&](const std::string& name, const std::string& text) {
        WriteBytes(dir.File(name), std::vector<uint8_t>(text.begin(), text.end()));
        return dir.File(name);
    };
    const std::string good = XmlOf(fixtures::TypicalEmmcTable());
    const std::string out = file("out.pit", "the old content stays");
    const std::string cut = file("cut.xml", good.substr(0, good.size() / 2));
    const std::string latin1 = file("latin1.xml", "<PIT><PITHEADER/>\xE9</PIT>");
    std::string utf16 = "\xFF\xFE";
    for (const char c : good) utf16 += std::string{c, '\0'};
    const std::string utf16_file = file("utf16.xml", utf16);
    std::string long_value = good;
    long_value.insert(long_value.find("partname=\"") + 10, std::string(11'000'000, 'A'));
    const std::string enormous_value = file("enormous_value.xml", long_value);
    const std::string deep = file("deep.xml", Nested(100'000));
    const std::string entities = file("entities.xml", EntityExpansion());
    // 3 GiB, more than the XML parser takes; nearly all of it a hole.
    const std::string enormous = file("enormous.xml", good);
    fs::resize_file(enormous, 3ull << 30);
    const std::string folder = dir.File("folder.xml");
    fs::create_directory(folder);
    const auto import = [&](const std::string& in) {
        return std::vector<std::string>{"import", in, "-o", out};
    };

    // clang-format off
    RunCases(dir, {
        {"not well-formed", import(cut), {}, {}, 1, kNotWellFormed},
        {"not UTF-8", import(latin1), {}, {}, 1, Error(latin1, "not UTF-8 text")},
        {"UTF-16 with a byte order mark", import(utf16_file), {}, {}, 1,
         Error(utf16_file, "not UTF-8 text")},
        {"an attribute value of 11 MB", import(enormous_value), {}, {}, 1, kNotWellFormed},
        {"elements nested 100000 deep", import(deep), {}, {}, 1, kNotWellFormed},
        {"entities that expand to 10^10 characters", import(entities), {}, {}, 1,
         "ProcessXmlParse : entity declaration (<!ENTITY>) refused.\r\n" + kNotWellFormed},
        {"a file larger than the XML parser takes", import(enormous), {}, {}, 1,
         Error(enormous, "too large for an XML document (2 GiB or more)")},
        {"a folder", import(folder), {}, {}, 1, Error(folder, "Is a directory")},
        {"a character device", import("/dev/zero"), {}, {}, 1,
         Error("/dev/zero", "not a regular file")},
    });
    // clang-format on
}

TEST(BadInput, FailedSavesKeepTheOldFile) {
    TestDir dir;
    OpenForReading(dir);
    const PitTable table = fixtures::TypicalEmmcTable();
    const std::string xml = XmlOf(table);
    const std::string xml_path = dir.File("table.xml");
    WriteBytes(xml_path, std::vector<uint8_t>(xml.begin(), xml.end()));
    const std::string pit_path = dir.File("table.pit");
    WriteBytes(pit_path, fixtures::FileBytes(table.Header(), table.Rows()));

    // Old files in a folder that only its owner may write.
    const std::string locked = dir.File("locked");
    fs::create_directory(locked);
    const std::string old_pit = locked + "/old.pit";
    const std::string old_xlsx = locked + "/old.xlsx";
    WriteBytes(old_pit, TypicalFile(3, 3));
    WriteBytes(old_xlsx, {'o', 'l', 'd'});
    chmod(locked.c_str(), geteuid() == 0 ? 0755 : 0555);
    const std::string folder_target = dir.File("target_is_a_folder");
    fs::create_directory(folder_target);
    const std::string fifo_target = dir.File("target_is_a_pipe");
    ASSERT_EQ(mkfifo(fifo_target.c_str(), 0644), 0);
    // A copy of /dev/null's device node, where the system allows making one.
    const std::string device_target = dir.File("target_is_a_device");
    const bool have_device = mknod(device_target.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    // Standard input is opened before the child drops its rights.
    const auto import_to = [&](const std::string& target) {
        return std::vector<std::string>{"import", "-", "-o", target};
    };
    // clang-format off
    std::vector<Case> cases = {
        {"a full disk", import_to(old_pit), xml_path, {FileSizeLimit(1000)}, 1,
         Error(old_pit, "File too large")},
        {"a folder without write access", import_to(old_pit), xml_path, {AsUnprivilegedUser()}, 1,
         Error(old_pit, "Permission denied")},
        {"a target that is a folder", import_to(folder_target), xml_path, {}, 1,
         Error(folder_target, "Is a directory")},
        {"a target that is a pipe", import_to(fifo_target), xml_path, {}, 1,
         Error(fifo_target, "not a regular file")},
        {"a target in a missing folder", import_to(dir.File("missing/new.pit")), xml_path, {}, 1,
         Error(dir.File("missing/new.pit"), "No such file or directory")},
        {"memory map on a full disk", {"memmap", pit_path, "-o", old_xlsx}, {},
         {FileSizeLimit(1000)}, 1, Error("cannot write " + old_xlsx, "File too large"), 0, true},
        {"memory map in a folder without write access", {"memmap", pit_path, "-o", old_xlsx}, {},
         {AsUnprivilegedUser()}, 1, Error("cannot write " + old_xlsx, "Permission denied"), 0, true},
    };
    if (have_device) {
        cases.push_back({"a target that is a device", import_to(device_target), xml_path, {}, 1,
                         Error(device_target, "not a regular file")});
    }
    // clang-format on
    RunCases(dir, cases);
}

// Address space limited (RLIMIT_AS) for the commands that hold most: each
// either finishes or ends with one line and status 1, never with a signal.
// The sanitizers reserve far more address space than any such limit, so the
// test runs only in the normal build.
TEST(BadInput, OutOfMemoryEndsWithOneLine) {
#if defined(VARN_SANITIZED)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limits leave";
#endif
    TestDir dir;
    // 300,000 rows named alike, the second table shifted by one block: every
    // row differs, and the diff's report is large.
    auto write = [&](const std::string& name, uint32_t shift) {
        std::vector<PitItem> rows(300000);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].device_type = 2;
            rows[i].partition_id = static_cast<uint32_t>(i);
            rows[i].offset = static_cast<uint32_t>(i * 100 + shift);
            rows[i].blklen = 100;
            rows[i].partname = fixtures::Name("SAME");
        }
        PitHdr header;
        header.count = static_cast<uint32_t>(rows.size());
        const std::string path = dir.File(name);
        WriteBytes(path, fixtures::FileBytes(header, rows));
        return path;
    };
    const std::string a = write("a.pit", 0), b = write("b.pit", 1);
    const std::vector<std::vector<std::string>> commands = {
        {kVarnPit, "diff", "--json", a, b},
        {kVarnPit, "layout", a, "-o", dir.File("map.svg")},
    };
    for (const rlim_t megabytes : {150, 300, 500}) {
        for (const auto& args : commands) {
            SCOPED_TRACE(args[1] + " under " + std::to_string(megabytes) + " MB");
            const ChildStep limit = [megabytes] {
                const rlimit as{megabytes << 20, megabytes << 20};
                setrlimit(RLIMIT_AS, &as);
            };
            const ProgramRun run = RunProgram(dir, args, "/dev/null", {limit}, 120);
            EXPECT_EQ(run.signal, 0) << run.err;
            EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 3) << run.status;
            if (run.status == 1) {
                EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
                EXPECT_NE(run.err.find("Cannot allocate memory"), std::string::npos) << run.err;
            }
        }
    }
}

}  // namespace
