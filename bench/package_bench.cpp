// varn_pit images on firmware packages of 100 MB and 2 GiB (raw and LZ4
// members, a checksum line), run as a program beside md5sum of the same
// file: reading a package costs the hash and little more. Peak memory of
// each run is reported (maxrss of the child) and must stay flat. And an LZ4
// member of about 17 MB that expands to 4 GiB, against a 1 MB partition,
// is answered at once: decoding stops past the capacity.
//
// The packages are made once in VARN_BENCH_DIR (default: the system's
// temporary folder), about 2.3 GiB in all, and left there for later runs.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <lz4frame.h>
#include <nettle/md5.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/pit_file.h"
#include "bench_tables.h"
#include "limit_reporter.h"
#include "package/checksum_line.h"
#include "pit_fixtures.h"

#ifndef VARN_PIT_PATH
#error "VARN_PIT_PATH must be defined by the build"
#endif

namespace {

namespace fs = std::filesystem;
constexpr uint64_t kMiB = 1024 * 1024;

fs::path BenchDir() {
    const char* dir = std::getenv("VARN_BENCH_DIR");
    return dir != nullptr ? fs::path(dir) : fs::temp_directory_path() / "varn_bench_packages";
}

// A table with rows for the members, each large enough for its image.
std::vector<uint8_t> TableBytes(const std::vector<std::pair<std::string, uint64_t>>& images) {
    std::vector<PitItem> rows;
    uint32_t offset = 34;
    for (const auto& [name, bytes] : images) {
        PitItem item;
        item.device_type = 2;
        item.partition_id = static_cast<uint32_t>(rows.size() + 1);
        item.offset = offset;
        item.blklen = static_cast<uint32_t>(bytes / 512 + 2048);
        item.partname = fixtures::Name(name.substr(0, name.find('.')));
        item.partfile = fixtures::Name(name.substr(0, name.rfind(".lz4")));
        offset += item.blklen;
        rows.push_back(item);
    }
    PitHdr header;
    header.magic = PIT_MAGIC;
    header.count = static_cast<uint32_t>(rows.size());
    return EncodePitFile(header, rows);
}

// Content that LZ4 packs about 2:1, as real images do.
void FillContent(std::vector<uint8_t>& buffer, uint64_t seed) {
    uint32_t x = static_cast<uint32_t>(seed * 2654435761u + 7);
    for (std::size_t i = 0; i < buffer.size(); i += 2) {
        x = x * 1103515245u + 12345u;
        buffer[i] = static_cast<uint8_t>(x >> 16);
        if (i + 1 < buffer.size()) buffer[i + 1] = 0;
    }
}

std::vector<uint8_t> Lz4Of(uint64_t content_size, bool zeros) {
    LZ4F_preferences_t prefs{};
    prefs.frameInfo.contentSize = content_size;
    prefs.frameInfo.blockSizeID = LZ4F_max4MB;
    LZ4F_cctx* cctx = nullptr;
    LZ4F_createCompressionContext(&cctx, LZ4F_VERSION);
    std::vector<uint8_t> chunk(4 * kMiB);
    std::vector<uint8_t> out(LZ4F_compressBound(chunk.size(), &prefs) + 64);
    std::vector<uint8_t> frame;
    auto append = [&](std::size_t n) { frame.insert(frame.end(), out.begin(), out.begin() + n); };
    append(LZ4F_compressBegin(cctx, out.data(), out.size(), &prefs));
    for (uint64_t done = 0; done < content_size; done += chunk.size()) {
        if (!zeros) FillContent(chunk, done);
        const std::size_t n = std::min<uint64_t>(chunk.size(), content_size - done);
        append(LZ4F_compressUpdate(cctx, out.data(), out.size(), chunk.data(), n, nullptr));
    }
    append(LZ4F_compressEnd(cctx, out.data(), out.size(), nullptr));
    LZ4F_freeCompressionContext(cctx);
    return frame;
}

void AddMember(archive* a, const std::string& name, uint64_t size,
               const std::function<void(std::vector<uint8_t>&, uint64_t)>& fill) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(size));
    archive_write_header(a, e);
    std::vector<uint8_t> buffer(4 * kMiB);
    for (uint64_t done = 0; done < size; done += buffer.size()) {
        const std::size_t n = std::min<uint64_t>(buffer.size(), size - done);
        fill(buffer, done);
        archive_write_data(a, buffer.data(), n);
    }
    archive_entry_free(e);
}

void AppendMd5Line(const fs::path& path) {
    md5_ctx ctx;
    md5_init(&ctx);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(4 * kMiB);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        md5_update(&ctx, static_cast<std::size_t>(in.gcount()),
                   reinterpret_cast<const uint8_t*>(buffer.data()));
    }
    std::array<uint8_t, 16> digest{};
    md5_digest(&ctx, digest.size(), digest.data());
    std::ofstream(path, std::ios::binary | std::ios::app)
        << DigestHex(digest) << "  " << path.filename().string() << "\n";
}

