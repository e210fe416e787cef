// The layout map at scale, offscreen: the scene of a 100,000-entry table (the
// typical layout repeated, so that its offsets wrap past 2^32 and overlap),
// its painting, and in the window one cell edit followed by the map: from the
// edit to the end of the map's paint, the layout check and the scene included.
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
#include "layout/layout_scene.h"
#include "layout_map_widget.h"
#include "limit_reporter.h"
#include "main_dialog.h"
#include "paint_counter.h"
#include "pit_document.h"
#include "render/list_cells.h"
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

void MapCellEdit(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    Cvarn_pit_viewerDlg dialog(Scratch().File("map_bench.ini"));
    if (!dialog.Document().Load(
            PitFileOf(Table(entries), "map_" + std::to_string(entries) + ".pit"))) {
        state.SkipWithError("cannot load the table");
        return;
    }
    dialog.Parts().layoutMap->SetVisible(true);
    dialog.show();
    auto* map = dialog.findChild<LayoutMapWidget*>(QStringLiteral("layoutMap"));
    auto* list = dialog.findChild<QTableView*>(QStringLiteral("partitionList"));
    const PaintCounter paints(map->Canvas());
    while (paints.Count() == 0) QCoreApplication::processEvents();
    QAbstractItemModel* model = list->model();
    uint32_t length = 1000;
    for (auto _ : state) {
        const int before = paints.Count();
        QElapsedTimer timer;
        timer.start();
        model->setData(model->index(3, kColBlkLength), QString::number(++length), Qt::EditRole);
        while (paints.Count() == before) QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

}  // namespace

BENCHMARK(MapScene)->Arg(BenchArg(10'000))->Arg(BenchArg(100'000))->Unit(benchmark::kMillisecond);
BENCHMARK(MapPaint)->Arg(BenchArg(10'000))->Arg(BenchArg(100'000))->Unit(benchmark::kMillisecond);
BENCHMARK(MapCellEdit)
    ->Arg(BenchArg(100'000))
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// A cell edit on 100,000 entries should answer within a tenth of a second,
// the map included; the scene and its paint are listed for the record.
static const bool kMapLimits = AddLimit(TimeLimit{"MapCellEdit/100000", 100}) &&
                               AddLimit(TimeLimit{"MapScene/100000", 0}) &&
                               AddLimit(TimeLimit{"MapPaint/100000", 0});
