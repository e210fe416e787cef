// Where a new scene is drawn differently from the one before, so that the
// window paints only that after an edit: one cell of a table of 100,000 rows
// changes a few blocks, a caption and a note, not the whole map.
#pragma once

#include <QRegion>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "draw/layout_painter.h"
#include "layout/layout_scene.h"

// The labels a paint of a scene may show, by row: those of partitions whose
// block is wide enough for one. The painter reads them from the table, so a
// renamed row changes the picture without changing the scene.
using SceneLabels = std::unordered_map<std::size_t, std::u16string>;
SceneLabels LabelsOf(const LayoutScene& scene, const PitTable& table);

// Rows inserted or taken out of the table between two scenes, in the order
// they were: the rows from `first` on moved `count` down or up.
struct RowMove {
    std::size_t first = 0;
    std::size_t count = 0;
    bool inserted = true;  // else taken out: rows first to first + count - 1
};
using RowMoves = std::vector<RowMove>;

// The area that differs between the pictures of `before` and `after`, in
// scene coordinates, each with the labels it was or will be painted with
// and with `state` (the same selection, pointer and focus, and no image that
// overruns its block): the blocks that moved, appeared, disappeared or
// changed (before and after, with the reach of a marker, an outline and the
// focus frame), and the caption and note lines whose text changed. `moves`
// are the rows inserted and taken out in between: a block that only changed
// its row number (a row without blocks inserted before it) is drawn alike,
// unless `state` marks one of its numbers; an overlap band is drawn alike
// where it keeps its place, whatever rows share it. Empty when the pictures are
// the same. None when the scenes differ in size, texts above the strips or
// strips (devices, heights, lanes): the picture is drawn anew.
std::optional<QRegion> ChangedRegion(const LayoutScene& before, const SceneLabels& before_labels,
                                     const LayoutScene& after, const SceneLabels& after_labels,
                                     const RowMoves& moves, const MapPaintState& state);
