// How long `varn_pit --version` takes from start to end, against a C++
// program that only prints a line: the commands other than `layout` load no
// Qt library, so varn_pit starts about as fast as any C++ program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_tables.h"
#include "limit_reporter.h"

extern char** environ;

namespace {

// Runs `program` with `args`, its output to /dev/null, and gives the CPU
// time it took (user and system, loading included); negative when it fails.
double RunOnce(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Start(benchmark::State& state, const std::string& program,
           const std::vector<std::string>& args) {
    for (auto _ : state) {
        const double cpu = RunOnce(program, args);
        if (cpu < 0) {
            state.SkipWithError(("cannot run " + program).c_str());
            break;
        }
        state.SetIterationTime(cpu);
    }
}

void VarnPitVersionStart(benchmark::State& state) { Start(state, VARN_PIT_PATH, {"--version"}); }
void HelloLineStart(benchmark::State& state) { Start(state, HELLO_LINE_PATH, {}); }

}  // namespace

// The time shown is the child's CPU time (user and system): the machine's
// load changes the wall clock of a start far more than its work.
BENCHMARK(VarnPitVersionStart)->Arg(BenchArg(0))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HelloLineStart)->Arg(BenchArg(0))->UseManualTime()->Unit(benchmark::kMillisecond);

static const bool kLimits =
    AddLimit(RatioLimit{"VarnPitVersionStart", "HelloLineStart", 1.5, true});
