/*
 * Asks the system about a path, or cuts it as text.
 */
#include "paths.h"

#include <sys/stat.h>

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a dangling link counts as missing.
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string FolderOfPath(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
