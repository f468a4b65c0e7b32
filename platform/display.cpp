#include "platform/display.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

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

namespace {

// A whole number from 1 to the largest scale, else nothing.
std::optional<int32_t> ParseScale(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > LargestDisplayScale)
        return std::nullopt;
    return int32_t(value);
}

// The Xft.dpi line of the X server's resources, through the Xlib SDL loads
// for its X11 driver; nothing without a display or the resource.
std::optional<double> ReadXftDpi()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::nullopt;
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (!xlib)
        return std::nullopt;
    using OpenDisplay = void* (*)(const char*);
    using ResourceString = char* (*)(void*);
    using CloseDisplay = int (*)(void*);
    auto open = reinterpret_cast<OpenDisplay>(SDL_LoadFunction(xlib, "XOpenDisplay"));
    auto resources = reinterpret_cast<ResourceString>(SDL_LoadFunction(xlib, "XResourceManagerString"));
    auto close = reinterpret_cast<CloseDisplay>(SDL_LoadFunction(xlib, "XCloseDisplay"));
    void* connection = open && resources && close ? open(display) : nullptr;
    if (!connection)
        return std::nullopt;
    std::optional<double> dpi;
    const char* text = resources(connection);
    static constexpr char Name[] = "Xft.dpi:";
    for (const char* line = text; line && *line;) {
        const char* end = std::strchr(line, '\n');
        if (std::strncmp(line, Name, sizeof Name - 1) == 0) {
            const double value = std::strtod(line + sizeof Name - 1, nullptr);
            if (value > 0)
                dpi = value;
        }
        line = end ? end + 1 : nullptr;
    }
    close(connection);
    return dpi;
}

constexpr double BaseDpi = 96;

int32_t ReadDisplayScale()
{
    for (const char* name : { "ORVANE_SCALE", "GDK_SCALE" })
        if (std::optional<int32_t> scale = ParseScale(std::getenv(name)))
            return *scale;
    if (std::optional<double> dpi = ReadXftDpi())
        return std::clamp<int32_t>(int32_t(std::lround(*dpi / BaseDpi)), 1, LargestDisplayScale);
    return 1;
}

std::optional<int32_t>& KnownScale()
{
    static std::optional<int32_t> scale;
    return scale;
}

} // namespace

int32_t DisplayScale()
{
    std::optional<int32_t>& known = KnownScale();
    if (!known)
        known = ReadDisplayScale();
    return *known;
}

void SetDisplayScale(int32_t scale) { KnownScale() = std::clamp<int32_t>(scale, 1, LargestDisplayScale); }

int32_t UnitsToPixels(int32_t units)
{
    return int32_t(std::clamp<int64_t>(int64_t(units) * DisplayScale(), INT32_MIN, INT32_MAX));
}

int32_t PixelsToUnits(int32_t pixels)
{
    const int32_t scale = DisplayScale();
    const int32_t quotient = pixels / scale;
    return quotient * scale > pixels ? quotient - 1 : quotient;
}
