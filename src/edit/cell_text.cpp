/*
 * Turns the text typed into a cell of the list into a changed row, and a row's value back into
 * text to edit. ApplyCellText works on a copy of the row: it looks for a name field first, then
 * for a number field, and hands the text to the parser that suits the column. A parser gives
 * either a value or a reason in words, and the copy is written only after success, so a refused
 * edit still carries the row as it came. CellEditText finds the field by the same lookups and
 * writes numbers in the base the parsers are told to read.
 */
#include "cell_text.h"

#include <algorithm>
#include <array>

#include "core/code_names.h"
#include "core/text_codec.h"
#include "core/text_fields.h"

namespace {

constexpr uint64_t kMaxValue = 0xFFFFFFFFu;
// 2048 * 512 is 1048576 bytes, so the units are binary: "MB" and "MiB" mean the same here.
constexpr uint64_t kBlocksPerMb = 2048;  // blocks of 512 bytes
constexpr uint64_t kBlocksPerGb = kBlocksPerMb * 1024;

TypedValue Refused(std::string reason) { return TypedValue{false, 0, std::move(reason)}; }
// The cast cuts to 32 bits, so callers check the value against kMaxValue first.
TypedValue Accepted(uint64_t value) { return TypedValue{true, static_cast<uint32_t>(value), {}}; }

std::string Quoted(std::u16string_view text) { return "'" + ToUtf8(text) + "'"; }

// Only space and tab count: a line break or a no-break space stays in the text and makes a number
// refused.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Folds A to Z only; other letters, accented ones included, must match exactly.
char16_t FoldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

// Removes a leading "0x" and tells whether there was one.
bool TakeHexPrefix(std::u16string_view& text) {
    // "0x" alone is taken too and leaves an empty text, which ReadDigits then refuses.
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        text.remove_prefix(2);
        return true;
    }
    return false;
}

int DigitValue(char16_t c, bool hex) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (!hex) return -1;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Digits of one base into a value; false for a non-digit or no digits. The
// value saturates just above 32 bits, so any overflow is seen by the caller.
bool ReadDigits(std::u16string_view digits, bool hex, uint64_t& value) {
    if (digits.empty()) return false;
    value = 0;
    for (char16_t c : digits) {
        const int digit = DigitValue(c, hex);
        if (digit < 0) return false;
        // The cap is 2^32, and 2^32 * 16 + 15 is far inside 64 bits, so the product cannot wrap.
        // The loop goes on after the cap is reached, so a bad character further on is still
        // reported as not a number rather than as too large.
        value = std::min<uint64_t>(value * (hex ? 16 : 10) + static_cast<unsigned>(digit),
                                   kMaxValue + 1);
    }
    return true;
}

std::string NotANumber(std::u16string_view text, bool hex) {
    return Quoted(text) + (hex ? " is not a hexadecimal number" : " is not a decimal number");
}

std::string TooLarge(std::u16string_view text) {
    return Quoted(text) + " does not fit in 32 bits (at most 4294967295, 0xffffffff)";
}

// The size unit at the end of `text` in blocks (removed from the text), or 0.
uint64_t TakeSizeUnit(std::u16string_view& text) {
    struct Unit {
        std::u16string_view name;
        uint64_t blocks;
    };
    // Each name holds an M or a G, which are no hexadecimal digits, so "1B" read as hexadecimal
    // stays a plain number. No name is the ending of another, so their order does not matter.
    static constexpr std::array<Unit, 6> kUnits = {{{u"MiB", kBlocksPerMb},
                                                    {u"GiB", kBlocksPerGb},
                                                    {u"MB", kBlocksPerMb},
                                                    {u"GB", kBlocksPerGb},
                                                    {u"M", kBlocksPerMb},
                                                    {u"G", kBlocksPerGb}}};
    for (const Unit& unit : kUnits) {
        if (text.size() >= unit.name.size() &&
            SameIgnoringCase(text.substr(text.size() - unit.name.size()), unit.name)) {
            text.remove_suffix(unit.name.size());
            // Allows blanks between figure and unit: "10 MB" leaves "10". A unit with no figure
            // leaves an empty text, which ParseSize refuses.
            text = Trimmed(text);
            return unit.blocks;
        }
    }
    return 0;
}

