// The main window's place and its list's column widths, kept in the [WINDOW]
// section of the settings file:
//   GEOMETRY=x,y,width,height   the window's normal (not maximised) geometry
//   MAXIMIZED=0 or 1
//   COLUMNS=w0,w1,...           the widths the user gave the list's columns,
//                               0 for a column left as laid out
//   SPLITTER=c,r                the heights of the panes under the list: the
//                               comparison (0: as laid out) and the recent
//                               list (0: collapsed); the list takes the rest
// A missing or malformed value reads as absent, and the window uses its
// defaults for it. Writing them keeps every other section of the file as it is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/file_result.h"

inline constexpr const char* kWindowSection = "WINDOW";

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

// The heights of the panes under the partition list, in pixels.
struct PaneHeights {
    int comparison = 0;  // 0: the comparison's laid-out height
    int recent = 0;      // 0: the recent list collapsed
    bool operator==(const PaneHeights&) const = default;
};

struct WindowSettings {
    std::optional<WindowRect> geometry;
    bool maximized = false;
    std::vector<int> column_widths;  // empty when none are remembered
    std::optional<PaneHeights> panes;
    bool operator==(const WindowSettings&) const = default;
};

// Reads the [WINDOW] section; a missing file gives no values.
WindowSettings LoadWindowSettings(const std::string& settings_path);

// Writes the [WINDOW] section (an absent geometry or no column widths remove
// their keys). The file is written only when its text changes.
FileResult SaveWindowSettings(const std::string& settings_path, const WindowSettings& settings);
