#include "recent_files.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "ini_file.h"

namespace {

std::string KeyOf(std::size_t i) { return "FILE_" + std::to_string(i); }

// Folders that hold installed programs and their static files, which a
// program never writes into even when it may (run as root): /usr, /opt, /bin
// and /sbin. A package manager owns them and would leave a settings file behind.
bool IsSystemFolder(const std::string& folder) {
    for (const std::string_view root : {"/usr", "/opt", "/bin", "/sbin"}) {
        if (folder.starts_with(root) &&
            (folder.size() == root.size() || folder[root.size()] == '/'))
            return true;
    }
    return false;
}

}  // namespace

void RecentFiles::LoadRecentList() {
    m_entries.clear();
    IniFile ini;
    ini.Load(m_settings_path);
    for (std::size_t i = kMaxRecentFiles; i-- > 0;) {
        const auto value = ini.Value(kRecentSection, KeyOf(i));
        if (value && *value != kMissingValue) m_entries.insert(m_entries.begin(), *value);
    }
}

FileResult RecentFiles::SaveRecentList() const {
    IniFile ini;
    ini.Load(m_settings_path);  // a missing file starts empty
    for (std::size_t i = 0; i < m_entries.size() && i < kMaxRecentFiles; ++i) {
        if (!ini.SetValue(kRecentSection, KeyOf(i), m_entries[i]))
            ini.RemoveValue(kRecentSection, KeyOf(i));
    }
    return ini.Save(m_settings_path);
}

FileResult RecentFiles::AddRecentFile(const std::string& path) {
    const auto same = std::find(m_entries.begin(), m_entries.end(), path);
    if (same != m_entries.end()) m_entries.erase(same);
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > kMaxRecentFiles) m_entries.resize(kMaxRecentFiles);
    return SaveRecentList();
}

std::string ChooseSettingsPath(const std::string& executable_folder,
                               const std::string& config_folder) {
    const std::string beside = executable_folder + "/varn_pit_viewer.ini";
    // The file is replaced through a temporary file beside it, so the folder
    // itself must be writable.
    const bool writable = !IsSystemFolder(executable_folder) &&
                          access(executable_folder.c_str(), W_OK) == 0 &&
                          (access(beside.c_str(), F_OK) != 0 || access(beside.c_str(), W_OK) == 0);
    if (writable) return beside;
    return config_folder + "/varn_pit_viewer.ini";
}
