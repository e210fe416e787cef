// The current member of a package as a std::streambuf, so that the PIT
// reader takes it as it takes standard input: piece by piece, no further
// than it needs. Holes of a sparse tar member read as zeros.
#pragma once

#include <cstdint>
#include <streambuf>
#include <string>

#include "package/package_reader.h"

class MemberStream : public std::streambuf {
public:
    explicit MemberStream(PackageReader& reader) : m_reader(reader) {}

    // Why reading stopped early, if it did.
    const std::string& Failure() const { return m_failure; }

protected:
    int_type underflow() override;

private:
    PackageReader& m_reader;
    const uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    uint64_t m_offset = 0;  // where m_data belongs in the member
    uint64_t m_at = 0;      // bytes handed out so far
    bool m_end = false;
    char m_zeros[4096] = {};
    std::string m_failure;
};
