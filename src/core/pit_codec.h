// Little-endian encoding and decoding of the header and entry records,
// independent of the host's byte order.
#pragma once

#include <cstdint>
#include <span>

#include "pit_records.h"

PitHdr DecodePitHdr(std::span<const uint8_t, kPitHdrSize> bytes);
PitItem DecodePitItem(std::span<const uint8_t, kPitItemSize> bytes);
void EncodePitHdr(const PitHdr& header, std::span<uint8_t, kPitHdrSize> out);
void EncodePitItem(const PitItem& item, std::span<uint8_t, kPitItemSize> out);
