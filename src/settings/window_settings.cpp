/*
 * Turns the window's state into short text values in one section of the settings file and back. On
 * loading, each value is checked by itself, so a missing or malformed one leaves just its own
 * field at the default. NumberList and JoinNumbers are the two directions of the same
 * comma-separated form. Saving makes all changes inside one IniFile::Update, and a field that is
 * not set removes its key, so that an older value does not return at the next load.
 */
#include "window_settings.h"

#include <charconv>
#include <string_view>

#include "ini_file.h"

namespace {

constexpr const char* kGeometryKey = "GEOMETRY";
constexpr const char* kMaximizedKey = "MAXIMIZED";
constexpr const char* kColumnsKey = "COLUMNS";
constexpr const char* kSplitterKey = "SPLITTER";

// Far beyond any screen, small enough that sums of them never overflow.
constexpr int kLargestCoordinate = 1'000'000;

// Whole numbers parted by commas, nothing else (no blanks, no empty items),
// each within [low, high]; nothing when the text is not such a list.
std::optional<std::vector<int>> NumberList(std::string_view text, int low, int high) {
    std::vector<int> numbers;
    while (true) {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars reports an error for text that does not start with a number and for one too
        // large for int. "10,20" gives 10 and 20; "10," fails on its second pass, where the text
        // is empty, and an empty value fails on the first.
        if (error != std::errc{} || value < low || value > high) return std::nullopt;
        numbers.push_back(value);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (text.empty()) return numbers;
        if (text.front() != ',') return std::nullopt;
        text.remove_prefix(1);
    }
}

// An empty list gives an empty text, which NumberList refuses; SaveWindowSettings therefore
// removes the key instead of writing it.
std::string JoinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(numbers[i]);
    }
    return text;
}

}  // namespace

WindowSettings LoadWindowSettings(const std::string& settings_path) {
    WindowSettings settings;
    IniFile ini;
    ini.Load(settings_path);
    if (const auto text = ini.Value(kWindowSection, kGeometryKey)) {
        const auto numbers = NumberList(*text, -kLargestCoordinate, kLargestCoordinate);
        // The position may be negative, but width and height must be above zero: "-5,0,800,600" is
        // taken, "0,0,0,600" is not. The order is the one SaveWindowSettings writes.
        if (numbers && numbers->size() == 4 && (*numbers)[2] > 0 && (*numbers)[3] > 0)
            settings.geometry =
                WindowRect{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
    }
    // A missing key compares unequal to the text and so gives false.
    settings.maximized = ini.Value(kWindowSection, kMaximizedKey) == "1";
    if (const auto text = ini.Value(kWindowSection, kColumnsKey)) {
        // Takes a list of any length; the number of widths is not checked here.
        if (auto numbers = NumberList(*text, 0, kLargestCoordinate))
            settings.column_widths = std::move(*numbers);
    }
    if (const auto text = ini.Value(kWindowSection, kSplitterKey)) {
        const auto numbers = NumberList(*text, 0, kLargestCoordinate);
        // Needs exactly two numbers, and zero is allowed for either.
        if (numbers && numbers->size() == 2)
            settings.panes = PaneHeights{(*numbers)[0], (*numbers)[1]};
    }
    return settings;
}

FileResult SaveWindowSettings(const std::string& settings_path, const WindowSettings& settings) {
    return IniFile::Update(settings_path, [&](IniFile& ini) {
        if (const auto& g = settings.geometry)
            ini.SetValue(kWindowSection, kGeometryKey,
                         JoinNumbers({g->x, g->y, g->width, g->height}));
        else
            ini.RemoveValue(kWindowSection, kGeometryKey);
        ini.SetValue(kWindowSection, kMaximizedKey, settings.maximized ? "1" : "0");
        if (!settings.column_widths.empty())
            ini.SetValue(kWindowSection, kColumnsKey, JoinNumbers(settings.column_widths));
        else
            ini.RemoveValue(kWindowSection, kColumnsKey);
        if (const auto& panes = settings.panes)
            ini.SetValue(kWindowSection, kSplitterKey, JoinNumbers({panes->comparison, panes->recent}));
        else
            ini.RemoveValue(kWindowSection, kSplitterKey);
    });
}
