/*
 * Reads bytes from one of two sources through one Read call: a descriptor the object owns, or a
 * stream the caller keeps alive. Open sets the descriptor and the size, Borrow only the stream
 * pointer, and Read goes by whether that pointer is set. ReadToEnd calls Read in 64 KiB pieces
 * until one comes back empty.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <utility>

InputFile::~InputFile() {
    if (m_fd >= 0) close(m_fd);
}

// The source's descriptor becomes -1, so its destructor does not close the one now held here.
InputFile::InputFile(InputFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_stream(std::exchange(other.m_stream, nullptr)),
      m_size(other.m_size) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_stream = std::exchange(other.m_stream, nullptr);
        m_size = other.m_size;
    }
    return *this;
}

FileResult InputFile::Open(const std::string& path, InputFile& file) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FileResult::FromErrno(errno);
    InputFile opened;
    // Owned from here on, so each early return below closes the descriptor; `file` keeps its old
    // state until the final move.
    opened.m_fd = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0) return FileResult::FromErrno(errno);
    if (S_ISDIR(st.st_mode)) return FileResult::FromErrno(EISDIR);
    if (!S_ISREG(st.st_mode)) return FileResult::Failure("not a regular file");
    opened.m_size = static_cast<uint64_t>(st.st_size);
    file = std::move(opened);
    return FileResult::Success();
}

InputFile InputFile::Borrow(std::istream& stream) {
    InputFile borrowed;
    borrowed.m_stream = &stream;
    return borrowed;
}

FileResult InputFile::ReadStream(char* out, std::size_t size, std::size_t& got) {
    // Read through the stream buffer: it throws when read() fails (standard
    // input redirected from a folder), and its exception carries the reason.
    try {
        got = static_cast<std::size_t>(
            m_stream->rdbuf()->sgetn(out, static_cast<std::streamsize>(size)));
    } catch (const std::ios_base::failure& failure) {
        return FileResult::Failure(failure.code().message());
    }
    return FileResult::Success();
}

FileResult InputFile::Read(void* out, std::size_t size, std::size_t& got) {
    auto* bytes = static_cast<char*>(out);
    got = 0;
    if (m_stream != nullptr) return ReadStream(bytes, size, got);
    // One read() may bring fewer bytes than asked, so a short count is not taken as the end; only
    // 0 is.
    while (got < size) {
        const ssize_t n = read(m_fd, bytes + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileResult::FromErrno(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return FileResult::Success();
}

FileResult ReadToEnd(InputFile& file, std::size_t limit, const std::string& too_large,
                     std::string& bytes) {
    bytes.clear();
    if (const auto size = file.Size()) {
        if (*size > limit) return FileResult::Failure(too_large);
        // Only a saving of regrowth: the file may have grown since it was opened, so the loop
        // still checks the limit.
        bytes.reserve(static_cast<std::size_t>(*size));
    }
    char buffer[65536];
    while (true) {
        std::size_t got = 0;
        if (FileResult read = file.Read(buffer, sizeof buffer, got); !read) return read;
        if (got == 0) return FileResult::Success();
        // `bytes` never exceeds the limit, so the subtraction cannot wrap. With a limit of 100000,
        // a first piece of 65536 leaves 34464, and a second of 40000 is refused.
        if (got > limit - bytes.size()) return FileResult::Failure(too_large);
        bytes.append(buffer, got);
    }
}
