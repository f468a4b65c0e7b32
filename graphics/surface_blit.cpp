#include "graphics/surface.h"

#include "graphics/image.h"
#include "graphics/palette.h"

#include <algorithm>

void CSurface::Blit(const CSurface& source, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w,
    int32_t h, BlitMode mode)
{
    // The device clips the destination to this surface and the source to
    // its pixels, moving the other area along with each cut; modes other
    // than copy, OR and whiteness copy nothing.
    context.Blit(source.GetPixels(), sx, sy, dx, dy, w, h, mode);
}

bool CSurface::LoadImage(const CImage& image)
{
    if (!image.GetPixels() || image.GetWidth() == 0 || image.GetHeight() == 0)
        return false;
    if (!CreateOffscreen(image.GetWidth(), image.GetHeight(), 8))
        return false;

    // Each colour of the map takes its place in the shared palette; the
    // answers do not matter on a true-colour display.
    const uint16_t colorCount = std::min<uint16_t>(image.GetColorCount(), 256);
    uint32_t colors[256] = {};
    for (uint16_t i = 0; i < colorCount; ++i) {
        palette->FindOrAddColor(image.GetRed()[i], image.GetGreen()[i], image.GetBlue()[i], 8, 8, 8);
        colors[i] = PaletteRgb(image.GetRed()[i], image.GetGreen()[i], image.GetBlue()[i]);
    }

    // One transfer of all rows; the device needs no row padding.
    IndexedPixels indexed;
    indexed.indices = image.GetPixels();
    indexed.width = image.GetWidth();
    indexed.height = image.GetHeight();
    indexed.stride = image.GetWidth();
    indexed.colors = colors;
    indexed.colorCount = colorCount;
    RealizePalette();
    context.DrawIndexed(0, 0, indexed);
    return true;
}
