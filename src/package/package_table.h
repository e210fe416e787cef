// The PIT table that travels inside a package: its one member whose name
// ends in ".pit" (any case), or the member chosen by its path. Read as a
// stream straight from the archive.
#pragma once

#include <cstdint>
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

// What one walk through a package found: its .pit members in archive order,
// and the table member read on the way (the first .pit member, or the one
// asked for) with the reader's result.
struct PackageTableWalk {
    std::vector<std::string> pit_members;
    bool found = false;         // the member to read was met, and read
    std::string found_member;   // its path
    FileResult read_result = FileResult::Success();
};

// Told the bytes of the file read so far and the archive's size; false
// stops the walk, which then fails with kWalkCancelled as its reason.
using WalkProgress = std::function<bool(uint64_t done, uint64_t total)>;
inline constexpr const char* kWalkCancelled = "cancelled";

// Walks the package at `path` once: lists its .pit members and reads with
// `read` the member named `member`, else the first .pit member (the walk goes
// on to the end, so that every .pit member is listed; with `member`, it stops
// once that member is read). A file that is no package gives NotPackage; a
// damaged one Failed with the reason. For a window that lets the user choose
// among several .pit members without reading the package twice.
PackageTableResult WalkPackageTable(const std::string& path,
                                    const std::optional<std::string>& member,
                                    const TableReader& read, const WalkProgress& progress,
                                    PackageTableWalk& walk);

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

// What reads the table of a file that is no PIT file: ReadPackageTable, or
// a stand-in that reaches it through a module.
using PackageTableReader = std::function<PackageTableResult(
    const std::string& path, const std::optional<std::string>& member, const TableReader& read)>;

// ReadTableFile with `packages` for the files that are no PIT files.
FileResult ReadTableFileWith(const PackageTableReader& packages, const std::string& path,
                             const std::optional<std::string>& member, const TableReader& read,
                             std::string* place = nullptr, bool member_if_package = false);

// Reads the table that `sources` (folders and packages) hold: the one file
// or member among them whose name ends in ".pit". None, or more than one,
// is a failure that names them.
PackageTableResult ReadSourcesTable(const std::vector<std::string>& sources,
                                    const TableReader& read);
