#include "pit_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "input_file.h"
#include "pit_codec.h"

namespace {

// Records read per chunk: large enough to be fast, small enough that a huge
// `count` never costs more memory than this.
constexpr std::size_t kRecordsPerChunk = 4096;

// `count` is taken as a signed 32-bit number: 0x80000000 and more read no record.
std::size_t RecordsToRead(uint32_t count) { return static_cast<int32_t>(count) > 0 ? count : 0; }

FileResult RefuseShortHeader(std::size_t got) {
    return FileResult::Failure(got == 0 ? "not a PIT file: the file is empty"
                                        : "not a PIT file: shorter than its 28-byte header");
}

// Hands each kept record of `bytes` (whole records only) to the receiver.
template <class Receiver>
void EmitRecords(std::span<const uint8_t> bytes, const Receiver& receiver) {
    for (std::size_t at = 0; at + kPitItemSize <= bytes.size(); at += kPitItemSize) {
        const PitItem item = DecodePitItem(bytes.subspan(at).first<kPitItemSize>());
        if (IsKeptImageType(item.image_type)) receiver(item);
    }
}

// Reads the 28-byte header, and nothing more.
FileResult ReadHeader(InputFile& input, PitHdr& header) {
    uint8_t head[kPitHdrSize];
    std::size_t got = 0;
    if (FileResult read = input.Read(head, sizeof head, got); !read) return read;
    if (got < kPitHdrSize) return RefuseShortHeader(got);
    header = DecodePitHdr(std::span<const uint8_t, kPitHdrSize>(head));
    return FileResult::Success();
}

// Reads the header and then the whole records in chunks, handing each chunk
// to `records` as it arrives and stopping at `count`. For a file, `expect`
// first learns how many records will be read at most: never more than the
// file holds, whatever `count` claims. A stream is read as far as it goes.
// `expect` may refuse the read (a table too large), and `records` may stop
// it by returning false (a cancelled read).
template <class Expect, class Records>
FileResult ReadRecords(InputFile& input, PitHdr& header, const Expect& expect,
                       const Records& records) {
    PitHdr parsed;
    if (FileResult read = ReadHeader(input, parsed); !read) return read;
    std::size_t left = RecordsToRead(parsed.count);
    if (const auto size = input.Size()) {
        const std::size_t available =
            *size > kPitHdrSize ? static_cast<std::size_t>(*size - kPitHdrSize) / kPitItemSize : 0;
        left = std::min(left, available);
        if (FileResult expected = expect(left); !expected) return expected;
    }
    // Neither the chunk nor the loop grows past the records that arrive.
    // Every byte of the chunk that is used has been read into it first.
    const std::unique_ptr<uint8_t[]> chunk(
        new uint8_t[std::min(left, kRecordsPerChunk) * kPitItemSize]);
    header = parsed;
    while (left > 0) {
        const std::size_t want = std::min(left, kRecordsPerChunk) * kPitItemSize;
        std::size_t n = 0;
        if (FileResult read = input.Read(chunk.get(), want, n); !read) return read;
        if (!records(std::span<const uint8_t>(chunk.get(), n)))
            return FileResult::Failure(kReadCancelled);
        if (n < want) break;  // the input ends before `count` records
        left -= want / kPitItemSize;
    }
    return FileResult::Success();
}

template <class Expect, class Records>
FileResult ReadRecords(const std::string& path, PitHdr& header, const Expect& expect,
                       const Records& records) {
    InputFile file;
    if (FileResult opened = InputFile::Open(path, file); !opened) return opened;
    return ReadRecords(file, header, expect, records);
}

// The rows are made room for once, as many as a file's records, and each kept
// record goes straight into them: no per-record call through a std::function
// and no regrowth of a large table.
template <class Input>
FileResult ReadIntoTable(Input& input, PitTable& table, const TableReadControl& control = {}) {
    PitHdr header = table.Header();
    table.ClearRows();
    std::size_t read = 0;
    FileResult result = ReadRecords(
        input, header,
        [&](std::size_t records) {
            if (records > control.max_records) {
                return FileResult::Failure("the file holds " + std::to_string(records) +
                                           " entries, more than the " +
                                           std::to_string(control.max_records) +
                                           " that can be shown; varn_pit reads any number");
            }
            table.Reserve(records);
            return FileResult::Success();
        },
        [&](std::span<const uint8_t> bytes) {
            EmitRecords(bytes, [&table](const PitItem& item) { table.AppendRow(item); });
            read += bytes.size() / kPitItemSize;
            return !control.progress || control.progress(read);
        });
    if (result) table.SetHeader(header);
    return result;
}

}  // namespace

