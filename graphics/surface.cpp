/*
 * Gives a surface its pixels, from an offscreen bitmap or a window's buffer, or only a size when
 * it stands for the display, and hands areas of a window to its presenter. Sizes and coordinates
 * are held in units and Scaled turns them into buffer pixels, so a set-up method must store the
 * scale before it converts anything. Set-up starts from the state Release leaves, except when a
 * window is attached again.
 */
#include "graphics/surface.h"

#include "foundation/report_error.h"
#include "graphics/palette.h"
#include "platform/display.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

uint16_t ToSize16(int32_t value) { return static_cast<uint16_t>(std::clamp<int32_t>(value, 0, UINT16_MAX)); }

} // namespace

void CSurface::TakeSharedPalette() { palette = &CPalette::SharedPalette(); }

bool CSurface::CreateOffscreen(uint16_t newWidth, uint16_t newHeight, uint16_t newDepth)
{
    Release();
    width = newWidth;
    height = newHeight;
    depth = newDepth;
    // Release has just put the scale back to 1, so it must be set before Scaled sizes the bitmap:
    // 100 x 50 units at scale 2 take 200 x 100 pixels.
    scale = DisplayScale();
    // The store computes the size in 64 bits and refuses more than its cap,
    // so even 65535 x 65535 is a clean refusal.
    if (!bitmap.Create(Scaled(width), Scaled(height))) {
        char message[80];
        std::snprintf(message, sizeof message, "Could not create bitmap of (%hd,%hd,%hd).",
            static_cast<short>(width), static_cast<short>(height), static_cast<short>(depth));
        ReportError(ErrSet, message);
        Release();
        return false;
    }
    kind = Kind::Offscreen;
    context.SetTarget(bitmap.Buffer());
    context.SetColor(colorValue);
    TakeSharedPalette();
    return true;
}

void CSurface::AttachWindow(const PixelBuffer& windowPixels, uint16_t newWidth, uint16_t newHeight,
    uint16_t newDepth, const WindowPresenter& newPresenter)
{
    // A surface that is already a window skips the release, so its colour and font survive a new
    // buffer or size.
    if (kind != Kind::Window)
        Release();
    kind = Kind::Window;
    width = newWidth;
    height = newHeight;
    depth = newDepth;
    scale = DisplayScale();
    presenter = newPresenter;
    // Drawing stops at whichever ends first, the recorded size or the pixels.
    PixelBuffer target = windowPixels;
    if (target.pixels) {
        // A negative size counts as 0. At scale 2 a width of 100 units allows 200 pixels: a
        // 180-pixel buffer stays at 180, a 250-pixel one is cut to 200.
        target.width = std::min<int32_t>(std::max<int32_t>(target.width, 0), Scaled(width));
        target.height = std::min<int32_t>(std::max<int32_t>(target.height, 0), Scaled(height));
    }
    context.SetTarget(target);
    context.SetColor(colorValue);
    TakeSharedPalette();
    RealizePalette();
}

bool CSurface::OpenDisplay()
{
    Release();
    // Without a video driver the query answers a fixed mode, so there is
    // always a display to measure and "Could not create screen DC." never
    // arises here.
    const DisplayMode mode = QueryDisplayMode();
    kind = Kind::Display;
    scale = DisplayScale();
    // The mode is in pixels, the surface in units: 1920 at scale 2 becomes 960.
    width = ToSize16(mode.width / scale);
    height = ToSize16(mode.height / scale);
    depth = ToSize16(mode.depth); // bits per pixel; one plane
    return true;
}

void CSurface::Release()
{
    // The context lets go of the pixels before the bitmap that owns them is released.
    context.SetTarget({});
    bitmap.Release();
    presenter = {};
    kind = Kind::Empty;
    width = height = depth = 0;
    scale = 1;
    colorNumber = 0;
    colorValue = StandardColorValue(0);
    context.SetColor(colorValue);
    currentFont = nullptr;
    palette = nullptr;
}

void CSurface::SetColor(uint16_t number)
{
    const uint32_t value = StandardColorValue(number);
    if (value == colorValue)
        return;
    colorNumber = StandardColorIndex(number);
    colorValue = value;
    context.SetColor(value);
}

int32_t CSurface::Scaled(int64_t units) const
{
    return static_cast<int32_t>(std::clamp<int64_t>(units * scale, INT32_MIN, INT32_MAX));
}

PixelRect CSurface::ToPixels(const PixelRect& box) const
{
    return { Scaled(box.x), Scaled(box.y), Scaled(box.w), Scaled(box.h) };
}

void CSurface::PutPixel(int32_t x, int32_t y, uint32_t rgb)
{
    if (scale == 1) {
        context.SetPixel(x, y, rgb & 0x00FFFFFF);
        return;
    }
    // One unit covers a scale x scale block: at scale 2, (3, 4) fills columns 6 to 7 and rows 8 to
    // 9.
    for (int32_t dy = 0; dy < scale; ++dy)
        for (int32_t dx = 0; dx < scale; ++dx)
            context.SetPixel(Scaled(x) + dx, Scaled(y) + dy, rgb & 0x00FFFFFF);
}

bool CSurface::Present(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (kind != Kind::Window || !presenter.present)
        return false;
    const PixelBuffer& pixels = GetPixels();
    const PixelRect shown = ToPixels({ x, y, w, h });
    const int64_t left = std::max<int64_t>(shown.x, 0);
    const int64_t top = std::max<int64_t>(shown.y, 0);
    // Scaled may have clamped to INT32_MAX, so the sum is made in 64 bits. At scale 2, x = -5 and
    // w = 10 give -10 to 10, cut to 0 to 10.
    const int64_t right = std::min<int64_t>(int64_t(shown.x) + shown.w, pixels.width);
    const int64_t bottom = std::min<int64_t>(int64_t(shown.y) + shown.h, pixels.height);
    if (right <= left || bottom <= top)
        return false;
    const PixelRect box = { int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top) };
    return presenter.present(presenter.window, box);
}
