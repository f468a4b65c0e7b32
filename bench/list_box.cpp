// What a list box's drawing and scrolling cost, against the same work on a
// small list, measured pairwise in one run (each iteration times the large
// list, then the small one, which is the floor):
//   full redraw, 100,000 items / 20 items                  target <= 1.2
//   one line down (Down at the view's bottom, then
//   Refresh), 100,000 / 20 items                           target <= 1.2
//   one page down (PageDown, then Refresh), 100,000 / 20   target <= 1.2
// And how filling and searching grow with the item count (linear: about 10):
//   filling (Create with a list), 100,000 / 10,000 items
//   type-ahead to the last item (its whole text typed, each character
//   searched from the first item), 100,000 / 10,000 items
// The "ratio" counter of each benchmark is time(large) / time(floor); the
// ratios are printed again at the end.
#include "controls/list_box.h"
#include "bench/bench_support.h"

#include "foundation/cstring.h"
#include "window/event.h"
#include "window/screen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr uint32_t LargeItems = 100000;
constexpr uint32_t SmallItems = 20;
constexpr uint32_t GrowthFloorItems = 10000;
constexpr int16_t ListHeight = 300;

double redrawRatio = 0;
double lineRatio = 0;
double pageRatio = 0;
double fillRatio = 0;
double searchRatio = 0;

// Texts that share long prefixes, so that the search compares more than
// one letter per item; the last one is unique.
void MakeItems(uint32_t count, CStringList& items)
{
    for (uint32_t i = 1; i <= count; ++i)
        items.Append(("attachment-" + std::to_string(i) + ".pdf").c_str());
}

std::string LastItemText(uint32_t count) { return "attachment-" + std::to_string(count) + ".pdf"; }

void Key(CListBox& box, uint8_t key)
{
    CEvent event;
    event.Device = DeviceKeyboard;
    event.Type = KeyPressed;
    event.Key = key;
    box.HandleEvent(event);
}

struct Scene {
    CScreen screen;
    CListBox box;

    bool Build(uint32_t count)
    {
        if (!screen.Offscreen().CreateOffscreen(400, 400, 8))
            return false;
        CStringList items;
        MakeItems(count, items);
        if (!box.Create(&screen, 10, 10, 250, ListHeight, 16, items))
            return false;
        box.Focus(FocusTake);
        return box.Draw();
    }
    // The current item on the last row shown, the view starting at `first`.
    void PlaceCursor(uint32_t first)
    {
        box.ScrollTo(first);
        box.SetSelectedItem(first + box.GetPageSize() - 1);
        box.Refresh();
    }
};

void BM_ListRedraw(benchmark::State& state)
{
    Scene large, small;
    if (!large.Build(LargeItems) || !small.Build(SmallItems)) {
        state.SkipWithError("no list box");
        return;
    }
    large.PlaceCursor(LargeItems / 2);
    small.PlaceCursor(2);
    redrawRatio = ScenePairRatio(
        state, large, small, [](Scene& scene) { scene.box.Draw(); }, [](Scene&, Scene&) {});
    state.counters["ratio"] = redrawRatio;
}
BENCHMARK(BM_ListRedraw)->UseManualTime();

void BM_ListLineDown(benchmark::State& state)
{
    Scene large, small;
    if (!large.Build(LargeItems) || !small.Build(SmallItems)) {
        state.SkipWithError("no list box");
        return;
    }
    lineRatio = ScenePairRatio(
        state, large, small,
        [](Scene& scene) {
            Key(scene.box, KeyArrowDown);
            scene.box.Refresh();
        },
        [](Scene& big, Scene& little) {
            // The small list can scroll by one only once.
            big.PlaceCursor(LargeItems / 2);
            little.PlaceCursor(1);
        });
    state.counters["ratio"] = lineRatio;
}
BENCHMARK(BM_ListLineDown)->UseManualTime();

void BM_ListPageDown(benchmark::State& state)
{
    Scene large, small;
    if (!large.Build(LargeItems) || !small.Build(SmallItems)) {
        state.SkipWithError("no list box");
        return;
    }
    pageRatio = ScenePairRatio(
        state, large, small,
        [](Scene& scene) {
            Key(scene.box, KeyPageDown);
            scene.box.Refresh();
        },
        [](Scene& big, Scene& little) {
            big.PlaceCursor(LargeItems / 2);
            little.PlaceCursor(1);
        });
    state.counters["ratio"] = pageRatio;
}
BENCHMARK(BM_ListPageDown)->UseManualTime();

void BM_ListFill(benchmark::State& state)
{
    CScreen screen;
    if (!screen.Offscreen().CreateOffscreen(400, 400, 8)) {
        state.SkipWithError("no surface");
        return;
    }
    CStringList large, small;
    MakeItems(LargeItems, large);
    MakeItems(GrowthFloorItems, small);
    PairTimes times;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times,
            [&] {
                CListBox box;
                box.Create(&screen, 10, 10, 250, ListHeight, 16, large);
            },
            [&] {
                CListBox box;
                box.Create(&screen, 10, 10, 250, ListHeight, 16, small);
            }));
    }
    fillRatio = times.ours / times.floor;
    state.counters["ratio"] = fillRatio;
}
BENCHMARK(BM_ListFill)->UseManualTime();

void BM_ListTypeAhead(benchmark::State& state)
{
    Scene large, small;
    if (!large.Build(LargeItems) || !small.Build(GrowthFloorItems)) {
        state.SkipWithError("no list box");
        return;
    }
    const std::string largeText = LastItemText(LargeItems);
    const std::string smallText = LastItemText(GrowthFloorItems);
    const auto typeAll = [](Scene& scene, const std::string& text) {
        Key(scene.box, KeyHome); // empties the search
        for (const char c : text)
            Key(scene.box, uint8_t(c));
        scene.box.Refresh();
    };
    PairTimes times;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times, [&] { typeAll(large, largeText); }, [&] { typeAll(small, smallText); }));
    }
    if (large.box.GetSelectedItem() != LargeItems || small.box.GetSelectedItem() != GrowthFloorItems)
        state.SkipWithError("the search did not reach the last item");
    searchRatio = times.ours / times.floor;
    state.counters["ratio"] = searchRatio;
}
BENCHMARK(BM_ListTypeAhead)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("list redraw, 100,000 / 20 items:              %.2f (target <= 1.2)\n", redrawRatio);
    std::printf("one line down, 100,000 / 20 items:            %.2f (target <= 1.2)\n", lineRatio);
    std::printf("one page down, 100,000 / 20 items:            %.2f (target <= 1.2)\n", pageRatio);
    std::printf("filling, 100,000 / 10,000 items:              %.2f (linear: about 10)\n", fillRatio);
    std::printf("type-ahead to the last, 100,000 / 10,000:     %.2f (linear: about 10)\n", searchRatio);
    return 0;
}
