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
