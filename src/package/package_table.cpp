/*
 * Finds the one .pit table in a package or among several sources and passes it to the caller's
 * reader. WalkPackageTable() goes through a package once, reading the chosen member as it passes
 * and noting the .pit names it meets. ReadPackageTable() and ReadSourcesTable() judge those
 * findings afterwards, so an unclear choice is reported ahead of a table that failed to read. A
 * successful result carries the place the table came from.
 */
#include "package_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <memory>

#include "core/pit_records.h"
#include "package/image_sources.h"
#include "package/member_stream.h"
#include "package/package_reader.h"

namespace {

using Status = PackageTableResult::Status;

PackageTableResult Failure(std::string reason) { return {Status::Failed, std::move(reason), {}}; }

// "'a.pit', 'b/c.pit'" with at most ten named.
std::string NameList(const std::vector<std::string>& names) {
    std::string text;
    // Twelve names give the first ten and then " and 2 more".
    const std::size_t shown = std::min<std::size_t>(names.size(), 10);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ", ";
        text += "'" + names[i] + "'";
    }
    if (shown < names.size()) text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

// Reads the current member of `reader` with `read`.
FileResult ReadMember(PackageReader& reader, const TableReader& read) {
    MemberStream buffer(reader);
    std::istream stream(&buffer);
    InputFile input = InputFile::Borrow(stream);
    FileResult result = read(input);
    // To the table reader a broken archive looks like an early end of file. The stream's own
    // reason is the real cause, so it replaces whatever the reader returned, success included.
    if (!buffer.Failure().empty()) return FileResult::Failure(buffer.Failure());
    return result;
}

}  // namespace

bool IsPitName(const std::string& name) { return EndsWithNoCase(name, ".pit"); }

// Ok means only that the walk was not broken off: the caller must still look at walk.found and
// walk.read_result. An empty `read` finds the member without reading it, and an empty `progress`
// is not called.
PackageTableResult WalkPackageTable(const std::string& path,
                                    const std::optional<std::string>& wanted,
                                    const TableReader& read, const WalkProgress& progress,
                                    PackageTableWalk& walk) {
    std::unique_ptr<PackageReader> reader;
    // Opened without verify, so the data of members nobody reads can be skipped.
    const PackageOpenResult opened = PackageReader::Open(path, false, reader);
    if (opened.status == PackageOpenResult::Status::NotPackage) {
        return {Status::NotPackage, opened.reason, {}};
    }
    if (!opened) return Failure(opened.reason);
    while (true) {
        // Asked before each header, so a cancel takes effect between members, not in the middle of
        // one.
        if (progress && !progress(reader->BytesRead(), reader->ArchiveSize())) {
            return Failure(kWalkCancelled);
        }
        std::string member;
        std::optional<uint64_t> size;
        const PackageReader::Step step = reader->Next(member, size);
        if (step == PackageReader::Step::Failed) return Failure(reader->Reason());
        if (step == PackageReader::Step::End) break;
        const bool pit = IsPitName(member);
        if (pit) walk.pit_members.push_back(member);
        // A wanted member must match its stored path exactly and need not end in .pit.
        const bool take = wanted ? member == *wanted : pit;
        // The first match wins if a path occurs twice. It has to be read now, since the archive
        // cannot be taken back to it.
        if (take && !walk.found) {
            walk.found = true;
            walk.found_member = member;
            walk.read_result = read ? ReadMember(*reader, read) : FileResult::Success();
            // A wanted member settles the search, so pit_members then holds only the names met so
            // far. With none wanted, the walk goes on to the end to find any second .pit member.
            if (wanted) break;
        }
    }
    return {Status::Ok, {}, {}};
}

