// Opens the layout drawing module (draw/layout_module.h) the first time
// `layout` needs it: beside the running program (the build tree, a portable
// copy), else where it is installed.
#pragma once

#include <string>

struct LayoutModule;

struct LayoutModuleLoad {
    const LayoutModule* module = nullptr;  // null when it could not be opened
    std::string reason;                    // why, for the user
};

// The module stays open until the program ends (Qt is never unloaded).
LayoutModuleLoad OpenLayoutModule();
