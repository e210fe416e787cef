// Small text functions shared by every rendering of the table: padding to a
// column width, reading hexadecimal digits, and the byte fields as wide text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pit_records.h"

// Appends spaces until the text is `width` long; a longer text is never cut.
std::u16string PadRight(std::u16string text, int width);

// Folds every hexadecimal digit of the text into 32 bits (the last eight
// digits count); any other character is skipped. No digits give 0.
uint32_t HexTextToValue(std::u16string_view text);

// A 32-byte name field as text, up to its first zero byte. Bytes are taken as
// ISO-8859-1 (byte b is U+00bb), so every byte value comes back unchanged
// through the XML reader, which stores the low 8 bits of each character.
std::u16string NameFieldToText(const NameField& field);

// An 8-byte header field as text: zero bytes are skipped, every other byte is
// one character, sign-extended (0xC1 gives U+FFC1).
std::u16string ShortFieldToText(const ShortField& field);
