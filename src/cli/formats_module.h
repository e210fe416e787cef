// The formats that need large libraries, as a module of their own
// (varn_pit_formats.so): firmware packages (libarchive, Nettle, liblz4), the
// memory map workbook (libxlsxwriter, libzip) and the XML import (libxml2).
// varn_pit opens it only when a command meets one of them, so a command on a
// plain PIT file starts without loading those libraries.
//
// The interface is plain C++; the module and varn_pit are built together, and
// the version guards against a module left from another build. Both share
// one C++ runtime, so running out of memory in the module ends the command
// as it does anywhere in varn_pit (std::bad_alloc, caught by RunVarnPit).
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "core/pit_records.h"
#include "layout/findings.h"
#include "memmap/memory_map_result.h"
#include "package/package_table.h"
#include "render/pit_xml.h"

struct CommandLine;

inline constexpr int kFormatsModuleVersion = 1;
// The module's file name, and the one symbol it exports.
inline constexpr const char* kFormatsModuleFile = "varn_pit_formats.so";
inline constexpr const char* kFormatsModuleEntry = "varn_formats_module";

struct FormatsModule {
    int version;  // kFormatsModuleVersion of the module's build
    // The table of the package at `path` (package/package_table.h).
    PackageTableResult (*read_package_table)(const std::string& path,
                                             const std::optional<std::string>& member,
                                             const TableReader& read);
    // The workbook of `items` (memmap/memory_map.h) and the name it is written under.
    MemoryMapResult (*export_memory_map)(const std::string& path, std::span<const PitItem> items);
    std::string (*memory_map_file_name)(const std::string& path);
    // Parses an XML document in UTF-8 (render/xml_reader.h).
    bool (*parse_xml_utf8)(PitXml& xml, std::string_view utf8);
    // The images command (cli/images_command.h).
    int (*run_images)(const CommandLine& line, std::ostream& out, std::ostream& err,
                      OutputTarget target);
    // Reads `sources` for the images of `table`'s rows and adds the image
    // findings to `findings`. kExitOk, or kExitFailure after one line on `err`.
    int (*check_images)(const PitTable& table, const std::vector<std::string>& sources,
                        std::ostream& err, std::vector<Finding>& findings);
};

// The module's entry: its table of functions.
extern "C" const FormatsModule* varn_formats_module();
