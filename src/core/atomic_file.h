// Writing a file so that the old content survives any failure and the user
// keeps what they had. The new content goes to an unnamed file in the
// target's folder, reached only through its descriptor; at the end it gets
// the target's owner, group and mode, is flushed to disk, and is given the
// target's name in one rename. A save killed at any moment leaves the old
// file and no temporary file behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

#include "file_result.h"

enum class WriteMode {
    Create,   // the target must not exist yet
    Replace,  // an existing target is replaced whole
};

// The new content of one target, from Open to Commit. Destroying it without
// a successful Commit discards the new content and leaves the target as it
// was.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Prepares the new content of `target`. A symbolic link is followed, a
    // dangling one too (the file is made where it points). Refused, with the
    // system's reason: a target that is not a regular file, a target that the
    // user may not write ("Permission denied", as the shell's `>` refuses
    // it), a folder that cannot take a new file, and for Create an existing
    // target.
    FileResult Open(const std::string& target, WriteMode mode);

    // Appends `bytes`; a short write (full disk) is a failure.
    FileResult Write(std::span<const uint8_t> bytes);

    // Gives the written file the target's owner and group where the process
    // may, and its mode (set-user-ID and set-group-ID only when the owner is
    // kept), flushes it and puts it in the target's place.
    FileResult Commit();

    // The descriptor of the new file, open for reading and writing.
    int Descriptor() const { return m_fd; }
    // A name under which a library that opens files by name reaches this file
    // and no other ("/proc/self/fd/N"); empty where the system has none.
    const std::string& DescriptorPath() const { return m_fd_path; }
    // The folder that will hold the target ("." for a bare name), and the
    // target's file name, after following symbolic links.
    const std::string& Folder() const { return m_folder; }
    const std::string& Name() const { return m_name; }

private:
    void Discard();
    FileResult CreateUnnamed();
    FileResult CreateNamed();
    FileResult SetOwnerAndMode();
    FileResult PutInPlace();

    WriteMode m_mode = WriteMode::Replace;
    std::string m_folder;
    std::string m_name;
    int m_dir_fd = -1;  // the target's folder
    int m_fd = -1;      // the new file
    std::string m_fd_path;
    std::string m_temp_name;  // the new file's name in the folder, while it has one
    int m_guard = -1;         // removes m_temp_name when the program is interrupted
    bool m_target_exists = false;
    uid_t m_target_uid = 0;
    gid_t m_target_gid = 0;
    mode_t m_target_mode = 0;
};

// Writes `bytes` to `target` through an AtomicFile.
FileResult WriteFileAtomically(const std::string& target, WriteMode mode,
                               std::span<const uint8_t> bytes);
