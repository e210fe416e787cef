/*
 * Holds a settings file as a list of raw lines and scans them anew for each lookup, so there is no
 * index to keep in step with edits. Load fills the lines, Find locates a key for Value, SetValue
 * and RemoveValue, and Text joins the lines again for Save. Update runs the whole cycle of
 * reading, changing, comparing and writing under the folder lock. Save by itself takes no lock, so
 * a change that starts from the file's present content has to go through Update.
 */
#include "ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/paths.h"

namespace {

constexpr std::size_t npos = std::string::npos;

// Strips blanks and tabs only. The result is a view into the caller's text and lives no longer
// than that text.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    const std::string_view t = Trim(line);
    // The size test comes first because a lone "[" or "]" has no room for a pair, and t.size() - 2
    // would wrap around. "[]" passes and names a section with an empty name.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
    return Trim(t.substr(1, t.size() - 2));
}

// The key of a "key=value" line, or nothing for comments and other lines.
std::optional<std::string_view> KeyName(std::string_view line) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') return std::nullopt;
    const auto eq = line.find('=');
    if (eq == npos) return std::nullopt;
    return Trim(line.substr(0, eq));
}

// Holds an exclusive lock on the folder of a settings file while it lives.
// The folder, not the file: the file is replaced by a rename at each write,
// and a lock on the old file would not keep the next writer out. Where the
// folder cannot be opened the writer goes on without the lock.
class FolderLock {
public:
    explicit FolderLock(const std::string& path) {
        std::string folder = FolderOfPath(path);
        if (folder.empty()) folder = ".";
        m_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0) return;
        // A signal can interrupt the wait for another holder of the lock; only that case is tried
        // again.
        while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (m_fd >= 0) close(m_fd);  // closing releases the lock
    }
    // A copy would hold the same descriptor and close it a second time.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

}  // namespace

FileResult IniFile::Load(const std::string& path) {
    m_lines.clear();
    m_crlf = false;
    m_missing = false;
    InputFile file;
    std::string text;
    FileResult read = InputFile::Open(path, file);
    if (!read) {
        struct stat info;
        // Only ENOENT counts as missing. A file that is there but cannot be opened leaves this
        // false, which is what makes Update refuse it instead of starting from an empty one.
        m_missing = stat(path.c_str(), &info) != 0 && errno == ENOENT;
        return read;
    }
    read = ReadToEnd(file, kMaxSettingsFileSize, "larger than 1 MiB", text);
    if (!read) return read;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a line end. "a\r\nb" gives the lines "a" and "b", and "a\n" gives
        // just "a", since start then equals the size and the loop stops.
        if (end == npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            m_crlf = true;
        }
        m_lines.push_back(std::move(line));
        start = end + 1;
    }
    return FileResult::Success();
}

std::string IniFile::Text() const {
    std::string text;
    for (const std::string& line : m_lines) {
        text += line;
        // One line end serves the whole file: a single CR LF seen by Load selects it for each
        // line. The last line gets one too, even where the file had none.
        text += m_crlf ? "\r\n" : "\n";
    }
    return text;
}

FileResult IniFile::Save(const std::string& path) const {
    const std::string text = Text();
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return WriteFileAtomically(path, WriteMode::Replace, bytes);
}

FileResult IniFile::Update(const std::string& path, const std::function<void(IniFile&)>& change) {
    FolderLock lock(path);
    IniFile ini;
    if (FileResult read = ini.Load(path); !read && !ini.Missing()) return read;
    // Compared as Text() and not as the bytes on disk, so a difference in line ends alone causes
    // no write.
    const std::string before = ini.Text();
    change(ini);
    if (ini.Text() == before) return FileResult::Success();
    return ini.Save(path);
}

FileResult IniFile::Check(const std::string& path) {
    IniFile ini;
    FileResult read = ini.Load(path);
    // Reads as (read || Missing()) ? success : read.
    return read || ini.Missing() ? FileResult::Success() : read;
}

// Searches the first section of that name only, and the first line of a repeated key wins. For the
// lines "[A]", "x=1", "", "[B]" and section A, section_line is 0 and end is 2, so a new key goes
// above the blank line and not below it.
IniFile::Location IniFile::Find(std::string_view section, std::string_view key) const {
    Location at{npos, 0, npos};
    bool inside = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (const auto name = SectionName(m_lines[i])) {
            if (inside) break;  // the section ended
            inside = EqualNoCase(*name, section);
            if (inside) {
                at.section_line = i;
                at.end = i + 1;
            }
            continue;
        }
        if (!inside) continue;
        if (const auto name = KeyName(m_lines[i])) {
            // Moves on key lines only, and also after the key was found, so trailing blank lines
            // and comments stay below an inserted key.
            at.end = i + 1;
            if (at.key_line == npos && EqualNoCase(*name, key)) at.key_line = i;
        }
    }
    return at;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const Location at = Find(section, key);
    if (at.key_line == npos) return std::nullopt;
    const std::string& line = m_lines[at.key_line];
    // The '=' is there, because Find takes only lines that KeyName accepted. "k=a=b" gives "a=b".
    return line.substr(line.find('=') + 1);
}

bool IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos) return false;
    std::string line = std::string(key) + "=" + std::string(value);
    const Location at = Find(section, key);
    if (at.key_line != npos) {
        // Replaces the whole line, so the key takes the caller's spelling and blanks around the
        // old one go. Later duplicates stay, but Value does not reach them.
        m_lines[at.key_line] = std::move(line);
    } else if (at.section_line != npos) {
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at.end), std::move(line));
    } else {
        m_lines.push_back("[" + std::string(section) + "]");
        m_lines.push_back(std::move(line));
    }
    return true;
}

// Looks the key up afresh after each erase, because the lines below have moved up by one.
void IniFile::RemoveValue(std::string_view section, std::string_view key) {
    // Every line of the key goes: a second one would otherwise become its value.
    for (Location at = Find(section, key); at.key_line != npos; at = Find(section, key))
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(at.key_line));
}
