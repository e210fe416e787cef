// varn_pit commands in process, on files of a growing number of entries:
// `header` reads the 28 bytes of the header whatever the file holds, so its
// time must not grow with the entries.
#include <benchmark/benchmark.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "cli/cli_run.h"
#include "limit_reporter.h"

namespace {

const std::string& PitFile(std::size_t entries) {
    static std::map<std::size_t, std::string> paths;
    auto [it, added] = paths.try_emplace(entries);
    if (added) {
        it->second = PitFileOf(ScaledTable(entries), "cli_" + std::to_string(entries) + ".pit");
    }
    return it->second;
}

void VarnPitHeader(benchmark::State& state) {
    const std::string& path = PitFile(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> args = {"header", path};
    for (auto _ : state) {
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        if (RunVarnPit(args, in, out, err) != kExitOk) state.SkipWithError(err.str().c_str());
        benchmark::DoNotOptimize(out.str().data());
    }
}

}  // namespace

BENCHMARK(VarnPitHeader)->Arg(BenchArg(100))->Arg(BenchArg(1'000'000))->Unit(benchmark::kMicrosecond);

// A file of 1,000,000 entries costs what a file of 100 does.
static const bool kLimits = AddLimit(ScaleLimit{"VarnPitHeader", 100, 1'000'000, 1.5});