// A size of `unit` blocks each: a whole number in either base, or a decimal
// number with a fraction, rounded to the nearest block.
TypedValue ParseSize(std::u16string_view figure, bool hex, uint64_t unit) {
    std::u16string_view digits = figure;
    if (TakeHexPrefix(digits)) hex = true;
    std::u16string_view whole = digits, fraction;
    // In hexadecimal the point is not split off, so ReadDigits meets it as a non-digit and "1.5M"
    // is refused.
    if (!hex) {
        if (const std::size_t dot = digits.find(u'.'); dot != std::u16string_view::npos) {
            whole = digits.substr(0, dot);
            fraction = digits.substr(dot + 1);
        }
    }
    uint64_t whole_value = 0, ignored = 0;
    // Either side of the point may be missing, but not both: ".5" and "1." pass, "." does not. The
    // fraction is read only to check its digits, as the loop below subtracts '0' without a test;
    // its value may saturate unnoticed.
    const bool whole_ok = whole.empty() ? !fraction.empty() : ReadDigits(whole, hex, whole_value);
    if (!whole_ok || (!fraction.empty() && !ReadDigits(fraction, false, ignored)))
        return Refused(NotANumber(figure, hex));
    if (whole_value > kMaxValue) return Refused(TooLarge(figure));
    // The fraction times the unit, digit by digit from the right: `carry`
    // ends as its whole blocks and `tenths` as the first digit after them,
    // exact for any number of digits.
    uint64_t carry = 0, tenths = 0;
    for (std::size_t i = fraction.size(); i-- > 0;) {
        // For "0.1M" the single step gives v = 1 * 2048, so carry is 204 and tenths is 8, which
        // rounds up to 205 blocks. For "0.25M" the 5 gives 10240 and carry 1024, then the 2 gives
        // 4096 + 1024 = 5120 and carry 512, a quarter of 2048.
        const uint64_t v = static_cast<uint64_t>(fraction[i] - u'0') * unit + carry;
        carry = v / 10;
        if (i == 0) tenths = v % 10;
    }
    const uint64_t blocks = whole_value * unit + carry + (tenths >= 5 ? 1 : 0);
    // The limit is checked after rounding: "2047G" gives 4292870144 blocks and fits, while "2048G"
    // gives 4294967296, one too many.
    return blocks > kMaxValue ? Refused(TooLarge(figure)) : Accepted(blocks);
}

std::string NameList(std::span<const std::u16string_view> names) {
    std::string list;
    for (std::u16string_view name : names) {
        if (!list.empty()) list += ", ";
        list += ToUtf8(name);
    }
    return list;
}

TypedValue ParseImageType(std::u16string_view text, bool hex) {
    TypedValue value = ParseCode(text, ImageTypeNames(), hex);
    // ParseCode takes any 32-bit number as a code, so the kept types are tested here; its own
    // refusal passes through with its reason.
    if (value && !IsKeptImageType(value.value))
        return Refused("Typ is AP or CP (0 or 1): the list keeps no rows of other types");
    return value;
}

