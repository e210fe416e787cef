// Reading a table for the window. A file of many records is read on a worker
// thread while a progress dialog tells how far the read is and offers Cancel;
// the window keeps repainting meanwhile. A table of more entries than the
// window holds (kMaxWindowRows) is refused before it is read.
#pragma once

#include <cstddef>
#include <string>

#include "core/file_result.h"
#include "core/pit_records.h"

class QWidget;

// Files of fewer records are read at once, without a dialog: they take a
// fraction of a second.
inline constexpr std::size_t kRecordsReadInPlace = 200'000;

// Reads `path` into `table`. A cancelled read gives a failure whose reason is
// kReadCancelled, and `table` is then incomplete.
FileResult ReadTableForWindow(QWidget* parent, const std::string& path, PitTable& table);
