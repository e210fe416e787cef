// What images take once written: each kind, each way of being corrupt, and
// reading that stops once past the limit. Every image is fed in pieces of
// several sizes, so that no result hangs on where a piece ends.
#include "package/image_size.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "package_fixtures.h"

namespace {

constexpr uint32_t kBlock = 4096;

// Feeds the image in order, with a shorter last piece where the size does not divide evenly. The
// piece must not be 0, or the loop would not advance. Empty input makes no Feed call, so Finish
// alone has to give the result.
ImageSize SizeOf(const ByteVector& bytes, uint64_t limit, std::size_t piece) {
    ImageSizer sizer(limit);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        sizer.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    return sizer.Finish();
}

// Takes the first vector by value, so appending leaves the caller's image as it was and the table
// can use it again.
ByteVector Concat(ByteVector a, const ByteVector& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A sparse image of 10 blocks: 2 raw, 3 fill, 4 don't care, a CRC, 1 raw.
ByteVector GoodSparse() {
    // The file is 12384 bytes: a 28-byte header, five 12-byte chunk headers, three raw blocks of
    // 4096, and 4 bytes each for the fill value and the CRC. The don't care chunk has no data but
    // still counts 4 blocks, so the flashed size is 10 * 4096 = 40960. Tests below rely on this
    // layout for their cut points and byte offsets.
    return SparseImage({kBlock, 10}, {{kRaw, 2}, {kFill, 3}, {kDontCare, 4}, {kCrc, 0}, {kRaw, 1}});
}

// One row of the table, filled by position, so the order of the fields matters. A row that expects
// a fault or a stop at the limit has no flashed size, and no row expects both.
struct SizeCase {
    const char* name;
    ByteVector bytes;
    uint64_t limit;
    ImageKind kind;
    // Empty when no size can be given, which differs from 0: an empty raw file and a sparse image
    // without chunks both have a flashed size of 0.
    std::optional<uint64_t> flashed;
    bool past_limit;
    // Only a part of the text, so that a row can leave out details such as the byte offset where
    // they do not matter.
    const char* fault;  // a part of the fault's text, or null
};

// The limit stops only LZ4 input, whose size has to be found by decoding: raw and plain sparse
// images over their limit still give their full size with past_limit false. The sparse rows hand
// SparseImage false counts, sizes and types to reach one check each. For the 32-bit overflow row,
// 4 blocks of 0x80000000 bytes plus the 12-byte header take 8589934604 bytes; cut to 32 bits that
// would be 12, just what the chunk claims, so the check needs 64-bit arithmetic.
std::vector<SizeCase> Cases() {
    const ByteVector sparse = GoodSparse();
    // At 100000 bytes the content is longer than one 64 KiB block, so its frame has a second block
    // that the rows below can damage on its own.
    const ByteVector content = Pattern(100000, 3);
    std::vector<SizeCase> cases = {
        {"raw", Pattern(5000), kNoLimit, ImageKind::Raw, 5000, false, nullptr},
        {"raw shorter than a magic", ByteVector{0x3A, 0xFF}, kNoLimit, ImageKind::Raw, 2, false,
         nullptr},
        {"empty", ByteVector{}, kNoLimit, ImageKind::Raw, 0, false, nullptr},
        {"raw past the limit keeps its size", Pattern(5000), 100, ImageKind::Raw, 5000, false,
         nullptr},
        {"sparse", sparse, kNoLimit, ImageKind::Sparse, 10 * kBlock, false, nullptr},
        {"sparse with no chunks", SparseImage({kBlock, 0}, {}), kNoLimit, ImageKind::Sparse, 0,
         false, nullptr},
        {"sparse larger than the limit is walked whole", sparse, 10, ImageKind::Sparse, 10 * kBlock,
         false, nullptr},
        {"sparse cut in its header", ByteVector(sparse.begin(), sparse.begin() + 20), kNoLimit,
         ImageKind::Sparse, std::nullopt, false,
         "ends inside the 28-byte sparse header at byte 20"},
        {"sparse cut in a chunk header", ByteVector(sparse.begin(), sparse.begin() + 34), kNoLimit,
         ImageKind::Sparse, std::nullopt, false, "before the header of chunk 1 of 5"},
        {"sparse cut in chunk data", ByteVector(sparse.begin(), sparse.end() - 1), kNoLimit,
         ImageKind::Sparse, std::nullopt, false, "inside chunk 5 of 5, 1 bytes short"},
        {"sparse with bytes after its last chunk", Concat(sparse, {0}), kNoLimit, ImageKind::Sparse,
         std::nullopt, false, "data goes on after the last chunk at byte 12384"},
        {"sparse chunks short of the total", SparseImage({kBlock, 11}, {{kRaw, 2}, {kFill, 3}}),
         kNoLimit, ImageKind::Sparse, std::nullopt, false,
         "the chunks add up to 5 blocks, the header says 11"},
        {"sparse chunks over the total", SparseImage({kBlock, 4}, {{kRaw, 2}, {kFill, 3}}),
         kNoLimit, ImageKind::Sparse, std::nullopt, false,
         "chunk 2 of 2 brings the blocks to 5, more than the header's 4 at byte "},
        {"sparse raw chunk of the wrong size",
         SparseImage({kBlock, 2}, {{kRaw, 2, 12 + kBlock, Pattern(kBlock)}}), kNoLimit,
         ImageKind::Sparse, std::nullopt, false,
         "chunk 1 of 1 gives 4108 bytes where its type takes 8204 at byte 28"},
        {"sparse fill chunk of the wrong size", SparseImage({kBlock, 1}, {{kFill, 1, 20}}),
         kNoLimit, ImageKind::Sparse, std::nullopt, false,
         "gives 20 bytes where its type takes 16"},
        {"sparse chunk of an unknown type",
         SparseImage({kBlock, 1}, {{0xCAC5, 1, 12, ByteVector{}}}), kNoLimit, ImageKind::Sparse,
         std::nullopt, false, "has type 0xCAC5"},
        {"sparse header size not 28", SparseImage({kBlock, 0, std::nullopt, 32}, {}), kNoLimit,
         ImageKind::Sparse, std::nullopt, false, "header size of 32 bytes, not 28 at byte 0"},
        {"sparse chunk header size not 12", SparseImage({kBlock, 0, std::nullopt, 28, 16}, {}),
         kNoLimit, ImageKind::Sparse, std::nullopt, false, "chunk header size of 16 bytes"},
        {"sparse block size 0", SparseImage({0, 0}, {}), kNoLimit, ImageKind::Sparse, std::nullopt,
         false, "block size of 0 bytes"},
        {"sparse with absurd counts", SparseImage({0xFFFFFFFC, 0xFFFFFFFF, 0xFFFFFFFF}, {}),
         kNoLimit, ImageKind::Sparse, std::nullopt, false,
         "before the header of chunk 1 of 4294967295"},
        {"sparse raw chunk whose size overflows 32 bits",
         SparseImage({0x80000000, 4}, {{kRaw, 4, 12, ByteVector{}}}), kNoLimit, ImageKind::Sparse,
         std::nullopt, false, "gives 12 bytes where its type takes 8589934604"},
        {"lz4", Lz4Frame(content), kNoLimit, ImageKind::Lz4, content.size(), false, nullptr},
        {"lz4 without a content size", Lz4Frame(content, false), kNoLimit, ImageKind::Lz4,
         content.size(), false, nullptr},
        {"lz4 of nothing", Lz4Frame({}), kNoLimit, ImageKind::Lz4, 0, false, nullptr},
        {"lz4 past the limit stops", Lz4Frame(content), 1000, ImageKind::Lz4, std::nullopt, true,
         nullptr},
        {"lz4 at the limit fits", Lz4Frame(content), content.size(), ImageKind::Lz4, content.size(),
         false, nullptr},
        {"lz4 claiming less than it holds", Lz4Frame(content, true, 1000), kNoLimit, ImageKind::Lz4,
         std::nullopt, false, "content size field says 1000 bytes, but more"},
        {"lz4 claiming more than it holds", Lz4Frame(content, true, 200000), kNoLimit,
         ImageKind::Lz4, std::nullopt, false, "content size field says 200000 bytes, but "},
        {"lz4 cut short",
         [&] {
             ByteVector frame = Lz4Frame(content);
             // Ten bytes reach past the 4-byte end mark even if a 4-byte content checksum follows
             // it, so the end mark is gone in either case.
             frame.resize(frame.size() - 10);
             return frame;
         }(),
         kNoLimit, ImageKind::Lz4, std::nullopt, false, "ends before the frame's end mark"},
        {"lz4 of two frames", Concat(Lz4Frame(content), Lz4Frame(content)), kNoLimit,
         ImageKind::Lz4, std::nullopt, false, "data goes on after the LZ4 frame's end mark"},
        {"lz4 with a byte after its end", Concat(Lz4Frame(content), {0}), kNoLimit, ImageKind::Lz4,
         std::nullopt, false, "after the LZ4 frame's end mark"},
        {"lz4 with a damaged block",
         [&] {
             // With a content size field the frame header takes 15 bytes: magic 4, flags 2,
             // content size 8 and header checksum 1. The first block's size field therefore starts
             // at byte 15, and its third byte, at 17, is worth 65536 a unit.
             ByteVector frame = Lz4Frame(content);
             // The first block's size field: now it runs past the frame.
             frame[15 + 2] = 0x7F;
             return frame;
         }(),
         kNoLimit, ImageKind::Lz4, std::nullopt, false, "does not decode"},
        // Where two things go wrong, the first in the frame decides, however
        // the input and the decoder's output are cut.
        {"lz4 past the limit before a broken block size field",
         [&] {
             // The 1000-byte limit is passed inside the first block, before the decoder comes to
             // the damaged field, so the row expects past_limit and no fault. The field's highest
             // byte is at 15 + 4 + 65536 + 3 = 65558.
             ByteVector frame = Lz4Frame(content);
             // The second block's size field (the first block is stored, 64 KiB),
             // now larger than a block may be.
             frame[15 + 4 + 65536 + 3] = 0x7F;
             return frame;
         }(),
         1000, ImageKind::Lz4, std::nullopt, true, nullptr},
        {"lz4 past the limit before its size field is exceeded", Lz4Frame(content, true, 5000),
         1000, ImageKind::Lz4, std::nullopt, true, nullptr},
        {"lz4 exceeding its size field before the limit", Lz4Frame(content, true, 1000), 5000,
         ImageKind::Lz4, std::nullopt, false, "content size field says 1000 bytes, but more"},
        {"lz4+sparse past the limit before a broken chunk",
         Lz4Frame(SparseImage({kBlock, 1}, {{0xCAC5, 1, 12, ByteVector{}}})), 100,
         ImageKind::Lz4Sparse, std::nullopt, true, nullptr},
        {"lz4+sparse", Lz4Frame(sparse), kNoLimit, ImageKind::Lz4Sparse, 10 * kBlock, false,
         nullptr},
        {"lz4+sparse past the limit stops at its header", Lz4Frame(sparse), 100,
         ImageKind::Lz4Sparse, std::nullopt, true, nullptr},
        {"lz4+sparse that does not add up", Lz4Frame(SparseImage({kBlock, 11}, {{kRaw, 2}})),
         kNoLimit, ImageKind::Lz4Sparse, std::nullopt, false,
         "the sparse image inside the LZ4 frame: the chunks add up to 2"},
        {"lz4+sparse cut inside", Lz4Frame(ByteVector(sparse.begin(), sparse.end() - 5)), kNoLimit,
         ImageKind::Lz4Sparse, std::nullopt, false, "inside chunk 5 of 5"},
    };
    return cases;
}

// Runs each row with four piece sizes: single bytes split every field, 7 does not line up with the
// 4-byte fields, 65536 is a large read, and one more than the image's size gives it whole. That
// last one is also never 0, even for the empty image.
TEST(ImageSize, EachKindAndFault) {
    for (const SizeCase& c : Cases()) {
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{7}, std::size_t{65536}, c.bytes.size() + 1}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const ImageSize size = SizeOf(c.bytes, c.limit, piece);
            EXPECT_EQ(size.kind, c.kind);
            // Holds for each outcome: the stored size counts all the bytes fed, also those that
            // come after a fault or after the limit was passed.
            EXPECT_EQ(size.stored, c.bytes.size());
            EXPECT_EQ(size.flashed, c.flashed);
            EXPECT_EQ(size.past_limit, c.past_limit);
            if (c.fault == nullptr) {
                EXPECT_FALSE(size.fault) << *size.fault;
            } else {
                // Has to be an ASSERT, because the next line reads the text and there may be none.
                // A failure here ends the whole test, so later rows do not run.
                ASSERT_TRUE(size.fault);
                EXPECT_NE(size.fault->find(c.fault), std::string::npos) << *size.fault;
            }
        }
    }
}

