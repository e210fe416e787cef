#include "atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "atomic_file_internal.h"
#include "paths.h"
#include "temp_file_guard.h"

namespace {

bool g_named_temp_files_only = false;
std::function<void(const std::string&)> g_after_rename;

// The kernel follows at most this many links in one lookup.
constexpr int kMaxLinks = 40;

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    if (path.find('/') == std::string::npos) return ".";
    const std::string folder = FolderOfPath(path);
    return folder.empty() ? "/" : folder;
}

// The file that a write to `path` must reach: symbolic links are followed,
// also one that points where nothing is yet (the file is made there).
FileResult FollowLinks(const std::string& path, std::string& resolved) {
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return FileResult::FromErrno(errno);
            break;  // nothing there yet; a missing folder is reported when it is opened
        }
        if (!S_ISLNK(st.st_mode)) break;
        if (links == kMaxLinks) return FileResult::FromErrno(ELOOP);
        char link[PATH_MAX];
        const ssize_t n = readlink(current.c_str(), link, sizeof link);
        if (n <= 0) return FileResult::FromErrno(n < 0 ? errno : ENOENT);
        if (static_cast<std::size_t>(n) == sizeof link) return FileResult::FromErrno(ENAMETOOLONG);
        const std::string points_to(link, static_cast<std::size_t>(n));
        current = points_to.front() == '/' || current.find('/') == std::string::npos
                      ? points_to
                      : FolderOfPath(current) + "/" + points_to;
    }
    resolved = current;
    return FileResult::Success();
}

// A hidden name beside `name` that nothing uses yet is likely: ".NAME.XXXXXX"
// with six random characters, the name shortened to fit a file name.
std::string TempNameFor(const std::string& name) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // Without the random source the process and a counter still vary;
        // a name in use is tried again with the next one.
        unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
        for (unsigned char& r : random) r = static_cast<unsigned char>(seed = seed * 69069u + 1);
    }
    std::string temp = "." + name.substr(0, NAME_MAX - 8) + ".";
    for (const unsigned char r : random) temp += kChars[r % (sizeof kChars - 1)];
    return temp;
}

// Permissions for a new file: the usual 0666 less the process's umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool IsProcReachable(const std::string& fd_path) {
    struct stat st {};
    return stat(fd_path.c_str(), &st) == 0;
}

}  // namespace

namespace atomic_file_internal {

void UseNamedTempFilesOnly(bool on) { g_named_temp_files_only = on; }

void SetAfterRenameHook(std::function<void(const std::string& target)> hook) {
    g_after_rename = std::move(hook);
}

}  // namespace atomic_file_internal

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    m_fd_path.clear();
    // Removing the discarded file is all that is left to try.
    if (!m_temp_name.empty()) (void)unlinkat(m_dir_fd, m_temp_name.c_str(), 0);
    m_temp_name.clear();
    ReleaseTempFile(m_guard);
    m_guard = -1;
    if (m_dir_fd >= 0) close(m_dir_fd);
    m_dir_fd = -1;
}

FileResult AtomicFile::Open(const std::string& target, WriteMode mode) {
    Discard();
    m_mode = mode;
    m_target_exists = false;
    std::string real;
    if (FileResult followed = FollowLinks(target, real); !followed) return followed;
    m_folder = FolderOf(real);
    m_name = BaseName(real);
    if (m_name.empty() || m_name == "." || m_name == "..") return FileResult::FromErrno(EISDIR);

    // Everything after this works inside the folder as opened here, whatever
    // happens to the path that led to it.
    m_dir_fd = open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_dir_fd < 0) return FileResult::FromErrno(errno);

    struct stat st {};
    if (fstatat(m_dir_fd, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Only a regular file is replaced: a rename over a device such as
        // /dev/null, or over a pipe, would put a plain file in its place.
        if (S_ISDIR(st.st_mode)) return FileResult::FromErrno(EISDIR);
        if (!S_ISREG(st.st_mode)) return FileResult::Failure("not a regular file");
        if (mode == WriteMode::Create) return FileResult::FromErrno(EEXIST);
        // A file the user may not write is refused, as the shell's `>`
        // refuses it, though the folder would let us replace it. The check
        // uses the effective IDs, so root may write any file, as with `>`.
        if (faccessat(m_dir_fd, m_name.c_str(), W_OK, AT_EACCESS) != 0) {
            return FileResult::FromErrno(errno);
        }
        m_target_exists = true;
        m_target_uid = st.st_uid;
        m_target_gid = st.st_gid;
        m_target_mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return FileResult::FromErrno(errno);
    }
    return g_named_temp_files_only ? CreateNamed() : CreateUnnamed();
}

FileResult AtomicFile::CreateUnnamed() {
    // No name until the content is complete: a process killed before then
    // leaves nothing behind.
    m_fd = openat(m_dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        // File systems (and kernels) without unnamed files refuse them so.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return CreateNamed();
        return FileResult::FromErrno(errno);
    }
    m_fd_path = "/proc/self/fd/" + std::to_string(m_fd);
    // The file gets its name through /proc; without it, a named file is used.
    if (!IsProcReachable(m_fd_path)) {
        close(m_fd);
        m_fd = -1;
        m_fd_path.clear();
        return CreateNamed();
    }
    return FileResult::Success();
}

