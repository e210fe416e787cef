// varn_pit at scale, run as a program on files of a million entries: the
// streamed renderings (xml, json, text, list) beside a program that reads the
// same table and copies the same bytes, made before, out; diff beside reading
// both tables; layout of
// 100,000 partitions that all overlap beside a clean table of the same size;
// layout of a million identical ranges. Times are the child's CPU time; each
// run also reports the child's peak memory against the table's own bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "core/pit_file.h"
#include "limit_reporter.h"

extern char** environ;

namespace {

struct ChildRun {
    bool ok = false;
    double cpu_s = 0;       // user and system
    double peak_mb = 0;     // the largest resident size
    double output_mb = 0;   // what it wrote to its standard output
};

// Runs `program` under GNU time, which reports the program's own peak
// resident size: a child started straight from this process would count this
// process's memory in its peak, since Linux keeps the peak across exec.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::string& output) {
    const std::string peak_file = Scratch().File("peak_kb");
    std::vector<std::string> words = {"/usr/bin/time", "-f", "%M", "-o", peak_file, program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return run;
    // diff ends with 3 when the tables differ.
    run.ok = WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3;
    // The CPU time of time and of the program it waited for (time's own is
    // a fraction of a millisecond).
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    run.cpu_s = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // The figure ends the file; a line about the exit status may come first.
    if (FILE* peak = std::fopen(peak_file.c_str(), "r")) {
        char line[256];
        long kb = 0;
        while (std::fgets(line, sizeof line, peak) != nullptr) std::sscanf(line, "%ld", &kb);
        run.peak_mb = double(kb) / 1024.0;
        std::fclose(peak);
    }
    struct stat written {};
    if (stat(output.c_str(), &written) == 0) run.output_mb = double(written.st_size) / 1e6;
    return run;
}

double TableMb(std::size_t entries) { return double(entries * kPitItemSize) / 1e6; }

// The typical table repeated to `entries` rows.
const std::string& BigFile(std::size_t entries) {
    static std::map<std::size_t, std::string> paths;
    auto [it, added] = paths.try_emplace(entries);
    if (added) {
        it->second =
            PitFileOf(ScaledTable(entries), "scale_" + std::to_string(entries) + ".pit");
    }
    return it->second;
}

std::size_t Entries(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

// Runs the child once per iteration, its CPU time the iteration's time.
void RunTimed(benchmark::State& state, const std::string& program,
              const std::vector<std::string>& args, const std::string& output,
              std::size_t table_entries) {
    ChildRun last;
    for (auto _ : state) {
        last = RunChild(program, args, output);
        if (!last.ok) {
            state.SkipWithError(("cannot run " + program).c_str());
            return;
        }
        state.SetIterationTime(last.cpu_s);
    }
    state.counters["peak_MB"] = last.peak_mb;
    state.counters["out_MB"] = last.output_mb;
    state.counters["peak_per_table"] = last.peak_mb * 1.048576 / TableMb(table_entries);
    state.SetBytesProcessed(static_cast<int64_t>(last.output_mb * 1e6) * state.iterations());
}

// This program started again to read a table and copy bytes made before to
// its output (ReadBothTables, CopyXml and the like).
std::string g_self;
constexpr const char* kReadTablesFlag = "--read-tables";
constexpr const char* kReadAndCopyFlag = "--read-and-copy";

// varn_pit COMMAND on the million-entry file; and the least that the job
// needs: the same table read, and the same bytes, made before, copied out in
// chunks of 64 KiB.
void Render(benchmark::State& state, const char* command) {
    const std::string output = Scratch().File(std::string("out_") + command);
    RunTimed(state, VARN_PIT_PATH, {command, BigFile(Entries(state))}, output, Entries(state));
}

void CopyOf(benchmark::State& state, const char* command) {
    const std::string suffix = std::string(command) + "_" + std::to_string(Entries(state));
    const std::string made = Scratch().File("made_" + suffix);
    static std::map<std::string, bool> ready;
    if (!ready[suffix]) {
        ready[suffix] = RunChild(VARN_PIT_PATH, {command, BigFile(Entries(state))}, made).ok;
    }
    RunTimed(state, g_self, {kReadAndCopyFlag, BigFile(Entries(state)), made},
             Scratch().File("copy_" + suffix), Entries(state));
}

void VarnPitXml(benchmark::State& state) { Render(state, "xml"); }
void VarnPitJson(benchmark::State& state) { Render(state, "json"); }
void VarnPitText(benchmark::State& state) { Render(state, "text"); }
void VarnPitList(benchmark::State& state) { Render(state, "list"); }
void CopyXml(benchmark::State& state) { CopyOf(state, "xml"); }
void CopyJson(benchmark::State& state) { CopyOf(state, "json"); }
void CopyText(benchmark::State& state) { CopyOf(state, "text"); }
void CopyList(benchmark::State& state) { CopyOf(state, "list"); }

// B: the table of A with every 100th partition grown, every 1000th gone and
// two rows swapped every 5000; the report is short beside the tables.
const std::string& ChangedFile(std::size_t entries) {
    static std::map<std::size_t, std::string> paths;
    auto [it, added] = paths.try_emplace(entries);
    if (added) {
        const PitTable a = ScaledTable(entries);
        PitTable b;
        b.SetHeader(a.Header());
        for (std::size_t row = 0; row < a.RowCount(); ++row) {
            if (row % 1000 == 999) continue;
            PitItem item = a.Row(row);
            if (row % 100 == 7) item.blklen += 2048;
            b.AppendRow(item);
        }
        for (std::size_t row = 0; row + 1 < b.RowCount(); row += 5000) {
            const PitItem first = b.Row(row);
            b.SetRow(row, b.Row(row + 1));
            b.SetRow(row + 1, first);
        }
        it->second = PitFileOf(b, "scale_changed_" + std::to_string(entries) + ".pit");
    }
    return it->second;
}

void VarnPitDiff(benchmark::State& state) {
    const std::size_t n = Entries(state);
    RunTimed(state, VARN_PIT_PATH, {"diff", BigFile(n), ChangedFile(n)}, Scratch().File("diff"),
             2 * n);
}

// Reading both files into tables, and nothing else.

void ReadBothTables(benchmark::State& state) {
    const std::size_t n = Entries(state);
    RunTimed(state, g_self, {kReadTablesFlag, BigFile(n), ChangedFile(n)}, "/dev/null", 2 * n);
}

// 100,000 partitions: all over one another (each starts 16 blocks after the
// one before and is as long as all of them), or one after another.
const std::string& LayoutFile(const std::string& kind, std::size_t count) {
    static std::map<std::string, std::string> paths;
    const std::string name = "layout_" + kind + "_" + std::to_string(count) + ".pit";
    auto [it, added] = paths.try_emplace(name);
    if (added) {
        PitTable table = ScaledTable(count);
        for (std::size_t row = 0; row < count; ++row) {
            PitItem item = table.Row(row);
            item.device_type = 2;
            item.offset = static_cast<uint32_t>(kind == "same" ? 1000 : row * 16);
            item.blklen = static_cast<uint32_t>(kind == "clean"     ? 16
                                                : kind == "overlap" ? count * 16
                                                                    : 5000);
            table.SetRow(row, item);
        }
        it->second = PitFileOf(table, name);
    }
    return it->second;
}

void Layout(benchmark::State& state, const std::string& kind) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string svg = Scratch().File("layout_" + kind + ".svg");
    RunTimed(state, VARN_PIT_PATH, {"layout", LayoutFile(kind, count), "-o", svg}, "/dev/null",
             count);
    struct stat written {};
    if (stat(svg.c_str(), &written) == 0) state.counters["svg_MB"] = double(written.st_size) / 1e6;
}

void LayoutOverlapping(benchmark::State& state) { Layout(state, "overlap"); }
void LayoutClean(benchmark::State& state) { Layout(state, "clean"); }
void LayoutIdentical(benchmark::State& state) { Layout(state, "same"); }

void Once(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(VarnPitXml)->Arg(BenchArg(1'000'000))->Apply(Once);
BENCHMARK(CopyXml)->Arg(BenchArg(1'000'000))->Apply(Once);
BENCHMARK(VarnPitJson)->Arg(BenchArg(1'000'000))->Apply(Once);
BENCHMARK(CopyJson)->Arg(BenchArg(1'000'000))->Apply(Once);
BENCHMARK(VarnPitText)->Arg(BenchArg(1'000'000))->Apply(Once);
BENCHMARK(CopyText)->Arg(BenchArg(1'000'000))->Apply(Once);
BENCHMARK(VarnPitList)->Arg(BenchArg(1'000'000))->Apply(Once);
BENCHMARK(CopyList)->Arg(BenchArg(1'000'000))->Apply(Once);
BENCHMARK(VarnPitDiff)->Arg(BenchArg(1'000'000))->Apply(Once);
BENCHMARK(ReadBothTables)->Arg(BenchArg(1'000'000))->Apply(Once);
BENCHMARK(LayoutOverlapping)->Arg(BenchArg(100'000))->Apply(Once);
BENCHMARK(LayoutClean)->Arg(BenchArg(100'000))->Apply(Once);
BENCHMARK(LayoutIdentical)->Arg(BenchArg(1'000'000))->Apply(Once);

static const bool kLimits =
    AddLimit(RatioLimit{"VarnPitXml", "CopyXml", 2.0, true}) &&
    AddLimit(RatioLimit{"VarnPitJson", "CopyJson", 2.0, true}) &&
    AddLimit(RatioLimit{"VarnPitText", "CopyText", 2.0, true}) &&
    AddLimit(RatioLimit{"VarnPitList", "CopyList", 2.0, true}) &&
    AddLimit(RatioLimit{"VarnPitDiff", "ReadBothTables", 2.0, true}) &&
    AddLimit(RatioLimit{"LayoutOverlapping", "LayoutClean", 2.0, true});

int main(int argc, char** argv) {
    // The child that ReadBothTables starts: reads the tables and ends.
    if (argc > 1 && std::strcmp(argv[1], kReadTablesFlag) == 0) {
        std::vector<PitTable> tables(static_cast<std::size_t>(argc - 2));
        for (int i = 2; i < argc; ++i) {
            if (!ReadPitTable(argv[i], tables[static_cast<std::size_t>(i - 2)])) return 1;
        }
        return 0;
    }
    // The child of CopyXml and the like: reads the table, copies the bytes.
    if (argc == 4 && std::strcmp(argv[1], kReadAndCopyFlag) == 0) {
        PitTable table;
        if (!ReadPitTable(argv[2], table)) return 1;
        const int in = open(argv[3], O_RDONLY);
        if (in < 0) return 1;
        static char chunk[1 << 16];
        for (ssize_t n; (n = read(in, chunk, sizeof chunk)) > 0;) {
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(STDOUT_FILENO, chunk + done, std::size_t(n - done));
                if (w <= 0) return 1;
                done += w;
            }
        }
        return 0;
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    g_self = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string(argv[0]);
    return RunBenchmarksWithLimits(argc, argv);
}
