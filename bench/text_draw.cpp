// Drawing a 40-character line of text once its glyphs are cached, against
// copying the same pixel area row by row with memcpy, measured pairwise in
// one run. The figure to read is the "ratio" counter (text / copy).
#include "graphics/font.h"
#include "platform/font_backend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t BufferWidth = 640;
constexpr int32_t BufferHeight = 40;
constexpr int Batch = 256; // draws (or copies) timed together

const char PlainLine[] = "Quarterly report - final (2).xlsx  84213"; // 40 characters
const char StyledLine[] = "\1Quarterly\1 report - \3final\3 (2).xlsx  84213";

struct Pixels {
    std::vector<uint32_t> store;
    PixelBuffer buffer;

    explicit Pixels(uint32_t fill)
        : store(std::size_t(BufferWidth) * BufferHeight, fill)
    {
        buffer.pixels = store.data();
        buffer.width = BufferWidth;
        buffer.height = BufferHeight;
        buffer.stride = BufferWidth;
    }
};

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The floor: the text's own area (its width by the line height) copied from
// another buffer, one memcpy per row.
double CopyArea(const Pixels& source, Pixels& target, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto start = Clock::now();
    for (int i = 0; i < Batch; ++i) {
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(target.buffer.Row(y + row) + x, source.buffer.Row(y + row) + x, std::size_t(w) * 4);
        benchmark::ClobberMemory();
    }
    return Seconds(start);
}

template <typename Draw> void Paired(benchmark::State& state, const char* line, Draw draw)
{
    CFont font;
    if (!font.IsMade())
        std::abort();
    Pixels background(0xC0C0C0);
    Pixels target(0xC0C0C0);
    PixelRect clip { 0, 0, BufferWidth, BufferHeight };
    const int32_t x = 10, y = 10;
    int32_t w = font.StringWidth(line);
    int32_t h = font.LineHeight();

    draw(font, target, clip, x, y); // the first time renders the glyphs
    uint64_t rendered = FontRasterisedGlyphCount();

    double textTotal = 0;
    double copyTotal = 0;
    for (auto _ : state) {
        copyTotal += CopyArea(background, target, x, y, w, h);
        auto start = Clock::now();
        for (int i = 0; i < Batch; ++i) {
            draw(font, target, clip, x, y);
            benchmark::ClobberMemory();
        }
        double seconds = Seconds(start);
        textTotal += seconds;
        state.SetIterationTime(seconds);
    }
    if (FontRasterisedGlyphCount() != rendered)
        state.SkipWithError("repeated text rendered glyphs again");
    double draws = double(state.iterations()) * Batch;
    state.counters["area_px"] = double(w) * h;
    state.counters["text_ns"] = textTotal * 1e9 / draws;
    state.counters["copy_ns"] = copyTotal * 1e9 / draws;
    state.counters["ratio"] = textTotal / copyTotal;
}

void DrawPlainLine(benchmark::State& state)
{
    Paired(
        state, PlainLine, [](const CFont& font, Pixels& target, const PixelRect& clip, int32_t x, int32_t y) {
            font.DrawRun(target.buffer, clip, x, y, PlainLine, sizeof PlainLine - 1, 0x000000);
        });
}

void DrawStyledLine(benchmark::State& state)
{
    Paired(state, StyledLine,
        [](const CFont& font, Pixels& target, const PixelRect& clip, int32_t x, int32_t y) {
            font.DrawString(target.buffer, clip, x, y, StyledLine, 0x000000);
        });
}

} // namespace

// Each iteration's time is a batch of draws; text_ns and copy_ns are per draw.
BENCHMARK(DrawPlainLine)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(DrawStyledLine)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1);

BENCHMARK_MAIN();