FileResult AtomicFile::CreateNamed() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TempNameFor(m_name);
        // The guard is in place before the file exists, so that an
        // interruption at any moment removes it.
        m_guard = GuardTempFile(m_dir_fd, name.c_str());
        m_fd = openat(m_dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (m_fd >= 0) {
            m_temp_name = name;
            const std::string fd_path = "/proc/self/fd/" + std::to_string(m_fd);
            if (IsProcReachable(fd_path)) m_fd_path = fd_path;
            return FileResult::Success();
        }
        const int error_number = errno;
        ReleaseTempFile(m_guard);
        m_guard = -1;
        if (error_number != EEXIST) return FileResult::FromErrno(error_number);
    }
    return FileResult::FromErrno(EEXIST);
}

FileResult AtomicFile::Write(std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileResult::FromErrno(errno);
        }
        if (n == 0) return FileResult::FromErrno(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    return FileResult::Success();
}

FileResult AtomicFile::SetOwnerAndMode() {
    mode_t mode = NewFileMode();
    if (m_target_exists) {
        struct stat mine {};
        if (fstat(m_fd, &mine) != 0) return FileResult::FromErrno(errno);
        if (mine.st_uid != m_target_uid || mine.st_gid != m_target_gid) {
            // Root may give the file its owner back; another user may still
            // give it the group, when a member of it.
            if (fchown(m_fd, m_target_uid, m_target_gid) != 0) {
                [[maybe_unused]] const int ignored =
                    fchown(m_fd, static_cast<uid_t>(-1), m_target_gid);
            }
            if (fstat(m_fd, &mine) != 0) return FileResult::FromErrno(errno);
        }
        mode = m_target_mode;
        // A set-ID bit on a file with another owner or group would give
        // someone else's rights: it is kept only with the owner (and the group).
        if (mine.st_uid != m_target_uid) mode &= ~(S_ISUID | S_ISGID);
        if (mine.st_gid != m_target_gid) mode &= ~S_ISGID;
    }
    if (fchmod(m_fd, mode) != 0) return FileResult::FromErrno(errno);
    return FileResult::Success();
}

FileResult AtomicFile::PutInPlace() {
    const char* name = m_name.c_str();
    if (m_temp_name.empty()) {
        // The unnamed file gets a name: the target's itself when creating
        // (which fails if one appeared meanwhile), else a hidden name that
        // is renamed over the target at once.
        auto link_as = [&](const std::string& as) {
            return linkat(AT_FDCWD, m_fd_path.c_str(), m_dir_fd, as.c_str(), AT_SYMLINK_FOLLOW);
        };
        if (m_mode == WriteMode::Create) {
            return link_as(m_name) == 0 ? FileResult::Success() : FileResult::FromErrno(errno);
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temp = TempNameFor(m_name);
            m_guard = GuardTempFile(m_dir_fd, temp.c_str());
            if (link_as(temp) == 0) {
                m_temp_name = temp;
                break;
            }
            const int error_number = errno;
            ReleaseTempFile(m_guard);
            m_guard = -1;
            if (error_number != EEXIST) return FileResult::FromErrno(error_number);
        }
        if (m_temp_name.empty()) return FileResult::FromErrno(EEXIST);
    } else if (m_mode == WriteMode::Create) {
        // Not over a file that appeared since the target was checked.
        if (renameat2(m_dir_fd, m_temp_name.c_str(), m_dir_fd, name, RENAME_NOREPLACE) == 0) {
            m_temp_name.clear();
            return FileResult::Success();
        }
        if (errno != EINVAL && errno != ENOSYS) return FileResult::FromErrno(errno);
        struct stat st {};
        if (fstatat(m_dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            return FileResult::FromErrno(EEXIST);
        }
    }
    if (renameat(m_dir_fd, m_temp_name.c_str(), m_dir_fd, name) != 0) {
        return FileResult::FromErrno(errno);
    }
    m_temp_name.clear();
    return FileResult::Success();
}

FileResult AtomicFile::Commit() {
    if (m_fd < 0) return FileResult::FromErrno(EBADF);
    FileResult result = SetOwnerAndMode();
    if (result && fsync(m_fd) != 0) result = FileResult::FromErrno(errno);
    if (result) result = PutInPlace();
    if (result && g_after_rename) g_after_rename(m_folder + "/" + m_name);
    if (result) {
        // The rename itself reaches the disk with the folder.
        const int folder = openat(m_dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            // The file's content is on disk already; a folder that cannot be
            // flushed still holds the new name once the system writes it.
            (void)fsync(folder);
            close(folder);
        }
    }
    Discard();
    return result;
}

FileResult WriteFileAtomically(const std::string& target, WriteMode mode,
                               std::span<const uint8_t> bytes) {
    AtomicFile file;
    if (FileResult opened = file.Open(target, mode); !opened) return opened;
    if (FileResult written = file.Write(bytes); !written) return written;
    return file.Commit();
}
