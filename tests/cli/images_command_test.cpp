// varn_pit on packages: the table inside one for every table-reading
// command, `images`, and `check --images`; exit statuses and the reasons
// given for what cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/pit_file.h"
#include "package_fixtures.h"
#include "pit_fixtures.h"
#include "run_cli.h"
#include "test_dir.h"

namespace {

// A table whose rows name boot.img (1 MB), system.img (2 MB) and
// cache.img (512 KB), in a folder of packages made for each test.
class PackageCli : public ::testing::Test {
protected:
    void SetUp() override {
        PitTable table = fixtures::TypicalEmmcTable();
        std::vector<PitItem> rows;
        const auto row = [&](const char* name, const char* file, uint32_t offset, uint32_t blocks) {
            // Each row starts as a copy of the sample's first row, so the fields not set here stay
            // equal across the four rows.
            PitItem item = table.Row(0);
            item.partname = fixtures::Name(name);
            item.partfile = fixtures::Name(file);
            item.offset = offset;
            item.blklen = blocks;
            // Taken before the push, the size gives ids 1 to 4 for rows 0 to 3.
            item.partition_id = static_cast<uint32_t>(rows.size() + 1);
            rows.push_back(item);
        };
        // The rows abut: 100 + 2048 = 2148, 2148 + 4096 = 6244, 6244 + 1024 = 7268. This leaves
        // the layout itself without findings, so the tests below see only those about images.
        row("BOOT", "boot.img", 100, 2048);
        row("SYSTEM", "system.img", 2148, 4096);
        row("CACHE", "cache.img", 6244, 1024);
        row("EFS", "", 7268, 16);
        PitHdr header = table.Header();
        // The copied header still has the sample's count; it must match the four rows before
        // encoding.
        header.count = static_cast<uint32_t>(rows.size());
        m_pit = EncodePitFile(header, rows);
        m_header = header;
    }

    std::string Make(const std::string& name, std::vector<Member> members,
                     ArchiveKind kind = ArchiveKind::Tar, bool checksum = false) {
        const std::string path = m_dir.File(name);
        WriteArchive(path, kind, members);
        // The line is added once the archive is complete. A test that wants a mismatch changes the
        // file after this call.
        if (checksum) AppendChecksumLine(path, name);
        return path;
    }

    Member Pit(const std::string& path = "fw.pit") { return {path, m_pit}; }

