#pragma once

#include "platform/pixel_buffer.h"

#include <cstdint>

// The framework's sixteen colours. Controls name colours by number; every
// number goes through StandardColorIndex, which keeps its low four bits, so a
// description that carries a larger number in a colour key still names one
// of the sixteen (as narrower fields keep the low bits everywhere else).

struct RgbColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

constexpr uint32_t StandardColorCount = 16;
extern const RgbColor StandardColors[StandardColorCount];

constexpr uint16_t StandardColorIndex(uint32_t colorNumber)
{
    return static_cast<uint16_t>(colorNumber & (StandardColorCount - 1));
}

// A colour as surfaces draw it. The display is true colour, so a
// palette-relative colour is the exact RGB value, 0x00RRGGBB.
constexpr uint32_t PaletteRgb(uint8_t red, uint8_t green, uint8_t blue) { return PixelRgb(red, green, blue); }

// The drawn value of a colour number.
uint32_t StandardColorValue(uint32_t colorNumber);
