/*
 * Converts the header and the entry between their in-memory structs and the fixed little-endian
 * records of the file. Both directions use the same byte offsets, so a field moved in a decoder
 * must move in its encoder too. The fixed-size spans settle the record lengths at compile time,
 * and no value is checked here: whatever the bytes hold is passed on.
 */
#include "pit_codec.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace {

// True when the in-memory entry is byte for byte the file's record.
constexpr bool kLayoutIsFileLayout =
    std::endian::native == std::endian::little && offsetof(PitItem, image_type) == 0 &&
    offsetof(PitItem, filesize) == 32 && offsetof(PitItem, partname) == 36 &&
    offsetof(PitItem, partfile) == 68 && offsetof(PitItem, deltaname) == 100;

// Built from single bytes, so neither the host's byte order nor the alignment of `p` matters: 76
// 98 34 12 (hex) gives 0x12349876.
uint32_t LoadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void StoreU32(uint32_t v, uint8_t* p) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// N comes from the field's own type, 8 or 32 here. All N bytes are copied, with no stop at a zero
// and none added, so a full name has no terminator.
template <std::size_t N>
void LoadBytes(const uint8_t* p, std::array<uint8_t, N>& field) {
    std::copy_n(p, N, field.begin());
}

template <std::size_t N>
void StoreBytes(const std::array<uint8_t, N>& field, uint8_t* p) {
    std::copy_n(field.begin(), N, p);
}

}  // namespace

PitHdr DecodePitHdr(std::span<const uint8_t, kPitHdrSize> bytes) {
    const uint8_t* p = bytes.data();
    PitHdr h;
    h.magic = LoadU32(p + 0);
    h.count = LoadU32(p + 4);
    LoadBytes(p + 8, h.ap_vendor);
    LoadBytes(p + 16, h.project_name);
    h.opt = LoadU32(p + 24);
    return h;
}

PitItem DecodePitItem(std::span<const uint8_t, kPitItemSize> bytes) {
    const uint8_t* p = bytes.data();
    PitItem it;
    // On a little-endian host the record's bytes are the entry as it lies in
    // memory: one copy, whose wide stores a following copy of the entry (into
    // a table) can read back at once, where field-by-field stores make it wait.
    if constexpr (kLayoutIsFileLayout) {
        // Fills the whole entry, since PitItem is asserted to be exactly kPitItemSize bytes.
        std::memcpy(&it, p, kPitItemSize);
        return it;
    }
    // Used where the layouts differ. Nine numbers of 4 bytes fill 0 to 35, then three names of 32
    // bytes start at 36, 68 and 100 and end at 132.
    it.image_type = LoadU32(p + 0);
    it.device_type = LoadU32(p + 4);
    it.partition_id = LoadU32(p + 8);
    it.part_type = LoadU32(p + 12);
    it.fs_type = LoadU32(p + 16);
    it.offset = LoadU32(p + 20);
    it.blklen = LoadU32(p + 24);
    it.blksize = LoadU32(p + 28);
    it.filesize = LoadU32(p + 32);
    LoadBytes(p + 36, it.partname);
    LoadBytes(p + 68, it.partfile);
    LoadBytes(p + 100, it.deltaname);
    return it;
}

void EncodePitHdr(const PitHdr& h, std::span<uint8_t, kPitHdrSize> out) {
    uint8_t* p = out.data();
    StoreU32(h.magic, p + 0);
    StoreU32(h.count, p + 4);
    StoreBytes(h.ap_vendor, p + 8);
    StoreBytes(h.project_name, p + 16);
    StoreU32(h.opt, p + 24);
}

// Goes field by field on every host. part_type comes before fs_type, in the file as in the struct.
void EncodePitItem(const PitItem& it, std::span<uint8_t, kPitItemSize> out) {
    uint8_t* p = out.data();
    StoreU32(it.image_type, p + 0);
    StoreU32(it.device_type, p + 4);
    StoreU32(it.partition_id, p + 8);
    StoreU32(it.part_type, p + 12);
    StoreU32(it.fs_type, p + 16);
    StoreU32(it.offset, p + 20);
    StoreU32(it.blklen, p + 24);
    StoreU32(it.blksize, p + 28);
    StoreU32(it.filesize, p + 32);
    StoreBytes(it.partname, p + 36);
    StoreBytes(it.partfile, p + 68);
    StoreBytes(it.deltaname, p + 100);
}
