// The surface's own operations against the plain memory work on the same
// pixels, measured pairwise in one run (each iteration times ours, then the
// floor):
//   FillRect of a 400 x 300 surface / memset of its rows      target <= 1.5
//   Blit of the whole surface / memcpy of its rows            target <= 1.3
//   DrawString of a 40-character line, glyphs cached / Blit
//   of the same area                                          target <= 4
// The "ratio" counter of each benchmark is time(ours) / time(floor); the
// three ratios are printed again at the end.
#include "bench/bench_support.h"
#include "graphics/surface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t Width = 400;
constexpr uint16_t Height = 300;
constexpr int Batch = 64; // text draws or area copies timed together

const char TextLine[] = "Quarterly report - final (2).xlsx  84213"; // 40 characters
static_assert(sizeof TextLine - 1 == 40);

double fillRatio = 0;
double blitRatio = 0;
double textRatio = 0;

void FillPattern(CSurface& surface)
{
    for (int32_t y = 0; y < surface.GetHeight(); ++y)
        for (int32_t x = 0; x < surface.GetWidth(); ++x)
            surface.PutPixel(x, y, uint32_t(x * 0x010203 + y * 0x030201) & 0x00FFFFFF);
}

void BM_SurfaceFillRectVsMemset(benchmark::State& state)
{
    CSurface surface;
    if (!surface.CreateOffscreen(Width, Height, 8)) {
        state.SkipWithError("no surface");
        return;
    }
    const PixelBuffer& pixels = surface.GetPixels();
    PairTimes times;
    bool face = true;
    for (auto _ : state) {
        // Face and shadow grey in turn, so each fill follows a real colour change.
        const double seconds = TimePair(
            times,
            [&] {
                surface.SetColor(face ? 9 : 3);
                surface.FillRect(0, 0, Width, Height);
                benchmark::ClobberMemory();
            },
            [&] {
                for (int32_t y = 0; y < Height; ++y)
                    std::memset(pixels.Row(y), face ? 0xC0 : 0x80, std::size_t(Width) * sizeof(uint32_t));
                benchmark::ClobberMemory();
            });
        state.SetIterationTime(seconds);
        face = !face;
    }
    fillRatio = times.ours / times.floor;
    state.counters["ratio"] = fillRatio;
}
BENCHMARK(BM_SurfaceFillRectVsMemset)->UseManualTime();

void BM_SurfaceBlitVsMemcpy(benchmark::State& state)
{
    CSurface source, destination;
    if (!source.CreateOffscreen(Width, Height, 8) || !destination.CreateOffscreen(Width, Height, 8)) {
        state.SkipWithError("no surface");
        return;
    }
    FillPattern(source);
    const PixelBuffer& from = source.GetPixels();
    const PixelBuffer& to = destination.GetPixels();
    PairTimes times;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times,
            [&] {
                destination.Blit(source, 0, 0, 0, 0, Width, Height, BlitMode::Copy);
                benchmark::ClobberMemory();
            },
            [&] {
                for (int32_t y = 0; y < Height; ++y)
                    std::memcpy(to.Row(y), from.Row(y), std::size_t(Width) * sizeof(uint32_t));
                benchmark::ClobberMemory();
            }));
    }
    blitRatio = times.ours / times.floor;
    state.counters["ratio"] = blitRatio;
}
BENCHMARK(BM_SurfaceBlitVsMemcpy)->UseManualTime();

void BM_SurfaceTextVsBlitOfItsArea(benchmark::State& state)
{
    CSurface surface, background;
    if (!surface.CreateOffscreen(Width, Height, 8) || !background.CreateOffscreen(Width, Height, 8)) {
        state.SkipWithError("no surface");
        return;
    }
    FillPattern(background);
    surface.Blit(background, 0, 0, 0, 0, Width, Height);
    CFont* font = surface.CurrentFont();
    if (!font->IsMade()) {
        state.SkipWithError("no font");
        return;
    }
    const int32_t x = 10, y = 20;
    const int32_t w = font->StringWidth(TextLine);
    const int32_t h = font->LineHeight();
    surface.SetColor(0);
    surface.DrawString(x, y, TextLine); // the first time renders the glyphs

    PairTimes times;
    for (auto _ : state) {
        const double seconds = TimePair(
            times,
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    surface.DrawString(x, y, TextLine);
                    benchmark::ClobberMemory();
                }
            },
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    surface.Blit(background, x, y, x, y, w, h);
                    benchmark::ClobberMemory();
                }
            });
        state.SetIterationTime(seconds / Batch);
    }
    textRatio = times.ours / times.floor;
    state.counters["ratio"] = textRatio;
    state.counters["width"] = w;
    state.counters["height"] = h;
}
BENCHMARK(BM_SurfaceTextVsBlitOfItsArea)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv))
        return 1;
    std::printf("\nCSurface::FillRect 400x300 / memset of the rows: ratio %.2f (target <= 1.5)\n", fillRatio);
    std::printf("CSurface::Blit 400x300 / memcpy of the rows: ratio %.2f (target <= 1.3)\n", blitRatio);
    std::printf(
        "CSurface::DrawString, 40 characters, glyphs cached / Blit of its area: ratio %.2f (target <= 4)\n",
        textRatio);
    return 0;
}
