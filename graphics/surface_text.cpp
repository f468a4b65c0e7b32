#include "graphics/surface.h"

#include <algorithm>

namespace {

PixelRect Intersect(const PixelRect& a, const PixelRect& b)
{
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
    if (right <= left || bottom <= top)
        return {};
    return { int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top) };
}

} // namespace

// Text without style codes is one run in the current font; styled text is
// drawn run by run, each run in a temporary font made from the current
// font's description with the codes before it applied.
bool CSurface::DrawString(int32_t x, int32_t y, const char* text)
{
    return CurrentFont()->DrawString(
        GetPixels(), context.GetClip(), Scaled(x), Scaled(y), text ? text : "", colorValue);
}

// Text that fits is drawn directly. Text that does not is drawn with the
// box (at most as large as the text) as an extra clip: glyphs blend over the
// pixels already there, so this gives the pixels that drawing into a copy of
// the area and copying it back would give, without the copies.
bool CSurface::DrawStringClipped(int32_t x, int32_t y, int32_t w, int32_t h, const char* text)
{
    if (!text)
        text = "";
    CFont* font = CurrentFont();
    const int32_t textWidth = font->StringWidth(text);
    const int32_t textHeight = font->LineHeight();
    if (textWidth <= w && textHeight <= h)
        return DrawString(x, y, text);

    const PixelRect box = { x, y, std::min(w, textWidth), std::min(h, textHeight) };
    if (box.w <= 0 || box.h <= 0)
        return true;
    const PixelRect clip = Intersect(ToPixels(box), context.GetClip());
    if (clip.w <= 0 || clip.h <= 0)
        return true;
    return font->DrawString(GetPixels(), clip, Scaled(x), Scaled(y), text, colorValue);
}

void CSurface::DrawRunClipped(int32_t x, int32_t y, const char* text, uint32_t count, const PixelRect& box)
{
    const PixelRect clip = Intersect(ToPixels(box), context.GetClip());
    if (!text || count == 0 || clip.w <= 0 || clip.h <= 0)
        return;
    CurrentFont()->DrawRun(GetPixels(), clip, Scaled(x), Scaled(y), text, count, colorValue);
}
