// What fresh memory costs on this machine: the first write to each 4 KiB page
// of a new mapping, against writing the same pages again. On a virtual
// machine the first touch can cost far more than on hardware, and every
// large block that the allocator takes fresh from the system pays it; the
// figure explains the misses that only large inputs show.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstring>

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kBytes = std::size_t{64} << 20;

void FreshPages(benchmark::State& state) {
    for (auto _ : state) {
        void* block =
            mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        auto* bytes = static_cast<volatile char*>(block);
        for (std::size_t at = 0; at < kBytes; at += kPage) bytes[at] = 1;
        state.PauseTiming();
        munmap(block, kBytes);
        state.ResumeTiming();
    }
    state.counters["per_page"] =
        benchmark::Counter(static_cast<double>(state.iterations() * (kBytes / kPage)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void WarmPages(benchmark::State& state) {
    void* block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        state.SkipWithError("mmap failed");
        return;
    }
    std::memset(block, 0, kBytes);
    auto* bytes = static_cast<volatile char*>(block);
    for (auto _ : state) {
        for (std::size_t at = 0; at < kBytes; at += kPage) bytes[at] = 1;
    }
    munmap(block, kBytes);
    state.counters["per_page"] =
        benchmark::Counter(static_cast<double>(state.iterations() * (kBytes / kPage)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(FreshPages)->Unit(benchmark::kMillisecond);
BENCHMARK(WarmPages)->Unit(benchmark::kMillisecond);
