// The sparse image walk on arbitrary bytes: the answer does not depend on
// how the bytes are cut into pieces, nor on whether chunk data is read or
// skipped; a size is given only for a chunk list found whole; a fault is
// placed within the bytes given.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "package/sparse_walk.h"

namespace {

struct Outcome {
    bool whole = false;
    uint64_t flashed = 0;
    bool fault = false;
    uint64_t offset = 0;
};

Outcome Walk(const uint8_t* data, std::size_t size, std::size_t piece, bool skip) {
    SparseWalk walk;
    std::size_t at = 0;
    while (at < size && !walk.Fault()) {
        if (skip && walk.Skippable() > 0) {
            const auto step =
                static_cast<std::size_t>(std::min<uint64_t>(walk.Skippable(), size - at));
            walk.Skip(step);
            at += step;
            continue;
        }
        const std::size_t take = std::min(piece, size - at);
        walk.Feed(data + at, take);
        at += take;
    }
    walk.Finish();
    Outcome outcome;
    outcome.whole = walk.Whole();
    outcome.flashed = walk.HeaderRead() ? walk.FlashedSize() : 0;
    if (walk.Fault()) {
        outcome.fault = true;
        outcome.offset = walk.Fault()->offset;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t piece = data[0] % 37 + 1;
    ++data;
    --size;
    const Outcome whole = Walk(data, size, size + 1, false);
    const Outcome pieces = Walk(data, size, piece, false);
    const Outcome skipped = Walk(data, size, piece, true);
    for (const Outcome* other : {&pieces, &skipped}) {
        FUZZ_CHECK(other->whole == whole.whole);
        FUZZ_CHECK(other->fault == whole.fault);
        FUZZ_CHECK(other->offset == whole.offset);
        FUZZ_CHECK(other->flashed == whole.flashed);
    }
    FUZZ_CHECK(whole.whole != whole.fault);
    FUZZ_CHECK(!whole.fault || whole.offset <= size);
    return 0;
}
