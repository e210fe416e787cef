// Seams of the atomic writer for tests.
#pragma once

namespace atomic_file_internal {

// While on, new files are named temporary files, as on file systems that
// refuse unnamed ones.
void UseNamedTempFilesOnly(bool on);

}  // namespace atomic_file_internal
