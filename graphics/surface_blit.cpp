#include "graphics/surface.h"

#include "graphics/image.h"
#include "graphics/palette.h"

#include <algorithm>
#include <vector>

void CSurface::Blit(const CSurface& source, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w,
    int32_t h, BlitMode mode)
{
    // The device clips the destination to this surface and the source to
    // its pixels, moving the other area along with each cut; modes other
    // than copy, OR and whiteness copy nothing.
    context.Blit(source.GetPixels(), source.Scaled(sx), source.Scaled(sy), Scaled(dx), Scaled(dy), Scaled(w),
        Scaled(h), mode);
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

    // One transfer of all rows; the device needs no row padding. Scaled, each
    // image pixel becomes its square of pixels.
    IndexedPixels indexed;
    indexed.indices = image.GetPixels();
    indexed.width = image.GetWidth();
    indexed.height = image.GetHeight();
    indexed.stride = image.GetWidth();
    indexed.colors = colors;
    indexed.colorCount = colorCount;
    std::vector<uint8_t> enlarged;
    if (scale > 1) {
        indexed.width = Scaled(image.GetWidth());
        indexed.height = Scaled(image.GetHeight());
        indexed.stride = std::size_t(indexed.width);
        enlarged.resize(indexed.stride * std::size_t(indexed.height));
        for (int32_t y = 0; y < indexed.height; ++y)
            for (int32_t x = 0; x < indexed.width; ++x)
                enlarged[std::size_t(y) * indexed.stride + std::size_t(x)]
                    = image.GetPixels()[std::size_t(y / scale) * image.GetWidth() + std::size_t(x / scale)];
        indexed.indices = enlarged.data();
    }
    RealizePalette();
    context.DrawIndexed(0, 0, indexed);
    return true;
}
