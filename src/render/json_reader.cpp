#include "json_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>

#include "core/text_codec.h"

namespace {

using Json = nlohmann::json;

constexpr uint64_t kMaxNumber = 0xFFFFFFFFu;
// nlohmann-json's error id of a number that does not fit a double.
constexpr int kNumberOverflow = 406;
// Offending text quoted in a reason is cut to this many characters.
constexpr std::size_t kExcerptLength = 40;

// The value of a JSON number token ("2048", "2.048e3", "-0.0") when it is
// exactly an integer in 0..2^32-1, decided from its digits: a token such as
// "2048.0000000000001" or "1e-400" is not one, although a double would
// round it to one.
std::optional<uint32_t> ExactNumber(std::string_view token) {
    const bool negative = token.starts_with('-');
    if (negative) token.remove_prefix(1);
    const std::size_t exponent_at = token.find_first_of("eE");
    const std::string_view mantissa = token.substr(0, exponent_at);
    // The exponent, held within +-10^9: far beyond what a 10-digit value needs.
    int64_t exponent = 0;
    if (exponent_at != std::string_view::npos) {
        std::string_view digits = token.substr(exponent_at + 1);
        const bool minus = digits.starts_with('-');
        if (minus || digits.starts_with('+')) digits.remove_prefix(1);
        for (const char c : digits)
            exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1000000000);
        if (minus) exponent = -exponent;
    }
    // The significant digits, and the power of ten of the last one.
    const std::size_t point = mantissa.find('.');
    std::string digits(mantissa.substr(0, point));
    if (point != std::string_view::npos) {
        const std::string_view fraction = mantissa.substr(point + 1);
        digits += fraction;
        exponent -= static_cast<int64_t>(fraction.size());
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 0;  // zero, -0 and 0e99 included
    const std::size_t last = digits.find_last_not_of('0');
    exponent += static_cast<int64_t>(digits.size() - 1 - last);
    digits = digits.substr(first, last - first + 1);
    if (negative || exponent < 0) return std::nullopt;
    if (static_cast<int64_t>(digits.size()) + exponent > 10) return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) value = value * 10 + static_cast<uint64_t>(c - '0');
    for (int64_t i = 0; i < exponent; ++i) value *= 10;
    if (value > kMaxNumber) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// At most kExcerptLength characters of `text` (UTF-8), with "..." where it
// was cut, so that a reason stays one short line whatever the input holds.
std::string Excerpt(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == kExcerptLength) return std::string(text.substr(0, i)) + "...";
    }
    return std::string(text);
}

constexpr std::array<std::string_view, 5> kHeaderFields = {"magic", "count", "ap_vendor",
                                                           "project_name", "opt"};
constexpr std::array<std::string_view, 12> kPartitionFields = {
    "image_type", "device_type", "partition_id", "part_type", "fs_type",  "offset",
    "blklen",     "blksize",     "filesize",     "partname",  "partfile", "deltaname"};

// A partition field that is accepted and not read.
bool IsIgnoredPartitionField(std::string_view key) { return key == "row" || key == "names"; }

// One value that is not an object or an array.
struct Scalar {
    enum class Kind { Number, Text, Other } kind = Kind::Other;
    std::optional<uint32_t> number;  // a number: its value when an integer in 0..2^32-1
    std::string_view text;           // a text: its UTF-8 bytes
};

Scalar NumberScalar(std::optional<uint32_t> value) {
    return Scalar{Scalar::Kind::Number, value, {}};
}

// The containers of the document, innermost last.
enum class Place {
    Top,         // the document's object
    Header,      // "header"
    Partitions,  // "partitions"
    Partition,   // one element of "partitions"
    Ignored,     // inside a value that is not read
};