FileResult ReadPitFile(const std::string& path, PitHdr& header, const PitItemReceiver& receiver) {
    return ReadRecords(
        path, header, [](std::size_t) { return FileResult::Success(); },
        [&receiver](std::span<const uint8_t> bytes) {
            EmitRecords(bytes, receiver);
            return true;
        });
}

FileResult ParsePitBytes(std::span<const uint8_t> bytes, PitHdr& header,
                         const PitItemReceiver& receiver) {
    if (bytes.size() < kPitHdrSize) return RefuseShortHeader(bytes.size());
    header = DecodePitHdr(bytes.first<kPitHdrSize>());
    const std::size_t whole = (bytes.size() - kPitHdrSize) / kPitItemSize;
    const std::size_t records = std::min(RecordsToRead(header.count), whole);
    EmitRecords(bytes.subspan(kPitHdrSize, records * kPitItemSize), receiver);
    return FileResult::Success();
}

FileResult ReadPitTable(const std::string& path, PitTable& table) {
    return ReadIntoTable(path, table);
}

FileResult ReadPitTable(InputFile& input, PitTable& table) { return ReadIntoTable(input, table); }

FileResult ReadPitTable(InputFile& input, PitTable& table, const TableReadControl& control) {
    return ReadIntoTable(input, table, control);
}

FileResult ReadPitTable(const std::string& path, PitTable& table, const TableReadControl& control) {
    InputFile file;
    if (FileResult opened = InputFile::Open(path, file); !opened) return opened;
    return ReadIntoTable(file, table, control);
}

FileResult CountPitRecords(const std::string& path, std::size_t& records) {
    InputFile file;
    if (FileResult opened = InputFile::Open(path, file); !opened) return opened;
    PitHdr header;
    if (FileResult read = ReadHeader(file, header); !read) return read;
    records = RecordsToRead(header.count);
    if (const auto size = file.Size()) {
        records = std::min<std::size_t>(
            records, *size > kPitHdrSize ? (*size - kPitHdrSize) / kPitItemSize : 0);
    }
    return FileResult::Success();
}

FileResult ReadPitHeader(InputFile& input, PitHdr& header) { return ReadHeader(input, header); }

std::vector<uint8_t> EncodePitFile(const PitHdr& header, std::span<const PitItem> items) {
    std::vector<uint8_t> bytes(kPitHdrSize + kPitItemSize * items.size());
    EncodePitHdr(header, std::span<uint8_t, kPitHdrSize>(bytes.data(), kPitHdrSize));
    uint8_t* at = bytes.data() + kPitHdrSize;
    for (const PitItem& item : items) {
        EncodePitItem(item, std::span<uint8_t, kPitItemSize>(at, kPitItemSize));
        at += kPitItemSize;
    }
    return bytes;
}

FileResult WritePitFile(const std::string& path, WriteMode mode, const PitHdr& header,
                        std::span<const PitItem> items) {
    // The file is built in memory first; a table too large for that is a
    // failure of the save, reported like any other.
    try {
        return WriteFileAtomically(path, mode, EncodePitFile(header, items));
    } catch (const std::bad_alloc&) {
        return FileResult::FromErrno(ENOMEM);
    }
}
