// The XML reader on arbitrary UTF-16 text, as the edit box hands it over:
// every pair of input bytes is one code unit (little-endian), unpaired
// surrogates and non-characters included.
#include <cstddef>
#include <cstdint>
#include <string>

#include "xml_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    CheckXmlReader(text);
    return 0;
}
