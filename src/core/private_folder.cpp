/*
 * Manages a temporary folder through a descriptor of its parent. Reserve picks the name and
 * registers the guard, Make creates the folder, and Remove empties and deletes it, then resets the
 * object for another Reserve. An empty m_name means that nothing is reserved.
 */
#include "private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "temp_file_guard.h"

namespace {

// Six characters from the system's random source, as mkdtemp picks them.
FileResult RandomSuffix(std::string& suffix) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        return FileResult::FromErrno(errno);
    }
    suffix.clear();
    // The 1 taken off leaves out the string's closing zero, so the index runs from 0 to 61: a byte
    // of 65 gives 3, 'D'.
    for (const unsigned char r : random) suffix += kChars[r % (sizeof kChars - 1)];
    return FileResult::Success();
}

}  // namespace

FileResult PrivateFolder::Reserve(const std::string& folder, const std::string& name) {
    Remove();
    std::string suffix;
    if (FileResult random = RandomSuffix(suffix); !random) return random;
    // Make and Remove work relative to this descriptor, so they reach the same parent even if its
    // path is renamed meanwhile.
    m_parent_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_parent_fd < 0) return FileResult::FromErrno(errno);
    // The two dots and the six characters take 8 bytes, so the longest result is exactly NAME_MAX.
    m_name = "." + name.substr(0, NAME_MAX - 8) + "." + suffix;
    m_path = folder + "/" + m_name;
    // Guarded before it exists, so that an interruption at any moment
    // removes it.
    m_guard = GuardTempFolder(m_parent_fd, m_name.c_str());
    return FileResult::Success();
}

FileResult PrivateFolder::Make() {
    if (m_name.empty()) return FileResult::FromErrno(EINVAL);
    if (mkdirat(m_parent_fd, m_name.c_str(), 0700) != 0) return FileResult::FromErrno(errno);
    return FileResult::Success();
}

void PrivateFolder::Remove() {
    if (!m_name.empty()) {
        const int fd =
            openat(m_parent_fd, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        // Checked on the open descriptor, not by name, so the folder examined is the very one
        // emptied below.
        const bool ours = fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
                          (st.st_mode & 07777) == 0700;
        // On success the descriptor belongs to `dir`, and closedir closes it; otherwise the else
        // branch must.
        if (DIR* dir = ours ? fdopendir(fd) : nullptr) {
            // The library removes its temporary files itself; whatever it
            // left is removed here.
            while (const dirent* entry = readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    (void)unlinkat(dirfd(dir), entry->d_name, 0);  // what it can
            }
            closedir(dir);
            (void)unlinkat(m_parent_fd, m_name.c_str(), AT_REMOVEDIR);
        } else if (fd >= 0) {
            close(fd);
        }
    }
    // Released only after the removal, so an interruption during it is still covered, and before
    // the parent descriptor given to the guard is closed.
    ReleaseTempFile(m_guard);
    m_guard = -1;
    if (m_parent_fd >= 0) close(m_parent_fd);
    m_parent_fd = -1;
    m_path.clear();
    m_name.clear();
}
