/*
 * Builds the catalog of images from folders and packages, sizing the content of those that
 * limit_for asks for. ScanSources() first measures every source, then hands each in turn to
 * ScanFolder() or ScanPackage(), which share one Progress and one catalog. Both look a name up
 * before adding it, so source order decides which of two equal names counts. An image that cannot
 * be read whole becomes an entry with a fault and the scan goes on to the next source or file,
 * while a source that cannot be opened or listed ends the scan.
 */
#include "image_sources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kReadSize = 256 * 1024;

std::string SystemReason(int error) { return std::strerror(error); }

ScanResult Failed(const std::string& source, std::string reason) {
    return {ScanResult::Status::Failed, source, std::move(reason)};
}

ScanResult Cancelled() { return {ScanResult::Status::Cancelled, {}, {}}; }

// The regular files directly inside `folder` (symbolic links followed), by
// name in byte order, with their sizes.
struct FolderFile {
    std::string name;
    uint64_t size = 0;
};

bool ListFolder(const std::string& folder, std::vector<FolderFile>& files, std::string& reason) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        reason = SystemReason(errno);
        return false;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, closedir);
    const int dir_fd = dirfd(dir);
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (fstatat(dir_fd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        files.push_back({name, static_cast<uint64_t>(st.st_size)});
        errno = 0;
    }
    if (errno != 0) {
        reason = SystemReason(errno);
        return false;
    }
    // readdir() gives names in no set order. Sorting makes the catalog's order the same on every
    // run, with boot.img ahead of boot.img.lz4.
    std::sort(files.begin(), files.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
    return true;
}

// A folder given with its slash gets no second one: "/" and "a" give "/a", "in" and "a" give
// "in/a".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Progress over all sources: bytes behind us plus the current source's.
class Progress {
public:
    // Keeps a reference to the control, which must outlive this object.
    Progress(const ScanControl& control, uint64_t total) : m_control(control), m_total(total) {}
    bool Report(uint64_t current) {
        if (!m_control.progress) return true;
        // `current` counts from the start of the source being read. The sum is capped because a
        // file may have grown since the total was taken.
        return m_control.progress(std::min(m_done + current, m_total), m_total);
    }
    // Call it after the source's last Report(), or its bytes count twice.
    void SourceDone(uint64_t size) { m_done += size; }

private:
    const ScanControl& m_control;
    uint64_t m_total;
    uint64_t m_done = 0;
};

// Sizes one file of a folder, seeking over what the sizer does not need.
ImageSize SizeFile(const std::string& path, uint64_t limit,
                   const std::function<bool(uint64_t)>& report, bool& cancelled) {
    ImageSizer sizer(limit);
    // O_NONBLOCK keeps open() from waiting if a pipe has taken the file's place since the listing;
    // the S_ISREG test below then turns it away.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return sizer.Cut("the file cannot be opened: " + SystemReason(errno));
    // Owns the descriptor through a heap int, so that each return below closes it.
    std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* p) {
        close(*p);
        delete p;
    });
    struct stat st {};
    if (fstat(fd, &st) != 0) return sizer.Cut(SystemReason(errno));
    if (!S_ISREG(st.st_mode)) return sizer.Cut("not a regular file");
    // The size at opening, not the listed one, bounds the loop; bytes appended later are not read.
    const auto size = static_cast<uint64_t>(st.st_size);
    std::vector<uint8_t> buffer(kReadSize);
    uint64_t position = 0;
    while (position < size) {
        // Skippable() can be kNoLimit, hence the cap at the bytes left. A raw file of 1 MiB costs
        // one read of 256 KiB; the other 786432 bytes are passed over in one step.
        if (const uint64_t skip = sizer.Skippable(); skip > 0) {
            const uint64_t step = std::min(skip, size - position);
            sizer.Skip(step);
            position += step;
            continue;
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<uint64_t>(kReadSize, size - position));
        // Reads at an explicit position, so a skip needs no seek and an interrupted call can
        // simply be repeated.
        const ssize_t got = pread(fd, buffer.data(), want, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            return sizer.Cut("reading fails at byte " + std::to_string(position) + ": " +
                             SystemReason(errno));
        }
        if (got == 0) break;  // the file shrank while it was read
        sizer.Feed(buffer.data(), static_cast<std::size_t>(got));
        position += static_cast<uint64_t>(got);
        if (!report(position)) {
            cancelled = true;
            // ScanFolder() drops this result once it sees `cancelled`.
            return sizer.Finish();
        }
    }
    if (position < size) {
        return sizer.Cut("the file ends at byte " + std::to_string(position) + ", not " +
                         std::to_string(size));
    }
    return sizer.Finish();
}

