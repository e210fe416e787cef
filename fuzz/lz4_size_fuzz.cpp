// The LZ4 size reader on arbitrary bytes, with a limit taken from the
// input: the answer does not depend on how the input is cut into pieces; a
// size is given only for a frame read whole, and it is within the limit
// when reading did not stop; reading stops only past the limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "package/image_size.h"
#include "package/lz4_size.h"

namespace {

ImageSize Size(const uint8_t* data, std::size_t size, uint64_t limit, std::size_t piece) {
    ImageSizer sizer(limit);
    for (std::size_t at = 0; at < size; at += piece) {
        sizer.Feed(data + at, std::min(piece, size - at));
    }
    return sizer.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // A limit of up to 64 KiB keeps each run short; the piece size varies.
    const uint64_t limit = uint64_t{data[0]} << 8 | data[1];
    const std::size_t piece = data[2] % 61 + 1;
    data += 3;
    size -= 3;
    // Every input is an LZ4 frame as far as its magic goes.
    std::vector<uint8_t> input(kLz4Magic.begin(), kLz4Magic.end());
    input.insert(input.end(), data, data + size);
    const ImageSize whole = Size(input.data(), input.size(), limit, input.size());
    const ImageSize pieces = Size(input.data(), input.size(), limit, piece);
    FUZZ_CHECK(whole.kind == ImageKind::Lz4 || whole.kind == ImageKind::Lz4Sparse);
    FUZZ_CHECK(whole.stored == input.size() && pieces.stored == input.size());
    FUZZ_CHECK(pieces.flashed == whole.flashed);
    FUZZ_CHECK(pieces.past_limit == whole.past_limit);
    FUZZ_CHECK(pieces.fault.has_value() == whole.fault.has_value());
    FUZZ_CHECK(!(whole.flashed && whole.fault));
    FUZZ_CHECK(!(whole.past_limit && (whole.flashed || whole.fault)));
    if (whole.kind == ImageKind::Lz4 && whole.flashed) FUZZ_CHECK(*whole.flashed <= limit);
    return 0;
}
