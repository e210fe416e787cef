// Conversions between the wide text of the renderings (UTF-16 code units) and
// UTF-8, the encoding of files, pipes and libxml2.
#pragma once

#include <string>
#include <string_view>

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16. Each byte of an invalid sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
