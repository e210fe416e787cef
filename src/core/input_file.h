// A file or standard input to read from, piece by piece: readers take only as
// many bytes as they need, and a file that is not a regular file is refused
// before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "file_result.h"

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens the regular file at `path`. A folder, a pipe, a device or a socket
    // is refused with the reason. The file is opened without blocking, so a
    // FIFO with no writer is refused at once instead of waiting forever.
    static FileResult Open(const std::string& path, InputFile& file);

    // A stream the caller owns, such as standard input: read from as it
    // comes, of no known size.
    static InputFile Borrow(std::istream& stream);

    // Reads until `size` bytes are in or the input ends; `got` is how many
    // were read. A failure gives the system's reason.
    FileResult Read(void* out, std::size_t size, std::size_t& got);

    // The size of a regular file when it was opened; none for a stream.
    std::optional<uint64_t> Size() const { return m_size; }

private:
    FileResult ReadStream(char* out, std::size_t size, std::size_t& got);

    int m_fd = -1;                     // an opened file, closed on destruction
    std::istream* m_stream = nullptr;  // or a borrowed stream
    std::optional<uint64_t> m_size;
};

// Reads the rest of `file` into `bytes`. More than `limit` bytes is refused
// with `too_large` as soon as the limit is passed, without reading on.
FileResult ReadToEnd(InputFile& file, std::size_t limit, const std::string& too_large,
                     std::string& bytes);
