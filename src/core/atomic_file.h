// Writing a file so that the old content survives any failure: the new
// content goes to a temporary file in the target's folder, is flushed to disk
// and then renamed over the target.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "file_result.h"

enum class WriteMode {
    Create,   // the target must not exist yet
    Replace,  // an existing target is replaced whole
};

// Creates an empty temporary file beside `target` and stores its path in
// `temp_path`. Whoever gets it either commits it or removes it.
FileResult CreateTempFileBeside(const std::string& target, std::string& temp_path);

// Flushes `temp_path` to disk, gives it the permissions the target should have
// and renames it over `target`. On failure the temporary file is removed and
// the target is left as it was.
FileResult CommitTempFile(const std::string& temp_path, const std::string& target, WriteMode mode);

// Writes `bytes` to `target` through a temporary file beside it.
FileResult WriteFileAtomically(const std::string& target, WriteMode mode,
                               std::span<const uint8_t> bytes);
