// Names of the four coded fields of an entry (a code past the table's end is
// "UNKNOWN"). Names are matched and shown exactly as written, case included.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

std::u16string GetImageTypeName(uint32_t code);  // image_type
std::u16string GetDevTypeName(uint32_t code);    // device_type
std::u16string GetFsTypeName(uint32_t code);     // fs_type
std::u16string GetPartTypeName(uint32_t code);   // part_type

// The last code each table names; every code above it is "UNKNOWN".
uint32_t LastImageTypeCode();
uint32_t LastDevTypeCode();
uint32_t LastFsTypeCode();
uint32_t LastPartTypeCode();

// The names of each coded field in code order: code i is named names[i];
// codes past the end have no name.
std::span<const std::u16string_view> ImageTypeNames();
std::span<const std::u16string_view> DevTypeNames();
std::span<const std::u16string_view> FsTypeNames();
std::span<const std::u16string_view> PartTypeNames();