// A package of about `total` bytes with the table and the checksum line: a
// raw image of it all, or (`mixed`) a raw image of 3/4 and an LZ4 image of
// the rest (the content does not pack: LZ4 stores it about as it is).
const fs::path& Package(uint64_t total, bool mixed) {
    static std::map<std::pair<uint64_t, bool>, fs::path> made;
    auto [it, added] = made.try_emplace(std::make_pair(total, mixed));
    if (!added) return it->second;
    fs::create_directories(BenchDir());
    it->second =
        BenchDir() / ((mixed ? "mixed_" : "raw_") + std::to_string(total / kMiB) + "m.tar.md5");
    if (fs::exists(it->second)) return it->second;
    const uint64_t raw = mixed ? total / 4 * 3 : total;
    const std::vector<uint8_t> lz4 = Lz4Of(mixed ? total / 4 : 0, false);
    const std::vector<uint8_t> pit =
        TableBytes({{"system.img", raw}, {"vendor.img.lz4", total / 4}});
    const fs::path partial = it->second.string() + ".part";
    archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    archive_write_open_filename(a, partial.c_str());
    AddMember(a, "fw.pit", pit.size(), [&](std::vector<uint8_t>& b, uint64_t) {
        std::copy(pit.begin(), pit.end(), b.begin());
    });
    AddMember(a, "system.img", raw,
              [](std::vector<uint8_t>& b, uint64_t at) { FillContent(b, at); });
    AddMember(a, "vendor.img.lz4", lz4.size(), [&](std::vector<uint8_t>& b, uint64_t at) {
        const std::size_t n = std::min<uint64_t>(b.size(), lz4.size() - at);
        std::copy(lz4.begin() + static_cast<long>(at), lz4.begin() + static_cast<long>(at + n),
                  b.begin());
    });
    archive_write_close(a);
    archive_write_free(a);
    AppendMd5Line(partial);
    fs::rename(partial, it->second);
    return it->second;
}

// 4 GiB of zeros in one LZ4 member (about 17 MB), against a 1 MB partition.
const fs::path& Expanding() {
    static const fs::path path = [] {
        const fs::path p = BenchDir() / "expanding.tar";
        if (fs::exists(p)) return p;
        fs::create_directories(BenchDir());
        const std::vector<uint8_t> lz4 = Lz4Of(4096 * kMiB, true);
        std::vector<uint8_t> pit = TableBytes({{"zero.img.lz4", 0}});
        archive* a = archive_write_new();
        archive_write_set_format_ustar(a);
        archive_write_open_filename(a, p.c_str());
        AddMember(a, "fw.pit", pit.size(), [&](std::vector<uint8_t>& b, uint64_t) {
            std::copy(pit.begin(), pit.end(), b.begin());
        });
        AddMember(a, "zero.img.lz4", lz4.size(), [&](std::vector<uint8_t>& b, uint64_t at) {
            const std::size_t n = std::min<uint64_t>(b.size(), lz4.size() - at);
            std::copy(lz4.begin() + static_cast<long>(at), lz4.begin() + static_cast<long>(at + n),
                      b.begin());
        });
        archive_write_close(a);
        archive_write_free(a);
        return p;
    }();
    return path;
}

// Runs a program with its output thrown away, under GNU time (a small
// process, so the peak it reports is the program's own, not that of a copy
// of this one); returns the program's peak memory in KiB and adds its CPU
// time (user and system, in seconds) to `cpu`.
long RunProgram(const std::vector<std::string>& args, benchmark::State& state, double& cpu) {
    const std::string report = (BenchDir() / "time.out").string();
    std::vector<std::string> command = {"/usr/bin/time", "-f", "%M", "-o", report};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::vector<char*> argv;
        for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);  // GNU time's usage, with the program it waited for
    cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)) {
        state.SkipWithError((args[0] + " failed").c_str());
    }
    long kib = 0;
    std::ifstream(report) >> kib;
    return kib;
}

void Run(benchmark::State& state, const std::vector<std::string>& args, const fs::path& path) {
    std::vector<std::string> command = args;
    command.push_back(path.string());
    long rss = 0;
    double cpu = 0;
    for (auto _ : state) rss = RunProgram(command, state, cpu);
    state.counters["peak_KiB"] = static_cast<double>(rss);
    state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
    // The programs' own CPU time per run (this process only waits).
    state.counters["child_cpu_ms"] =
        benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

// The baseline: the hash of the whole file, which images must compute too.
void Md5sum(benchmark::State& state) {
    Run(state, {"md5sum"}, Package(static_cast<uint64_t>(state.range(0)) * kMiB, false));
}

void VarnPitImages(benchmark::State& state) {
    Run(state, {VARN_PIT_PATH, "images"},
        Package(static_cast<uint64_t>(state.range(0)) * kMiB, false));
}

// A quarter of the package is LZ4 content to decode, on top of the hash.
void Md5sumMixed(benchmark::State& state) {
    Run(state, {"md5sum"}, Package(static_cast<uint64_t>(state.range(0)) * kMiB, true));
}

void VarnPitImagesMixed(benchmark::State& state) {
    Run(state, {VARN_PIT_PATH, "images"},
        Package(static_cast<uint64_t>(state.range(0)) * kMiB, true));
}

void VarnPitImagesExpanding(benchmark::State& state) {
    const fs::path& path = Expanding();
    long rss = 0;
    double cpu = 0;
    for (auto _ : state) rss = RunProgram({VARN_PIT_PATH, "images", path.string()}, state, cpu);
    state.counters["peak_KiB"] = static_cast<double>(rss);
    state.counters["package_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}

}  // namespace

// Side by side: each pair runs on the same file, one after the other.
BENCHMARK(Md5sum)->Arg(BenchArg(100))->Arg(BenchArg(2048))->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(VarnPitImages)
    ->Arg(BenchArg(100))
    ->Arg(BenchArg(2048))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(Md5sumMixed)->Arg(BenchArg(2048))->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(VarnPitImagesMixed)
    ->Arg(BenchArg(2048))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(VarnPitImagesExpanding)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The mixed package's ratio is listed for the record: its LZ4 quarter is
// decoded on top of the hash.
static const bool kLimits =
    AddLimit(RatioLimit{"VarnPitImages", "Md5sum", 1.25}) &&
    AddLimit(RatioLimit{"VarnPitImagesMixed", "Md5sumMixed", 0}) &&
    AddLimit(TimeLimit{"VarnPitImagesExpanding/iterations:3/real_time", 1000});
