// The picture formats of the layout map, chosen by a file name's extension.
// Plain C++: varn_pit decides the format before it loads the drawing.
#pragma once

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

enum class PictureFormat { Svg, Png };

// The format that the name's extension asks for (.svg or .png, any case).
inline std::optional<PictureFormat> PictureFormatOf(const std::string& path) {
    const auto ends_with = [&path](const std::string& suffix) {
        return path.size() >= suffix.size() &&
               std::equal(suffix.rbegin(), suffix.rend(), path.rbegin(), [](char s, char t) {
                   return std::tolower(static_cast<unsigned char>(t)) == s;
               });
    };
    if (ends_with(".svg")) return PictureFormat::Svg;
    if (ends_with(".png")) return PictureFormat::Png;
    return std::nullopt;
}
