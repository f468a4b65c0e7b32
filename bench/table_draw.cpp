// What a table's drawing and scrolling cost, against the same work on a
// small table, measured pairwise in one run (each iteration times the large
// table, then the small one, which is the floor):
//   full redraw, 10,000 rows / 20 rows                     target <= 1.2
//   one line down (Down key at the view's bottom, then
//   Refresh), 10,000 rows / 20 rows                        target <= 1.2
//   one page down (PageDown, then Refresh), 10,000 / 20    target <= 1.2
// And how filling and selecting grow with the row count:
//   filling (Create and AddColumn of two lists), 10,000 rows / 1,000 rows
//   selecting all rows (Home, then Shift+End), 10,000 rows / 1,000 rows
// The "ratio" counter of each benchmark is time(large) / time(floor); the
// ratios are printed again at the end.
#include "bench/bench_support.h"
#include "controls/table.h"

#include "foundation/cstring.h"
#include "window/event.h"
#include "window/input.h"
#include "window/screen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr uint32_t LargeRows = 10000;
constexpr uint32_t SmallRows = 20;
constexpr uint32_t FillFloorRows = 1000;
constexpr int16_t TableHeight = 300;

double redrawRatio = 0;
double lineRatio = 0;
double pageRatio = 0;
double fillRatio = 0;
double selectRatio = 0;

void MakeLists(uint32_t rows, CStringList& names, CStringList& sizes)
{
    for (uint32_t i = 1; i <= rows; ++i) {
        names.Append(("attachment-" + std::to_string(i) + ".pdf").c_str());
        sizes.Append(std::to_string(i * 37).c_str());
    }
}

// A screen without a window whose off-screen surface the tables draw into,
// and the extractor's table shape filled with `rows` rows.
struct Scene {
    CScreen screen;
    CTable table;

    bool Build(uint32_t rows)
    {
        if (!screen.Offscreen().CreateOffscreen(400, 400, 8))
            return false;
        CStringList names, sizes;
        MakeLists(rows, names, sizes);
        if (!table.Create(&screen, 10, 10, 290, TableHeight, 16) || !table.AddColumn("Name", 210, names)
            || !table.AddColumn("Size", 80, sizes))
            return false;
        table.SetSelectionMode(CTable::SingleRow);
        table.Focus(FocusTake);
        return table.Draw();
    }
    void Key(uint8_t key, uint8_t modifier = 0)
    {
        CEvent event;
        event.Device = DeviceKeyboard;
        event.Type = KeyPressed;
        event.Key = key;
        event.Modifier = modifier;
        table.HandleEvent(event);
    }
    // The cursor on the last row shown, the view starting at `first`.
    void PlaceCursor(uint32_t first)
    {
        table.ClearSelection();
        table.ScrollTo(first);
        table.SetCurrentRow(first + table.GetScrollBar().GetPartial() - 1);
        table.Refresh();
    }
};

void BM_TableRedraw(benchmark::State& state)
{
    Scene large, small;
    if (!large.Build(LargeRows) || !small.Build(SmallRows)) {
        state.SkipWithError("no table");
        return;
    }
    large.PlaceCursor(LargeRows / 2);
    small.PlaceCursor(2);
    redrawRatio = ScenePairRatio(
        state, large, small, [](Scene& scene) { scene.table.Draw(); }, [](Scene&, Scene&) {});
    state.counters["ratio"] = redrawRatio;
}
BENCHMARK(BM_TableRedraw)->UseManualTime();

void BM_TableLineDown(benchmark::State& state)
{
    Scene large, small;
    if (!large.Build(LargeRows) || !small.Build(SmallRows)) {
        state.SkipWithError("no table");
        return;
    }
    uint32_t steps = 0;
    lineRatio = ScenePairRatio(
        state, large, small,
        [](Scene& scene) {
            scene.Key(KeyArrowDown);
            scene.table.Refresh();
        },
        [&steps](Scene& big, Scene& little) {
            // The small table has room for a few steps; start again then.
            if (steps++ % 4 == 0) {
                big.PlaceCursor(LargeRows / 2);
                little.PlaceCursor(1);
            }
        });
    state.counters["ratio"] = lineRatio;
}
BENCHMARK(BM_TableLineDown)->UseManualTime();

void BM_TablePageDown(benchmark::State& state)
{
    Scene large, small;
    if (!large.Build(LargeRows) || !small.Build(SmallRows)) {
        state.SkipWithError("no table");
        return;
    }
    pageRatio = ScenePairRatio(
        state, large, small,
        [](Scene& scene) {
            scene.Key(KeyPageDown);
            scene.table.Refresh();
        },
        [](Scene& big, Scene& little) {
            // Each page down scrolls a whole page in both tables.
            big.PlaceCursor(LargeRows / 2);
            little.PlaceCursor(1);
        });
    state.counters["ratio"] = pageRatio;
}
BENCHMARK(BM_TablePageDown)->UseManualTime();

void BM_TableFill(benchmark::State& state)
{
    CScreen screen;
    if (!screen.Offscreen().CreateOffscreen(400, 400, 8)) {
        state.SkipWithError("no surface");
        return;
    }
    CStringList largeNames, largeSizes, smallNames, smallSizes;
    MakeLists(LargeRows, largeNames, largeSizes);
    MakeLists(FillFloorRows, smallNames, smallSizes);
    PairTimes times;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times,
            [&] {
                CTable table;
                table.Create(&screen, 10, 10, 290, TableHeight, 16);
                table.AddColumn("Name", 210, largeNames);
                table.AddColumn("Size", 80, largeSizes);
            },
            [&] {
                CTable table;
                table.Create(&screen, 10, 10, 290, TableHeight, 16);
                table.AddColumn("Name", 210, smallNames);
                table.AddColumn("Size", 80, smallSizes);
            }));
    }
    fillRatio = times.ours / times.floor;
    state.counters["ratio"] = fillRatio;
}
BENCHMARK(BM_TableFill)->UseManualTime();

void BM_TableSelectAll(benchmark::State& state)
{
    Scene large, small;
    if (!large.Build(LargeRows) || !small.Build(FillFloorRows)) {
        state.SkipWithError("no table");
        return;
    }
    large.table.SetSelectionMode(CTable::MultiRow);
    small.table.SetSelectionMode(CTable::MultiRow);
    selectRatio = ScenePairRatio(
        state, large, small,
        [](Scene& scene) {
            scene.Key(KeyHome);
            scene.Key(KeyEnd, ModifierShift);
            scene.table.Refresh();
        },
        [](Scene&, Scene&) {});
    state.counters["ratio"] = selectRatio;
}
BENCHMARK(BM_TableSelectAll)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("table redraw, 10,000 / 20 rows:            %.2f (target <= 1.2)\n", redrawRatio);
    std::printf("one line down, 10,000 / 20 rows:           %.2f (target <= 1.2)\n", lineRatio);
    std::printf("one page down, 10,000 / 20 rows:           %.2f (target <= 1.2)\n", pageRatio);
    std::printf("filling two columns, 10,000 / 1,000 rows:  %.2f\n", fillRatio);
    std::printf("Home + Shift+End, 10,000 / 1,000 rows:     %.2f\n", selectRatio);
    return 0;
}
