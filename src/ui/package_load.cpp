/*
 * Decides by the first four bytes how a file is loaded, then fills the table from the file itself
 * or from a member of it. Without the signature, one walk both collects the .pit member names and
 * reads the first such member, so a second walk is needed only for another choice. `member` is set
 * on success alone, while `table` may already hold a member's rows when a failure comes back, for
 * example after a cancelled choice. Callers must therefore check the result before using the
 * table.
 */
#include "package_load.h"

#include <QFile>
#include <QString>
#include <algorithm>

#include "core/input_file.h"
#include "core/pit_file.h"
#include "load_progress.h"
#include "package/package_table.h"
#include "pit_document.h"

namespace {

// True when the file starts with the PIT signature; a file that cannot be
// read gives the reason.
FileResult StartsWithPitMagic(const std::string& path, bool& pit) {
    InputFile file;
    if (FileResult opened = InputFile::Open(path, file); !opened) return opened;
    uint8_t magic[4] = {};
    std::size_t got = 0;
    if (FileResult read = file.Read(magic, sizeof magic, got); !read) return read;
    uint32_t value = 0;
    // The value is stored low byte first, so the loop runs from the last byte down: 01 02 03 04
    // gives 0x04030201 whatever the host's byte order.
    for (int i = 3; i >= 0; --i) value = value << 8 | magic[i];
    // A file shorter than the signature is not an error here; it just does not count as a PIT
    // file.
    pit = got == sizeof magic && value == PIT_MAGIC;
    return FileResult::Success();
}

// One walk of the package under the progress dialog, reading `wanted` (or
// the first .pit member) into `table`.
FileResult Walk(QWidget* parent, const std::string& path, const std::optional<std::string>& wanted,
                PitTable& table, PackageTableWalk& walk, bool& not_package) {
    TableReadControl control;
    control.max_records = kMaxWindowRows;
    // The lambdas refer to locals of this call, so RunWithProgress must not return while the work
    // is still running.
    const TableReader read = [&](InputFile& input) { return ReadPitTable(input, table, control); };
    return RunWithProgress(
        parent,
        QStringLiteral("Reading %1").arg(QFile::decodeName(QByteArray::fromStdString(path))),
        [&](const ProgressReport& report) {
            const PackageTableResult walked = WalkPackageTable(path, wanted, read, report, walk);
            not_package = walked.status == PackageTableResult::Status::NotPackage;
            if (walked.status == PackageTableResult::Status::Failed) {
                // The walk's own cancel reason is turned into the one that callers of
                // ReadTableOrPackage compare with.
                return FileResult::Failure(walked.reason == kWalkCancelled ? kReadCancelled
                                                                           : walked.reason);
            }
            // NotPackage ends here as a success too; the caller has to look at the flag.
            return FileResult::Success();
        });
}

FileResult MemberResult(const PackageTableWalk& walk) {
    if (walk.read_result) return walk.read_result;
    return FileResult::Failure("member '" + walk.found_member + "': " + walk.read_result.reason);
}

}  // namespace

FileResult ReadTableOrPackage(QWidget* parent, const std::string& path, const MemberChoice& choose,
                              PitTable& table, std::string& member) {
    member.clear();
    bool pit = false;
    if (FileResult peeked = StartsWithPitMagic(path, pit); !peeked) return peeked;
    if (pit) return ReadTableForWindow(parent, path, table);

    PackageTableWalk walk;
    bool not_package = false;
    if (FileResult walked = Walk(parent, path, std::nullopt, table, walk, not_package); !walked)
        return walked;
    // Not a package: read as the PIT file it claims to be, signature shown.
    if (not_package) return ReadTableForWindow(parent, path, table);
    if (walk.pit_members.empty()) return FileResult::Failure("the package holds no .pit member");
    std::string chosen = walk.found_member;
    if (walk.pit_members.size() > 1) {
        const std::optional<std::string> answer = choose(walk.pit_members);
        if (!answer) return FileResult::Failure(kReadCancelled);
        chosen = *answer;
    }
    // The first member's read result is looked at only when that member is the choice, so a
    // damaged first member does not keep the user from loading another.
    if (chosen != walk.found_member) {
        // The first member was read on the way; another takes a second walk.
        table = PitTable();
        PackageTableWalk second;
        if (FileResult walked = Walk(parent, path, chosen, table, second, not_package); !walked)
            return walked;
        // The file is opened anew for this walk, so a name listed by the first one may be gone.
        if (!second.found)
            return FileResult::Failure("the package holds no member '" + chosen + "'");
        if (FileResult read = MemberResult(second); !read) return read;
    } else if (FileResult read = MemberResult(walk); !read) {
        return read;
    }
    member = chosen;
    return FileResult::Success();
}
