// Sources of partition images: folders (the regular files directly inside,
// in byte order of their names) and packages (their regular members, in
// archive order). Sources are read in the order given; of several files or
// members with one name (without folders), only the first counts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "package/image_size.h"
#include "package/package_reader.h"

// One file or member, the first of its name.
struct ImageEntry {
    std::string name;               // without folders
    std::string place;              // "PATH" for a file, "PACKAGE:MEMBER" for a member
    std::optional<ImageSize> size;  // none when its content was not asked for
};

// A package whose checksum line does not match its archive.
struct ChecksumMismatch {
    std::string source;
    ChecksumCheck check;
};

// What the sources hold, in the order met.
class ImageCatalog {
public:
    const std::vector<ImageEntry>& Entries() const { return m_entries; }
    const std::vector<ChecksumMismatch>& Mismatches() const { return m_mismatches; }
    // The entry of that name, if any.
    const ImageEntry* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    void Add(ImageEntry entry);
    void AddMismatch(ChecksumMismatch mismatch) { m_mismatches.push_back(std::move(mismatch)); }

private:
    std::vector<ImageEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byName;
    std::vector<ChecksumMismatch> m_mismatches;
};

struct ScanControl {
    // How far to read the first file or member called `name`: none to leave
    // its content alone, else the limit for its sizer. `catalog` holds the
    // entries met before it.
    std::function<std::optional<uint64_t>(std::string_view name, const ImageCatalog& catalog)>
        limit_for;
    // Called now and then with the bytes read and the bytes there are to
    // read; false cancels the scan.
    std::function<bool(uint64_t done, uint64_t total)> progress;
    // Check packages' checksum lines.
    bool verify = true;
};

struct ScanResult {
    enum class Status { Ok, Failed, Cancelled };
    Status status = Status::Ok;
    std::string source;  // the source that failed
    std::string reason;
    explicit operator bool() const { return status == Status::Ok; }
};

// Reads `sources` into `catalog`.
ScanResult ScanSources(const std::vector<std::string>& sources, const ScanControl& control,
                       ImageCatalog& catalog);

// The name without folders: what follows the last '/'.
std::string_view BaseName(std::string_view path);

// True when `name` ends in `suffix`, ASCII letters in any case.
bool EndsWithNoCase(std::string_view name, std::string_view suffix);
