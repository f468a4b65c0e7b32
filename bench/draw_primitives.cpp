// Filling and copying a 400 x 300 buffer through the drawing device, each
// timed against the plain memory operation on the same pixels in the same
// run. The "ratio" counter is time(device) / time(floor); the targets are
// at most 1.5 for the fill and 1.3 for the blit.
#include "bench/bench_support.h"
#include "platform/draw_context.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t Width = 400;
constexpr int32_t Height = 300;

double fillRatio = 0;
double blitRatio = 0;

// Ours and the floor alternate within each iteration, so both see the same
// caches and clock speed.
void BM_FillRect400x300VsMemset(benchmark::State& state)
{
    PixelStore store;
    if (!store.Create(Width, Height)) {
        state.SkipWithError("no pixel store");
        return;
    }
    const PixelBuffer& pixels = store.Buffer();
    DrawContext dc(pixels);
    PairTimes times;
    uint32_t color = 0x00204060;
    for (auto _ : state) {
        const double seconds = TimePair(
            times,
            [&] {
                dc.SetColor(color);
                dc.FillRect({ 0, 0, Width, Height });
                benchmark::ClobberMemory();
            },
            [&] {
                for (int32_t y = 0; y < Height; ++y)
                    std::memset(pixels.Row(y), int(color & 0xFF), std::size_t(Width) * sizeof(uint32_t));
                benchmark::ClobberMemory();
            });
        state.SetIterationTime(seconds);
        ++color;
    }
    fillRatio = times.ours / times.floor;
    state.counters["ratio"] = fillRatio;
}
BENCHMARK(BM_FillRect400x300VsMemset)->UseManualTime();

void BM_Blit400x300VsMemcpy(benchmark::State& state)
{
    PixelStore source, destination;
    if (!source.Create(Width, Height) || !destination.Create(Width, Height)) {
        state.SkipWithError("no pixel store");
        return;
    }
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            source.Buffer().Row(y)[x] = uint32_t(x * 0x010101 + y);
    DrawContext dc(destination.Buffer());
    PairTimes times;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times,
            [&] {
                dc.Blit(source.Buffer(), 0, 0, 0, 0, Width, Height, BlitMode::Copy);
                benchmark::ClobberMemory();
            },
            [&] {
                for (int32_t y = 0; y < Height; ++y)
                    std::memcpy(destination.Buffer().Row(y), source.Buffer().Row(y),
                        std::size_t(Width) * sizeof(uint32_t));
                benchmark::ClobberMemory();
            }));
    }
    blitRatio = times.ours / times.floor;
    state.counters["ratio"] = blitRatio;
}
BENCHMARK(BM_Blit400x300VsMemcpy)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv))
        return 1;
    std::printf("\nFillRect 400x300 / memset of the rows: ratio %.2f (target <= 1.5)\n", fillRatio);
    std::printf("Blit 400x300 copy / memcpy of the rows: ratio %.2f (target <= 1.3)\n", blitRatio);
    return 0;
}
