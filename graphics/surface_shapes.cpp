#include "graphics/surface.h"

#include "foundation/heap.h"
#include "graphics/vertex_list.h"

#include <algorithm>

namespace {

// Box corners are summed in 64 bits and brought back into the device's
// range; the device clips whatever lies outside the surface.
int32_t ToCoordinate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t LastOf(int32_t start, int32_t size) { return ToCoordinate(int64_t(start) + size - 1); }

// The list's points in the device's form, multiplied by the scale, in a
// heap block the caller releases; null when the block cannot be had.
PixelPoint* CopyPoints(const CVertexList& vertices, int32_t scale)
{
    const uint32_t count = vertices.Count();
    auto* points = static_cast<PixelPoint*>(HeapAllocate(std::size_t(count) * sizeof(PixelPoint)));
    if (!points)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const CVertex vertex = vertices.At(i);
        points[i] = { ToCoordinate(int64_t(vertex.x) * scale), ToCoordinate(int64_t(vertex.y) * scale) };
    }
    return points;
}

} // namespace

// A line along a row or a column is its box of pixels; any other is the
// thin line at each offset of the square, a band without gaps.
void CSurface::ScaledLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    if (x1 == x2 || y1 == y2) {
        const int64_t left = std::min(x1, x2), top = std::min(y1, y2);
        context.FillRect({ Scaled(left), Scaled(top), Scaled(std::max(x1, x2) - left + 1),
            Scaled(std::max(y1, y2) - top + 1) });
        return;
    }
    for (int32_t dy = 0; dy < scale; ++dy)
        for (int32_t dx = 0; dx < scale; ++dx)
            context.DrawLine(ToCoordinate(int64_t(Scaled(x1)) + dx), ToCoordinate(int64_t(Scaled(y1)) + dy),
                ToCoordinate(int64_t(Scaled(x2)) + dx), ToCoordinate(int64_t(Scaled(y2)) + dy));
}

void CSurface::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (scale == 1)
        context.DrawLine(x1, y1, x2, y2);
    else
        ScaledLine(x1, y1, x2, y2);
}

void CSurface::DrawRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // An empty box has no pixels to outline; drawing its four lines would
    // put ink left of or above it.
    if (w <= 0 || h <= 0)
        return;
    const int32_t right = LastOf(x, w);
    const int32_t bottom = LastOf(y, h);
    DrawLine(x, y, right, y);
    DrawLine(right, y, right, bottom);
    DrawLine(right, bottom, x, bottom);
    DrawLine(x, bottom, x, y);
}

void CSurface::FillRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    context.FillRect(ToPixels({ x, y, w, h }));
}

// Scaled, the inside is the scaled polygon's and the edge the one-unit
// lines through the vertices.
void CSurface::DrawPolygon(const CVertexList& vertices)
{
    const uint32_t count = vertices.Count();
    if (count == 0)
        return;
    PixelPoint* points = CopyPoints(vertices, scale);
    if (!points)
        return;
    if (context.Polygon(points, count) && scale > 1 && count >= 2) {
        for (uint32_t i = 0; i < count; ++i) {
            const CVertex from = vertices.At(i);
            const CVertex to = vertices.At((i + 1) % count);
            ScaledLine(from.x, from.y, to.x, to.y);
        }
    }
    HeapRelease(points);
}

void CSurface::DrawPolyline(const CVertexList& vertices)
{
    const uint32_t count = vertices.Count();
    if (count < 2)
        return;
    if (scale == 1) {
        PixelPoint* points = CopyPoints(vertices, scale);
        if (!points)
            return;
        context.Polyline(points, count);
        HeapRelease(points);
        return;
    }
    // Scaled, each segment is a one-unit line through both its ends, and the
    // last one stops at the unit before its end, which is left out as at
    // scale 1.
    for (uint32_t i = 0; i + 2 < count; ++i)
        ScaledLine(vertices.At(i).x, vertices.At(i).y, vertices.At(i + 1).x, vertices.At(i + 1).y);
    const CVertex from = vertices.At(count - 2);
    const CVertex to = vertices.At(count - 1);
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    const int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    if (steps == 0)
        return;
    // The unit before the end on the line, rounded to nearest.
    auto before = [steps](int64_t start, int64_t span) {
        const int64_t twice = 2 * span * (steps - 1);
        return start + (twice >= 0 ? (twice + steps) / (2 * steps) : -((-twice + steps) / (2 * steps)));
    };
    ScaledLine(from.x, from.y, before(from.x, dx), before(from.y, dy));
}

// The device puts swapped bounds in order, so an empty or negative box is
// refused here: it would otherwise draw a figure left of or above itself.
void CSurface::FillEllipse(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    context.Ellipse(Scaled(x), Scaled(y), Scaled(LastOf(x, w)), Scaled(LastOf(y, h)));
}

// Scaled, the thin outline of an ellipse smaller by the scale less one,
// drawn at each offset of the square: a ring as thick as the scale.
void CSurface::DrawEllipse(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    const int32_t inset = scale - 1;
    for (int32_t dy = 0; dy < scale; ++dy)
        for (int32_t dx = 0; dx < scale; ++dx) {
            const int32_t left = ToCoordinate(int64_t(Scaled(x)) + dx);
            const int32_t top = ToCoordinate(int64_t(Scaled(y)) + dy);
            const int32_t right = ToCoordinate(int64_t(Scaled(LastOf(x, w))) - inset + dx);
            const int32_t bottom = ToCoordinate(int64_t(Scaled(LastOf(y, h))) - inset + dy);
            // A full arc: it starts and ends on the radial through the box's corner.
            context.Arc(left, top, right, bottom, left, top, left, top);
        }
}
