// Reading for the window off its thread. A long read (a file of many
// records, a package walked to its end) runs on a worker thread while a
// progress dialog tells how far it is and offers Cancel; the window keeps
// repainting meanwhile. A table of more entries than the window holds
// (kMaxWindowRows) is refused before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/file_result.h"
#include "core/pit_records.h"

class QString;
class QWidget;

// Files of fewer records are read at once, without a dialog: they take a
// fraction of a second.
inline constexpr std::size_t kRecordsReadInPlace = 200'000;

// Told how far the work is (`done` of `total`, in any unit); false asks the
// work to stop, which then ends with kReadCancelled.
using ProgressReport = std::function<bool(uint64_t done, uint64_t total)>;

// Runs `work` on a worker thread under a progress dialog of `label` that
// shows once the work has taken a moment; Cancel makes the report return
// false. Running out of memory on the worker gives ENOMEM's failure.
FileResult RunWithProgress(QWidget* parent, const QString& label,
                           const std::function<FileResult(const ProgressReport&)>& work);

// Reads `path` into `table`. A cancelled read gives a failure whose reason is
// kReadCancelled, and `table` is then incomplete.
FileResult ReadTableForWindow(QWidget* parent, const std::string& path, PitTable& table);
