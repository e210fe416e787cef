// The pieces of the renderings' rows written straight into UTF-8: numbers in
// the renderings' decimal and hexadecimal forms, name fields (each byte b the
// character U+00bb) and padding counted in characters, as the columns of a
// fixed-pitch font count them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/pit_records.h"
#include "render/list_cells.h"

// The value in decimal (printf's "%u").
void AppendDecimal(std::string& out, uint64_t value);
// The value in lower-case hexadecimal with at least `digits` digits, zeros in
// front ("%0*x").
void AppendHex(std::string& out, uint32_t value, int digits = 1);
// `text` right-aligned in at least `width` characters (ASCII text).
void AppendRightAligned(std::string& out, std::string_view text, int width);
// `count` blanks (none for count <= 0).
void AppendBlanks(std::string& out, long count);

// A count of 512-byte blocks in MB with two decimals, rounded as printf's
// "%.2f" rounds (to nearest, halves to even).
void AppendMegabytes(std::string& out, uint32_t blocks);

// The character U+00bb of byte b, in UTF-8.
inline void AppendLatin1(std::string& out, uint8_t b) {
    if (b < 0x80) {
        out += static_cast<char>(b);
    } else {
        out += static_cast<char>(0xC0 | (b >> 6));
        out += static_cast<char>(0x80 | (b & 0x3F));
    }
}

// A name field's bytes up to the first zero byte, as characters; returns how
// many characters were written.
std::size_t AppendNameField(std::string& out, const NameField& field);

// FormatNumberCell's text (list_cells.h), in UTF-8.
void AppendNumberCell(std::string& out, int width, uint32_t value, bool block_count,
                      NumberFormat format);

// A code's name (code_names.h) in UTF-8; returns its length in characters.
std::size_t AppendImageTypeName(std::string& out, uint32_t code);
std::size_t AppendDevTypeName(std::string& out, uint32_t code);
std::size_t AppendFsTypeName(std::string& out, uint32_t code);
std::size_t AppendPartTypeName(std::string& out, uint32_t code);
