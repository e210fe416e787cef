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

// The entries kept in `ini`, newest first. Keys are read from FILE_99 down
// to FILE_0 and each present one goes to the top, so missing keys leave no gap.
std::vector<std::string> EntriesOf(const IniFile& ini) {
    std::vector<std::string> entries;
    for (std::size_t i = kMaxRecentFiles; i-- > 0;) {
        const auto value = ini.Value(kRecentSection, KeyOf(i));
        if (value && *value != kMissingValue) entries.insert(entries.begin(), *value);
    }
    return entries;
}

// Keys past the list's end are removed: a file with gaps (FILE_0, FILE_5)
// would otherwise keep its old FILE_5 beside the new FILE_1 and list it twice.
void StoreEntries(IniFile& ini, const std::vector<std::string>& entries) {
    for (std::size_t i = 0; i < kMaxRecentFiles; ++i) {
        if (i >= entries.size() || !ini.SetValue(kRecentSection, KeyOf(i), entries[i]))
            ini.RemoveValue(kRecentSection, KeyOf(i));
    }
}

// `path` first, then `first`'s entries, then those of `second` not yet listed.
std::vector<std::string> Merged(const std::string& path, const std::vector<std::string>& first,
                                const std::vector<std::string>& second) {
    std::vector<std::string> merged{path};
    for (const auto* list : {&first, &second}) {
        for (const std::string& entry : *list) {
            if (merged.size() == kMaxRecentFiles) return merged;
            if (std::find(merged.begin(), merged.end(), entry) == merged.end())
                merged.push_back(entry);
        }
    }
    return merged;
}

}  // namespace

void RecentFiles::LoadRecentList() {
    IniFile ini;
    ini.Load(m_settings_path);
    m_entries = EntriesOf(ini);
}

FileResult RecentFiles::SaveRecentList() const {
    return IniFile::Update(m_settings_path, [&](IniFile& ini) { StoreEntries(ini, m_entries); });
}

FileResult RecentFiles::AddRecentFile(const std::string& path) {
    std::vector<std::string> merged = Merged(path, m_entries, {});
    const FileResult saved = IniFile::Update(m_settings_path, [&](IniFile& ini) {
        merged = Merged(path, EntriesOf(ini), m_entries);
        StoreEntries(ini, merged);
    });
    m_entries = std::move(merged);
    return saved;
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
