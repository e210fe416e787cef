// What an image takes once written, read from its content: a raw image its
// own size, a sparse image the size its header gives once its chunk list is
// found whole, an LZ4 frame the size of its content (or of the sparse image
// inside it). The sizer takes the content as a stream, in pieces of any size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "package/image_fault.h"
#include "package/lz4_size.h"
#include "package/sparse_walk.h"

enum class ImageKind {
    Raw,        // written as it is
    Sparse,     // a sparse image
    Lz4,        // an LZ4 frame
    Lz4Sparse,  // an LZ4 frame holding a sparse image
};

// "raw", "sparse", "lz4", "lz4+sparse".
std::string_view ImageKindName(ImageKind kind);

// No limit: every image is read to its end.
inline constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

struct ImageSize {
    ImageKind kind = ImageKind::Raw;
    uint64_t stored = 0;               // the file's or member's own bytes
    std::optional<uint64_t> flashed;   // none when corrupt or past the limit
    bool past_limit = false;           // reading stopped: flashed, unknown, is more than `limit`
    uint64_t limit = kNoLimit;         // the limit that reading was given
    std::optional<std::string> fault;  // what could not be read, and at which byte
};

class ImageSizer {
public:
    // Reading stops once the flashed size is known to be more than `limit`.
    explicit ImageSizer(uint64_t limit = kNoLimit) : m_limit(limit) {}

    void Feed(const uint8_t* data, std::size_t size);

    // Bytes that the sizer does not need to see: a reader that can seek may
    // pass over them and call Skip(). The rest of a raw image, a sparse
    // chunk's data, or everything once the answer is known.
    uint64_t Skippable() const;
    void Skip(uint64_t count);

    // True once nothing more is needed from the content (the rest only
    // counts for the stored size).
    bool Done() const;

    // The content ended there.
    ImageSize Finish();
    // The content could not be read to its end: the file or member was cut
    // short, or reading it failed; `why` says so.
    ImageSize Cut(const std::string& why);

private:
    void Start();
    ImageSize Result() const;

    uint64_t m_limit;
    uint64_t m_stored = 0;
    std::array<uint8_t, 4> m_head{};
    std::size_t m_headSize = 0;
    bool m_started = false;
    ImageKind m_kind = ImageKind::Raw;
    std::optional<SparseWalk> m_sparse;
    std::optional<Lz4Size> m_lz4;
    std::optional<std::string> m_cut;
};
