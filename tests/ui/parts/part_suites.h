// The window's parts tested one at a time, each on a PitDocument of its own
// in a bare window: one program runs every suite, or the one named on its
// command line (CTest runs each on its own).
#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/small_tables.h"
#include "latest_job.h"
#include "pit_document.h"
#include "ui/window_test_helpers.h"

struct PartSuite {
    const char* name;
    std::function<std::unique_ptr<QObject>()> make;
};
std::vector<PartSuite>& PartSuites();

// Registers the Qt Test class `T` under its class name.
template <typename T>
struct RegisterPartSuite {
    explicit RegisterPartSuite(const char* name) {
        PartSuites().push_back({name, [] { return std::make_unique<T>(); }});
    }
};
#define VARN_PART_SUITE(T) static const RegisterPartSuite<T> g_register_##T(#T)

// A bare window with a document, a scratch folder and its settings file.
struct PartWindow {
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PitDocument* document = new PitDocument(window.get());

    QString File(const QString& name) const { return dir.filePath(name); }
    std::string Settings() const { return Bytes(File(QStringLiteral("varn_pit_viewer.ini"))); }
    // Writes `table` to `name` in the scratch folder and loads it.
    std::string Load(const PitTable& table, const QString& name = QStringLiteral("table.pit")) {
        WritePit(File(name), table);
        const std::string path = Bytes(File(name));
        if (!document->Load(path)) qFatal("cannot load %s", path.c_str());
        return path;
    }
};

// Six partitions on one device, one after the other.
inline PitTable SixRows() {
    using fixtures::Entry;
    return fixtures::TableOf({Entry("BOOT", 1, 0, 100), Entry("RECOVERY", 2, 100, 100),
                              Entry("SYSTEM", 3, 200, 400), Entry("CACHE", 4, 600, 50),
                              Entry("HIDDEN", 5, 650, 50), Entry("USERDATA", 6, 700, 300)});
}

// More rows than the window checks and draws on its own thread: partitions
// "P0", "P1", ... of 10 blocks each, one after the other on one device.
inline PitTable LargeTable() {
    std::vector<PitItem> rows;
    for (std::size_t i = 0; i < kBackgroundRows + 10; ++i) {
        rows.push_back(fixtures::Entry("P" + std::to_string(i), static_cast<uint32_t>(i + 1),
                                       static_cast<uint32_t>(10 * i), 10));
    }
    return fixtures::TableOf(rows);
}
