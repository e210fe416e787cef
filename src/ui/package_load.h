// Reading the table a file holds for the window: a PIT file as it is, or a
// firmware package (tar, zip, ... through libarchive) by its .pit member.
// A package with several .pit members asks which one; a package is walked
// off the window's thread once, under a progress dialog when it takes a
// moment, and read a second time only when the member chosen is not the
// first.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/file_result.h"
#include "core/pit_records.h"

class QWidget;

// Asked to choose among a package's .pit members (paths as the archive
// stores them, in archive order); none when the user cancels.
using MemberChoice =
    std::function<std::optional<std::string>(const std::vector<std::string>& members)>;

// Reads the table of `path` into `table`; `member` gets the package member it
// came from (empty for a PIT file). A file that starts with the PIT
// signature is a PIT file; another is read as a package when libarchive
// reads it as one, else as a PIT file (which loads with its signature
// shown as wrong). A cancelled choice or read gives kReadCancelled.
FileResult ReadTableOrPackage(QWidget* parent, const std::string& path, const MemberChoice& choose,
                              PitTable& table, std::string& member);
