// Reading a PIT file into the table, against a plain read of the same bytes
// into memory: the least any reader must do.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "bench_tables.h"
#include "core/pit_file.h"
#include "limit_reporter.h"

namespace {

const std::string& PitFile(std::size_t entries) {
    // The map lives for the whole run, so each size's file is made once and both benchmarks read
    // the same one. Map nodes don't move, so a returned reference stays valid when another size is
    // added.
    static std::map<std::size_t, std::string> paths;
    auto [it, added] = paths.try_emplace(entries);
    if (added)
        it->second = PitFileOf(ScaledTable(entries), "read_" + std::to_string(entries) + ".pit");
    return it->second;
}

void PitFileRead(benchmark::State& state) {
    // Taken before the loop, so building and writing the file is not timed.
    const std::string& path = PitFile(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // A new table each pass, so no rows or capacity carry over; its destruction is timed too.
        PitTable table;
        const FileResult read = ReadPitTable(path, table);
        if (!read) state.SkipWithError(read.reason.c_str());
        benchmark::DoNotOptimize(table.Rows().data());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(kPitHdrSize + kPitItemSize * state.range(0)));
}

// open, size, one buffer, read until the end, close.
void PlainRead(benchmark::State& state) {
    const std::string& path = PitFile(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            state.SkipWithError("cannot open the file");
            break;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        // Plain new[] leaves the bytes uninitialised; make_unique or a vector would zero them
        // first and add work to the baseline.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
        std::size_t done = 0;
        while (done < size) {
            // One read may return fewer bytes than asked for, so the next continues at done for
            // the rest.
            const ssize_t n = read(fd, bytes.get() + done, size - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(fd);
        benchmark::DoNotOptimize(bytes.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(kPitHdrSize + kPitItemSize * state.range(0)));
}

// Shared by both benchmarks, so each has a counterpart at the same size for the ratio below.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(BenchArg(100))->Arg(BenchArg(10'000))->Arg(BenchArg(1'000'000))->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(PitFileRead)->Apply(Sizes);
BENCHMARK(PlainRead)->Apply(Sizes);

// The initialiser registers the limit during static initialisation, as BENCHMARK does for the
// functions.
static const bool kLimits = AddLimit(RatioLimit{"PitFileRead", "PlainRead", 2.0});
