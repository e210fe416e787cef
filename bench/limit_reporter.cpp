/*
 * Collects limits while static objects are initialised, gathers times while the benchmarks run,
 * and joins the two by benchmark name at the end. ReportRuns fills m_times, keyed by family and
 * argument alone; Finalize looks up each limit's names there, prints a line for those that have
 * times and passes silently over the others. A missed limit shows only in the table: the exit code
 * of RunBenchmarksWithLimits depends on unknown arguments and on benchmarks that reported an
 * error.
 */
#include "limit_reporter.h"

#include <utility>

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

struct Limits {
    std::vector<RatioLimit> ratios;
    std::vector<ScaleLimit> scales;
    std::vector<TimeLimit> times;
};

// A local static is built at its first use, so AddLimit works from the static initialisers of
// other source files, whose order is not fixed.
Limits& Registry() {
    static Limits limits;
    return limits;
}

// The name the limits use: the family and its argument, without the extras
// (repetitions, manual time) that the library may add.
std::string ShortName(const benchmark::BenchmarkReporter::Run& run) {
    // A run listed as MapCellEdit/100000/iterations:10/manual_time becomes "MapCellEdit/100000".
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
}

// The multiplier is the number of units in a second: 2.5 ms gives 2.5 * 1e9 / 1e3 = 2,500,000 ns.
double ToNs(double value, benchmark::TimeUnit unit) {
    return value * 1e9 / benchmark::GetTimeUnitMultiplier(unit);
}

// Takes a copy because it sorts. No values give -1, which Median reads as no figure; 4, 1, 3, 2
// give (2 + 3) / 2 = 2.5.
double MedianOf(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A time in the unit that keeps three or four significant digits.
std::string FormatTime(double ns) {
    char text[32];
    if (ns < 1e3) {
        std::snprintf(text, sizeof text, "%.0f ns", ns);
    } else if (ns < 1e6) {
        std::snprintf(text, sizeof text, "%.3g us", ns / 1e3);
    } else if (ns < 1e9) {
        std::snprintf(text, sizeof text, "%.4g ms", ns / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.4g s", ns / 1e9);
    }
    return text;
}

// 1.5 reads "1.50x" and 149.6 reads "150x". Verdicts use the unrounded ratio, so 150.4 also prints
// as "150x" and still misses a limit of 150.
std::string FormatRatio(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, ratio < 10 ? "%.2fx" : "%.0fx", ratio);
    return text;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The machine's load average, as /proc/loadavg gives it: other work on a
// shared machine moves the figures, so a run notes it at its end as well as
// (through the library) at its start.
std::string LoadAverage() {
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    if (file == nullptr) return "unknown";
    char text[128] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    std::string load = read ? text : "unknown";
    while (!load.empty() && load.back() == '\n') load.pop_back();
    return load;
}

}  // namespace

// Returns true so that a call can initialise a static and several can be chained with &&; a false
// would leave the later limits of the chain unregistered.
bool AddLimit(RatioLimit limit) {
    Registry().ratios.push_back(std::move(limit));
    return true;
}

bool AddLimit(ScaleLimit limit) {
    Registry().scales.push_back(std::move(limit));
    return true;
}

bool AddLimit(TimeLimit limit) {
    Registry().times.push_back(std::move(limit));
    return true;
}

LimitReporter::LimitReporter() : ConsoleReporter(OO_Tabular) {}

void LimitReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // A failed run has no time to keep. It is left before m_times is touched, so that it adds
        // no empty entry there.
        if (run.error_occurred) {
            m_failed.push_back(run.benchmark_name() + ": " + run.error_message);
            continue;
        }
        Times& times = m_times[ShortName(run)];
        // With the default flags the library hands over the aggregates alone, and with a single
        // repetition it makes none, so either branch may be the only one that supplies a
        // benchmark's figures.
        if (run.run_type == Run::RT_Iteration) {
            times.cpu_ns.push_back(ToNs(run.GetAdjustedCPUTime(), run.time_unit));
            // For a benchmark with manual time, the real time is the one it set itself.
            times.real_ns.push_back(ToNs(run.GetAdjustedRealTime(), run.time_unit));
        } else if (run.aggregate_name == "median" && run.aggregate_unit == benchmark::kTime) {
            times.median_cpu_ns = ToNs(run.GetAdjustedCPUTime(), run.time_unit);
            times.median_real_ns = ToNs(run.GetAdjustedRealTime(), run.time_unit);
        }
    }
}

// The library's own median goes before one worked out here from the repetitions. False means that
// the name has no times, and the caller then leaves out the line; both outputs are usable only on
// true.
bool LimitReporter::Median(const std::string& name, double& cpu_ns, double& real_ns) const {
    const auto found = m_times.find(name);
    if (found == m_times.end()) return false;
    const Times& times = found->second;
    cpu_ns = times.median_cpu_ns >= 0 ? times.median_cpu_ns : MedianOf(times.cpu_ns);
    real_ns = times.median_real_ns >= 0 ? times.median_real_ns : MedianOf(times.real_ns);
    return cpu_ns >= 0 && real_ns >= 0;
}

void LimitReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    char line[512];
    const Limits& limits = Registry();
    bool header = false;
    // Called just before a line with figures, so a run filtered down to benchmarks without limits
    // ends with no empty table.
    auto print_header = [&] {
        if (header) return;
        header = true;
        out << "\nFigures against their limits (median per iteration; ratio on CPU time, "
               "wall-clock ratio beside it)\n";
        out << "Load average at end: " << LoadAverage() << "\n";
    };

    for (const RatioLimit& limit : limits.ratios) {
        // The slash keeps "LayoutCheck" from also taking LayoutCheckBroken/1000000. One limit then
        // gives a line for each argument that was measured.
        const std::string prefix = limit.measured + "/";
        for (const auto& [name, times] : m_times) {
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string arg = name.substr(prefix.size());
            double cpu = 0, real = 0, base_cpu = 0, base_real = 0;
            if (!Median(name, cpu, real) ||
                !Median(limit.baseline + "/" + arg, base_cpu, base_real))
                continue;
            print_header();
            if (limit.on_manual_time) {
                std::swap(cpu, real);  // the manual time is the figure; the CPU time is ours
                std::swap(base_cpu, base_real);
            }
            // Whichever clock the limit asks for, cpu and base_cpu hold the judged times by now.
            const double ratio = cpu / base_cpu;
            if (limit.max_ratio <= 0) {
                std::snprintf(line, sizeof line,
                              "  %-34s %10s vs %-28s %10s  %7s (wall %6s)  (no target)\n",
                              name.c_str(), FormatTime(cpu).c_str(),
                              (limit.baseline + "/" + arg).c_str(), FormatTime(base_cpu).c_str(),
                              FormatRatio(ratio).c_str(), FormatRatio(real / base_real).c_str());
                out << line;
                continue;
            }
            std::snprintf(line, sizeof line,
                          "  %-34s %10s vs %-28s %10s  %7s (wall %6s)  target <= %s  %s\n",
                          name.c_str(), FormatTime(cpu).c_str(),
                          (limit.baseline + "/" + arg).c_str(), FormatTime(base_cpu).c_str(),
                          FormatRatio(ratio).c_str(), FormatRatio(real / base_real).c_str(),
                          FormatRatio(limit.max_ratio).c_str(), Verdict(ratio <= limit.max_ratio));
            out << line;
        }
    }
    for (const ScaleLimit& limit : limits.scales) {
        // The names carry the limit's own arguments. A smoke run measures LayoutCheck/1000 in
        // place of LayoutCheck/1000000, finds no match here and skips the limit.
        const std::string small = limit.family + "/" + std::to_string(limit.small_arg);
        const std::string large = limit.family + "/" + std::to_string(limit.large_arg);
        double small_cpu = 0, small_real = 0, large_cpu = 0, large_real = 0;
        if (!Median(small, small_cpu, small_real) || !Median(large, large_cpu, large_real))
            continue;
        print_header();
        // With 2 ms for 10,000 rows and 250 ms for 1,000,000 the ratio is 125, which meets a limit
        // of 150.
        const double ratio = large_cpu / small_cpu;
        std::snprintf(line, sizeof line,
                      "  %-34s %10s vs %-28s %10s  %7s (wall %6s)  target <= %s  %s\n",
                      large.c_str(), FormatTime(large_cpu).c_str(), small.c_str(),
                      FormatTime(small_cpu).c_str(), FormatRatio(ratio).c_str(),
                      FormatRatio(large_real / small_real).c_str(),
                      FormatRatio(limit.max_ratio).c_str(), Verdict(ratio <= limit.max_ratio));
        out << line;
    }
    for (const TimeLimit& limit : limits.times) {
        double cpu = 0, real = 0;
        if (!Median(limit.name, cpu, real)) continue;
        print_header();
        // A window is judged by the wall clock: that is what the user waits.
        if (limit.max_ms > 0) {
            // The figure is in nanoseconds, so a target of 16 ms is compared as 16,000,000.
            std::snprintf(line, sizeof line, "  %-34s %10s wall  target <= %g ms  %s\n",
                          limit.name.c_str(), FormatTime(real).c_str(), limit.max_ms,
                          Verdict(real <= limit.max_ms * 1e6));
        } else {
            std::snprintf(line, sizeof line, "  %-34s %10s wall  (no target)\n", limit.name.c_str(),
                          FormatTime(real).c_str());
        }
        out << line;
    }
    out.flush();
}

int RunBenchmarksWithLimits(int argc, char** argv) {
    std::vector<char*> args;
    args.push_back(argv[0]);
    // Writable arrays, because the library takes char** and not string literals.
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    args.push_back(repetitions);
    args.push_back(interleave);
    args.push_back(aggregates);
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    // Initialize takes out the flags it knows and lowers count. What remains after the program
    // name is unknown and ends the program with 1 before anything is measured.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    LimitReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A benchmark that could not run fails the program, so that a quick run
    // of every benchmark tells when one stopped working.
    for (const std::string& failure : reporter.Failures()) {
        std::fprintf(stderr, "did not run: %s\n", failure.c_str());
    }
    return reporter.Failures().empty() ? 0 : 1;
}
