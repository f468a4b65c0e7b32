// What scrolling a form costs: a form of 400 x 300 holding 1,000 buttons on
// a slate of 4,000 x 4,000 pixels, scrolled down by one line (one step of
// its bar), against a floor measured in the same run: a blit of the form's
// view from the slate, the least that showing a moved view can cost.
//   one line down (the position moved, then Refresh: the
//   view copied again, the bar redrawn) / blit              target <= 2
//   the same through the bar's arrow (press and release
//   handed to the form, which offers the release to its
//   1,000 children, then Refresh) / blit
// The "ratio" counter is time(ours) / time(floor); the ratios are printed
// again at the end.
#include "bench/bench_support.h"
#include "controls/button.h"
#include "controls/form.h"

#include "graphics/bevel.h"
#include "window/event.h"
#include "window/screen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int16_t FormWidth = 400;
constexpr int16_t FormHeight = 300;
constexpr uint16_t SlateSide = 4000;
constexpr int32_t Children = 1000;

double lineRatio = 0;
double clickRatio = 0;

void Pointer(CForm& form, uint8_t type, int32_t x, int32_t y)
{
    CEvent event;
    event.Device = DeviceMouse;
    event.Type = type;
    event.Button = ButtonLeft;
    event.X = x;
    event.Y = y;
    form.HandleEvent(event);
}

template <class Step> double TimeLineDown(benchmark::State& state, Step step)
{
    CScreen screen;
    CForm form;
    if (!screen.Offscreen().CreateOffscreen(500, 400, 8)
        || !form.Create(
            &screen, 10, 10, FormWidth, FormHeight, SlateSide, SlateSide, CForm::DefaultScrollDim)) {
        state.SkipWithError("no form");
        return 0;
    }
    // A grid of 25 x 40 buttons spread over the slate.
    for (int32_t i = 0; i < Children; ++i) {
        auto* button = new CButton;
        button->Place(&screen, ("Button " + std::to_string(i)).c_str(), int16_t(20 + (i % 25) * 158),
            int16_t(20 + (i / 25) * 99), 120, 26);
        form.GetObjects().Insert(button, CObjectList::AtEnd);
    }
    if (!form.Attach(&screen) || !form.Draw()) {
        state.SkipWithError("no form");
        return 0;
    }
    const CButton& arrow = form.GetVScroll().GetForward();
    const int32_t arrowX = arrow.GetX() + arrow.GetWidth() / 2;
    const int32_t arrowY = arrow.GetY() + arrow.GetHeight() / 2;
    const int32_t viewWidth = form.ViewWidth();
    const int32_t viewHeight = form.ViewHeight();
    CSurface& target = screen.Offscreen();
    PairTimes times;
    for (auto _ : state) {
        if (uint32_t(form.GetFormY()) + 1 >= form.GetVScroll().GetTotal()) {
            form.ScrollTo(0, 0);
            form.Refresh();
        }
        state.SetIterationTime(TimePair(
            times,
            [&] {
                step(form, arrowX, arrowY);
                benchmark::ClobberMemory();
            },
            [&] {
                target.Blit(form.GetSlate(), form.GetFormX(), form.GetFormY(), 10, 10, viewWidth, viewHeight);
                benchmark::ClobberMemory();
            }));
    }
    const double ratio = times.floor > 0 ? times.ours / times.floor : 0;
    state.counters["ratio"] = ratio;
    return ratio;
}

void BM_FormLineDown(benchmark::State& state)
{
    lineRatio = TimeLineDown(state, [](CForm& form, int32_t, int32_t) {
        form.ScrollTo(form.GetFormX(), form.GetFormY() + 1);
        form.Refresh();
    });
}
BENCHMARK(BM_FormLineDown)->UseManualTime();

void BM_FormArrowClick(benchmark::State& state)
{
    clickRatio = TimeLineDown(state, [](CForm& form, int32_t arrowX, int32_t arrowY) {
        Pointer(form, PointerDown, arrowX, arrowY);
        Pointer(form, PointerUp, arrowX, arrowY);
        form.Refresh();
    });
}
BENCHMARK(BM_FormArrowClick)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("form one line down / blit of its view:          %.2f (target <= 2)\n", lineRatio);
    std::printf("the same through the arrow, 1,000 children:     %.2f\n", clickRatio);
    return 0;
}
