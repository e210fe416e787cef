// Runs the built varn_pit as a user would and checks its exit status, its
// standard output byte for byte and its standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/pit_file.h"
#include "pit_fixtures.h"
#include "test_dir.h"

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawn so
// that the child gets the test's environment, including the PATH by which the shell finds jq.
extern char** environ;

namespace {

// The status stays -1 when the program could not be started and is also -1 when a signal ended it,
// so neither can pass for an exit status, which is 0 to 255.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Binary mode keeps each byte as written, which the comparisons with golden files and with CR LF
// messages rely on. A file that cannot be opened reads as an empty text.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before a program is started on it. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// Runs `program` with `args` in `dir`, standard input from `stdin_path`,
// standard output to `stdout_path` (a file in `dir` when empty).
Outcome Spawn(const TestDir& dir, const std::string& program, const std::vector<std::string>& args,
              const std::string& stdin_path = "/dev/null", const std::string& stdout_path = "") {
    const std::string out_path = stdout_path.empty() ? dir.File("stdout") : stdout_path;
    // Both output files have fixed names and are truncated by the next run in the same directory.
    // Results therefore have to be taken from the returned Outcome, not from the files later.
    const std::string err_path = dir.File("stderr");
    // The actions are carried out in the child before the program starts and put files in place of
    // descriptors 0, 1 and 2. With files instead of pipes, the child cannot block on output that
    // nobody reads, so waiting first and reading afterwards works for any length.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // argv_text owns the strings and argv only points into them. The list has to be complete
    // before the pointers are taken, as a later insertion could move the strings. The program's
    // path comes first because argv[0] is by custom the program's name.
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    // posix_spawn returns 0 or an error number and takes the program as a path, without a search
    // of PATH. Arguments reach the program unchanged, with no shell between, so the tests can pass
    // escape characters and line ends in them.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Standard output is read back only from the file chosen here. A path given by the caller may
    // be a device: /dev/full, for one, yields zero bytes without end when read.
    if (stdout_path.empty()) outcome.out = ReadText(out_path);
    outcome.err = ReadText(err_path);
    return outcome;
}

Outcome RunVarnPit(const TestDir& dir, const std::vector<std::string>& args,
                   const std::string& stdin_path = "/dev/null") {
    return Spawn(dir, VARN_PIT_PATH, args, stdin_path);
}

const std::string kSample = SAMPLE_PIT;

TEST(VarnPit, SampleOutputsMatchTheGoldenFiles) {
    // The last case reads the table from standard input and shares its golden file with the first,
    // so "-" has to give the same text as the named file.
    const struct {
        std::vector<std::string> args;
        const char* golden;
    } cases[] = {
        {{"header", kSample}, "sample_header.txt"},
        {{"list", kSample}, "sample_list.txt"},
        {{"list", kSample, "--hex", "--no-mb"}, "sample_list_hex_no_mb.txt"},
        {{"text", kSample}, "sample_text.txt"},
        {{"text", kSample, "--hex", "--rows", "30,0,5-7,6"}, "sample_text_hex_rows.txt"},
        {{"text", kSample, "--no-mb", "--rows", "2"}, "sample_text_no_mb_row2.txt"},
        {{"xml", kSample}, "sample_xml.txt"},
        {{"xml", kSample, "--rows", "3,1"}, "sample_xml_rows.txt"},
        {{"header", "-"}, "sample_header.txt"},
    };
    TestDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        // The sample is on standard input in each case, though only the "-" case reads its table
        // from there.
        const Outcome run = RunVarnPit(dir, c.args, kSample);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, ReadText(std::string(GOLDEN_DIR) + "/" + c.golden));
    }
}

