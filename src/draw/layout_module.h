// The layout map's drawing as a module of its own (varn_pit_draw.so), which
// varn_pit opens only when `layout` runs: the drawing needs Qt, and every
// other command starts without loading it. The module draws with the same
// painter as the window (layout_picture.h), so the pictures are the same.
//
// The interface is plain C++ with no Qt; the module and varn_pit are built
// together, and the version guards against a module left from another build.
#pragma once

#include <string>

#include "core/file_result.h"
#include "core/pit_records.h"
#include "draw/picture_format.h"

inline constexpr int kLayoutModuleVersion = 1;
// The module's file name, and the one symbol it exports.
inline constexpr const char* kLayoutModuleFile = "varn_pit_draw.so";
inline constexpr const char* kLayoutModuleEntry = "varn_layout_module";

struct LayoutModule {
    int version;  // kLayoutModuleVersion of the module's build
    // The picture of `table`'s map, `width` pixels wide; empty when it could
    // not be drawn. `title` names the drawing (SVG only).
    std::string (*picture_bytes)(const PitTable& table, PictureFormat format, int width,
                                 const std::string& title);
    // Writes the picture to `path` atomically.
    FileResult (*write_picture)(const PitTable& table, const std::string& path,
                                PictureFormat format, int width, const std::string& title);
};

// The module's entry: its table of functions.
using LayoutModuleEntry = const LayoutModule* (*)();
