/*
 * Translates numeric type codes into names through constant tables in which a name's position is
 * its code. The same tables supply the highest valid code and the full list of names, so these
 * stay in step when an entry is appended. Inserting or reordering entries would change what
 * existing codes mean.
 */
#include "code_names.h"

#include <array>
#include <string_view>

namespace {

constexpr std::u16string_view kUnknown = u"UNKNOWN";

constexpr std::array<std::u16string_view, 2> kImageTypes = {u"AP", u"CP"};
constexpr std::array<std::u16string_view, 6> kDevTypes = {u"UNKNOWN", u"NAND", u"eMMC",
                                                          u"SPI",     u"IDE",  u"Nand_x16"};
constexpr std::array<std::u16string_view, 6> kFsTypes = {u"UNKNOWN", u"Basic",  u"Enhanced",
                                                         u"Ext2",    u"Yaffs2", u"Ext4"};
// Code 0 reads "UKNOWN" (sic): it is the name stored documents carry.
constexpr std::array<std::u16string_view, 10> kPartTypes = {
    u"UKNOWN", u"Bct", u"BLoader", u"PartTbl", u"NvData", u"Data", u"Mbr", u"Ebr", u"GP1", u"GPT"};

template <std::size_t N>
std::u16string NameOf(const std::array<std::u16string_view, N>& names, uint32_t code) {
    // A code past the end is not an error: image type 2 gives "UNKNOWN", as that table stops at 1.
    // Part type 0 gives "UKNOWN" from its table, but 10 gives "UNKNOWN".
    return std::u16string(code < N ? names[code] : kUnknown);
}

template <std::size_t N>
constexpr uint32_t LastCode(const std::array<std::u16string_view, N>&) {
    // Ten part types give 9.
    return static_cast<uint32_t>(N - 1);
}

}  // namespace

std::u16string GetImageTypeName(uint32_t code) { return NameOf(kImageTypes, code); }
std::u16string GetDevTypeName(uint32_t code) { return NameOf(kDevTypes, code); }
std::u16string GetFsTypeName(uint32_t code) { return NameOf(kFsTypes, code); }
std::u16string GetPartTypeName(uint32_t code) { return NameOf(kPartTypes, code); }

uint32_t LastImageTypeCode() { return LastCode(kImageTypes); }
uint32_t LastDevTypeCode() { return LastCode(kDevTypes); }
uint32_t LastFsTypeCode() { return LastCode(kFsTypes); }
uint32_t LastPartTypeCode() { return LastCode(kPartTypes); }

// The spans view static tables, so they stay valid until the program ends.
std::span<const std::u16string_view> ImageTypeNames() { return kImageTypes; }
std::span<const std::u16string_view> DevTypeNames() { return kDevTypes; }
std::span<const std::u16string_view> FsTypeNames() { return kFsTypes; }
std::span<const std::u16string_view> PartTypeNames() { return kPartTypes; }