// Every prefix of a good sparse image is refused, and says where it ends.
TEST(ImageSize, SparseTruncationSweep) {
    const ByteVector sparse = GoodSparse();
    // Starts at 4 because a shorter prefix does not hold the whole magic and counts as a raw
    // image, which has no fault. The last prefix lacks one byte of the final raw chunk.
    for (std::size_t size = 4; size < sparse.size(); ++size) {
        SCOPED_TRACE(size);
        const ImageSize result =
            SizeOf(ByteVector(sparse.begin(), sparse.begin() + size), kNoLimit, 64);
        ASSERT_TRUE(result.fault);
        // The offset in the message must be the length of the prefix, whichever header or chunk
        // data the cut falls in.
        EXPECT_NE(result.fault->find("at byte " + std::to_string(size)), std::string::npos)
            << *result.fault;
    }
}

// A reader that seeks over chunk data gets the same answer as one that reads it.
TEST(ImageSize, SkippingChunkDataGivesTheSameSize) {
    const ByteVector sparse = GoodSparse();
    ImageSizer sizer;
    std::size_t at = 0;
    uint64_t skipped = 0;
    while (at < sparse.size()) {
        // Asked again before each byte, so that a skip starts as soon as a chunk header is
        // complete. Feeding larger pieces would hand over chunk data that this test means to skip.
        if (const uint64_t skip = sizer.Skippable(); skip > 0) {
            const auto step =
                static_cast<std::size_t>(std::min<uint64_t>(skip, sparse.size() - at));
            sizer.Skip(step);
            skipped += step;
            at += step;
            continue;
        }
        sizer.Feed(sparse.data() + at, 1);
        ++at;
    }
    const ImageSize size = sizer.Finish();
    EXPECT_EQ(size.flashed, 10 * kBlock);
    // Skipped bytes count as stored just like fed ones.
    EXPECT_EQ(size.stored, sparse.size());
    // Comes to 12296 bytes. The other 88 of the 12384 are the file header and the five chunk
    // headers, which must be fed; the don't care chunk adds nothing to skip.
    EXPECT_EQ(skipped, 3 * kBlock + 4 + 4);  // raw data, fill value, CRC
}

// A member cut short is corrupt, unless reading had already stopped.
TEST(ImageSize, CutShort) {
    ImageSizer raw;
    // The temporary vector lives until the end of this statement, so its data is valid for the
    // whole call. Raw input has no end mark of its own, so only the caller can tell that it was
    // cut, and its text becomes the fault.
    raw.Feed(Pattern(10).data(), 10);
    EXPECT_EQ(raw.Cut("cut at byte 10").fault, "cut at byte 10");

    const ByteVector frame = Lz4Frame(Pattern(100000));
    // Half the frame gives far more than 10 bytes of content, so the sizer has passed its limit
    // before Cut is called. The cut then changes nothing: the result stays past_limit, without a
    // fault.
    ImageSizer stopped(10);
    stopped.Feed(frame.data(), frame.size() / 2);
    const ImageSize size = stopped.Cut("cut");
    EXPECT_FALSE(size.fault);
    EXPECT_TRUE(size.past_limit);
}

}  // namespace
