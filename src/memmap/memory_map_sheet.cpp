/*
 * Reads the texts that fill the sheet and converts its settings for output. ReadTypedInput sorts a
 * text into formula, date, number or plain text, using strict readers that must consume the text
 * to its end. ParseRangeAddress turns an address into a normalised range and shares
 * TakeSmallNumber with the date reader. The functions keep no state, and unreadable input is
 * reported through the return value.
 */
#include "memory_map_sheet.h"

#include <charconv>
#include <cstdlib>

namespace {

constexpr int kMaxRow = 1048576;  // the last row of a worksheet

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long DaysFromCivil(long y, long m, long d) {
    // Years are counted from March, so the leap day falls at the end of a year and January and
    // February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day of the March-based year, from 0. 1 January gives (153*10 + 2)/5 + 1 - 1 = 306, the days
    // from March through December.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table; ReadDate checks the month before calling.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// An unsigned decimal integer of 1 to 9 digits at `text[pos]`.
bool TakeSmallNumber(std::string_view text, std::size_t& pos, int& value) {
    const std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < 9) ++pos;
    // A tenth digit is refused rather than cut off. Nine digits always fit an int, so from_chars
    // below cannot overflow.
    if (pos == start || (pos < text.size() && IsDigit(text[pos]))) return false;
    std::from_chars(text.data() + start, text.data() + pos, value);
    return true;
}

// "Y-M-D" with a year of 1900 to 9999 and a real day of that month.
bool ReadDate(std::string_view text, double& serial) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0;
    if (!TakeSmallNumber(text, pos, year) || pos >= text.size() || text[pos++] != '-') return false;
    if (!TakeSmallNumber(text, pos, month) || pos >= text.size() || text[pos++] != '-')
        return false;
    if (!TakeSmallNumber(text, pos, day) || pos != text.size()) return false;
    if (year < 1900 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInMonth(year, month)) return false;
    // Serial 1 is 1900-01-01; the spreadsheet counts a 1900-02-29 that never
    // was, so every date from March 1900 on is one day further.
    long days = DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 31);
    // 1900-02-28 stays 59, while 1900-03-01 counts as 60 and is raised to 61; serial 60 is never
    // produced.
    if (year > 1900 || month > 2) ++days;
    serial = static_cast<double>(days);
    return true;
}

// An optional sign, digits, and an optional fraction.
bool ReadNumber(std::string_view text, double& value) {
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
    const std::size_t digits = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    // At least one digit is needed on either side of the point: "5." and ".5" are numbers, "." and
    // "+" are not.
    bool any = pos > digits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const std::size_t fraction = pos;
        while (pos < text.size() && IsDigit(text[pos])) ++pos;
        any = any || pos > fraction;
    }
    if (!any || pos != text.size()) return false;
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy. The
    // checks above have already ruled out the exponents, hex and leading spaces that strtod would
    // accept.
    value = std::strtod(std::string(text).c_str(), nullptr);
    return true;
}

std::string ColourText(uint32_t colour) { return std::to_string(colour); }

}  // namespace

// `value` is 0 for formulas and plain text, and an empty text counts as Text.
InputKind ReadTypedInput(std::string_view text, double& value) {
    value = 0;
    if (!text.empty() && text.front() == '=') return InputKind::Formula;
    if (ReadDate(text, value)) return InputKind::Date;
    if (ReadNumber(text, value)) return InputKind::Number;
    value = 0;
    return InputKind::Text;
}

std::optional<SheetRange> ParseRangeAddress(std::string_view address) {
    auto cell = [](std::string_view part, char& column, int& row) {
        if (part.size() < 2 || part.front() < 'A' || part.front() > 'Z') return false;
        column = part.front();
        std::size_t pos = 1;
        // The digits must run to the end of the part. This also rejects a second colon: in
        // "A1:B2:C3" the last part is "B2:C3", which stops after the 2.
        if (!TakeSmallNumber(part, pos, row) || pos != part.size()) return false;
        return row >= 1 && row <= kMaxRow;
    };
    SheetRange range;
    const auto colon = address.find(':');
    if (colon == std::string_view::npos) {
        if (!cell(address, range.first_column, range.first_row)) return std::nullopt;
        range.last_column = range.first_column;
        range.last_row = range.first_row;
        return range;
    }
    if (!cell(address.substr(0, colon), range.first_column, range.first_row) ||
        !cell(address.substr(colon + 1), range.last_column, range.last_row)) {
        return std::nullopt;
    }
    // Columns and rows are ordered separately, so any two opposite corners work: "C2:A9" becomes
    // A2:C9.
    if (range.first_column > range.last_column) std::swap(range.first_column, range.last_column);
    if (range.first_row > range.last_row) std::swap(range.first_row, range.last_row);
    return range;
}

// The text starts with the address as it was handed over, not the normalised range, and colours
// are printed as decimal numbers.
std::string DescribeSetting(const RangeSetting& s) {
    std::string text = s.address + ' ';
    switch (s.kind) {
        case SettingKind::NumberFormat:
            return text + "number format " + s.text;
        case SettingKind::HorizontalAlignment:
            return text + "align " + std::to_string(s.value);
        case SettingKind::Font:
            return text + "font " + s.text + (s.bold ? " bold " : " regular ") +
                   std::to_string(s.size) + ' ' + ColourText(s.colour);
        case SettingKind::Fill:
            return text + "fill " + ColourText(s.colour);
        case SettingKind::ColumnWidth:
            return text + "width " + std::to_string(s.value);
        case SettingKind::RowHeight:
            return text + "height " + std::to_string(s.value);
        case SettingKind::BorderWeight:
            return text + "border " + std::to_string(s.border_index) + ' ' +
                   std::to_string(s.value);
    }
    return text;
}

// Swaps the red and blue bytes and drops anything above the low 24 bits: 255, pure red in the
// sheet's order, becomes 0xFF0000.
uint32_t SheetColourToRgb(uint32_t colour) {
    const uint32_t red = colour & 0xFF;
    const uint32_t green = (colour >> 8) & 0xFF;
    const uint32_t blue = (colour >> 16) & 0xFF;
    return (red << 16) | (green << 8) | blue;
}
