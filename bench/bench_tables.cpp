/*
 * Builds the benchmarks' input tables in memory and puts each on disk at most once per file name.
 * The scratch folder is made by the first call that needs a path, shared by every later one and
 * removed at program exit, so a path from PitFileOf is good only while the program runs.
 */
#include "bench_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/paths.h"
#include "core/pit_file.h"
#include "pit_fixtures.h"

PitTable ScaledTable(std::size_t count) {
    const PitTable typical = fixtures::TypicalEmmcTable();
    PitTable table;
    PitHdr header = typical.Header();
    header.count = static_cast<uint32_t>(count);
    table.SetHeader(header);
    table.Reserve(count);
    uint32_t offset = typical.Row(0).offset;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t round = i / typical.RowCount();
        PitItem item = typical.Row(i % typical.RowCount());
        item.partition_id = static_cast<uint32_t>(i + 1);
        item.offset = offset;
        // Unsigned: a large table runs past 2^32 and goes on from low offsets.
        offset += item.blklen;
        if (round > 0) {
            // A name may fill its field with no terminator, hence the bounded length. Row index 31
            // opens round 1 and gets "_1".
            const auto* text = reinterpret_cast<const char*>(item.partname.data());
            const std::string name(text, strnlen(text, kNameFieldSize));
            item.partname = fixtures::Name(name + "_" + std::to_string(round));
        }
        table.AppendRow(item);
    }
    return table;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varn_bench_XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("varn bench: scratch folder");
        std::exit(1);
    }
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    // With an error_code a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

const ScratchDir& Scratch() {
    static const ScratchDir dir;
    return dir;
}

long BenchArg(long n) {
    static const bool smoke = std::getenv("VARN_BENCH_SMOKE") != nullptr;
    if (!smoke || n <= 1) return n;
    // 1,000,000 becomes 1000 and 100 becomes 10; 5 would give 0 and is raised to 1.
    return std::max(1L, n >= 1000 ? n / 1000 : n / 10);
}

std::string PitFileOf(const PitTable& table, const std::string& name) {
    const std::string path = Scratch().File(name);
    // The name alone decides: another table under a used name gets the earlier file.
    if (!FileExists(path)) {
        const FileResult written =
            WritePitFile(path, WriteMode::Create, table.Header(), table.Rows());
        if (!written) {
            std::fprintf(stderr, "varn bench: cannot write %s: %s\n", path.c_str(),
                         written.reason.c_str());
            std::exit(1);
        }
    }
    return path;
}