    TestDir m_dir;
    std::vector<uint8_t> m_pit;
    PitHdr m_header;
};

TEST_F(PackageCli, TableCommandsReadThePackagesPitMember) {
    // The member sits in a subfolder of the package and is found without --member, because it is
    // the only .pit there.
    const std::string one = Make("one.tar", {{"boot.img", Pattern(10)}, Pit("x/fw.pit")});
    const std::string two = Make("two.zip", {Pit("a.pit"), Pit("b.pit")}, ArchiveKind::Zip);
    WriteBytes(m_dir.File("plain.pit"), m_pit);
    // The same table read from a plain file gives the reference output for the package cases that
    // succeed.
    const CliOutcome plain = RunCli({"list", m_dir.File("plain.pit")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;  // a part of the one-line reason
    };
    // One .pit member is taken by itself, while two need --member. That option is refused for a
    // plain file and for a pipe, where the input is no package on disk. Import does not know the
    // option at all, which makes it a usage error.
    const Case cases[] = {
        {{"list", one}, 0, ""},
        {{"list", one, "--member", "x/fw.pit"}, 0, ""},
        {{"list", two, "--member", "b.pit"}, 0, ""},
        {{"list", two}, 1, "holds 2 .pit members ('a.pit', 'b.pit'): choose one with --member"},
        {{"list", two, "--member", "c.pit"}, 1, "holds no member 'c.pit'"},
        {{"list", m_dir.File("plain.pit"), "--member", "a.pit"}, 1, "not a package"},
        {{"list", "-", "--member", "a.pit"}, 1, "not one of a pipe"},
        {{"list", one, "--member"}, 2, "--member needs"},
        {{"import", one, "--member", "a", "-o", m_dir.File("out.pit")}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliOutcome outcome = RunCli(c.args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
        if (c.status == 0) {
            // Success means the same listing as for the plain file, so the package must leave no
            // trace in the output.
            EXPECT_EQ(outcome.out, plain.out);
        } else {
            EXPECT_TRUE(outcome.out.empty());
        }
    }
    // Every table-reading command takes the package.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"header", one},
             {"text", one},
             {"xml", one},
             {"json", one},
             {"check", one},
             {"diff", one, m_dir.File("plain.pit")},
             {"diff", two, m_dir.File("plain.pit"), "--member", "a.pit"}}) {
        SCOPED_TRACE(args[0]);
        const CliOutcome outcome = RunCli(args);
        // For the two diff commands, status 0 also says that the table inside the package equals
        // the plain file.
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_FALSE(outcome.out.empty());
    }
}

TEST_F(PackageCli, ImagesListsEachRowsImage) {
    // The image holds 256 blocks of 4096 bytes, 1048576 in all, though only one block carries
    // data. Its size once written is what counts against the partition, so it fills half of
    // SYSTEM's 2 MB.
    const ByteVector sparse = SparseImage({4096, 256}, {{kRaw, 1}, {kDontCare, 255}});  // 1 MB
    const std::string ap = Make("AP.tar.md5",
                                {Pit(),
                                 {"boot.img", Pattern(1000)},
                                 {"system.img.lz4", Lz4Frame(sparse)},
                                 {"cache.img", Pattern(600000)},
                                 {"readme.txt", Pattern(3)},
                                 {"fw.md5", Pattern(3)}},
                                ArchiveKind::Tar, true);
    const CliOutcome text = RunCli({"images", ap});
    // Status 3 comes from the error finding for CACHE; notes alone leave the status at 0, as the
    // cases of ImagesFindings show.
    EXPECT_EQ(text.status, 3) << text.err;
    // The columns are row, partition, image name, source, kind, stored size, size once written,
    // capacity and fill. Here 1000 of 1048576 bytes is 0.095 %, shown as 0.1%.
    EXPECT_NE(
        text.out.find("0\tBOOT\tboot.img\t" + ap + ":boot.img\traw\t1000\t1000\t1048576\t0.1%\n"),
        std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\tlz4+sparse\t"), std::string::npos);
    // CACHE has 1024 blocks, which is 524288 bytes; 600000 - 524288 gives the excess of 75712.
    EXPECT_NE(text.out.find("error image-too-large rows 2: \"CACHE\" (row 2): its image " + ap +
                            ":cache.img (raw) takes 600000 bytes (0.57 MB) once written, more than "
                            "the partition's 524288 bytes (0.50 MB) by 75712 bytes (0.07 MB)\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("note image-unlisted: " + ap + ":readme.txt: no row names"),
              std::string::npos);
    // The .md5 member is named by no row either, but gets no note, so the summary counts only the
    // one for readme.txt.
    EXPECT_EQ(text.out.find("fw.md5: no row"), std::string::npos);
    EXPECT_NE(text.out.find("1 error, 0 warnings, 1 note\n"), std::string::npos);

    const CliOutcome json = RunCli({"images", ap, "--json"});
    EXPECT_EQ(json.status, 3);
    const auto doc = nlohmann::json::parse(json.out);
    // The entries are those of BOOT, SYSTEM and CACHE in row order, so index 1 below is SYSTEM.
    ASSERT_EQ(doc["images"].size(), 3u);
    EXPECT_EQ(doc["images"][1]["kind"], "lz4+sparse");
    EXPECT_EQ(doc["images"][1]["flashed"], 1048576);
    EXPECT_EQ(doc["images"][1]["fill"], 50.0);
    // The error is listed first, ahead of the note on the unlisted member.
    EXPECT_EQ(doc["findings"][0]["code"], "image-too-large");
    EXPECT_EQ(doc["errors"], 1);
}

TEST_F(PackageCli, ImagesFindings) {
    // 3 << 20 is 3145728 bytes, against SYSTEM's 4096 * 512 = 2097152. Decoding stops once the
    // capacity is passed, so the report can say only "more than" and gives no final size.
    const ByteVector big = Lz4Frame(Pattern(3 << 20));  // 3 MB of content: more than SYSTEM
    const std::string table = Make("CSC.tar", {Pit()});
    const std::string good =
        Make("AP.tar", {{"boot.img", Pattern(10)}, {"cache.img", Pattern(10)}});
    const std::string lz4 = Make("BL.tar", {{"system.img.lz4", big}});
    // This package also has an image for SYSTEM, a small one. Given before BL.tar it takes the
    // place of the oversized system.img.lz4, so that case ends with status 0.
    const std::string shadow =
        Make("CP.tar", {{"system.img", Pattern(10)}, {"boot.img", Pattern(5)}});
    const std::string bad_sum =
        Make("HOME.tar.md5", {{"cache.img", Pattern(10)}}, ArchiveKind::Tar, true);
    {
        ByteVector bytes = ReadBytes(bad_sum);
        // The byte is changed after the checksum line was written. Position 700 lies in the tar
        // padding behind the ten bytes of cache.img, which begin at 512, so the archive still
        // reads and only the sum is wrong.
        bytes[700] ^= 1;
        WriteBytes(bad_sum, bytes);
    }
    ByteVector cut_frame = Lz4Frame(Pattern(1000));
    // Losing its last four bytes leaves the frame without its end mark, which the reader must
    // report as corrupt and not take as a short image.
    cut_frame.resize(cut_frame.size() - 4);
    const std::string corrupt =
        Make("corrupt.zip", {{"system.img.lz4", cut_frame}}, ArchiveKind::Zip);
    std::filesystem::create_directory(m_dir.File("folder"));
    // The header promises 10 blocks while the single chunk supplies 2. A plain folder serves as
    // the source, so images need not come from an archive.
    WriteBytes(m_dir.File("folder/system.img"), SparseImage({4096, 10}, {{kRaw, 2}}));

    struct Case {
        const char* name;
        std::vector<std::string> sources;
        int status;
        std::vector<const char*> lines;  // parts of the report, each to be found
    };
    // An image with no source is only a note and keeps status 0. One that is too large, corrupt or
    // under a wrong checksum is an error and gives 3.
    const Case cases[] = {
        {"all fit", {table, good}, 0, {"note image-missing rows 1: \"SYSTEM\" (row 1): no source"}},
        {"lz4 past capacity",
         {table, good, lz4},
         3,
         {"error image-too-large rows 1: \"SYSTEM\" (row 1): its image ",
          "(lz4) takes more than "
          "the partition's 2097152 bytes (2.00 MB) once written (decoding stopped there)",
          "\tmore than 2097152\t2097152\tmore than 100.0%\n"}},
        {"the first of a name counts", {table, shadow, lz4}, 0, {"CP.tar:system.img\traw\t10\t10"}},
        {"checksum mismatch",
         {table, bad_sum},
         3,
         {"error checksum-mismatch: ", "HOME.tar.md5: the checksum line gives MD5 "}},
        {"corrupt",
         {table, corrupt},
         3,
         {"error image-corrupt rows 1: \"SYSTEM\" (row 1): its image ",
          "cannot be read to its end: the LZ4 input ends before the frame's end mark at byte"}},
        {"sparse in a folder that does not add up",
         {table, m_dir.File("folder")},
         3,
         {"error image-corrupt rows 1", "the chunks add up to 2 blocks, the header says 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"images"};
        // The order of the sources is kept, since the first image found for a name is the one that
        // counts.
        args.insert(args.end(), c.sources.begin(), c.sources.end());
        const CliOutcome outcome = RunCli(args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err << outcome.out;
        for (const char* line : c.lines) {
            EXPECT_NE(outcome.out.find(line), std::string::npos) << line << "\n" << outcome.out;
        }
    }
    // check --images joins them to the layout findings, with the same exit status.
    const CliOutcome check = RunCli({"check", table, "--images", good, "--images", lz4});
    EXPECT_EQ(check.status, 3);
    EXPECT_NE(check.out.find("error image-too-large rows 1"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("1 error, 0 warnings, 0 notes\n"), std::string::npos) << check.out;
}

TEST_F(PackageCli, WhatCannotBeRead) {
    const std::string table = Make("CSC.tar", {Pit()});
    const std::string two = Make("two.tar", {Pit("a.pit"), Pit("b.pit")});
    WriteBytes(m_dir.File("random.bin"), Pattern(5000));
    // Opening a pipe for reading normally waits for a writer, and there is none here. The command
    // has to refuse the path by its type, or the test would hang.
    ASSERT_EQ(mkfifo(m_dir.File("fifo").c_str(), 0600), 0);
    {
        const std::string path = Make("short-line.tar", {{"boot.img", Pattern(10)}});
        // The sum has 16 + 15 = 31 digits, one short of an MD5. The stream is a temporary, so it
        // is closed and the line written out by the end of this statement.
        std::ofstream(path, std::ios::app) << "0123456789abcdef0123456789abcde  short-line.tar\n";
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // The table must be found exactly once among the sources: two .pit members and none are both
    // refused. With --pit the table comes from that package alone, and --member is accepted only
    // beside it.
    const Case cases[] = {
        {{"images", table, m_dir.File("missing")}, 1, "No such file or directory"},
        {{"images", table, m_dir.File("random.bin")}, 1, "not a folder or a package"},
        {{"images", table, m_dir.File("fifo")}, 1, "not a regular file"},
        {{"images", table, m_dir.File("short-line.tar")},
         1,
         "31 characters before the two spaces, where md5sum writes 32 hexadecimal digits"},
        {{"images", m_dir.File("random.bin")}, 1, "not a folder or a package"},
        {{"images", two}, 1, "2 .pit files and members among the sources"},
        {{"images", Make("none.tar", {{"boot.img", {}}})}, 1, "no .pit file or member"},
        {{"images", table, "--pit", two}, 1, "choose one with --member"},
        {{"images", table, "--pit", two, "--member", "b.pit"}, 0, ""},
        {{"images"}, 2, "no folder or package"},
        {{"images", table, "--member", "a.pit"}, 2, "--member chooses the member of --pit"},
        {{"check", table, "--images"}, 2, "--images needs"},
        {{"check", table, "--images", m_dir.File("missing")}, 1, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliOutcome outcome = RunCli(c.args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
        if (c.status == 1) {
            EXPECT_TRUE(outcome.out.empty());
            // A failure to read gives one reason on one line. Usage errors are left out of this
            // check because their message can go on with a hint.
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        }
    }
}

}  // namespace
