#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "paths.h"

namespace {

// The file that a replace must really overwrite: a symbolic link is followed,
// so the link stays and its target gets the new content.
std::string ResolveTarget(const std::string& target) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved) == nullptr) return target;
    return resolved;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Permissions for the new file: those of the file it replaces, else the
// usual 0666 less the process's umask.
mode_t PermissionsFor(const std::string& target) {
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

FileResult WriteAll(int fd, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileResult::FromErrno(errno);
        }
        if (n == 0) return FileResult::FromErrno(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    return FileResult::Success();
}

}  // namespace

FileResult CreateTempFileBeside(const std::string& target, std::string& temp_path) {
    const std::string real = ResolveTarget(target);
    // Only a regular file is replaced: a rename over a device such as
    // /dev/null, or over a pipe, would put a plain file in its place.
    struct stat st {};
    if (stat(real.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return S_ISDIR(st.st_mode) ? FileResult::FromErrno(EISDIR)
                                   : FileResult::Failure("not a regular file");
    }
    std::string folder = FolderOfPath(real);
    if (folder.empty() && !real.empty() && real.front() == '/') folder = "/";
    std::string pattern = (folder.empty() ? std::string() : folder + (folder == "/" ? "" : "/")) +
                          "." + BaseName(real) + ".XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return FileResult::FromErrno(errno);
    close(fd);
    temp_path = pattern;
    return FileResult::Success();
}

FileResult CommitTempFile(const std::string& temp_path, const std::string& target, WriteMode mode) {
    const std::string real = ResolveTarget(target);
    auto fail = [&](int error_number) {
        unlink(temp_path.c_str());
        return FileResult::FromErrno(error_number);
    };
    const int fd = open(temp_path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    if (fchmod(fd, PermissionsFor(real)) != 0 || fsync(fd) != 0) {
        const int error_number = errno;
        close(fd);
        return fail(error_number);
    }
    if (close(fd) != 0) return fail(errno);
    if (mode == WriteMode::Create) {
        struct stat st {};
        if (lstat(real.c_str(), &st) == 0) return fail(EEXIST);
    }
    if (rename(temp_path.c_str(), real.c_str()) != 0) return fail(errno);
    return FileResult::Success();
}

FileResult WriteFileAtomically(const std::string& target, WriteMode mode,
                               std::span<const uint8_t> bytes) {
    std::string temp_path;
    if (FileResult made = CreateTempFileBeside(target, temp_path); !made) return made;
    const int fd = open(temp_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        const int error_number = errno;
        unlink(temp_path.c_str());
        return FileResult::FromErrno(error_number);
    }
    FileResult written = WriteAll(fd, bytes);
    if (close(fd) != 0 && written) written = FileResult::FromErrno(errno);
    if (!written) {
        unlink(temp_path.c_str());
        return written;
    }
    return CommitTempFile(temp_path, target, mode);
}
