#include "platform/draw_context.h"

#include "foundation/heap.h"

#include <algorithm>
#include <cstring>

namespace {

// Sets count pixels to the colour. A few pixels are stored one by one, the
// rest doubled with memcpy, which runs at memory speed where a plain loop
// would not be vectorised.
void FillPixels(uint32_t* pixels, std::size_t count, uint32_t color)
{
    const uint32_t low = color & 0xFF;
    if (color == low * 0x01010101u) {
        std::memset(pixels, int(low), count * sizeof(uint32_t));
        return;
    }
    std::size_t done = std::min<std::size_t>(count, 16);
    std::fill_n(pixels, done, color);
    while (done < count) {
        const std::size_t step = std::min(done, count - done);
        std::memcpy(pixels + done, pixels, step * sizeof(uint32_t));
        done += step;
    }
}

} // namespace

void DrawContext::SetTarget(const PixelBuffer& buffer)
{
    target = buffer;
    if (!target.pixels || target.width < 0 || target.height < 0) {
        target.width = 0;
        target.height = 0;
    }
    ResetClip();
    position = {};
}

void DrawContext::ResetClip() { clip = { 0, 0, target.width, target.height }; }

void DrawContext::SetClip(const PixelRect& box)
{
    const int64_t left = std::max<int64_t>(box.x, 0);
    const int64_t top = std::max<int64_t>(box.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(box.x) + box.w, target.width);
    const int64_t bottom = std::min<int64_t>(int64_t(box.y) + box.h, target.height);
    if (right <= left || bottom <= top) {
        clip = { 0, 0, 0, 0 };
        return;
    }
    clip = { int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top) };
}

void DrawContext::SetPixel(int32_t x, int32_t y, uint32_t xrgb)
{
    if (IsInClip(x, y))
        target.Row(y)[x] = xrgb;
}

void DrawContext::FillSpan(int64_t y, int64_t x1, int64_t x2)
{
    if (y < clip.y || y >= int64_t(clip.y) + clip.h)
        return;
    const int64_t left = std::max<int64_t>(std::min(x1, x2), clip.x);
    const int64_t right = std::min<int64_t>(std::max(x1, x2), int64_t(clip.x) + clip.w - 1);
    if (left > right)
        return;
    FillPixels(target.Row(int32_t(y)) + left, std::size_t(right - left + 1), color);
}

void DrawContext::FillRect(const PixelRect& box)
{
    if (box.w <= 0 || box.h <= 0)
        return;
    const int64_t left = std::max<int64_t>(box.x, clip.x);
    const int64_t top = std::max<int64_t>(box.y, clip.y);
    const int64_t right = std::min<int64_t>(int64_t(box.x) + box.w, int64_t(clip.x) + clip.w);
    const int64_t bottom = std::min<int64_t>(int64_t(box.y) + box.h, int64_t(clip.y) + clip.h);
    if (left >= right || top >= bottom)
        return;
    // The first row is filled, the others copied from it.
    const std::size_t count = std::size_t(right - left);
    const uint32_t* first = target.Row(int32_t(top)) + left;
    FillPixels(target.Row(int32_t(top)) + left, count, color);
    for (int64_t y = top + 1; y < bottom; ++y)
        std::memcpy(target.Row(int32_t(y)) + left, first, count * sizeof(uint32_t));
}

// Step i of n along the major axis moves round(i * minorDelta / n) along the
// minor one, halves rounded away from the start. Only the steps that fall
// inside the clip box on the major axis are walked, so even a line between
// the far ends of the 32-bit range costs no more than the box is wide.
void DrawContext::Segment(int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool includeLast)
{
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    const uint64_t adx = uint64_t(dx < 0 ? -dx : dx);
    const uint64_t ady = uint64_t(dy < 0 ? -dy : dy);
    const uint64_t steps = std::max(adx, ady);
    if (steps == 0) {
        if (includeLast)
            Plot(x1, y1);
        return;
    }
    if (clip.w <= 0 || clip.h <= 0)
        return;
    const uint64_t lastStep = includeLast ? steps : steps - 1;
    // Rows and columns, which outlines and bevels are made of, without the
    // stepping: the same pixels.
    if (dy == 0) {
        FillSpan(y1, x1, x1 + (dx < 0 ? -1 : 1) * int64_t(lastStep));
        return;
    }
    if (dx == 0) {
        if (x1 < clip.x || x1 >= int64_t(clip.x) + clip.w)
            return;
        const int64_t end = y1 + (dy < 0 ? -1 : 1) * int64_t(lastStep);
        const int64_t top = std::max<int64_t>(std::min(y1, end), clip.y);
        const int64_t bottom = std::min<int64_t>(std::max(y1, end), int64_t(clip.y) + clip.h - 1);
        for (int64_t y = top; y <= bottom; ++y)
            target.Row(int32_t(y))[x1] = color;
        return;
    }

    const bool xMajor = adx >= ady;
    const int64_t majorStart = xMajor ? x1 : y1;
    const int64_t minorStart = xMajor ? y1 : x1;
    const int64_t majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const uint64_t minorDelta = xMajor ? ady : adx;
    const int64_t low = xMajor ? clip.x : clip.y;
    const int64_t high = low + (xMajor ? clip.w : clip.h) - 1;

    int64_t first = majorSign > 0 ? low - majorStart : majorStart - high;
    int64_t last = majorSign > 0 ? high - majorStart : majorStart - low;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, int64_t(lastStep));
    if (first > last)
        return;

    // Both factors are below 2^32, so the product fits 64 bits.
    const uint64_t start = uint64_t(first) * minorDelta;
    uint64_t quotient = start / steps;
    uint64_t remainder = start % steps;
    for (int64_t i = first; i <= last; ++i) {
        const int64_t offset = int64_t(quotient + (2 * remainder >= steps ? 1 : 0));
        const int64_t major = majorStart + majorSign * i;
        const int64_t minor = minorStart + minorSign * offset;
        if (xMajor)
            Plot(major, minor);
        else
            Plot(minor, major);
        remainder += minorDelta;
        if (remainder >= steps) {
            remainder -= steps;
            ++quotient;
        }
    }
}

void DrawContext::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { Segment(x1, y1, x2, y2, true); }

void DrawContext::MoveTo(int32_t x, int32_t y) { position = { x, y }; }

void DrawContext::LineTo(int32_t x, int32_t y)
{
    Segment(position.x, position.y, x, y, false);
    position = { x, y };
}

void DrawContext::Polyline(const PixelPoint* points, std::size_t count)
{
    if (!points || count < 2)
        return;
    for (std::size_t i = 0; i + 1 < count; ++i)
        Segment(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, false);
}

bool PixelStore::Create(int32_t width, int32_t height)
{
    Release();
    if (width < 0 || height < 0)
        return false;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * sizeof(uint32_t);
    if (bytes > MaxBytes)
        return false;
    if (bytes == 0)
        return true;
    auto* pixels = static_cast<uint32_t*>(HeapAllocateZeroed(std::size_t(bytes)));
    if (!pixels)
        return false;
    buffer = { pixels, width, height, std::size_t(width) };
    return true;
}

void PixelStore::Release()
{
    HeapRelease(buffer.pixels);
    buffer = {};
}
