// A folder that only this user may enter, made beside a target for a library
// that writes its files by name: no other user can put a link or a file of
// their own in its place. It is removed, with what it holds, when done, and
// also when the program is interrupted (see temp_file_guard.h).
#pragma once

#include <string>

#include "file_result.h"

class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder() { Remove(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Makes a new folder ".NAME.XXXXXX", mode 0700, inside `folder`.
    FileResult Create(const std::string& folder, const std::string& name);

    // Guards `name` inside the folder too, for a file that a library may
    // leave there under that name.
    void GuardFile(const std::string& name);

    // Removes the folder and what it holds (once; later calls do nothing).
    void Remove();

    // The folder's path; empty before Create and after Remove.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_name;    // the folder's own name inside its parent
    int m_parent_fd = -1;  // the folder that holds it
    int m_fd = -1;         // the folder itself
    int m_guard = -1;
    int m_file_guard = -1;
};
