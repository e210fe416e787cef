// The layout map as a file: an SVG drawing or a PNG image of a table's scene,
// painted by the same code as the window's map. Needs a QGuiApplication (the
// command line runs one on the offscreen platform).
#pragma once

#include <QByteArray>
#include <optional>
#include <string>

#include "core/file_result.h"
#include "core/pit_records.h"
#include "draw/picture_format.h"

// The picture's bytes: the map of `table` `width` pixels wide in the
// application's font and palette. `title` names the drawing (SVG only).
QByteArray LayoutPictureBytes(const PitTable& table, PictureFormat format, int width,
                              const std::string& title);

// Writes the picture to `path` atomically: a failure leaves no file behind
// and an existing one as it was.
FileResult WriteLayoutPicture(const PitTable& table, const std::string& path, PictureFormat format,
                              int width, const std::string& title);