TEST(VarnPit, FailuresWriteNothingToStandardOutput) {
    TestDir dir;
    // Three bytes, less than the 28 that the header takes.
    WriteText(dir.File("short.pit"), "abc");
    WriteText(dir.File("bad.xml"), "<PIT><PITHEADER/></PIT>");
    // 0xE9 is a letter in Latin-1, but in UTF-8 it opens a sequence of three bytes, and "<" cannot
    // continue one. The text is thus invalid as UTF-8 whatever the XML reader would make of it.
    WriteText(dir.File("latin1.xml"), "<PIT>\xE9</PIT>");
    const std::string missing = dir.File("missing.pit");
    const std::string try_help = "Try 'varn_pit --help' for more information.\n";
    // Status 2 stands for a wrong command line and 1 for a file that cannot be read, understood or
    // written. Rows count from 0, so of 31 rows the last is 30 and "--rows 31" is refused. That
    // needs the table's size, yet it is still reported as a usage error.
    const struct {
        std::vector<std::string> args;
        std::string stdin_path;
        int status;
        std::string err;  // exact, or the start when `prefix`
        bool prefix;
    } cases[] = {
        {{}, "/dev/null", 2, "varn_pit: no command given\n" + try_help, false},
        {{"print", kSample}, "/dev/null", 2, "varn_pit: unknown command 'print'\n", true},
        {{"list", kSample, "--rows", "1"}, "/dev/null", 2, "varn_pit: unknown option", true},
        {{"text", kSample, "--rows", "31"},
         "/dev/null",
         2,
         "varn_pit: --rows names a row that " + kSample + " does not have (it has 31 rows)\n" +
             try_help,
         false},
        {{"import", "-"}, "/dev/null", 2, "varn_pit: import needs -o OUTPUT\n", true},
        {{"header", missing},
         "/dev/null",
         1,
         "varn_pit: " + missing + ": No such file or directory\n",
         false},
        // Control characters in names reach the terminal as escapes, on one line.
        {{"header", dir.File("a\033]0;x\ab.pit")},
         "/dev/null",
         1,
         "varn_pit: '" + dir.File("a") +
             "'$'\\033'']0;x'$'\\a''b.pit': No such file or directory\n",
         false},
        {{"header", dir.File("two\nvarn_pit: lines")},
         "/dev/null",
         1,
         "varn_pit: '" + dir.File("two") + "'$'\\n''varn_pit: lines': No such file or directory\n",
         false},
        {{"text", kSample, "--rows", "\033[2J"},
         "/dev/null",
         2,
         "varn_pit: bad row list ''$'\\033''[2J'\n",
         true},
        {{"list", dir.File("short.pit")},
         "/dev/null",
         1,
         "varn_pit: " + dir.File("short.pit") +
             ": not a PIT file: shorter than its 28-byte header\n",
         false},
        {{"xml", "-"},
         "/dev/null",
         1,
         "varn_pit: standard input: not a PIT file: the file is empty\n",
         false},
        {{"import", dir.File("bad.xml"), "-o", dir.File("out.pit")},
         "/dev/null",
         1,
         "ProcessXmlParse_PitItem : <PIT_ITEMS> fail.\r\n"
         "ProcessXmlParse_PitItem(pNodeList) fail\r\n\r\n",
         false},
        {{"import", "-", "-o", dir.File("out.pit")},
         dir.File("latin1.xml"),
         1,
         "varn_pit: standard input: not UTF-8 text\n",
         false},
        {{"import", "-", "-o", dir.File("out.pit")},
         kSample,
         1,
         "varn_pit: standard input: not UTF-8 text\n",
         false},
        {{"import", dir.File("missing.xml"), "-o", dir.File("out.pit")},
         "/dev/null",
         1,
         "varn_pit: " + dir.File("missing.xml") + ": No such file or directory\n",
         false},
        {{"import", "/dev/zero", "-o", dir.File("out.pit")},
         "/dev/null",
         1,
         "varn_pit: /dev/zero: not a regular file\n",
         false},
        {{"import", dir.Path().string(), "-o", dir.File("out.pit")},
         "/dev/null",
         1,
         "varn_pit: " + dir.Path().string() + ": Is a directory\n",
         false},
        {{"memmap", kSample, "-o", dir.File("no/such/dir/map.xlsx")},
         "/dev/null",
         1,
         "varn_pit: cannot write " + dir.File("no/such/dir/map.xlsx") +
             ": No such file or directory\n",
         false},
        {{"memmap", kSample, "-o", dir.File("no/such/dir/map")},
         "/dev/null",
         1,
         "varn_pit: cannot write " + dir.File("no/such/dir/map.xlsx") +
             ": No such file or directory\n",
         false},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const Outcome run = RunVarnPit(dir, c.args, c.stdin_path);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        if (c.prefix) {
            // substr stops at the end of a shorter text, so a message that is too short gives a
            // mismatch and no exception.
            EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        } else {
            EXPECT_EQ(run.err, c.err);
        }
        // Checked after every case, not only the imports. The cases share one directory, so an
        // out.pit left by one of them would make the later ones fail too; the first failure is the
        // one to look at.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.pit")));
    }
}

