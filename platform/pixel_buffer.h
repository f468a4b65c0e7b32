#pragma once

#include <cstddef>
#include <cstdint>

// A 32-bit XRGB pixel buffer (0x00RRGGBB per pixel) that drawing code writes
// into. The buffer does not own its pixels: an off-screen surface or a
// window surface does.
struct PixelBuffer {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::size_t stride = 0; // pixels from one row to the next

    uint32_t* Row(int32_t y) const { return pixels + std::size_t(y) * stride; }
};

// A box x, y, w, h covering x .. x + w - 1 and y .. y + h - 1.
struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

constexpr uint32_t PixelRgb(uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
