/*
 * Copies rectangles of pixels into the target, either from another 32-bit buffer or from 8-bit
 * indices through a colour table. Both paths first trim the area in 64 bits with the same run
 * clipper, then walk the remaining rows without further bounds checks.
 */
#include "platform/draw_context.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Narrows the run [at, at + length) to [low, high) and moves the matching
// run of the other area by the same amount.
void ClipRun(int64_t& at, int64_t& other, int64_t& length, int64_t low, int64_t high)
{
    // Neither cut can lengthen the run, but a run wholly outside ends with a length of 0 or less,
    // so callers test it before drawing.
    if (at < low) {
        const int64_t cut = low - at;
        at = low;
        other += cut;
        length -= cut;
    }
    if (at + length > high)
        length = high - at;
}

void OrRow(uint32_t* destination, const uint32_t* source, std::size_t count, bool backwards)
{
    if (backwards) {
        for (std::size_t i = count; i-- > 0;)
            destination[i] |= source[i];
    } else {
        for (std::size_t i = 0; i < count; ++i)
            destination[i] |= source[i];
    }
}

} // namespace

void DrawContext::Blit(const PixelBuffer& source, int32_t sourceX, int32_t sourceY, int32_t destX,
    int32_t destY, int32_t width, int32_t height, BlitMode mode)
{
    int64_t sx = sourceX, sy = sourceY, dx = destX, dy = destY, w = width, h = height;
    // With clip.x 0, destX -3, sourceX 5 and width 10, this leaves dx 0, sx 8 and w 7.
    ClipRun(dx, sx, w, clip.x, int64_t(clip.x) + clip.w);
    ClipRun(dy, sy, h, clip.y, int64_t(clip.y) + clip.h);
    // Handled before the source is examined, so neither a null source nor its size limits the
    // whitening.
    if (mode == BlitMode::Whiteness) {
        if (w > 0 && h > 0)
            for (int64_t y = dy; y < dy + h; ++y)
                std::fill_n(target.Row(int32_t(y)) + dx, w, PixelWhite);
        return;
    }
    if (mode != BlitMode::Copy && mode != BlitMode::Or)
        return;
    if (!source.pixels)
        return;
    ClipRun(sx, dx, w, 0, source.width);
    ClipRun(sy, dy, h, 0, source.height);
    if (w <= 0 || h <= 0)
        return;

    // When both areas share memory, walk away from the overlap.
    const uint32_t* firstSource = source.Row(int32_t(sy)) + sx;
    uint32_t* firstDestination = target.Row(int32_t(dy)) + dx;
    // std::greater orders even pointers into unrelated buffers. Row order protects rows not yet
    // read; within a row memmove copes with overlap itself, while OrRow needs the direction.
    const bool backwards = std::greater<const uint32_t*>()(firstDestination, firstSource);
    for (int64_t row = 0; row < h; ++row) {
        const int64_t r = backwards ? h - 1 - row : row;
        const uint32_t* from = source.Row(int32_t(sy + r)) + sx;
        uint32_t* to = target.Row(int32_t(dy + r)) + dx;
        if (mode == BlitMode::Copy)
            std::memmove(to, from, std::size_t(w) * sizeof(uint32_t));
        else
            OrRow(to, from, std::size_t(w), backwards);
    }
}

void DrawContext::DrawIndexed(int32_t destX, int32_t destY, const IndexedPixels& image)
{
    if (!image.indices)
        return;
    int64_t sx = 0, sy = 0, dx = destX, dy = destY, w = image.width, h = image.height;
    ClipRun(dx, sx, w, clip.x, int64_t(clip.x) + clip.w);
    ClipRun(dy, sy, h, clip.y, int64_t(clip.y) + clip.h);
    if (w <= 0 || h <= 0)
        return;

    // Zeroed and covering every 8-bit index, so the pixel loop needs no range check: with 16
    // colours, index 200 gives 0.
    uint32_t lookup[256] = {};
    const uint32_t known = image.colors ? std::min<uint32_t>(image.colorCount, 256) : 0;
    for (uint32_t i = 0; i < known; ++i)
        lookup[i] = image.colors[i];

    for (int64_t row = 0; row < h; ++row) {
        const uint8_t* from = image.indices + std::size_t(sy + row) * image.stride + std::size_t(sx);
        uint32_t* to = target.Row(int32_t(dy + row)) + dx;
        for (int64_t x = 0; x < w; ++x)
            to[x] = lookup[from[x]];
    }
}
