#include "layout_map_setting.h"

#include "ini_file.h"

bool LoadLayoutMapVisible(const std::string& settings_path) {
    IniFile ini;
    ini.Load(settings_path);
    const auto value = ini.Value(kLayoutMapSection, kLayoutMapVisibleKey);
    return !(value && *value == "0");
}

FileResult SaveLayoutMapVisible(const std::string& settings_path, bool visible) {
    IniFile ini;
    ini.Load(settings_path);  // a missing file starts empty
    if (ini.Value(kLayoutMapSection, kLayoutMapVisibleKey) == (visible ? "1" : "0"))
        return FileResult::Success();
    ini.SetValue(kLayoutMapSection, kLayoutMapVisibleKey, visible ? "1" : "0");
    return ini.Save(settings_path);
}
