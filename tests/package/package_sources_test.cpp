// Folders and packages as sources: what is found, in which order, what is
// passed over, the checksum line, and the table inside a package.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/pit_file.h"
#include "package/image_sources.h"
#include "package/package_table.h"
#include "package_fixtures.h"
#include "pit_fixtures.h"
#include "test_dir.h"

namespace {

// Sizes every file and member whatever its name.
ScanControl ReadAll() {
    // The catalog argument goes unused: the answer is the same for each name, whatever has been
    // found before it.
    ScanControl control;
    control.limit_for = [](std::string_view, const ImageCatalog&) {
        return std::optional<uint64_t>(kNoLimit);
    };
    return control;
}

// Keeps the catalog's order, so a comparison with a list checks the order of the entries as well
// as which ones are there.
std::vector<std::string> Places(const ImageCatalog& catalog) {
    std::vector<std::string> places;
    for (const ImageEntry& entry : catalog.Entries()) places.push_back(entry.place);
    return places;
}

// Stored as 28 + (12 + 4096) + 12 = 4148 bytes, but it covers 3 blocks, 12288 bytes, once
// expanded: the tests need the two sizes to differ.
const ByteVector kSparse = SparseImage({4096, 3}, {{kRaw, 1}, {kDontCare, 2}});

// Links and devices only in a tar: zip, read as a stream, tells a member's
// type only in its central directory at the end.
std::vector<Member> FirmwareMembers(ArchiveKind kind = ArchiveKind::Tar) {
    std::vector<Member> members = {
        {"boot.img", Pattern(3000)},       {"images/", {}, MemberType::Folder},
        {"images/system.img", kSparse},    {"vendor.img.lz4", Lz4Frame(Pattern(5000))},
        {"../../escape.img", Pattern(10)}, {"ctl\x01name.img", Pattern(11)},
        {"other/boot.img", Pattern(99)},  // shadowed by the first boot.img
    };
    if (kind != ArchiveKind::Zip) {
        // Index 4 is just before ../../escape.img, so the links and the FIFO stand in the middle
        // and ordinary members still have to be found after them.
        members.insert(members.begin() + 4, {{"link.img", {}, MemberType::Symlink},
                                             {"hard.img", {}, MemberType::HardLink},
                                             {"pipe.img", {}, MemberType::Fifo}});
    }
    return members;
}

// Tells three outcomes apart: a line that is found, a tail without a line, which is still ok, and
// a line with broken digits, which is an error with a reason.
TEST(ChecksumTail, Lines) {
    // Exactly 32 digits, in both cases of letter, so upper-case hexadecimal has to be accepted
    // too.
    const std::string digits = "0123456789abcdef0123456789ABCDEF";
    struct Case {
        const char* name;
        std::string tail;
        bool ok;
        std::optional<uint64_t> archive_size;  // when a line is found
        const char* reason;
    };
    // The explicit length is needed: read as a C string, the literal would end at its first zero
    // byte.
    const std::string bin("\0\0\0\0", 4);
    // The archive size is whatever stands before the last 32 digits. With "ab" in front there are
    // 34 hexadecimal characters in a row, and the first two belong to the archive: 4 + 2 = 6.
    const Case cases[] = {
        {"no line feed at the end", bin + "abc", true, std::nullopt, ""},
        {"a line", bin + digits + "  fw.tar\n", true, 4, ""},
        {"a name with two spaces", bin + digits + "  a  b\n", true, 4, ""},
        {"hex bytes of the archive before the digits", bin + "ab" + digits + "  fw.tar\n", true, 6,
         ""},
        {"after a line feed of the archive", "x\n" + digits + "  fw.tar\n", true, 2, ""},
        {"31 digits", bin + digits.substr(1) + "  fw.tar\n", false, std::nullopt,
         "31 characters before the two spaces"},
        {"not hex", bin + "g" + digits.substr(1) + "  fw.tar\n", false, std::nullopt,
         "'g' is not a hexadecimal digit"},
        {"no name", bin + digits + "  \n", true, std::nullopt, ""},
        {"one space", bin + digits + " fw.tar\n", true, std::nullopt, ""},
        {"text that is no line", bin + "made by hand  today\n", true, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::span<const uint8_t> tail(reinterpret_cast<const uint8_t*>(c.tail.data()),
                                            c.tail.size());
        // Pretends that 1000 more bytes come before the tail, so the size found must count from
        // the start of the file. For "a line" the tail has 4 + 32 + 9 = 45 bytes, the file 1045,
        // and the archive 1004.
        const ChecksumTail result = ReadChecksumTail(tail, 1000 + c.tail.size());
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        // Must be an ASSERT, since the line is dereferenced below whenever the case expects one.
        ASSERT_EQ(result.line.has_value(), c.archive_size.has_value());
        if (c.archive_size) {
            EXPECT_EQ(result.line->archive_size, 1000 + *c.archive_size);
        }
    }
}

// All three kinds get the same file name and must give the same catalog, so the kind has to come
// from the content, and the tar-only links and FIFO must leave no trace.
TEST(PackageSources, MembersOfEachArchiveKind) {
    for (const ArchiveKind kind : {ArchiveKind::Tar, ArchiveKind::TarGz, ArchiveKind::Zip}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TestDir dir;
        const std::string package = dir.File("fw.bin");  // any name
        WriteArchive(package, kind, FirmwareMembers(kind));
        ImageCatalog catalog;
        ASSERT_TRUE(ScanSources({package}, ReadAll(), catalog));
        // A place is the package's path, a colon and the member's path exactly as stored, with its
        // dots and control character. The folder and the second boot.img have no entry.
        EXPECT_EQ(Places(catalog), (std::vector<std::string>{
                                       package + ":boot.img", package + ":images/system.img",
                                       package + ":vendor.img.lz4", package + ":../../escape.img",
                                       package + ":ctl\x01name.img"}));
        // Lookup goes by the last part of the path: images/system.img is found as system.img, and
        // ../../escape.img as escape.img.
        const ImageEntry* system = catalog.Find("system.img");
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->size->kind, ImageKind::Sparse);
        EXPECT_EQ(system->size->flashed, 3 * 4096);
        EXPECT_EQ(system->size->stored, kSparse.size());
        const ImageEntry* vendor = catalog.Find("vendor.img.lz4");
        EXPECT_EQ(vendor->size->kind, ImageKind::Lz4);
        // The size of the content before compression, not that of the frame in the package.
        EXPECT_EQ(vendor->size->flashed, 5000);
        // 3000 bytes belong to the first boot.img; the shadowed one in other/ has 99.
        EXPECT_EQ(catalog.Find("boot.img")->size->stored, 3000);
        EXPECT_EQ(catalog.Find("escape.img")->size->stored, 10);
        EXPECT_TRUE(catalog.Mismatches().empty());
    }
}

// The folder is given before the tar and both hold an a.img, so the folder's copy has to win while
// d.img still comes from the tar.
TEST(PackageSources, FoldersInNameOrderAndTheFirstOfANameCounts) {
    TestDir dir;
    std::filesystem::create_directory(dir.File("fw"));
    std::filesystem::create_directory(dir.File("fw/sub"));
    WriteBytes(dir.File("fw/b.img"), Pattern(20));
    WriteBytes(dir.File("fw/B.img"), Pattern(21));
    WriteBytes(dir.File("fw/a.img"), kSparse);
    WriteBytes(dir.File("fw/sub/c.img"), Pattern(5));
    // The target is relative to the link's own folder. A link in a folder is listed like a file,
    // unlike a link inside a tar.
    std::filesystem::create_symlink("a.img", dir.File("fw/link.img"));
    // Opening a FIFO to read normally blocks until a writer comes, so a scan that did not pass it
    // over could hang here.
    ASSERT_EQ(mkfifo(dir.File("fw/pipe.img").c_str(), 0600), 0);
    WriteArchive(dir.File("fw.tar"), ArchiveKind::Tar, {{"a.img", Pattern(7)}, {"d.img", {}}});
    ImageCatalog catalog;
    ASSERT_TRUE(ScanSources({dir.File("fw"), dir.File("fw.tar")}, ReadAll(), catalog));
    // Names sort by byte value, which puts B.img (0x42) before a.img (0x61). The image in fw/sub
    // is absent: the scan does not go down into subfolders.
    EXPECT_EQ(Places(catalog), (std::vector<std::string>{
                                   dir.File("fw/B.img"), dir.File("fw/a.img"), dir.File("fw/b.img"),
                                   dir.File("fw/link.img"), dir.File("fw.tar") + ":d.img"}));
    // The folder's a.img is sparse and the tar's is 7 pattern bytes, so the kind shows which of
    // them was kept.
    EXPECT_EQ(catalog.Find("a.img")->size->kind, ImageKind::Sparse);
    EXPECT_EQ(catalog.Find("d.img")->size->stored, 0);
}

TEST(PackageSources, ChecksumLine) {
    TestDir dir;
    const std::string package = dir.File("fw.tar.md5");
    WriteArchive(package, ArchiveKind::Tar, FirmwareMembers());
    AppendChecksumLine(package, "fw.tar");
    {
        ImageCatalog catalog;
        ASSERT_TRUE(ScanSources({package}, ReadAll(), catalog));
        EXPECT_TRUE(catalog.Mismatches().empty());
        // Of the tar's ten members, the folder, the two links, the FIFO and the second boot.img do
        // not count.
        EXPECT_EQ(catalog.Entries().size(), 5u);
    }
    // One byte of a member changed: the line no longer matches.
    ByteVector bytes = ReadBytes(package);
    // The first tar header takes 512 bytes, so offset 600 is byte 88 of boot.img's data. Headers
    // stay intact and the archive can still be read; only the digest changes.
    bytes[600] ^= 1;
    WriteBytes(package, bytes);
    {
        ImageCatalog catalog;
        // A wrong digest does not fail the scan: it succeeds and reports the mismatch through the
        // catalog.
        ASSERT_TRUE(ScanSources({package}, ReadAll(), catalog));
        ASSERT_EQ(catalog.Mismatches().size(), 1u);
        EXPECT_EQ(catalog.Mismatches()[0].source, package);
        EXPECT_NE(catalog.Mismatches()[0].check.expected, catalog.Mismatches()[0].check.actual);
    }
    // A line with a digit too few is no line: the package cannot be read.
    bytes = ReadBytes(dir.File("fw.tar.md5"));
    // The text after the digits is 9 bytes long, so end - 9 is the first space and one byte before
    // it is the last digit. Erasing that leaves 31.
    bytes.erase(bytes.end() - static_cast<long>(std::string("  fw.tar\n").size()) - 1);
    WriteBytes(package, bytes);
    ImageCatalog catalog;
    const ScanResult result = ScanSources({package}, ReadAll(), catalog);
    EXPECT_EQ(result.status, ScanResult::Status::Failed);
    EXPECT_NE(result.reason.find("31 characters"), std::string::npos) << result.reason;
}

// Each case must fail with its source named and a reason that fits. The tar cut inside a member's
// data is kept apart, because that scan succeeds.
TEST(PackageSources, SourcesThatCannotBeRead) {
    TestDir dir;
    WriteBytes(dir.File("random.bin"), Pattern(5000));
    WriteBytes(dir.File("empty.tar"), {});
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    WriteArchive(dir.File("whole.tar"), ArchiveKind::Tar,
                 {{"x.img", Pattern(5000)}, {"y.img", Pattern(10)}});
    const ByteVector whole = ReadBytes(dir.File("whole.tar"));
    // 2048 bytes hold the 512-byte header and 1536 of the 5000 data bytes of x.img.
    WriteBytes(dir.File("cut.tar"),
               ByteVector(whole.begin(), whole.begin() + 2048));  // in x.img's data
    // Tar pads data to whole 512-byte blocks, so 5000 bytes take 5120. The last 100 bytes kept are
    // the start of y.img's header, and x.img is complete.
    WriteBytes(dir.File("cut-header.tar"),
               ByteVector(whole.begin(), whole.begin() + 512 + 5120 + 100));  // in y.img's header
    struct Case {
        std::string source;
        const char* reason;
    };
    // The missing first letter of "runcated" lets the message begin with either a capital or a
    // small T.
    const Case cases[] = {
        {dir.File("missing"), "No such file or directory"},
        {dir.File("random.bin"), "not a folder or a package"},
        {dir.File("empty.tar"), "not a folder or a package"},
        {dir.File("fifo"), "not a regular file"},
        {dir.File("cut-header.tar"), "runcated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ImageCatalog catalog;
        const ScanResult result = ScanSources({c.source}, ReadAll(), catalog);
        EXPECT_EQ(result.status, ScanResult::Status::Failed);
        EXPECT_EQ(result.source, c.source);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
    }
    // A member cut short is a corrupt image; the package stops there.
    ImageCatalog catalog;
    ASSERT_TRUE(ScanSources({dir.File("cut.tar")}, ReadAll(), catalog));
    const ImageEntry* x = catalog.Find("x.img");
    ASSERT_NE(x, nullptr);
    // The fault is kept on the entry itself, so the image stays in the catalog and can be reported
    // by name.
    ASSERT_TRUE(x->size->fault);
    EXPECT_NE(x->size->fault->find("cut short at byte"), std::string::npos) << *x->size->fault;
}

TEST(PackageSources, ManyMembers) {
    TestDir dir;
    std::vector<Member> members;
    // More than 65535, the most that the 16-bit entry count of a plain zip end record can hold.
    // The members are empty, which keeps the package small.
    for (int i = 0; i < 100000; ++i) members.push_back({"m" + std::to_string(i), {}});
    WriteArchive(dir.File("many.zip"), ArchiveKind::Zip, members);
    ImageCatalog catalog;
    ScanControl names_only;
    // Gives an empty optional where ReadAll gives kNoLimit; the names must be listed all the same.
    names_only.limit_for = [](std::string_view, const ImageCatalog&) {
        return std::optional<uint64_t>();
    };
    ASSERT_TRUE(ScanSources({dir.File("many.zip")}, names_only, catalog));
    EXPECT_EQ(catalog.Entries().size(), 100000u);
}

TEST(PackageSources, ProgressAndCancel) {
    TestDir dir;
    WriteArchive(dir.File("fw.tar"), ArchiveKind::Tar, {{"a.img", Pattern(2000000)}});
    ScanControl control = ReadAll();
    uint64_t last = 0;
    uint64_t total = 0;
    // The callback holds references to last and total, so both have to outlive each scan that uses
    // it. Its return value decides whether the scan goes on.
    control.progress = [&](uint64_t done, uint64_t all) {
        EXPECT_GE(done, last);
        last = done;
        total = all;
        return true;
    };
    ImageCatalog catalog;
    ASSERT_TRUE(ScanSources({dir.File("fw.tar")}, control, catalog));
    // Progress is measured in bytes of the package file, headers and padding included, not in the
    // 2000000 bytes of a.img, and it has to reach the end.
    EXPECT_EQ(total, std::filesystem::file_size(dir.File("fw.tar")));
    EXPECT_EQ(last, total);
    // Refusing at the first call must end the scan as Cancelled, a status of its own beside
    // Failed.
    control.progress = [](uint64_t, uint64_t) { return false; };
    ImageCatalog cancelled;
    EXPECT_EQ(ScanSources({dir.File("fw.tar")}, control, cancelled).status,
              ScanResult::Status::Cancelled);
}

// The table inside a package.
TEST(PackageTable, ChoosingThePitMember) {
    TestDir dir;
    const PitTable table = fixtures::TypicalEmmcTable();
    const std::vector<uint8_t> pit = EncodePitFile(table.Header(), table.Rows());
    // The member sits in a folder and has an upper-case extension, and must still be recognised as
    // the table.
    WriteArchive(dir.File("one.tar"), ArchiveKind::Tar,
                 {{"boot.img", Pattern(10)}, {"x/Table.PIT", pit}});
    // b.pit holds no table, yet counts as a candidate: members are picked by name, and the content
    // matters only once one is chosen.
    WriteArchive(dir.File("two.zip"), ArchiveKind::Zip, {{"a.pit", pit}, {"b.pit", Pattern(10)}});
    WriteArchive(dir.File("none.tar.gz"), ArchiveKind::TarGz, {{"boot.img", Pattern(10)}});
    WriteBytes(dir.File("plain.pit"), pit);
    struct Case {
        std::string path;
        std::optional<std::string> member;
        PackageTableResult::Status status;
        const char* text;  // the place, or a part of the reason
    };
    using S = PackageTableResult::Status;
    // Without a chosen member, exactly one .pit member is accepted. Two are refused with both
    // names listed, and a bare PIT file is reported as NotPackage and not as a failure.
    const Case cases[] = {
        {dir.File("one.tar"), std::nullopt, S::Ok, ":x/Table.PIT"},
        {dir.File("two.zip"), std::nullopt, S::Failed,
         "holds 2 .pit members ('a.pit', 'b.pit'): choose one with --member"},
        {dir.File("two.zip"), "a.pit", S::Ok, ":a.pit"},
        {dir.File("two.zip"), "c.pit", S::Failed,
         "holds no member 'c.pit' (its .pit members: 'a.pit', 'b.pit')"},
        {dir.File("two.zip"), "b.pit", S::Failed, "member 'b.pit': not a PIT file"},
        {dir.File("none.tar.gz"), std::nullopt, S::Failed, "holds no .pit member"},
        {dir.File("plain.pit"), std::nullopt, S::NotPackage, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.member.value_or("-"));
        // Made anew for each case, so a table left from an earlier one cannot make the comparison
        // below pass.
        PitTable read;
        const PackageTableResult result = ReadPackageTable(
            c.path, c.member, [&](InputFile& input) { return ReadPitTable(input, read); });
        EXPECT_EQ(result.status, c.status);
        const std::string& text = c.status == S::Ok ? result.place : result.reason;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        if (c.status == S::Ok) {
            EXPECT_EQ(read.Rows(), table.Rows());
        }
    }
}

// The search covers all the sources together: one table among them is read, while two or none is
// an error.
TEST(PackageTable, AmongSources) {
    TestDir dir;
    const PitTable table = fixtures::TypicalEmmcTable();
    const std::vector<uint8_t> pit = EncodePitFile(table.Header(), table.Rows());
    std::filesystem::create_directory(dir.File("fw"));
    WriteBytes(dir.File("fw/a.img"), Pattern(10));
    WriteArchive(dir.File("csc.tar"), ArchiveKind::Tar, {{"t.pit", pit}});
    WriteArchive(dir.File("ap.tar"), ArchiveKind::Tar, {{"boot.img", Pattern(10)}});
    WriteArchive(dir.File("more.tar"), ArchiveKind::Tar, {{"u.PIT", pit}});
    PitTable read;
    // Each call through this reader writes into the same table, so its rows are compared before
    // the next search starts.
    const TableReader reader = [&](InputFile& input) { return ReadPitTable(input, read); };
    PackageTableResult one =
        ReadSourcesTable({dir.File("fw"), dir.File("ap.tar"), dir.File("csc.tar")}, reader);
    ASSERT_TRUE(one) << one.reason;
    EXPECT_EQ(one.place, dir.File("csc.tar") + ":t.pit");
    EXPECT_EQ(read.Rows(), table.Rows());
    // Both members hold the same bytes, and the choice is still refused: the count decides, not
    // whether the tables differ.
    const PackageTableResult two =
        ReadSourcesTable({dir.File("csc.tar"), dir.File("more.tar")}, reader);
    EXPECT_FALSE(two);
    EXPECT_NE(two.reason.find("2 .pit files and members among the sources"), std::string::npos)
        << two.reason;
    const PackageTableResult none = ReadSourcesTable({dir.File("fw")}, reader);
    EXPECT_NE(none.reason.find("no .pit file or member among the sources"), std::string::npos);
}

}  // namespace