ScanResult ScanFolder(const std::string& folder, const std::vector<FolderFile>& files,
                      const ScanControl& control, Progress& progress, ImageCatalog& catalog) {
    // Sums the listed sizes, also of files that are shadowed or left unread, so that progress adds
    // up to the total made from the same list.
    uint64_t done = 0;
    for (const FolderFile& file : files) {
        if (!catalog.Contains(file.name)) {  // else shadowed by an earlier one
            ImageEntry entry{file.name, JoinPath(folder, file.name), std::nullopt};
            // limit_for is called untested and so must be set, unlike progress. Without a limit
            // the entry is still added, with no size, and shadows later files of its name.
            if (const auto limit = control.limit_for(file.name, catalog)) {
                bool cancelled = false;
                const auto report = [&](uint64_t at) { return progress.Report(done + at); };
                entry.size = SizeFile(entry.place, *limit, report, cancelled);
                if (cancelled) return Cancelled();
            }
            catalog.Add(std::move(entry));
        }
        done += file.size;
        if (!progress.Report(done)) return Cancelled();
    }
    progress.SourceDone(done);
    return {};
}

// Feeds a member's pieces to the sizer; holes of a sparse tar member are
// zeros. Returns false when the member could not be read to its end.
bool SizeMember(PackageReader& reader, ImageSizer& sizer, Progress& progress, bool& cancelled,
                std::string& reason) {
    static const std::vector<uint8_t> kZeros(64 * 1024);
    uint64_t at = 0;  // bytes of the member given to the sizer
    while (true) {
        const uint8_t* data = nullptr;
        std::size_t size = 0;
        uint64_t offset = 0;
        const PackageReader::Step step = reader.ReadBlock(data, size, offset);
        if (step == PackageReader::Step::Failed) {
            reason = "the member is cut short at byte " + std::to_string(at) + " (" +
                     reader.Reason() + ")";
            return false;
        }
        // Fills the hole before this block. With a hole of 150000 bytes at the start of a raw
        // member, 65536 zeros are fed, since nothing is skippable before the head is read; the
        // other 84464 are then skipped. Skippable() is asked anew in each round because feeding
        // can change it.
        while (offset > at) {
            const uint64_t gap = offset - at;
            if (sizer.Skippable() >= gap) {
                sizer.Skip(gap);
                at += gap;
            } else {
                const std::size_t take =
                    static_cast<std::size_t>(std::min<uint64_t>(gap, kZeros.size()));
                sizer.Feed(kZeros.data(), take);
                at += take;
            }
        }
        // Tested only after the hole loop, so that a hole at the member's end, given by the offset
        // that comes with End, is counted too.
        if (step == PackageReader::Step::End) return true;
        if (sizer.Done()) {
            sizer.Skip(size);
        } else {
            sizer.Feed(data, size);
        }
        at += size;
        if (!progress.Report(reader.BytesRead())) {
            cancelled = true;
            // True here does not mean whole: the caller must look at `cancelled` first.
            return true;
        }
    }
}

