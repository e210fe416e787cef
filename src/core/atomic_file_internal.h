// Seams of the atomic writer for tests.
#pragma once

#include <functional>
#include <string>

namespace atomic_file_internal {

// While on, new files are named temporary files, as on file systems that
// refuse unnamed ones.
void UseNamedTempFilesOnly(bool on);

// Called with the target's path each time a new file has just taken the
// target's name (another writer racing the save); empty turns it off.
void SetAfterRenameHook(std::function<void(const std::string& target)> hook);

}  // namespace atomic_file_internal
