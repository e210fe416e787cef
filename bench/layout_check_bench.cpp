// The layout check at scale, beside reading a table of as many entries from
// its file: a clean table (every partition 1 MB, one after the other) and a
// broken one (the typical layout repeated, so that its offsets wrap past 2^32
// and overlap; every other row one block early, every fourth pair swapped),
// where the listing limits of several codes are reached; and the check after
// a cell edit, from the index kept of the table.
#include <benchmark/benchmark.h>

#include <map>
#include <utility>

#include "bench_tables.h"
#include "layout/layout_check.h"
#include "limit_reporter.h"

namespace {

const PitTable& Clean(std::size_t entries) {
    static std::map<std::size_t, PitTable> tables;
    auto [it, added] = tables.try_emplace(entries);
    if (added) {
        const PitTable scaled = ScaledTable(entries);
        it->second.SetHeader(scaled.Header());
        it->second.Reserve(entries);
        uint32_t offset = 0;
        for (PitItem item : scaled.Rows()) {
            item.offset = offset;
            item.blklen = 2048;
            offset += item.blklen;
            it->second.AppendRow(item);
        }
    }
    return it->second;
}

const PitTable& Broken(std::size_t entries) {
    static std::map<std::size_t, PitTable> tables;
    auto [it, added] = tables.try_emplace(entries);
    if (added) {
        const PitTable clean = ScaledTable(entries);
        std::vector<PitItem> rows = clean.Rows();
        for (std::size_t i = 1; i < rows.size(); i += 2) rows[i].offset -= 1;
        for (std::size_t i = 0; i + 1 < rows.size(); i += 8) std::swap(rows[i], rows[i + 1]);
        it->second.SetHeader(clean.Header());
        for (const PitItem& item : rows) it->second.AppendRow(item);
    }
    return it->second;
}

void Run(benchmark::State& state, const PitTable& table) {
    for (auto _ : state) {
        const std::vector<Finding> findings = CheckLayout(table.Header(), table.Rows());
        benchmark::DoNotOptimize(findings.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void LayoutCheck(benchmark::State& state) {
    Run(state, Clean(static_cast<std::size_t>(state.range(0))));
}

void LayoutCheckBroken(benchmark::State& state) {
    Run(state, Broken(static_cast<std::size_t>(state.range(0))));
}

// The check the window makes after a cell edit: the edited row's length
// changes in the table and in the index kept of it, and the table is checked
// from the index.
void LayoutCheckAfterEdit(benchmark::State& state) {
    PitTable table = Broken(static_cast<std::size_t>(state.range(0)));
    LayoutIndex index(table.Rows());
    constexpr std::size_t kRow = 3;
    PitItem item = table.Row(kRow);
    for (auto _ : state) {
        ++item.blklen;
        table.SetRow(kRow, item);
        index.ChangeRows(table.Rows(), kRow, kRow);
        const std::vector<Finding> findings = CheckLayout(table.Header(), table.Rows(), index);
        benchmark::DoNotOptimize(findings.data());
    }
}

}  // namespace

BENCHMARK(LayoutCheck)
    ->Arg(BenchArg(100))
    ->Arg(BenchArg(10'000))
    ->Arg(BenchArg(1'000'000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutCheckBroken)->Arg(BenchArg(1'000'000))->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutCheckAfterEdit)
    ->Arg(BenchArg(100'000))
    ->Arg(BenchArg(1'000'000))
    ->Unit(benchmark::kMillisecond);

// "Well under a second" for a million rows; no worse than n log n from ten
// thousand rows to a million (100 times the rows: 150 times the time); the PIT
// read of the same number of entries is the figure beside it.
static const bool kLimits = AddLimit(TimeLimit{"LayoutCheck/1000000", 500}) &&
                            AddLimit(ScaleLimit{"LayoutCheck", 10'000, 1'000'000, 150}) &&
                            AddLimit(TimeLimit{"LayoutCheckBroken/1000000", 500}) &&
                            AddLimit(RatioLimit{"LayoutCheck", "PitFileRead", 0}) &&
                            AddLimit(TimeLimit{"LayoutCheckAfterEdit/100000", 0}) &&
                            AddLimit(TimeLimit{"LayoutCheckAfterEdit/1000000", 0});
