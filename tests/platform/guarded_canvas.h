#pragma once

// A pixel buffer inside a larger store for the drawing tests: the border
// around it must never change, so a write past an edge of the buffer shows up.

#include "platform/pixel_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The smallest box holding every pixel of the buffer that is not `fill`; w 0
// when none.
inline PixelRect BoundsOfChange(const PixelBuffer& pixels, uint32_t fill)
{
    int32_t left = pixels.width, top = pixels.height, right = -1, bottom = -1;
    for (int32_t y = 0; y < pixels.height; ++y)
        for (int32_t x = 0; x < pixels.width; ++x)
            if (pixels.Row(y)[x] != fill) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return { left, top, right - left + 1, bottom - top + 1 };
}

struct GuardedCanvas {
    static constexpr int32_t Border = 8;
    static constexpr uint32_t White = 0xFFFFFF;
    static constexpr uint32_t Guard = 0x123456;

    int32_t width, height;
    std::vector<uint32_t> store;
    PixelBuffer buffer;

    GuardedCanvas(int32_t w, int32_t h, uint32_t fill = White)
        : width(w)
        , height(h)
        , store(std::size_t(w + 2 * Border) * std::size_t(h + 2 * Border), Guard)
    {
        buffer.stride = std::size_t(w + 2 * Border);
        buffer.pixels = store.data() + Border * buffer.stride + Border;
        buffer.width = w;
        buffer.height = h;
        for (int32_t y = 0; y < h; ++y)
            std::fill(buffer.Row(y), buffer.Row(y) + w, fill);
    }

    PixelRect Whole() const { return { 0, 0, width, height }; }
    uint32_t At(int32_t x, int32_t y) const { return buffer.Row(y)[x]; }

    bool BorderIntact() const
    {
        for (int32_t y = -Border; y < height + Border; ++y)
            for (int32_t x = -Border; x < width + Border; ++x) {
                bool inside = x >= 0 && x < width && y >= 0 && y < height;
                if (!inside && buffer.Row(0)[std::ptrdiff_t(y) * std::ptrdiff_t(buffer.stride) + x] != Guard)
                    return false;
            }
        return true;
    }

    // Whether every pixel is still white.
    bool IsBlank() const { return Changed(White).w == 0; }

    // The box that holds every pixel that is no longer `fill`; w 0 when none.
    PixelRect Changed(uint32_t fill = White) const { return BoundsOfChange(buffer, fill); }
};
