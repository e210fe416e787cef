// The recent list: the paths of the PIT files loaded last, newest first, at
// most 100, kept in the [RECENT] section of the settings file as FILE_0 (the
// newest) to FILE_99. Paths are byte strings and are kept byte-exact.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/file_result.h"

inline constexpr std::size_t kMaxRecentFiles = 100;
inline constexpr const char* kRecentSection = "RECENT";
inline constexpr const char* kMissingValue = "INVALID_VALUE";

class RecentFiles {
public:
    explicit RecentFiles(std::string settings_path) : m_settings_path(std::move(settings_path)) {}

    // Replaces the entries with those of the settings file. Keys are read from
    // FILE_99 down to FILE_0 and each present one goes to the top, so missing
    // keys leave no gap. A missing file gives an empty list.
    void LoadRecentList();

    // Writes FILE_0 .. FILE_n-1 into the settings file, keeping its other keys.
    // A path holding a line break cannot be kept in the file: its key is
    // removed instead, so the next start lists the others without a gap.
    FileResult SaveRecentList() const;

    // Puts `path` at the top (moving it when already listed, dropping the
    // oldest beyond 100) and saves the list. The list is first merged with
    // the file's, so that entries another window added since are kept: the
    // file's entries in their order, then those only this list has. The
    // list in memory changes even when the file cannot be written.
    FileResult AddRecentFile(const std::string& path);

    const std::vector<std::string>& Entries() const { return m_entries; }
    const std::string& SettingsPath() const { return m_settings_path; }

private:
    std::string m_settings_path;
    std::vector<std::string> m_entries;
};

// Where the settings file lives: `varn_pit_viewer.ini` in the executable's
// folder when that folder (or the file in it) is writable, so a portable copy
// keeps its list beside it; otherwise in `config_folder` (the per-user
// configuration folder), so an installed copy still remembers. A copy
// installed under /usr, /opt, /bin or /sbin always uses `config_folder`.
std::string ChooseSettingsPath(const std::string& executable_folder,
                               const std::string& config_folder);
