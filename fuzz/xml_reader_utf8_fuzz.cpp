// The XML reader on arbitrary bytes taken as UTF-8 text, as a file or a pipe
// gives it (invalid sequences become U+FFFD on decoding).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text_codec.h"
#include "fuzz_check.h"
#include "xml_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = FromUtf8(bytes);
    if (IsValidUtf8(bytes)) FUZZ_CHECK(ToUtf8(text) == bytes);
    CheckXmlReader(text);
    return 0;
}
