// A folder that only this user may enter, beside a target, for a library
// that writes its files by name: no other user can put a link or a file of
// their own in its place. Its name is chosen first and the folder is made
// only when it is needed, so that it exists for as short a time as it can;
// it is removed, with what it holds, when done, and also when the program is
// interrupted (see temp_file_guard.h).
#pragma once

#include <string>

#include "file_result.h"

class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder() { Remove(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Chooses a new name ".NAME.XXXXXX" (six random characters) inside
    // `folder`; nothing is made yet.
    FileResult Reserve(const std::string& folder, const std::string& name);

    // Makes the folder, mode 0700. A folder already there under the chosen
    // name (someone else's) is never used: that is a failure.
    FileResult Make();

    // Removes the folder and what it holds, when it is ours (made by this
    // user with mode 0700); later calls do nothing.
    void Remove();

    // The folder's path; empty before Reserve and after Remove.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_name;    // the folder's own name inside its parent
    int m_parent_fd = -1;  // the folder that holds it
    int m_guard = -1;
};