// A key or field name as JSON writes it, quoted and escaped, and cut short
// when long.
std::string Quoted(std::string_view key) {
    return Json(Excerpt(key)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

template <std::size_t N>
std::optional<std::size_t> FieldIndex(const std::array<std::string_view, N>& fields,
                                      std::string_view key) {
    for (std::size_t i = 0; i < N; ++i) {
        if (fields[i] == key) return i;
    }
    return std::nullopt;
}

// Follows the events of the parser through the document and fills the
// header and the entries. Each event returns false to stop at the first
// problem, whose reason is kept.
class TableReader final : public nlohmann::json_sax<Json> {
public:
    TableReader(PitHdr& header, std::vector<PitItem>& items) : m_header(header), m_items(items) {}

    const std::string& Reason() const { return m_reason; }

    bool null() override { return OnScalar({}); }
    bool boolean(bool) override { return OnScalar({}); }
    bool number_integer(number_integer_t value) override {
        // Only negative numbers come here; they are never in range, but -0 is 0.
        return OnScalar(NumberScalar(value == 0 ? std::optional<uint32_t>(0) : std::nullopt));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return OnScalar(NumberScalar(value <= kMaxNumber
                                         ? std::optional<uint32_t>(static_cast<uint32_t>(value))
                                         : std::nullopt));
    }
    bool number_float(number_float_t, const string_t& token) override {
        // 2048.0 and 2.048e3 are integers too; the token's digits decide, not
        // the double the parser made of them.
        return OnScalar(NumberScalar(ExactNumber(token)));
    }
    bool string(string_t& value) override {
        return OnScalar(Scalar{Scalar::Kind::Text, std::nullopt, value});
    }
    bool binary(binary_t&) override { return OnScalar({}); }

    bool start_object(std::size_t) override;
    bool key(string_t& key) override;
    bool end_object() override;
    bool start_array(std::size_t) override;
    bool end_array() override;

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
        std::string what = error.what();
        if (const std::size_t end = what.find("] "); what.starts_with("[") && end != what.npos) {
            what.erase(0, end + 2);
        }
        // A number too large for a double is still a number: the field says
        // what it must be.
        if (error.id == kNumberOverflow && !m_stack.empty()) {
            OnScalar(NumberScalar(std::nullopt));
            if (!m_reason.empty()) return false;
        }
        // "...; last read: '<the token so far>'" or "number overflow parsing
        // '<the token>'": a token may be megabytes long.
        if (const std::size_t from = what.find('\''), to = what.rfind('\'');
            from != std::string::npos && to > from) {
            what = what.substr(0, from + 1) +
                   Excerpt(std::string_view(what).substr(from + 1, to - from - 1)) +
                   what.substr(to);
        }
        return Fail("not a JSON document: " + ToUtf8(FromUtf8(what)));
    }

private:
    bool Fail(std::string reason) {
        if (m_reason.empty()) m_reason = std::move(reason);
        return false;
    }

    // "header" or "partition 7": where the value being read belongs.
    std::string Where() const {
        if (m_stack.back() == Place::Header) return "header";
        return "partition " + std::to_string(m_items.size());
    }
    std::string FieldName() const {
        return Quoted(m_stack.back() == Place::Header ? kHeaderFields[m_field]
                                                      : kPartitionFields[m_field]);
    }
    bool IsTextField() const {
        const std::string_view name =
            m_stack.back() == Place::Header ? kHeaderFields[m_field] : kPartitionFields[m_field];
        return name == "ap_vendor" || name == "project_name" || name == "partname" ||
               name == "partfile" || name == "deltaname";
    }

    // A value of the wrong kind for the field awaiting it.
    bool WrongKind() {
        return Fail(Where() + ": field " + FieldName() +
                    (IsTextField() ? " is not a text" : " is not an integer in 0..4294967295"));
    }

    bool ReadNumber(const Scalar& value, uint32_t& out) {
        if (value.kind != Scalar::Kind::Number || !value.number) return WrongKind();
        out = *value.number;
        return true;
    }

    template <std::size_t N>
    bool ReadText(const Scalar& value, std::array<uint8_t, N>& out) {
        if (value.kind != Scalar::Kind::Text) return WrongKind();
        const std::u16string text = FromUtf8(value.text);  // the parser has checked the UTF-8
        for (const char16_t c : text) {
            if (c > 0xFF) {
                return Fail(Where() + ": field " + FieldName() + " holds a character above U+00FF");
            }
        }
        if (text.size() > N) {
            return Fail(Where() + ": field " + FieldName() + " is longer than " +
                        std::to_string(N) + " bytes");
        }
        out.fill(0);
        for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<uint8_t>(text[i]);
        return true;
    }

    bool ReadHeaderField(const Scalar& value) {
        switch (m_field) {
            case 0:
                return ReadNumber(value, m_header.magic);
            case 1:
                return ReadNumber(value, m_header.count);
            case 2:
                return ReadText(value, m_header.ap_vendor);
            case 3:
                return ReadText(value, m_header.project_name);
            default:
                return ReadNumber(value, m_header.opt);
        }
    }

    bool ReadPartitionField(const Scalar& value) {
        PitItem& item = m_item;
        uint32_t* const numbers[] = {&item.image_type, &item.device_type, &item.partition_id,
                                     &item.part_type,  &item.fs_type,     &item.offset,
                                     &item.blklen,     &item.blksize,     &item.filesize};
        if (m_field < std::size(numbers)) return ReadNumber(value, *numbers[m_field]);
        if (m_field == 9) return ReadText(value, item.partname);
        if (m_field == 10) return ReadText(value, item.partfile);
        return ReadText(value, item.deltaname);
    }

    bool OnScalar(const Scalar& value);

    PitHdr& m_header;
    std::vector<PitItem>& m_items;
    std::string m_reason;

    std::vector<Place> m_stack;
    bool m_haveHeader = false;
    bool m_havePartitions = false;
    std::string m_topKey;         // the top-level key whose value comes next
    std::size_t m_field = 0;      // the header or partition field whose value comes next
    bool m_ignoredField = false;  // the partition field whose value comes next is not read
    std::array<bool, 5> m_headerSeen{};
    std::array<bool, 12> m_itemSeen{};
    PitItem m_item;  // the partition being read
};

bool TableReader::OnScalar(const Scalar& value) {
    if (m_stack.empty()) return Fail("the document is not a JSON object");
    switch (m_stack.back()) {
        case Place::Top:
            return Fail(m_topKey == "header" ? "\"header\" is not an object"
                                             : "\"partitions\" is not an array");
        case Place::Header:
            return ReadHeaderField(value);
        case Place::Partitions:
            return Fail("partition " + std::to_string(m_items.size()) + " is not an object");
        case Place::Partition:
            return m_ignoredField || ReadPartitionField(value);
        case Place::Ignored:
            break;
    }
    return true;
}

bool TableReader::start_object(std::size_t) {
    if (m_stack.empty()) {
        m_stack.push_back(Place::Top);
        return true;
    }
    switch (m_stack.back()) {
        case Place::Top:
            if (m_topKey != "header") return Fail("\"partitions\" is not an array");
            m_header = PitHdr{};
            m_stack.push_back(Place::Header);
            return true;
        case Place::Header:
            return WrongKind();
        case Place::Partitions:
            m_item = PitItem{};
            m_itemSeen.fill(false);
            m_stack.push_back(Place::Partition);
            return true;
        case Place::Partition:
            if (!m_ignoredField) return WrongKind();
            break;
        case Place::Ignored:
            break;
    }
    m_stack.push_back(Place::Ignored);
    return true;
}

bool TableReader::start_array(std::size_t) {
    if (m_stack.empty()) return Fail("the document is not a JSON object");
    switch (m_stack.back()) {
        case Place::Top:
            if (m_topKey != "partitions") return Fail("\"header\" is not an object");
            m_stack.push_back(Place::Partitions);
            return true;
        case Place::Header:
            return WrongKind();
        case Place::Partitions:
            return Fail("partition " + std::to_string(m_items.size()) + " is not an object");
        case Place::Partition:
            if (!m_ignoredField) return WrongKind();
            break;
        case Place::Ignored:
            break;
    }
    m_stack.push_back(Place::Ignored);
    return true;
}

bool TableReader::key(string_t& key) {
    switch (m_stack.back()) {
        case Place::Top: {
            bool* const have = key == "header"       ? &m_haveHeader
                               : key == "partitions" ? &m_havePartitions
                                                     : nullptr;
            if (!have) return Fail("unknown field " + Quoted(key) + " in the document");
            if (*have) return Fail(Quoted(key) + " is given twice");
            *have = true;
            m_topKey = key;
            return true;
        }
        case Place::Header: {
            const auto field = FieldIndex(kHeaderFields, key);
            if (!field) return Fail("header: unknown field " + Quoted(key));
            if (m_headerSeen[*field])
                return Fail("header: field " + Quoted(key) + " is given twice");
            m_headerSeen[*field] = true;
            m_field = *field;
            return true;
        }
        case Place::Partition: {
            m_ignoredField = IsIgnoredPartitionField(key);
            if (m_ignoredField) return true;
            const auto field = FieldIndex(kPartitionFields, key);
            if (!field) return Fail(Where() + ": unknown field " + Quoted(key));
            if (m_itemSeen[*field]) {
                return Fail(Where() + ": field " + Quoted(key) + " is given twice");
            }
            m_itemSeen[*field] = true;
            m_field = *field;
            return true;
        }
        case Place::Partitions:
        case Place::Ignored:
            break;
    }
    return true;
}

bool TableReader::end_object() {
    switch (m_stack.back()) {
        case Place::Top:
            if (!m_haveHeader) return Fail("field \"header\" is missing");
            if (!m_havePartitions) return Fail("field \"partitions\" is missing");
            break;
        case Place::Header:
            for (std::size_t i = 0; i < kHeaderFields.size(); ++i) {
                if (!m_headerSeen[i]) {
                    return Fail("header: field " + Quoted(kHeaderFields[i]) + " is missing");
                }
            }
            break;
        case Place::Partition:
            for (std::size_t i = 0; i < kPartitionFields.size(); ++i) {
                if (!m_itemSeen[i]) {
                    return Fail(Where() + ": field " + Quoted(kPartitionFields[i]) + " is missing");
                }
            }
            m_items.push_back(m_item);
            break;
        case Place::Partitions:
        case Place::Ignored:
            break;
    }
    m_stack.pop_back();
    return true;
}

bool TableReader::end_array() {
    m_stack.pop_back();
    return true;
}

}  // namespace

bool LooksLikeJson(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '{';
}

JsonReadResult ReadJsonDocument(std::string_view text, PitHdr& header,
                                std::vector<PitItem>& items) {
    header = PitHdr{};
    items.clear();
    // The parser takes a zero byte for the end of its input; JSON has none
    // outside its escapes, so one anywhere makes the document invalid rather
    // than cutting it short.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        return JsonReadResult{
            false, "not a JSON document: a zero byte at byte " + std::to_string(zero + 1)};
    }
    TableReader reader(header, items);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const Json::exception& error) {
        return JsonReadResult{false, "not a JSON document: " + ToUtf8(FromUtf8(error.what()))};
    }
    if (!parsed) {
        return JsonReadResult{false,
                              reader.Reason().empty() ? "not a JSON document" : reader.Reason()};
    }
    return JsonReadResult{true, {}};
}
