#pragma once

#include "platform/pixel_buffer.h"

#include <cstddef>
#include <cstdint>

// The drawing device: our own deterministic rasteriser over a 32-bit XRGB
// pixel buffer, standing in for a GDI device context. Every operation clips
// to the clip box (never larger than the buffer) and computes in 64 bits, so
// no coordinate, however large, reads or writes outside a buffer.
//
// End points follow GDI: DrawLine sets both end points, LineTo and Polyline
// leave out the last one; Ellipse and Arc stay inside left .. right - 1 and
// top .. bottom - 1.

struct PixelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

enum class BlitMode : int {
    Copy = 0, // the source
    Or = 1, // source OR destination
    Whiteness = 2, // the destination area painted white; the source is not read
};

constexpr uint32_t PixelWhite = 0x00FFFFFF;

// An 8-bit image with its colour table, for DrawIndexed: height rows of
// stride bytes, each starting with width indices. An index at or beyond
// colorCount (or any index, without colours) shows as colour 0, black.
struct IndexedPixels {
    const uint8_t* indices = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::size_t stride = 0; // bytes from one row to the next
    const uint32_t* colors = nullptr; // XRGB, colorCount entries
    uint32_t colorCount = 0;
};

class DrawContext {
public:
    // Ellipses and arcs wider or taller than this draw nothing.
    static constexpr int64_t MaxEllipseDiameter = int64_t(1) << 19;

    DrawContext() = default;
    explicit DrawContext(const PixelBuffer& pixels) { SetTarget(pixels); }

    // The clip box becomes the whole buffer and the current position (0, 0).
    void SetTarget(const PixelBuffer& target);
    const PixelBuffer& GetTarget() const { return target; }

    // Drawing is limited to the box, intersected with the buffer.
    void SetClip(const PixelRect& box);
    void ResetClip();
    const PixelRect& GetClip() const { return clip; }

    // The pen and brush colour (XRGB) of every primitive but SetPixel.
    void SetColor(uint32_t xrgb) { color = xrgb; }
    uint32_t GetColor() const { return color; }

    void SetPixel(int32_t x, int32_t y, uint32_t xrgb);

    // A one-pixel line with both end points set.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    // GDI's current position: LineTo draws from it to (x, y) without that
    // last pixel, then moves it there.
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    PixelPoint GetPosition() const { return position; }

    // Exactly the box's pixels; nothing for a width or height of 0 or less.
    void FillRect(const PixelRect& box);

    // The closed polygon: its inside filled with the alternate (even-odd)
    // rule, sampled at pixel centres, and its edge drawn through every
    // vertex. Fewer than 2 points draw nothing. False, with nothing drawn,
    // when the working storage cannot be had.
    bool Polygon(const PixelPoint* points, std::size_t count);

    // Connected segments through the points, not closed, without the very
    // last pixel. The current position is not used or changed.
    void Polyline(const PixelPoint* points, std::size_t count);

    // The ellipse of the box, filled and outlined in the current colour. As
    // in GDI the right and bottom bounds are excluded: the figure covers
    // left .. right - 1 and top .. bottom - 1 and touches all four sides.
    // Swapped bounds are put in order; an empty box draws nothing.
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // The outline of the same ellipse from the radial through (xStart,
    // yStart) counter-clockwise (as seen on the screen) to the radial
    // through (xEnd, yEnd); equal points draw the whole outline.
    void Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
        int32_t xEnd, int32_t yEnd);

    // Copies a width x height area from the source's (sourceX, sourceY) to
    // (destX, destY). Both areas are clipped, the source to its buffer and
    // the destination to the clip box, each cut shifting the other to match.
    // Source and destination may be the same buffer, overlapping.
    void Blit(const PixelBuffer& source, int32_t sourceX, int32_t sourceY, int32_t destX, int32_t destY,
        int32_t width, int32_t height, BlitMode mode);

    // The whole indexed image with its top-left corner at (destX, destY).
    void DrawIndexed(int32_t destX, int32_t destY, const IndexedPixels& image);

private:
    bool IsInClip(int64_t x, int64_t y) const
    {
        return x >= clip.x && x < int64_t(clip.x) + clip.w && y >= clip.y && y < int64_t(clip.y) + clip.h;
    }
    void Plot(int64_t x, int64_t y)
    {
        if (IsInClip(x, y))
            target.Row(int32_t(y))[x] = color;
    }
    void FillSpan(int64_t y, int64_t x1, int64_t x2); // x1 .. x2 inclusive, either order
    void Segment(int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool includeLast);
    bool FillPolygon(const PixelPoint* points, std::size_t count);
    // One pass of the even-odd fill, sampling each row at its pixels'
    // centres (y + 0.5) or on the whole coordinates the lines are drawn on.
    void FillPolygonRows(const PixelPoint* points, std::size_t count, int64_t* crossings, bool atCentres);
    void EllipseFigure(int32_t left, int32_t top, int32_t right, int32_t bottom, bool fill,
        const PixelPoint* start, const PixelPoint* end);

    PixelBuffer target;
    PixelRect clip;
    uint32_t color = 0;
    PixelPoint position;
};

// Pixels owned for an off-screen surface, zeroed (black) when made. The
// store refuses negative sizes and more than MaxBytes; the size is computed
// in 64 bits, so no product wraps. An area of 0 holds no pixels.
class PixelStore {
public:
    static constexpr uint64_t MaxBytes = uint64_t(256) << 20;

    PixelStore() = default;
    ~PixelStore() { Release(); }
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;

    // False when refused or out of memory; the store is then empty.
    bool Create(int32_t width, int32_t height);
    void Release();
    const PixelBuffer& Buffer() const { return buffer; }

private:
    PixelBuffer buffer;
};
