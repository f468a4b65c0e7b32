#pragma once

#include <cstdint>

// The display's resolution and bits per pixel, as a display surface reports
// them. Where no display can be opened (no video driver, a headless run)
// the answer is a fixed 1024 x 768 x 32 and isMeasured is false.
struct DisplayMode {
    int32_t width = 1024;
    int32_t height = 768;
    int32_t depth = 32;
    bool isMeasured = false;
};

DisplayMode QueryDisplayMode();

// Pixels per description unit (descriptions are written for 96 dpi), read
// once: ORVANE_SCALE, else GDK_SCALE, else the X resource Xft.dpi / 96
// rounded to a whole number, else 1. A variable that is empty or not a
// whole number from 1 to LargestDisplayScale is passed over. Windows,
// surfaces and fonts multiply their sizes by it; the pointer is read back
// divided by it.
constexpr int32_t LargestDisplayScale = 8;
int32_t DisplayScale();
// Replaces the scale for what is made from now on (tests of the scaled
// drawing; a program takes the desktop's).
void SetDisplayScale(int32_t scale);

// A length or position in description units as the display's pixels, and a
// pixel position back in units (rounded down, so a unit's pixels all map to
// it).
int32_t UnitsToPixels(int32_t units);
int32_t PixelsToUnits(int32_t pixels);
