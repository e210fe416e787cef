// The benchmarks' limits and the console reporter that measures every result
// against its limit at the end of a run.
//
// Three kinds of limit:
//  - ratio: a measured benchmark against a baseline doing the least that the
//    job needs, on the same input and argument, in the same run;
//  - scale: one benchmark at a large argument against itself at a small one
//    (linear growth keeps the ratio near large / small);
//  - time: a benchmark against a fixed time in milliseconds.
// Each figure is the median over the repetitions of the time per iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct RatioLimit {
    std::string measured;  // benchmark family name (without the argument)
    std::string baseline;  // family name of the baseline, run with the same argument
    double max_ratio;      // the target: measured / baseline at most this; 0: no target
    // Judged on the benchmarks' manual time instead of this process's CPU
    // time: for work done elsewhere, such as the CPU time of a child process.
    bool on_manual_time = false;
};

struct ScaleLimit {
    std::string family;
    long small_arg;
    long large_arg;
    double max_ratio;  // time(large) / time(small) at most this
};

struct TimeLimit {
    std::string name;  // full benchmark name, argument included
    double max_ms;     // 0: no target, the figure is listed for the record
};

// Registration from each benchmark file (at static initialisation).
bool AddLimit(RatioLimit limit);
bool AddLimit(ScaleLimit limit);
bool AddLimit(TimeLimit limit);

// The console reporter, followed by the table of figures against limits.
class LimitReporter : public benchmark::ConsoleReporter {
public:
    LimitReporter();
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;
    // The benchmarks that reported an error, with it.
    const std::vector<std::string>& Failures() const { return m_failed; }

private:
    struct Times {
        std::vector<double> cpu_ns;   // per iteration, one entry per repetition
        std::vector<double> real_ns;  // per iteration, one entry per repetition
        double median_cpu_ns = -1;    // from the "median" aggregate when reported
        double median_real_ns = -1;
    };
    bool Median(const std::string& name, double& cpu_ns, double& real_ns) const;

    std::map<std::string, Times> m_times;  // by full benchmark name
    std::vector<std::string> m_failed;
};

// Runs the benchmarks of this executable with the limit table. Default flags
// (9 repetitions, randomly interleaved, aggregates only) come first, so the
// command line overrides them.
int RunBenchmarksWithLimits(int argc, char** argv);
