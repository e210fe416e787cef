/*
 * Serves a std::istream from a descriptor through a get area of one byte: underflow() fills it for
 * peeks and single characters, while xsgetn() hands out that byte first and then reads straight
 * into the caller's buffer.
 */
#include "descriptor_input.h"

#include <unistd.h>

#include <cerrno>
#include <ios>
#include <system_error>

namespace {

// Reads into `out` until `count` bytes are in or the input ends.
std::streamsize ReadUpTo(int fd, char* out, std::streamsize count) {
    std::streamsize done = 0;
    // A pipe may deliver fewer bytes than asked for, so a short read is followed by another; only
    // a read of 0 bytes means the end.
    while (done < count) {
        const ssize_t n = read(fd, out + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            throw std::ios_base::failure("read", std::error_code(errno, std::system_category()));
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

DescriptorInput::int_type DescriptorInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (ReadUpTo(m_fd, &m_byte, 1) == 0) return traits_type::eof();
    setg(&m_byte, &m_byte, &m_byte + 1);
    return traits_type::to_int_type(m_byte);
}

std::streamsize DescriptorInput::xsgetn(char* out, std::streamsize count) {
    std::streamsize done = 0;
    if (count > 0 && gptr() < egptr()) {  // a byte that underflow() has read already
        *out = *gptr();
        // Empties the get area, so the next underflow() reads the descriptor instead of giving
        // this byte twice.
        gbump(1);
        done = 1;
    }
    return done + ReadUpTo(m_fd, out + done, count - done);
}