PackageTableResult ReadPackageTable(const std::string& path,
                                    const std::optional<std::string>& member,
                                    const TableReader& read) {
    PackageTableWalk walk;
    PackageTableResult walked = WalkPackageTable(path, member, read, {}, walk);
    // Passed on unchanged, so the caller can still tell NotPackage from Failed.
    if (!walked) return walked;
    if (member && !walk.found) {
        return Failure("the package holds no member '" + *member + "'" +
                       (walk.pit_members.empty()
                            ? std::string(" and no .pit member")
                            : " (its .pit members: " + NameList(walk.pit_members) + ")"));
    }
    if (!member && walk.pit_members.empty()) return Failure("the package holds no .pit member");
    // The first table was already read by now, but its result is dropped: taking it would be a
    // silent guess.
    if (!member && walk.pit_members.size() > 1) {
        return Failure("the package holds " + std::to_string(walk.pit_members.size()) +
                       " .pit members (" + NameList(walk.pit_members) +
                       "): choose one with --member");
    }
    if (!walk.read_result) {
        return Failure("member '" + walk.found_member + "': " + walk.read_result.reason);
    }
    // For member 'a/b.pit' of 'fw.tar' the place is "fw.tar:a/b.pit".
    return {Status::Ok, {}, path + ":" + walk.found_member};
}

FileResult ReadTableFile(const std::string& path, const std::optional<std::string>& member,
                         const TableReader& read, std::string* place, bool member_if_package) {
    return ReadTableFileWith(ReadPackageTable, path, member, read, place, member_if_package);
}

PackageTableResult ReadSourcesTable(const std::vector<std::string>& sources,
                                    const TableReader& read) {
    // Every .pit file and member is found first, so that a second one is
    // named even when the first was read.
    std::vector<std::string> places;
    // Belongs to places.front(): it is set only while places is still empty, just before the first
    // place is added.
    std::optional<FileResult> first_result;
    for (const std::string& source : sources) {
        struct stat st {};
        if (stat(source.c_str(), &st) != 0) return Failure(source + ": " + std::strerror(errno));
        if (S_ISDIR(st.st_mode)) {
            DIR* dir = opendir(source.c_str());
            if (dir == nullptr) return Failure(source + ": " + std::strerror(errno));
            // Closes the folder on every way out of this block; dirfd() below needs it open while
            // names are checked.
            std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, closedir);
            std::vector<std::string> names;
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                struct stat file {};
                // With flags 0 the check follows symbolic links, so a link to a regular file
                // counts. Subfolders are not searched, and an entry that cannot be examined is
                // passed over.
                if (!IsPitName(name) || fstatat(dirfd(dir), name.c_str(), &file, 0) != 0 ||
                    !S_ISREG(file.st_mode)) {
                    continue;
                }
                names.push_back(name);
            }
            // The order of readdir() is arbitrary; sorting makes the first place and the names in
            // messages the same on each run.
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                const std::string place =
                    source.empty() || source.back() == '/' ? source + name : source + "/" + name;
                if (places.empty()) {
                    InputFile input;
                    FileResult opened = InputFile::Open(place, input);
                    // A failure to open is kept rather than returned, so the remaining sources are
                    // still searched for a second table.
                    first_result = opened ? read(input) : opened;
                }
                places.push_back(place);
            }
            continue;
        }
        PackageTableWalk walk;
        // Once a place is known, the empty reader makes the walk list names only.
        const PackageTableResult walked = WalkPackageTable(
            source, std::nullopt, places.empty() ? read : TableReader(), {}, walk);
        if (walked.status == Status::NotPackage) {
            return Failure(source + ": not a folder or a package that can be read");
        }
        if (!walked) return Failure(source + ": " + walked.reason);
        // Must come before the names are added, as it relies on places being empty for the first
        // table.
        if (places.empty() && walk.found) first_result = walk.read_result;
        for (const std::string& member : walk.pit_members) places.push_back(source + ":" + member);
    }
    if (places.empty())
        return Failure("no .pit file or member among the sources: give one with --pit");
    if (places.size() > 1) {
        return Failure(std::to_string(places.size()) +
                       " .pit files and members among the sources (" + NameList(places) +
                       "): choose one with --pit");
    }
    if (first_result && !*first_result)
        return Failure(places.front() + ": " + first_result->reason);
    return {Status::Ok, {}, places.front()};
}
