// A small INI reader and writer that keeps values byte-exact: everything after
// the first '=' of a line up to its end is the value, with nothing trimmed,
// unquoted or split. Writing a key keeps every other line of the file as it
// was, comments and other sections included.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_result.h"

// A settings file is a few kilobytes; a larger one than this is not read
// (nor ever rewritten), so a damaged or hostile file cannot stall the start.
inline constexpr std::size_t kMaxSettingsFileSize = 1024 * 1024;

class IniFile {
public:
    // Reads `path`. A missing, unreadable or too large file gives an empty
    // INI file; the result tells why, and Missing() tells the first case.
    FileResult Load(const std::string& path);
    bool Missing() const { return m_missing; }

    // Changes the file at `path` as `change` does and writes it, while holding
    // a lock on its folder that every writer of this program takes, so that
    // writers in several windows never undo each other's changes. A file that
    // exists but cannot be read is refused and left as it is, never replaced
    // by only what `change` sets; nothing is written when nothing changed.
    static FileResult Update(const std::string& path, const std::function<void(IniFile&)>& change);

    // Whether the settings file at `path` can be used: a missing one can; one
    // that cannot be read or is too large cannot, and the result says why.
    static FileResult Check(const std::string& path);

    // Writes the lines to `path` atomically (temporary file beside it, then rename).
    FileResult Save(const std::string& path) const;

    // The value of `key` in `section`, or nothing when either is missing.
    // Section and key names match without regard to ASCII letter case.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Sets `key` in `section`, adding the key (at the end of the section) or the
    // section (at the end of the file) when missing. A value holding a line
    // break cannot be stored in a line and is refused (returns false).
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);

    // Removes `key` from `section` when present, every line of it.
    void RemoveValue(std::string_view section, std::string_view key);

    // The file's text as it would be written.
    std::string Text() const;

private:
    struct Location {
        std::size_t section_line = 0;  // the "[section]" line, or npos
        std::size_t end = 0;           // one past the section's last key line
        std::size_t key_line = 0;      // the key's line, or npos
    };
    Location Find(std::string_view section, std::string_view key) const;

    std::vector<std::string> m_lines;  // without line ends
    bool m_crlf = false;               // line ends of the file as read
    bool m_missing = false;            // Load found no file
};
