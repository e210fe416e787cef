// Small questions about file names and the files they name.
#pragma once

#include <string>

// True when `path` names an existing file system object that is not a folder.
bool FileExists(const std::string& path);

// The characters of `path` before its last '/', or the empty text.
std::string FolderOfPath(const std::string& path);
