#include "temp_file_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kSlots = 16;

// Everything the handler reads is written before `used` is set, so a
// handler running on any thread sees a whole entry or none.
struct Slot {
    std::atomic<bool> used{false};
    int dir_fd = -1;
    bool folder = false;
    char name[NAME_MAX + 1] = {};
};

Slot g_slots[kSlots];
std::mutex g_change;  // one thread at a time changes the guards
int g_guarded = 0;
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};

// Removes what a guarded folder holds (a library's temporary file that had
// a name for a moment) and then the folder, when it is this user's and mode
// 0700 as made. Only calls that are safe in a signal handler: the entries
// are read with getdents64 into a buffer on the stack.
void RemoveFolder(int dir_fd, const char* name) {
    const int fd = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 07777) == 0700) {
        alignas(8) char buffer[4096];
        long n = 0;
        while ((n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    (void)unlinkat(fd, entry->d_name, 0);  // what it can
                at += entry->d_reclen;
            }
        }
        (void)unlinkat(dir_fd, name, AT_REMOVEDIR);
    }
    close(fd);
}

void RemoveGuardedFiles(int signal_number) {
    for (const bool folders : {false, true}) {
        for (Slot& slot : g_slots) {
            if (!slot.used.load(std::memory_order_acquire) || slot.folder != folders) continue;
            if (folders) {
                RemoveFolder(slot.dir_fd, slot.name);
            } else {
                (void)unlinkat(slot.dir_fd, slot.name, 0);
            }
        }
    }
    // The signal then does what it would have done without us.
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signal_number) sigaction(signal_number, &g_previous[i], nullptr);
    }
    raise(signal_number);
}

// Blocks the guarded signals on this thread while the guards change.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (const int s : kSignals) sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t m_old;
};

void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = RemoveGuardedFiles;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals) sigaddset(&action.sa_mask, s);
    for (int i = 0; i < kSignalCount; ++i) {
        g_installed[i] = false;
        if (sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
        // A signal the program was started to ignore stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        g_installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void RestoreHandlers() {
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_installed[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
}

int Guard(int dir_fd, const char* name, bool folder) {
    if (std::strlen(name) > NAME_MAX) return -1;
    const std::lock_guard lock(g_change);
    SignalBlock block;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        if (slot.used.load(std::memory_order_relaxed)) continue;
        slot.dir_fd = dir_fd;
        slot.folder = folder;
        std::strcpy(slot.name, name);
        slot.used.store(true, std::memory_order_release);
        if (g_guarded++ == 0) InstallHandlers();
        return i;
    }
    return -1;
}

}  // namespace

int GuardTempFile(int dir_fd, const char* name) { return Guard(dir_fd, name, false); }

int GuardTempFolder(int dir_fd, const char* name) { return Guard(dir_fd, name, true); }

void ReleaseTempFile(int guard) {
    if (guard < 0 || guard >= kSlots) return;
    const std::lock_guard lock(g_change);
    SignalBlock block;
    if (!g_slots[guard].used.exchange(false, std::memory_order_acq_rel)) return;
    if (--g_guarded == 0) RestoreHandlers();
}
