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

// The list's points in the device's form, in a heap block the caller
// releases; null when the block cannot be had.
PixelPoint* CopyPoints(const CVertexList& vertices)
{
    const uint32_t count = vertices.Count();
    auto* points = static_cast<PixelPoint*>(HeapAllocate(std::size_t(count) * sizeof(PixelPoint)));
    if (!points)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const CVertex vertex = vertices.At(i);
        points[i] = { vertex.x, vertex.y };
    }
    return points;
}

} // namespace

void CSurface::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { context.DrawLine(x1, y1, x2, y2); }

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

void CSurface::FillRect(int32_t x, int32_t y, int32_t w, int32_t h) { context.FillRect({ x, y, w, h }); }

void CSurface::DrawPolygon(const CVertexList& vertices)
{
    if (vertices.Count() == 0)
        return;
    PixelPoint* points = CopyPoints(vertices);
    if (!points)
        return;
    context.Polygon(points, vertices.Count());
    HeapRelease(points);
}

void CSurface::DrawPolyline(const CVertexList& vertices)
{
    if (vertices.Count() < 2)
        return;
    PixelPoint* points = CopyPoints(vertices);
    if (!points)
        return;
    context.Polyline(points, vertices.Count());
    HeapRelease(points);
}

// The device puts swapped bounds in order, so an empty or negative box is
// refused here: it would otherwise draw a figure left of or above itself.
void CSurface::FillEllipse(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    context.Ellipse(x, y, LastOf(x, w), LastOf(y, h));
}

void CSurface::DrawEllipse(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    // A full arc: it starts and ends on the radial through the box's corner.
    context.Arc(x, y, LastOf(x, w), LastOf(y, h), x, y, x, y);
}
