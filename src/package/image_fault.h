// Why an image cannot be read to its end: what went wrong and at which byte.
#pragma once

#include <cstdint>
#include <string>

struct ImageFault {
    uint64_t offset = 0;  // the byte of the input where the fault was met
    std::string what;     // "the chunks add up to 10 blocks, the header says 12", ...
};

// "WHAT at byte OFFSET".
inline std::string FaultText(const ImageFault& fault) {
    return fault.what + " at byte " + std::to_string(fault.offset);
}