ScanResult ScanPackage(const std::string& path, const ScanControl& control, Progress& progress,
                       ImageCatalog& catalog) {
    std::unique_ptr<PackageReader> reader;
    const PackageOpenResult opened = PackageReader::Open(path, control.verify, reader);
    if (opened.status == PackageOpenResult::Status::NotPackage) {
        return Failed(path, "not a folder or a package that can be read");
    }
    if (!opened) return Failed(path, opened.reason);
    while (true) {
        std::string member;
        std::optional<uint64_t> member_size;
        const PackageReader::Step step = reader->Next(member, member_size);
        // A failure between members fails the whole scan, unlike one inside a member, which is
        // kept as that entry's fault.
        if (step == PackageReader::Step::Failed) return Failed(path, reader->Reason());
        if (step == PackageReader::Step::End) break;
        // Entries are keyed without folders, so img/boot.img and boot.img are the same name and
        // the first one wins.
        const std::string name(BaseName(member));
        if (catalog.Contains(name)) continue;  // shadowed: its data is passed over
        ImageEntry entry{name, path + ":" + member, std::nullopt};
        const auto limit = control.limit_for(name, catalog);
        if (limit) {
            ImageSizer sizer(*limit);
            bool cancelled = false;
            std::string reason;
            const bool whole = SizeMember(*reader, sizer, progress, cancelled, reason);
            if (cancelled) return Cancelled();
            entry.size = whole ? sizer.Finish() : sizer.Cut(reason);
            if (!whole) {
                // The archive cannot be read past a member cut short.
                catalog.Add(std::move(entry));
                // The whole archive counts as done although its rest is unread, so that the next
                // source's progress starts at the right place. The checksum is not compared on
                // this path.
                progress.SourceDone(reader->ArchiveSize());
                return {};
            }
        }
        catalog.Add(std::move(entry));
        if (!progress.Report(reader->BytesRead())) return Cancelled();
    }
    // Reached only once Next() has reported the end of the archive. A mismatch is recorded beside
    // the entries and does not fail the scan; a package without a checksum line is no mismatch.
    if (control.verify) {
        const ChecksumCheck check = reader->CheckChecksum();
        if (check.present && !check.matches) catalog.AddMismatch({path, check});
    }
    progress.SourceDone(reader->ArchiveSize());
    return {};
}

}  // namespace

// The pointer leads into m_entries and holds only until the next Add(), which may move the
// entries.
const ImageEntry* ImageCatalog::Find(std::string_view name) const {
    const auto found = m_byName.find(std::string(name));
    return found == m_byName.end() ? nullptr : &m_entries[found->second];
}

void ImageCatalog::Add(ImageEntry entry) {
    if (Contains(entry.name)) return;
    // The index is the size before the push, and the name must be copied into the map before the
    // entry is moved from.
    m_byName.emplace(entry.name, m_entries.size());
    m_entries.push_back(std::move(entry));
}

// The result is a view into `path` and lives no longer than its text. A path ending in '/' gives
// an empty name.
std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
    // Without this test the subtraction below would wrap around and substr() would throw.
    if (name.size() < suffix.size()) return false;
    const std::string_view end = name.substr(name.size() - suffix.size());
    return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
        // Folds only A to Z, whatever the locale; other bytes must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

ScanResult ScanSources(const std::vector<std::string>& sources, const ScanControl& control,
                       ImageCatalog& catalog) {
    // Folders are listed first, so that progress knows every byte to come.
    uint64_t total = 0;
    // Runs parallel to `sources`: none marks a package, while an empty folder has a list with
    // nothing in it.
    std::vector<std::optional<std::vector<FolderFile>>> folders;
    for (const std::string& source : sources) {
        struct stat st {};
        // A source that is missing fails here, before anything has been added to the catalog.
        if (stat(source.c_str(), &st) != 0) return Failed(source, SystemReason(errno));
        if (!S_ISDIR(st.st_mode)) {
            total += static_cast<uint64_t>(st.st_size);
            folders.emplace_back();
            continue;
        }
        std::vector<FolderFile> files;
        std::string reason;
        if (!ListFolder(source, files, reason)) return Failed(source, reason);
        for (const FolderFile& file : files) total += file.size;
        folders.emplace_back(std::move(files));
    }
    Progress progress(control, total);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const ScanResult result =
            folders[i] ? ScanFolder(sources[i], *folders[i], control, progress, catalog)
                       : ScanPackage(sources[i], control, progress, catalog);
        // Later sources are not read after a failure or a cancel; entries already added stay in
        // the catalog.
        if (!result) return result;
    }
    return {};
}
