// Runs a built program in a child process, as a user would, with standard
// input from a file and standard output and error captured. The child can be
// given limits first (a file size limit standing for a full disk, another
// user for a folder without write access), and is killed after a time limit
// so that a program that hangs fails the test instead of stalling it.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "test_dir.h"

struct ProgramRun {
    int status = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;   // the signal that ended the program, if any
    std::string out;
    std::string err;
};

inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The user the tests switch to when run as root, where permissions do not
// stop anything: nobody.
inline constexpr uid_t kUnprivilegedId = 65534;

// Child set-up steps; each runs in the child just before exec.
using ChildStep = std::function<void()>;

// Limits files written by the child to `bytes`: a write beyond it fails with
// EFBIG, as on a full disk (also for root, unlike a full disk).
inline ChildStep FileSizeLimit(rlim_t bytes) {
    return [bytes] {
        std::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
}

// Drops root, so that file permissions apply to the child.
inline ChildStep AsUnprivilegedUser() {
    return [] {
        if (geteuid() != 0) return;
        if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
            setuid(kUnprivilegedId) != 0) {
            _exit(125);
        }
    };
}

inline ProgramRun RunProgram(const TestDir& dir, const std::vector<std::string>& args,
                             const std::string& stdin_path = "/dev/null",
                             const std::vector<ChildStep>& steps = {}, unsigned time_limit = 60) {
    const std::string out_path = dir.File("stdout");
    const std::string err_path = dir.File("stderr");
    const int in = open(stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> argv_text = args;
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The program is opened before the steps run: a step may hide its folder
    // (a tmpfs mounted over /tmp hides a build tree under /tmp).
    const int program = open(argv[0], O_PATH | O_CLOEXEC);

    ProgramRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(126);
        }
        alarm(time_limit);  // SIGALRM ends the program if it hangs
        for (const ChildStep& step : steps) step();
        if (program >= 0) fexecve(program, argv.data(), environ);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    for (const int fd : {in, out, err, program}) {
        if (fd >= 0) close(fd);
    }
    run.out = ReadTextFile(out_path);
    run.err = ReadTextFile(err_path);
    return run;
}
