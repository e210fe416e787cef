// Standard input read straight from its file descriptor, as many bytes as
// each read asks for and no more: `header -` takes the 28 bytes of the header
// and leaves the rest of a pipe or a file to whoever reads it next.
#pragma once

#include <streambuf>

class DescriptorInput : public std::streambuf {
public:
    explicit DescriptorInput(int fd) : m_fd(fd) {}

protected:
    // A failed read throws std::ios_base::failure with the system's error,
    // as the library's file buffers do, so the reason reaches the user.
    int_type underflow() override;
    std::streamsize xsgetn(char* out, std::streamsize count) override;

private:
    int m_fd;
    char m_byte = 0;  // the one byte that underflow() reads
};
