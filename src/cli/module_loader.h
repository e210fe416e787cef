// Opens varn_pit's modules the first time a command needs one: beside the
// running program (the build tree, a portable copy), else where they are
// installed. Each module holds what loads large libraries: the drawing
// (draw/layout_module.h: Qt) and the formats (cli/formats_module.h: libarchive,
// libxlsxwriter, libxml2), so the other commands start without them.
#pragma once

#include <string>

struct LayoutModule;
struct FormatsModule;

template <class Module>
struct ModuleLoad {
    const Module* module = nullptr;  // null when it could not be opened
    std::string reason;              // why, for the user
};
using LayoutModuleLoad = ModuleLoad<LayoutModule>;
using FormatsModuleLoad = ModuleLoad<FormatsModule>;

// A module stays open until the program ends (Qt is never unloaded).
LayoutModuleLoad OpenLayoutModule();
FormatsModuleLoad OpenFormatsModule();
