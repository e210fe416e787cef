// The layout map at scale, offscreen: the scene of a 100,000-entry table (the
// typical layout repeated, so that its offsets wrap past 2^32 and overlap),
// its painting, and in the window one cell edit or one row command followed by
// the map: from the edit until the map shows the edited table (painted where
// its scene differs from the one before), the layout check and the scene
// included.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <map>
#include <memory>

#include "bench_tables.h"
#include "draw/layout_painter.h"
#include "layout/layout_check.h"
#include "layout/layout_index.h"
#include "layout/layout_scene.h"
#include "layout_check_part.h"
#include "layout_map_part.h"
#include "layout_map_widget.h"
#include "limit_reporter.h"
#include "main_dialog.h"
#include "paint_counter.h"
#include "partition_list_part.h"
#include "pit_document.h"
#include "render/list_cells.h"
#include "row_commands.h"
#include "window_parts.h"

namespace {

constexpr double kMapWidth = 1100;  // about the window's

const PitTable& Table(std::size_t entries) {
    static std::map<std::size_t, PitTable> tables;
    auto [it, added] = tables.try_emplace(entries);
    if (added) it->second = ScaledTable(entries);
    return it->second;
}

void MapScene(benchmark::State& state) {
    const PitTable& table = Table(static_cast<std::size_t>(state.range(0)));
    const std::vector<Finding> findings = CheckLayout(table.Header(), table.Rows());
    const MapMetrics metrics = MapMetricsFor(QApplication::font(), kMapWidth);
    for (auto _ : state) {
        LayoutScene scene = BuildLayoutScene(table, metrics, findings);
        benchmark::DoNotOptimize(scene.strips.data());
    }
}

// The same scene with the ranges in order from the layout check's index, as
// the window builds it after an edit.
void MapSceneFromIndex(benchmark::State& state) {
    const PitTable& table = Table(static_cast<std::size_t>(state.range(0)));
    const LayoutIndex index(table.Rows());
    const std::vector<Finding> findings = CheckLayout(table.Header(), table.Rows(), index);
    const MapMetrics metrics = MapMetricsFor(QApplication::font(), kMapWidth);
    for (auto _ : state) {
        LayoutScene scene = BuildLayoutScene(table, metrics, findings, &index);
        benchmark::DoNotOptimize(scene.strips.data());
    }
}

void MapPaint(benchmark::State& state) {
    const PitTable& table = Table(static_cast<std::size_t>(state.range(0)));
    const std::vector<Finding> findings = CheckLayout(table.Header(), table.Rows());
    const LayoutScene scene =
        BuildLayoutScene(table, MapMetricsFor(QApplication::font(), kMapWidth), findings);
    QImage image(QSize(int(scene.width), int(scene.height)), QImage::Format_ARGB32_Premultiplied);
    const QPalette palette = QApplication::palette();
    MapPaintState paint_state;
    paint_state.hover = 7;
    for (auto _ : state) {
        QPainter painter(&image);
        PaintLayoutScene(painter, scene, table, palette, paint_state);
    }
}

// A window showing the map of a table of `entries` rows, checked and drawn.
// Its paints are counted with the pixels they cover, so that a benchmark
// tells how much of the map an edit paints again.
struct MapWindow {
    explicit MapWindow(std::size_t entries) : dialog(Scratch().File("map_bench.ini")) {
        loaded = static_cast<bool>(dialog.Document().Load(
            PitFileOf(Table(entries), "map_" + std::to_string(entries) + ".pit")));
        dialog.Parts().layoutMap->SetVisible(true);
        dialog.show();
        map = dialog.findChild<LayoutMapWidget*>(QStringLiteral("layoutMap"));
        list = dialog.findChild<QTableView*>(QStringLiteral("partitionList"));
        paints = std::make_unique<PaintCounter>(map->Canvas());
        WaitUntilShown();
    }
    // Runs the event loop until the map shows the table as it is now,
    // checked: its scene built and painted where it differs from the one
    // before (an edit that changes nothing on the map needs no paint).
    void WaitUntilShown() {
        while (dialog.Parts().layoutCheck->CheckRunning() || !map->ShowsTable()) {
            // Sleeps while the work runs on its thread, so as not to take its core.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }

    Cvarn_pit_viewerDlg dialog;
    bool loaded = false;
    LayoutMapWidget* map = nullptr;
    QTableView* list = nullptr;
    std::unique_ptr<PaintCounter> paints;
};

void MapCellEdit(benchmark::State& state) {
    MapWindow w(static_cast<std::size_t>(state.range(0)));
    if (!w.loaded) {
        state.SkipWithError("cannot load the table");
        return;
    }
    QAbstractItemModel* model = w.list->model();
    uint32_t length = 1000;
    const double pixels_before = w.paints->Pixels();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        model->setData(model->index(3, kColBlkLength), QString::number(++length), Qt::EditRole);
        w.WaitUntilShown();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    // The share of the map painted again per edit.
    const QSize canvas = w.map->Canvas()->size();
    state.counters["painted"] =
        (w.paints->Pixels() - pixels_before) /
        (double(canvas.width()) * canvas.height() * static_cast<double>(state.iterations()));
}

// A row inserted after row 3 (Insert row), then taken out again (Undo):
// each of the two row commands is one iteration.
void MapRowCommand(benchmark::State& state) {
    MapWindow w(static_cast<std::size_t>(state.range(0)));
    if (!w.loaded) {
        state.SkipWithError("cannot load the table");
        return;
    }
    const WindowParts& parts = w.dialog.Parts();
    parts.list->ChooseRows({3});
    bool insert = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (insert)
            parts.rows->OnInsertRow();
        else
            parts.rows->OnUndo();
        w.WaitUntilShown();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        insert = !insert;
    }
}

}  // namespace

BENCHMARK(MapScene)->Arg(BenchArg(10'000))->Arg(BenchArg(100'000))->Unit(benchmark::kMillisecond);
BENCHMARK(MapSceneFromIndex)
    ->Arg(BenchArg(10'000))
    ->Arg(BenchArg(100'000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MapPaint)->Arg(BenchArg(10'000))->Arg(BenchArg(100'000))->Unit(benchmark::kMillisecond);
BENCHMARK(MapCellEdit)
    ->Arg(BenchArg(100'000))
    ->Arg(BenchArg(1'000'000))
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MapRowCommand)
    ->Arg(BenchArg(100'000))
    ->Arg(BenchArg(1'000'000))
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// A cell edit or a row command answers within a frame (16 ms) on 100,000
// entries and within 50 ms on 1,000,000, the map included; the scene and its
// paint are listed for the record.
static const bool kMapLimits = AddLimit(TimeLimit{"MapCellEdit/100000", 16}) &&
                               AddLimit(TimeLimit{"MapCellEdit/1000000", 50}) &&
                               AddLimit(TimeLimit{"MapRowCommand/100000", 16}) &&
                               AddLimit(TimeLimit{"MapRowCommand/1000000", 50}) &&
                               AddLimit(TimeLimit{"MapScene/100000", 0}) &&
                               AddLimit(TimeLimit{"MapSceneFromIndex/100000", 0}) &&
                               AddLimit(TimeLimit{"MapPaint/100000", 0});
