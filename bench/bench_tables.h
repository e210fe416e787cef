// Inputs of the benchmarks, made by our own fixtures: tables of any size and
// a scratch folder for the files they read and write.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/pit_records.h"

// `count` entries laid out like a typical eMMC table: its 31 rows over and
// over, numbered on, with consecutive offsets and the names made distinct by
// a number. Every value reads back from the XML form, so the same table serves
// the writers and the reader. The header's count is `count`.
PitTable ScaledTable(std::size_t count);

// A benchmark's size argument: `n` itself, or a tiny size when the
// environment sets VARN_BENCH_SMOKE (a quick run that every benchmark still
// runs, whose figures mean nothing).
long BenchArg(long n);

// A folder under the system's temporary folder, removed with its content when
// the benchmark program ends.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// The program's one scratch folder.
const ScratchDir& Scratch();

// Writes the PIT file of `table` as `name` in the scratch folder once and
// returns its path.
std::string PitFileOf(const PitTable& table, const std::string& name);