TEST(VarnPit, HelpAndVersion) {
    TestDir dir;
    const Outcome help = RunVarnPit(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    // 34 is the length of the expected text: 7 characters for "Usage:" with its line end and 27
    // for the line of header. Both numbers have to be changed together with the text.
    EXPECT_EQ(help.out.substr(0, 34), "Usage:\n  varn_pit header FILE.pit\n");
    EXPECT_EQ(help.err, "");
    for (const char* command :
         {"  varn_pit check  FILE.pit [--json] [--capacity DEVICE=BLOCKS]... [--images SOURCE]...\n",
          "  varn_pit json   FILE.pit [--rows LIST]\n"}) {
        // Each command is searched with its padding and line end, so the whole line has to match,
        // including the alignment of the column.
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    const Outcome version = RunVarnPit(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("varn_pit ") + VARN_VERSION + "\n");
}

// xml F | import - -o G gives back F's header and kept entries, with count
// the number of entries written. A file whose count also covers dropped
// records gives a document whose count differs from its items, which the
// reader refuses.
TEST(VarnPit, XmlPipedIntoImportGivesTheTableBack) {
    TestDir dir;
    const fixtures::OddTable odd = fixtures::OddCasesTable();
    const std::string with_dropped = dir.File("dropped.pit");
    // This file holds all records, those that the reader drops included, under the header's
    // original count. It feeds the case in which the import has to fail.
    WriteBytes(with_dropped, fixtures::FileBytes(odd.header, odd.records));
    PitHdr kept_header = odd.header;
    // The count is set to the number of kept records, so that the document's count and its items
    // agree and the import accepts it.
    kept_header.count = static_cast<uint32_t>(odd.kept.size());
    const std::string odd_names = dir.File("odd.pit");
    WriteBytes(odd_names, fixtures::FileBytes(kept_header, odd.kept));
    // A device or fs type without a name is written by its fallback name,
    // which reads back as code 0.
    std::vector<PitItem> odd_read = odd.kept;
    for (PitItem& item : odd_read) {
        // The codes up to 5 come back as they were. A device_type of 6, for example, is expected
        // as 0 after the round trip, and the fs_type is treated alike.
        if (item.device_type > 5) item.device_type = 0;
        if (item.fs_type > 5) item.fs_type = 0;
    }

    const struct {
        std::string input;
        int status;
        PitHdr header;
        std::vector<PitItem> items;
        std::string err;
    } cases[] = {
        {kSample, 0, fixtures::TypicalEmmcTable().Header(), fixtures::TypicalEmmcTable().Rows(),
         ""},
        {odd_names, 0, kept_header, odd_read, ""},
        {with_dropped,
         1,
         {},
         {},
         "ProcessXmlParse_PitItem : item count fail.\r\n"
         "ProcessXmlParse_PitItem(pNodeList) fail\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string out = dir.File("g.pit");
        // The pipe needs a shell. Single quotes keep spaces and other special characters in the
        // paths from it, so the paths themselves must not contain a single quote.
        const std::string script = "'" + std::string(VARN_PIT_PATH) + "' xml '" + c.input +
                                   "' | '" + VARN_PIT_PATH + "' import - -o '" + out + "'";
        const Outcome run = Spawn(dir, "/bin/sh", {"-c", script});
        // A shell gives a pipeline the status of its last command, so this is the status of
        // import. Both commands write to the same standard error file, so an empty text there
        // covers xml as well.
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        if (c.status == 0) {
            // The file is compared with a fresh encoding of the expected header and items, so
            // every byte counts, not just the fields that XML shows.
            EXPECT_EQ(ReadBytes(out), EncodePitFile(c.header, c.items));
        } else {
            EXPECT_FALSE(std::filesystem::exists(out));
        }
        // All cases write to the same g.pit. Without the removal, the refused import of the last
        // case would find the file of the case before it, and the check for its absence would
        // fail. Removing a file that does not exist is no error.
        std::filesystem::remove(out);
    }
}

// A script edits a table through its JSON form: BOOT grows by 1 MB, and the
// check then finds it overlapping RECOVERY.
TEST(VarnPit, JsonEditedWithJqAndImported) {
    TestDir dir;
    const std::string edited = dir.File("edited.pit");
    const std::string script = "'" + std::string(VARN_PIT_PATH) + "' json '" + kSample +
                               "' | jq '.partitions[7].blklen += 2048' | '" + VARN_PIT_PATH +
                               "' import - -o '" + edited + "'";
    const Outcome run = Spawn(dir, "/bin/sh", {"-c", script});
    // An ASSERT, because the checks below need the edited file; the standard error shown with it
    // tells which program of the pipe complained, jq included.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    PitTable expected = fixtures::TypicalEmmcTable();
    std::vector<PitItem> rows = expected.Rows();
    // The index 7 is the same row as jq's .partitions[7], as both count from 0. No other field is
    // touched, so the comparison also shows that the trip through JSON leaves the rest of the
    // table unchanged.
    rows[7].blklen += 2048;
    EXPECT_EQ(ReadBytes(edited), EncodePitFile(expected.Header(), rows));

    const Outcome check = RunVarnPit(dir, {"check", edited});
    // Errors found by check have a status of their own, 3, so a script can tell a faulty table
    // from a file that could not be read (1) or a wrong command line (2).
    EXPECT_EQ(check.status, 3);
    EXPECT_TRUE(
        check.out.starts_with("error overlap rows 7,8: \"BOOT\" (row 7) and \"RECOVERY\" (row 8)"))
        << check.out;
}

TEST(VarnPit, FailedImportLeavesTheOldFileAndMemmapWritesAWorkbook) {
    TestDir dir;
    const std::string target = dir.File("old.pit");
    WriteText(target, "old content");
    // A bare "&" begins a reference that never ends, so the text is not well-formed XML and the
    // import fails while reading it. Opening the target for writing any earlier would already have
    // emptied it.
    WriteText(dir.File("bad.xml"), "<PIT>&</PIT>");
    const Outcome refused = RunVarnPit(dir, {"import", dir.File("bad.xml"), "-o", target});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(ReadText(target), "old content");

    const Outcome map = RunVarnPit(dir, {"memmap", kSample, "-o", dir.File("map")});
    EXPECT_EQ(map.status, 0) << map.err;
    EXPECT_EQ(map.out, "");
    // "-o map" gets the extension .xlsx added. A workbook of this kind is a ZIP archive, and those
    // begin with the letters PK.
    EXPECT_EQ(ReadText(dir.File("map.xlsx")).substr(0, 2), "PK");
}

// The GNU forms of a command line give what the plain form gives: values
// after "=", options before the command or after the file, abbreviations,
// "--" before a file that starts with a dash.
TEST(VarnPit, OptionFormsGiveThePlainFormsOutput) {
    TestDir dir;
    std::filesystem::copy_file(kSample, dir.File("-dash.pit"));
    const std::string dash = dir.File("-dash.pit");
    using Args = std::vector<std::string>;
    // An abbreviation counts when one option of the command matches it: "--no" for --no-mb, "--js"
    // for --json. "--capacity=eMMC=10" is split at the first "=" only, so the value is "eMMC=10".
    const struct {
        Args form;
        Args plain;
    } cases[] = {
        {{"text", "--rows=0,2", kSample}, {"text", kSample, "--rows", "0,2"}},
        {{"--rows", "0-3", "--hex", "text", kSample}, {"text", kSample, "--hex", "--rows", "0-3"}},
        {{"list", "--no", kSample, "--hex"}, {"list", kSample, "--no-mb", "--hex"}},
        {{"check", "--capacity=eMMC=10", kSample}, {"check", kSample, "--capacity", "eMMC=10"}},
        {{"check", kSample, "--js"}, {"check", kSample, "--json"}},
        {{"xml", "--rows=3", "--", kSample}, {"xml", kSample, "--rows", "3"}},
        {{"header", "--", dash}, {"header", kSample}},
        {{"diff", "--json", "--", dash, kSample}, {"diff", kSample, kSample, "--json"}},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.form) joined += a + " ";
        SCOPED_TRACE(joined);
        const Outcome form = RunVarnPit(dir, c.form);
        const Outcome plain = RunVarnPit(dir, c.plain);
        // The two statuses are compared with each other, not with 0, since a check against a
        // capacity of 10 blocks finds errors and does not end with 0.
        EXPECT_EQ(form.status, plain.status) << form.err;
        EXPECT_EQ(form.err, "");
        // Two runs that both print nothing would agree as well, so the output must not be empty.
        EXPECT_FALSE(form.out.empty());
        EXPECT_EQ(form.out, plain.out);
    }
}

TEST(VarnPit, CommandHelpAndOneLineUsageErrors) {
    TestDir dir;
    for (const char* command : {"header", "text", "check", "memmap", "layout"}) {
        SCOPED_TRACE(command);
        const Outcome help = RunVarnPit(dir, {command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        // The space after the name makes the match cover the whole command word.
        EXPECT_TRUE(help.out.starts_with(std::string("Usage: varn_pit ") + command + " "))
            << help.out;
        const Outcome before = RunVarnPit(dir, {"--help", command});
        EXPECT_EQ(before.out, help.out);
    }
    // "--h" fits both --hex and --help and is therefore refused. "--hex" alone is a known option,
    // so what is reported is the absent command. After "--" even "--hex" is a file name, which
    // makes it the second input.
    const struct {
        std::vector<std::string> args;
        std::string first_line;
    } errors[] = {
        {{"text", kSample, "--rows"}, "varn_pit: --rows needs a list of rows"},
        {{"text", kSample, "--hex=yes"}, "varn_pit: --hex takes no value"},
        {{"text", kSample, "--h"}, "varn_pit: ambiguous option '--h' (--hex, --help)"},
        {{"header", kSample, "--bogus"}, "varn_pit: unknown option '--bogus' for header"},
        {{"header", kSample, "-x"}, "varn_pit: unknown option '-x' for header"},
        {{"--bogus"}, "varn_pit: unknown option '--bogus'"},
        {{"--hex"}, "varn_pit: no command given"},
        {{"header", "--", kSample, "--hex"}, "varn_pit: more than one input file"},
        {{"import", kSample, "-o", "-"},
         "varn_pit: import writes a file: -o needs a file name, not -"},
    };
    for (const auto& c : errors) {
        SCOPED_TRACE(c.first_line);
        const Outcome run = RunVarnPit(dir, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.first_line + "\nTry 'varn_pit --help' for more information.\n");
    }
}

// "-o -" writes the workbook and the map to standard output, the same bytes
// as a file gets; a full disk is named as such.
TEST(VarnPit, StandardOutputAsOutputAndItsWriteErrors) {
    TestDir dir;
    const Outcome svg = RunVarnPit(dir, {"layout", kSample, "-o", "-"});
    EXPECT_EQ(svg.status, 0) << svg.err;
    // The run comes first and is asserted, as the next line compares with the file that it writes.
    ASSERT_EQ(RunVarnPit(dir, {"layout", kSample, "-o", dir.File("map.svg")}).status, 0);
    EXPECT_EQ(svg.out, ReadText(dir.File("map.svg")));

    const Outcome workbook = RunVarnPit(dir, {"memmap", kSample, "-o-"});
    EXPECT_EQ(workbook.status, 0) << workbook.err;
    EXPECT_EQ(workbook.err, "");
    EXPECT_EQ(workbook.out.substr(0, 2), "PK");
    EXPECT_FALSE(std::filesystem::exists(dir.File("-.xlsx")));

    // The first list spells out its type because the loop cannot deduce one from nested braces
    // alone; the other three are converted to it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"header", kSample},
                                                 {"memmap", kSample, "-o", "-"},
                                                 {"layout", kSample, "-o", "-"},
                                                 {"--help"}}) {
        SCOPED_TRACE(args.front());
        // On Linux each write to /dev/full fails for want of space. Short output may wait in a
        // buffer until it is flushed, so even the few lines of header show whether the program
        // still notices a failure at its end.
        const Outcome full = Spawn(dir, VARN_PIT_PATH, args, "/dev/null", "/dev/full");
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "varn_pit: standard output: No space left on device\n");
    }
}

}  // namespace
