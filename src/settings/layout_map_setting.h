// Whether the window shows the layout map, kept in the settings file as
//   [LAYOUT_MAP]
//   visible=1        (or 0)
// Writing it changes that one line and leaves the rest of the file as it was.
#pragma once

#include <string>

#include "core/file_result.h"

inline constexpr const char* kLayoutMapSection = "LAYOUT_MAP";
inline constexpr const char* kLayoutMapVisibleKey = "visible";

// The stored choice; shown when the file, the key or a readable value is missing.
bool LoadLayoutMapVisible(const std::string& settings_path);
FileResult SaveLayoutMapVisible(const std::string& settings_path, bool visible);
