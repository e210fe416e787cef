// The PIT table that travels inside a package: its one member whose name
// ends in ".pit" (any case), or the member chosen by its path. Read as a
// stream straight from the archive.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/file_result.h"
#include "core/input_file.h"

struct PackageTableResult {
    enum class Status { Ok, NotPackage, Failed };
    Status status = Status::Failed;
    std::string reason;  // for Failed: why, naming the package's .pit members
    std::string place;   // for Ok: "PACKAGE:MEMBER"
    explicit operator bool() const { return status == Status::Ok; }
};

// Gives the member to the PIT reader (the whole table, or only its header).
using TableReader = std::function<FileResult(InputFile& input)>;

// True when `name` ends in ".pit", in any case.
bool IsPitName(const std::string& name);

// Reads the table of the package at `path` with `read`: the member named
// `member` (its path as the archive stores it), else the one .pit member. A
// file that is no package gives NotPackage and is left to the PIT reader.
PackageTableResult ReadPackageTable(const std::string& path,
                                    const std::optional<std::string>& member,
                                    const TableReader& read);

// Reads the table of a PIT file or of a package at `path` with `read`. A
// file that starts with the PIT magic is a PIT file; another is tried as a
// package, and read as a PIT file when it is none (the PIT reader then says
// what is wrong with it). `member` chooses among a package's .pit members.
// `place`, when given, gets "PACKAGE:MEMBER" for a table read from a package.
// A `member` given for a file that is no package is refused, unless
// `member_if_package` (a command that reads several files).
FileResult ReadTableFile(const std::string& path, const std::optional<std::string>& member,
                         const TableReader& read, std::string* place = nullptr,
                         bool member_if_package = false);

// Reads the table that `sources` (folders and packages) hold: the one file
// or member among them whose name ends in ".pit". None, or more than one,
// is a failure that names them.
PackageTableResult ReadSourcesTable(const std::vector<std::string>& sources,
                                    const TableReader& read);
