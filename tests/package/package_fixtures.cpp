/*
 * Builds test input byte by byte or through the libraries' own writers, and aborts the program
 * when a call it checks fails. Sparse images and LZ4 frames are returned as byte vectors, which
 * can serve as a member's data when WriteArchive puts a package on disk. AppendChecksumLine comes
 * last, on the finished file, since its digest covers the bytes present at that moment. Header
 * fields that a caller overrides are written as given, so an image can contradict itself.
 */
#include "package_fixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <lz4frame.h>
#include <nettle/md5.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "package/checksum_line.h"

namespace {

void Put16(ByteVector& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low byte first whatever the host's byte order: 0xED26FF3A goes out as 3A FF 26 ED.
void Put32(ByteVector& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Unlike assert, this also stops a build with NDEBUG, so no test runs on a half-made fixture.
void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

ByteVector Pattern(std::size_t size, uint8_t seed) {
    ByteVector bytes(size);
    // The unsigned arithmetic wraps, so size and seed alone decide the bytes; a shorter pattern is
    // the start of a longer one with the same seed.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

ByteVector SparseImage(const SparseHeader& header, const std::vector<SparseChunk>& chunks) {
    ByteVector out;
    Put32(out, 0xED26FF3A);
    Put16(out, 1);
    Put16(out, 0);
    // Only the numbers written change with these two fields: the layout below stays at 28 bytes
    // for the file header and 12 for each chunk header.
    Put16(out, header.file_header_size);
    Put16(out, header.chunk_header_size);
    Put32(out, header.block_size);
    Put32(out, header.total_blocks);
    Put32(out, header.total_chunks.value_or(static_cast<uint32_t>(chunks.size())));
    Put32(out, 0);
    for (const SparseChunk& chunk : chunks) {
        uint64_t data_size = 0;
        // Widened before multiplying, as the product of two 32-bit values may not fit in 32 bits.
        if (chunk.type == kRaw) data_size = uint64_t{chunk.blocks} * header.block_size;
        if (chunk.type == kFill || chunk.type == kCrc) data_size = 4;
        Put16(out, chunk.type);
        Put16(out, 0);
        Put32(out, chunk.blocks);
        // Follows the chunk's type and block count, not the length of chunk.data: one raw block of
        // 4096 gives 12 + 4096 = 4108 even when other data is supplied.
        Put32(out, chunk.total_size.value_or(static_cast<uint32_t>(12 + data_size)));
        const ByteVector data =
            chunk.data ? *chunk.data : Pattern(static_cast<std::size_t>(data_size), 7);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

ByteVector Lz4Frame(const ByteVector& content, bool content_size, std::optional<uint64_t> claimed) {
    LZ4F_preferences_t prefs{};
    // To liblz4 a size of 0 means unknown, and the field is left out. A claimed size wins even
    // when content_size is false.
    prefs.frameInfo.contentSize = claimed.value_or(content_size ? content.size() : 0);
    prefs.frameInfo.blockSizeID = LZ4F_max64KB;
    LZ4F_cctx* cctx = nullptr;
    Check(!LZ4F_isError(LZ4F_createCompressionContext(&cctx, LZ4F_VERSION)));
    ByteVector out(LZ4F_compressBound(content.size(), &prefs) + LZ4F_HEADER_SIZE_MAX + 8);
    std::size_t size = LZ4F_compressBegin(cctx, out.data(), out.size(), &prefs);
    Check(!LZ4F_isError(size));
    const std::size_t body = LZ4F_compressUpdate(cctx, out.data() + size, out.size() - size,
                                                 content.data(), content.size(), nullptr);
    Check(!LZ4F_isError(body));
    size += body;
    // The compressor may hold back input that does not fill a 64 KB block; without the flush those
    // bytes would be missing from the frame.
    const std::size_t flushed = LZ4F_flush(cctx, out.data() + size, out.size() - size, nullptr);
    Check(!LZ4F_isError(flushed));
    size += flushed;
    LZ4F_freeCompressionContext(cctx);
    // The end mark, written here so that a size field that lies still
    // makes a frame (the library refuses to end one).
    out.resize(size);
    out.insert(out.end(), 4, 0);
    return out;
}

void WriteArchive(const std::string& path, ArchiveKind kind, const std::vector<Member>& members) {
    archive* a = archive_write_new();
    if (kind == ArchiveKind::Zip) {
        archive_write_set_format_zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
        if (kind == ArchiveKind::TarGz) archive_write_add_filter_gzip(a);
    }
    Check(archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK);
    for (const Member& member : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, member.path.c_str());
        archive_entry_set_perm(e, 0644);
        switch (member.type) {
            case MemberType::File:
                archive_entry_set_filetype(e, AE_IFREG);
                // The size has to be known before the header is written, because a tar header
                // carries it ahead of the data.
                archive_entry_set_size(e, static_cast<la_int64_t>(member.data.size()));
                break;
            case MemberType::Folder:
                archive_entry_set_filetype(e, AE_IFDIR);
                break;
            case MemberType::Symlink:
                archive_entry_set_filetype(e, AE_IFLNK);
                archive_entry_set_symlink(e, "target.img");
                break;
            case MemberType::HardLink:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_hardlink(e, "target.img");
                break;
            case MemberType::Fifo:
                archive_entry_set_filetype(e, AE_IFIFO);
                break;
        }
        // Zip holds no FIFOs: the writer refuses that member alone.
        const int status = archive_write_header(a, e);
        // Lets a refused member pass and stops on a fatal error; data is written only if the
        // header was accepted.
        Check(status >= ARCHIVE_FAILED);
        if (status >= ARCHIVE_WARN && member.type == MemberType::File && !member.data.empty()) {
            Check(archive_write_data(a, member.data.data(), member.data.size()) ==
                  static_cast<la_ssize_t>(member.data.size()));
        }
        archive_entry_free(e);
    }
    Check(archive_write_close(a) == ARCHIVE_OK);
    archive_write_free(a);
}

std::string FileMd5(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const ByteVector bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, bytes.size(), bytes.data());
    std::array<uint8_t, 16> digest{};
    md5_digest(&ctx, digest.size(), digest.data());
    return DigestHex(digest);
}

void AppendChecksumLine(const std::string& path, const std::string& name) {
    // The digest is taken before the file is opened for appending, so the line does not cover
    // itself.
    const std::string line = FileMd5(path) + "  " + name + "\n";
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << line;
}
