// The settings file as any bytes a damaged disk, another program or a user's
// editor may leave: reading never crashes; the text is kept line for line; a
// value set reads back and leaves every other key as it was; and what the
// window reads (its place, the map's switch, the recent list) is read the
// same again after the program wrote it back.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "settings/ini_file.h"
#include "settings/layout_map_setting.h"
#include "settings/recent_files.h"
#include "settings/window_settings.h"

namespace {

// A real folder: writing goes through a lock on the folder and a rename.
const std::string& SettingsPath() {
    static const std::string path = [] {
        // In memory where the system has it: every write ends with fsync.
        std::string folder = "/dev/shm/varn_settings_fuzz_XXXXXX";
        if (mkdtemp(folder.data()) == nullptr) {
            folder = "/tmp/varn_settings_fuzz_XXXXXX";
            FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
        }
        return folder + "/varn_pit_viewer.ini";
    }();
    return path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// Every (section, key) pair of the file, in the file's order, as Value finds them.
std::vector<std::pair<std::string, std::string>> Keys(const IniFile& ini) {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    std::string_view text;
    const std::string all = ini.Text();
    text = all;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        const auto last = line.find_last_not_of(" \t");
        const std::string_view t = line.substr(first, last - first + 1);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            std::string_view name = t.substr(1, t.size() - 2);
            const auto n0 = name.find_first_not_of(" \t");
            name = n0 == std::string_view::npos
                       ? std::string_view{}
                       : name.substr(n0, name.find_last_not_of(" \t") - n0 + 1);
            section = std::string(name);
            continue;
        }
        if (t.front() == ';' || t.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = line.substr(0, eq);
        const auto k0 = key.find_first_not_of(" \t");
        key = k0 == std::string_view::npos ? std::string_view{}
                                           : key.substr(k0, key.find_last_not_of(" \t") - k0 + 1);
        keys.emplace_back(section, std::string(key));
    }
    return keys;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void CheckIniFile(const std::string& path, std::string_view bytes) {
    IniFile ini;
    FUZZ_CHECK(ini.Load(path));
    FUZZ_CHECK(!ini.Missing());
    const std::string text = ini.Text();
    // Without carriage returns the text is kept byte for byte, a last line
    // end added where the file had none.
    if (bytes.find('\r') == std::string_view::npos) {
        std::string expected(bytes);
        if (!expected.empty() && expected.back() != '\n') expected += '\n';
        FUZZ_CHECK(text == expected);
    }
    // Written and read again, the file reads the same.
    FUZZ_CHECK(ini.Save(path));
    IniFile again;
    FUZZ_CHECK(again.Load(path));
    FUZZ_CHECK(again.Text() == text);

    // Setting the value of one of its keys (or of a new one) changes that value alone.
    const auto keys = Keys(ini);
    std::pair<std::string, std::string> target{"FUZZ", "new"};
    if (!keys.empty()) target = keys[bytes.size() % keys.size()];
    // Sections and keys that the line format cannot name again are left out.
    if (target.first.find_first_of("[]\r\n") != std::string::npos ||
        target.second.find_first_of("=[;#\r\n") != std::string::npos || target.second.empty())
        return;
    std::vector<std::optional<std::string>> before;
    for (const auto& [section, key] : keys) before.push_back(ini.Value(section, key));
    const std::string value = "value " + std::to_string(bytes.size());
    FUZZ_CHECK(ini.SetValue(target.first, target.second, value));
    FUZZ_CHECK(ini.Value(target.first, target.second) == value);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (SameNoCase(keys[i].first, target.first) && SameNoCase(keys[i].second, target.second))
            continue;
        FUZZ_CHECK(ini.Value(keys[i].first, keys[i].second) == before[i]);
    }
    FUZZ_CHECK(ini.Save(path));
    FUZZ_CHECK(again.Load(path));
    FUZZ_CHECK(again.Value(target.first, target.second) == value);
}

// What the window reads is read the same once the window wrote it back.
void CheckWindowReadings(const std::string& path, std::string_view bytes) {
    WriteFile(path, bytes);
    const WindowSettings window = LoadWindowSettings(path);
    if (window.geometry) FUZZ_CHECK(window.geometry->width > 0 && window.geometry->height > 0);
    FUZZ_CHECK(SaveWindowSettings(path, window));
    FUZZ_CHECK(LoadWindowSettings(path) == window);

    WriteFile(path, bytes);
    const bool visible = LoadLayoutMapVisible(path);
    FUZZ_CHECK(SaveLayoutMapVisible(path, visible));
    FUZZ_CHECK(LoadLayoutMapVisible(path) == visible);

    WriteFile(path, bytes);
    RecentFiles recent(path);
    recent.LoadRecentList();
    const std::vector<std::string> entries = recent.Entries();
    FUZZ_CHECK(entries.size() <= kMaxRecentFiles);
    FUZZ_CHECK(recent.SaveRecentList());
    RecentFiles reread(path);
    reread.LoadRecentList();
    // An entry holding a carriage return cannot be written as a line of its own.
    std::vector<std::string> kept;
    for (const std::string& entry : entries)
        if (entry.find('\r') == std::string::npos) kept.push_back(entry);
    FUZZ_CHECK(reread.Entries() == kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& path = SettingsPath();
    WriteFile(path, bytes);
    CheckIniFile(path, bytes);
    CheckWindowReadings(path, bytes);
    return 0;
}
