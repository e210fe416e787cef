// The choice between a PIT file and a package, apart from the package reader
// itself: a program that reads packages through a module of its own links
// this without linking libarchive.
#include "package_table.h"

#include "core/pit_records.h"

FileResult ReadTableFileWith(const PackageTableReader& packages, const std::string& path,
                             const std::optional<std::string>& member, const TableReader& read,
                             std::string* place, bool member_if_package) {
    InputFile file;
    if (FileResult opened = InputFile::Open(path, file); !opened) return opened;
    uint8_t magic[4] = {};
    std::size_t got = 0;
    if (FileResult peeked = file.Read(magic, sizeof magic, got); !peeked) return peeked;
    const bool pit = got == sizeof magic && magic[0] == (PIT_MAGIC & 0xFF) &&
                     magic[1] == ((PIT_MAGIC >> 8) & 0xFF) &&
                     magic[2] == ((PIT_MAGIC >> 16) & 0xFF) && magic[3] == (PIT_MAGIC >> 24);
    if (!pit) {
        const PackageTableResult packaged = packages(path, member, read);
        if (packaged) {
            if (place != nullptr) *place = packaged.place;
            return FileResult::Success();
        }
        if (packaged.status == PackageTableResult::Status::Failed) {
            return FileResult::Failure(packaged.reason);
        }
    }
    if (member && !member_if_package) {
        return FileResult::Failure("not a package: --member chooses a package's member");
    }
    if (FileResult opened = InputFile::Open(path, file); !opened) return opened;
    return read(file);
}