std::u16string NumberText(uint32_t value, bool hex) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    const unsigned base = hex ? 16 : 10;
    std::u16string text;
    // The loop runs at least once so that 0 becomes "0". Digits come out lowest first and go in at
    // the front: 255 gives "ff" in hexadecimal, without a "0x".
    do {
        text.insert(text.begin(), kDigits[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

std::u16string CodeText(uint32_t code, std::span<const std::u16string_view> names, bool hex) {
    // A code is the index of its name; one past the end of the names is shown as a number, so it
    // can still be seen and edited.
    return code < names.size() ? std::u16string(names[code]) : NumberText(code, hex);
}

// The field of `item` that a number column edits.
uint32_t* NumberField(PitItem& item, int column) {
    switch (column) {
        case kColType:
            return &item.image_type;
        case kColId:
            return &item.partition_id;
        case kColBlkSize:
            return &item.blksize;
        case kColBlkOffset:
            return &item.offset;
        case kColBlkLength:
            return &item.blklen;
        case kColDevType:
            return &item.device_type;
        case kColFsType:
            return &item.fs_type;
        case kColPartType:
            return &item.part_type;
        default:
            return nullptr;
    }
}

NameField* NameOfColumn(PitItem& item, int column) {
    switch (column) {
        case kColPartName:
            return &item.partname;
        case kColFileName:
            return &item.partfile;
        case kColDeltaName:
            return &item.deltaname;
        default:
            return nullptr;
    }
}

}  // namespace

TypedValue ParseNumber(std::u16string_view text, bool hex) {
    const std::u16string_view typed = Trimmed(text);
    if (typed.empty()) return Refused("a number is needed");
    std::u16string_view digits = typed;
    // The prefix can only switch to hexadecimal: "0x10" is 16 in either format, while "10" is 16
    // or 10 by `hex`.
    if (TakeHexPrefix(digits)) hex = true;
    uint64_t value = 0;
    if (!ReadDigits(digits, hex, value)) return Refused(NotANumber(typed, hex));
    return value > kMaxValue ? Refused(TooLarge(typed)) : Accepted(value);
}

// Without a sign the text is the new length; with "+" or "-" it is a change to `current`. With 100
// blocks, "+1M" gives 100 + 2048 = 2148.
TypedValue ParseBlockCount(std::u16string_view text, bool hex, uint32_t current) {
    std::u16string_view typed = Trimmed(text);
    if (typed.empty()) return Refused("a length is needed");
    char16_t sign = 0;
    if (typed.front() == u'+' || typed.front() == u'-') {
        sign = typed.front();
        typed = Trimmed(typed.substr(1));
    }
    std::u16string_view figure = typed;
    const uint64_t unit = TakeSizeUnit(figure);
    const TypedValue amount = unit != 0 ? ParseSize(figure, hex, unit) : ParseNumber(figure, hex);
    if (!amount) return amount;
    if (sign == 0) return amount;
    if (sign == u'-') {
        // Tested before subtracting, as the unsigned difference would wrap; shrinking by exactly
        // `current` gives 0.
        if (amount.value > current)
            return Refused("the length " + std::to_string(current) + " cannot shrink by " +
                           std::to_string(amount.value) + " blocks");
        return Accepted(current - amount.value);
    }
    // Added in 64 bits, so a sum past 32 bits is seen instead of wrapping.
    const uint64_t grown = uint64_t{current} + amount.value;
    if (grown > kMaxValue)
        return Refused("the length " + std::to_string(current) + " grown by " +
                       std::to_string(amount.value) +
                       " blocks does not fit in 32 bits (at most 4294967295)");
    return Accepted(grown);
}

TypedName ParseName(std::u16string_view text) {
    TypedName name;
    // Characters come before length, so each one is known to fit a byte when it is copied below.
    // Blanks are not trimmed: they are part of the name.
    for (char16_t c : text) {
        if (c > 0xFF) {
            name.reason = Quoted(std::u16string_view(&c, 1)) +
                          " is not in ISO-8859-1: a name takes only those characters";
            return name;
        }
    }
    if (text.size() > kNameFieldSize) {
        name.reason = "a name takes at most 32 characters; " + Quoted(text) + " has " +
                      std::to_string(text.size());
        return name;
    }
    for (std::size_t i = 0; i < text.size(); ++i) name.field[i] = static_cast<uint8_t>(text[i]);
    name.ok = true;
    return name;
}

TypedValue ParseCode(std::u16string_view text, std::span<const std::u16string_view> names,
                     bool hex) {
    const std::u16string_view typed = Trimmed(text);
    if (typed.empty()) return Refused("a name or a number is needed");
    // An exact match goes first, so names that differ only in case can each be typed; ignoring
    // case counts only when a single name matches.
    for (std::size_t code = 0; code < names.size(); ++code)
        if (typed == names[code]) return Accepted(code);
    std::size_t matches = 0, match = 0;
    for (std::size_t code = 0; code < names.size(); ++code) {
        if (SameIgnoringCase(typed, names[code])) {
            ++matches;
            match = code;
        }
    }
    if (matches == 1) return Accepted(match);
    // Text that starts like a number is judged as one, so its message says why.
    if (const TypedValue number = ParseNumber(typed, hex);
        number || DigitValue(typed.front(), false) >= 0)
        return number;
    return Refused(Quoted(typed) + " is neither a name (" + NameList(names) + ") nor a number");
}

bool IsEditableColumn(int column) { return column > kColIdx && column < kListColumnCount; }

// An empty list marks a column without code names: ApplyCellText and CellEditText then treat its
// value as a plain number.
std::span<const std::u16string_view> CodeNamesOfColumn(int column) {
    switch (column) {
        case kColType:
            return ImageTypeNames();
        case kColDevType:
            return DevTypeNames();
        case kColFsType:
            return FsTypeNames();
        case kColPartType:
            return PartTypeNames();
        default:
            return {};
    }
}

std::u16string CellEditText(const PitItem& item, int column, NumberFormat format) {
    // The field lookups hand out pointers for writing, so they need a row that is not const.
    PitItem copy = item;
    if (const NameField* name = NameOfColumn(copy, column)) return NameFieldToText(*name);
    const uint32_t* field = NumberField(copy, column);
    if (field == nullptr) return {};
    const auto names = CodeNamesOfColumn(column);
    return names.empty() ? NumberText(*field, format.hex) : CodeText(*field, names, format.hex);
}

CellEdit ApplyCellText(const PitItem& item, int column, std::u16string_view text,
                       NumberFormat format) {
    // Starts as refused with the row unchanged; the pointers taken below point into this copy, so
    // writing through them changes the row that is returned.
    CellEdit edit{false, item, {}};
    if (NameField* name = NameOfColumn(edit.item, column)) {
        // The same text keeps the bytes a name may hold after its first zero.
        if (text == NameFieldToText(*name)) {
            edit.ok = true;
            return edit;
        }
        TypedName typed = ParseName(text);
        if (!typed) {
            edit.reason = typed.reason;
            return edit;
        }
        *name = typed.field;
        edit.ok = true;
        return edit;
    }
    uint32_t* field = NumberField(edit.item, column);
    if (field == nullptr) {
        edit.reason = "Idx is the row number: it cannot be edited";
        return edit;
    }
    TypedValue value;
    if (column == kColType)
        value = ParseImageType(text, format.hex);
    else if (column == kColBlkLength)
        value = ParseBlockCount(text, format.hex, *field);
    else if (const auto names = CodeNamesOfColumn(column); !names.empty())
        value = ParseCode(text, names, format.hex);
    else
        value = ParseNumber(text, format.hex);
    if (!value) {
        edit.reason = value.reason;
        return edit;
    }
    *field = value.value;
    edit.ok = true;
    return edit;
}
