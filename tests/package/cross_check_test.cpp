// Our readers against the tools that make real images: img2simg (Android's
// sparse image writer) and the lz4 command. Where the tools are missing the
// cases are skipped; CI installs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "package/image_size.h"
#include "package_fixtures.h"
#include "test_dir.h"

namespace {

bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

ImageSize SizeOfFile(const std::string& path, uint64_t limit = kNoLimit) {
    const ByteVector bytes = ReadBytes(path);
    ImageSizer sizer(limit);
    sizer.Feed(bytes.data(), bytes.size());
    return sizer.Finish();
}

// A raw image with data, zeros and a repeated word: img2simg makes raw,
// don't care and fill chunks of it.
ByteVector MixedImage() {
    ByteVector image = Pattern(3 * 4096, 5);
    image.resize(image.size() + 8 * 4096, 0);
    for (int i = 0; i < 4 * 4096; i += 4) {
        for (const uint8_t b : {0xAA, 0xBB, 0xCC, 0xDD}) image.push_back(b);
    }
    const ByteVector tail = Pattern(1000, 6);  // not a whole block
    image.insert(image.end(), tail.begin(), tail.end());
    return image;
}

TEST(CrossCheck, Img2simg) {
    if (!HaveTool("img2simg")) GTEST_SKIP() << "img2simg is not installed";
    TestDir dir;
    const ByteVector image = MixedImage();
    WriteBytes(dir.File("raw.img"), image);
    ASSERT_EQ(std::system(("img2simg " + dir.File("raw.img") + " " + dir.File("sparse.img") +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    const ImageSize size = SizeOfFile(dir.File("sparse.img"));
    EXPECT_EQ(size.kind, ImageKind::Sparse);
    EXPECT_FALSE(size.fault) << *size.fault;
    // img2simg rounds the image up to whole blocks.
    EXPECT_EQ(size.flashed, (image.size() + 4095) / 4096 * 4096);
}

TEST(CrossCheck, Simg2imgReadsOurSparseImages) {
    if (!HaveTool("simg2img")) GTEST_SKIP() << "simg2img is not installed";
    TestDir dir;
    const ByteVector sparse =
        SparseImage({4096, 10}, {{kRaw, 2}, {kFill, 3}, {kDontCare, 4}, {kRaw, 1}});
    WriteBytes(dir.File("ours.img"), sparse);
    ASSERT_EQ(std::system(("simg2img " + dir.File("ours.img") + " " + dir.File("raw.img") +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    EXPECT_EQ(ReadBytes(dir.File("raw.img")).size(), SizeOfFile(dir.File("ours.img")).flashed);
}

TEST(CrossCheck, Lz4Command) {
    if (!HaveTool("lz4")) GTEST_SKIP() << "lz4 is not installed";
    TestDir dir;
    const ByteVector content = MixedImage();
    WriteBytes(dir.File("a.img"), content);
    for (const std::string options : {"", "--content-size", "-B4 --content-size", "-BD -9"}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(std::system(("lz4 -q -f " + options + " " + dir.File("a.img") + " " +
                               dir.File("a.img.lz4"))
                                  .c_str()),
                  0);
        const ImageSize size = SizeOfFile(dir.File("a.img.lz4"));
        EXPECT_EQ(size.kind, ImageKind::Lz4);
        EXPECT_EQ(size.flashed, content.size());
        // And the other way round: the command reads our frames.
        WriteBytes(dir.File("ours.lz4"), Lz4Frame(content));
        ASSERT_EQ(
            std::system(
                ("lz4 -q -d -f " + dir.File("ours.lz4") + " " + dir.File("back.img")).c_str()),
            0);
        EXPECT_EQ(ReadBytes(dir.File("back.img")), content);
    }
}

}  // namespace
