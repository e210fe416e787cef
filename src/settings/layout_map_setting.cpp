/*
 * Stores a yes/no choice as "1" or "0" and reads anything but an exact "0" as yes, so a failed
 * Load needs no handling.
 */
#include "layout_map_setting.h"

#include "ini_file.h"

bool LoadLayoutMapVisible(const std::string& settings_path) {
    IniFile ini;
    ini.Load(settings_path);
    const auto value = ini.Value(kLayoutMapSection, kLayoutMapVisibleKey);
    return !(value && *value == "0");
}

FileResult SaveLayoutMapVisible(const std::string& settings_path, bool visible) {
    return IniFile::Update(settings_path, [&](IniFile& ini) {
        ini.SetValue(kLayoutMapSection, kLayoutMapVisibleKey, visible ? "1" : "0");
    });
}
