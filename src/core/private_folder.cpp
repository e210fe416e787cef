#include "private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "temp_file_guard.h"

FileResult PrivateFolder::Create(const std::string& folder, const std::string& name) {
    Remove();
    m_parent_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_parent_fd < 0) return FileResult::FromErrno(errno);
    // mkdtemp makes the folder with mode 0700 and never reuses an existing one.
    std::string pattern = folder + "/." + name.substr(0, NAME_MAX - 8) + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        const int error_number = errno;
        Remove();
        return FileResult::FromErrno(error_number);
    }
    m_path = pattern;
    m_name = pattern.substr(pattern.rfind('/') + 1);
    m_guard = GuardTempFolder(m_parent_fd, m_name.c_str());
    m_fd = openat(m_parent_fd, m_name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        const int error_number = errno;
        Remove();
        return FileResult::FromErrno(error_number);
    }
    return FileResult::Success();
}

void PrivateFolder::GuardFile(const std::string& name) {
    if (m_fd >= 0 && m_file_guard < 0) m_file_guard = GuardTempFile(m_fd, name.c_str());
}

void PrivateFolder::Remove() {
    if (!m_name.empty()) {
        // The library removes its temporary files itself; whatever it left is
        // removed here.
        const int fd =
            openat(m_parent_fd, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr) {
            while (const dirent* entry = readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    unlinkat(dirfd(dir), entry->d_name, 0);
            }
            closedir(dir);
        } else if (fd >= 0) {
            close(fd);
        }
        unlinkat(m_parent_fd, m_name.c_str(), AT_REMOVEDIR);
    }
    ReleaseTempFile(m_file_guard);
    ReleaseTempFile(m_guard);
    m_file_guard = m_guard = -1;
    if (m_fd >= 0) close(m_fd);
    if (m_parent_fd >= 0) close(m_parent_fd);
    m_fd = m_parent_fd = -1;
    m_path.clear();
    m_name.clear();
}
