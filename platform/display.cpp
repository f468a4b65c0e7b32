#include "platform/display.h"

#include <SDL.h>

#include <algorithm>

DisplayMode QueryDisplayMode()
{
    DisplayMode mode;
    // Starting the video subsystem here is balanced below, so a query made
    // before any window exists leaves SDL as it found it.
    const bool wasRunning = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasRunning && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return mode;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        mode.width = desktop.w;
        mode.height = desktop.h;
        // A 32-bit XRGB format counts 24 bits per pixel in SDL; GDI reports
        // the 32 that each pixel takes.
        const int bits = int(SDL_BITSPERPIXEL(desktop.format));
        const int stored = int(SDL_BYTESPERPIXEL(desktop.format)) * 8;
        mode.depth = std::max(bits, stored) > 0 ? std::max(bits, stored) : mode.depth;
        mode.isMeasured = true;
    }
    if (!wasRunning)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return mode;
}
