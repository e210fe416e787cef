// A file held in memory (memfd) and reached by a path, so that the readers
// take their real open, fstat and read path in a fuzz loop without a disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.h"

// Replaces the memory file's content with `bytes` and returns its path. Each
// open of the path starts at offset 0.
inline const std::string& MemoryFile(std::span<const uint8_t> bytes) {
    static const int fd = memfd_create("varn_fuzz", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    return path;
}
