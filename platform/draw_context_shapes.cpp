#include "platform/draw_context.h"

#include "foundation/heap.h"

#include <algorithm>
#include <cmath>

namespace {

// The fill works on vertices within this range, so that its products stay
// inside 64 bits; vertices further out are pulled in for the fill only.
constexpr int64_t FillCoordinateLimit = int64_t(1) << 28;

int64_t LimitForFill(int32_t value)
{
    return std::clamp<int64_t>(value, -FillCoordinateLimit, FillCoordinateLimit);
}

int64_t CeilDiv(int64_t numerator, int64_t denominator) // denominator > 0
{
    const int64_t quotient = numerator / denominator;
    return quotient + (numerator % denominator != 0 && numerator > 0 ? 1 : 0);
}

// Walks the outline of the ellipse inscribed in the inclusive box x0 .. x1,
// y0 .. y1 (an integer midpoint walk that handles even and odd sizes and
// touches all four sides). For each step it reports the row and the two
// symmetric pixels of that row; isNewRow is true on the first, widest visit
// of a row, which is what a fill needs.
template <typename Visit> void WalkEllipse(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Visit visit)
{
    int64_t a = x1 - x0;
    const int64_t b = y1 - y0;
    int64_t b1 = b & 1;
    int64_t dx = 4 * (1 - a) * b * b;
    int64_t dy = 4 * (b1 + 1) * a * a;
    int64_t err = dx + dy + b1 * a * a;
    y0 += (b + 1) / 2;
    y1 = y0 - b1;
    a = 8 * a * a;
    b1 = 8 * b * b;

    bool isNewRow = true;
    do {
        visit(x0, x1, y0, isNewRow);
        visit(x0, x1, y1, isNewRow);
        isNewRow = false;
        const int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += a;
            err += dy;
            isNewRow = true;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += b1;
            err += dx;
        }
    } while (x0 <= x1);

    // Very flat or narrow ellipses end the walk before their tips.
    while (y0 - y1 <= b) {
        visit(x0 - 1, x1 + 1, y0, true);
        visit(x0 - 1, x1 + 1, y1, true);
        ++y0;
        --y1;
    }
}

constexpr double Pi = 3.14159265358979323846;

// Angle of a vector in doubled pixel coordinates, counter-clockwise on the
// screen (y grows downwards, so it is negated).
double ScreenAngle(int64_t doubledX, int64_t doubledY)
{
    return std::atan2(double(-doubledY), double(doubledX));
}

double TurnFrom(double from, double to)
{
    double turn = std::fmod(to - from, 2 * Pi);
    if (turn < 0)
        turn += 2 * Pi;
    return turn;
}

} // namespace

bool DrawContext::FillPolygon(const PixelPoint* points, std::size_t count)
{
    // One crossing per edge at most on each row.
    int64_t local[64];
    int64_t* crossings = local;
    if (count > sizeof local / sizeof local[0]) {
        if (count > SIZE_MAX / sizeof(int64_t))
            return false;
        crossings = static_cast<int64_t*>(HeapAllocate(count * sizeof(int64_t)));
        if (!crossings)
            return false;
    }
    // Every pixel whose centre lies inside, and every pixel whose whole
    // coordinate does: the outline is drawn on whole coordinates, so the
    // second pass makes the fill meet it on every row, without a gap
    // between the two (a hole in a small triangle otherwise).
    FillPolygonRows(points, count, crossings, true);
    FillPolygonRows(points, count, crossings, false);
    if (crossings != local)
        HeapRelease(crossings);
    return true;
}

void DrawContext::FillPolygonRows(
    const PixelPoint* points, std::size_t count, int64_t* crossings, bool atCentres)
{
    int64_t minY = LimitForFill(points[0].y);
    int64_t maxY = minY;
    for (std::size_t i = 1; i < count; ++i) {
        minY = std::min(minY, LimitForFill(points[i].y));
        maxY = std::max(maxY, LimitForFill(points[i].y));
    }
    const int64_t firstRow = std::max<int64_t>(minY, clip.y);
    const int64_t lastRow = std::min<int64_t>(maxY - 1, int64_t(clip.y) + clip.h - 1);
    if (firstRow > lastRow || clip.w <= 0)
        return;

    for (int64_t y = firstRow; y <= lastRow; ++y) {
        // The centre line y + 0.5 never passes through a vertex, so each
        // edge it meets crosses it once; on whole rows the edges are taken
        // half-open (top row in, bottom row out) for the same effect.
        std::size_t found = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const PixelPoint& p = points[i];
            const PixelPoint& q = points[(i + 1) % count];
            int64_t xa = LimitForFill(p.x), ya = LimitForFill(p.y);
            int64_t xb = LimitForFill(q.x), yb = LimitForFill(q.y);
            if (ya == yb)
                continue;
            if (ya > yb) {
                std::swap(xa, xb);
                std::swap(ya, yb);
            }
            if (y < ya || y >= yb)
                continue;
            // The first pixel whose sample point lies at or right of the crossing.
            if (atCentres) {
                const int64_t numerator = (2 * (y - ya) + 1) * (xb - xa) - (yb - ya);
                crossings[found++] = xa + CeilDiv(numerator, 2 * (yb - ya));
            } else {
                crossings[found++] = xa + CeilDiv((y - ya) * (xb - xa), yb - ya);
            }
        }
        std::sort(crossings, crossings + found);
        for (std::size_t k = 0; k + 1 < found; k += 2)
            if (crossings[k] < crossings[k + 1])
                FillSpan(y, crossings[k], crossings[k + 1] - 1);
    }
}

bool DrawContext::Polygon(const PixelPoint* points, std::size_t count)
{
    if (!points || count < 2)
        return true;
    if (count >= 3 && !FillPolygon(points, count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const PixelPoint& p = points[i];
        const PixelPoint& q = points[(i + 1) % count];
        Segment(p.x, p.y, q.x, q.y, false);
    }
    return true;
}

void DrawContext::EllipseFigure(int32_t left, int32_t top, int32_t right, int32_t bottom, bool fill,
    const PixelPoint* start, const PixelPoint* end)
{
    // The inclusive box of the figure.
    const int64_t x0 = std::min(left, right);
    const int64_t y0 = std::min(top, bottom);
    const int64_t x1 = int64_t(std::max(left, right)) - 1;
    const int64_t y1 = int64_t(std::max(top, bottom)) - 1;
    if (x1 < x0 || y1 < y0 || x1 - x0 >= MaxEllipseDiameter || y1 - y0 >= MaxEllipseDiameter)
        return;
    if (x1 < clip.x || y1 < clip.y || x0 >= int64_t(clip.x) + clip.w || y0 >= int64_t(clip.y) + clip.h)
        return;

    if (fill) {
        WalkEllipse(x0, y0, x1, y1, [this](int64_t xa, int64_t xb, int64_t y, bool isNewRow) {
            if (isNewRow)
                FillSpan(y, xa, xb);
        });
        return;
    }

    // Twice the centre, so that it stays on whole numbers.
    const int64_t centreX2 = x0 + x1;
    const int64_t centreY2 = y0 + y1;
    bool isWhole = true;
    double from = 0;
    double sweep = 0;
    if (start && end) {
        from = ScreenAngle(2 * int64_t(start->x) - centreX2, 2 * int64_t(start->y) - centreY2);
        const double to = ScreenAngle(2 * int64_t(end->x) - centreX2, 2 * int64_t(end->y) - centreY2);
        sweep = TurnFrom(from, to);
        isWhole = sweep == 0;
    }
    auto plot = [&](int64_t x, int64_t y) {
        if (isWhole || TurnFrom(from, ScreenAngle(2 * x - centreX2, 2 * y - centreY2)) <= sweep)
            Plot(x, y);
    };
    WalkEllipse(x0, y0, x1, y1, [&](int64_t xa, int64_t xb, int64_t y, bool) {
        plot(xa, y);
        plot(xb, y);
    });
}

void DrawContext::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    EllipseFigure(left, top, right, bottom, true, nullptr, nullptr);
}

void DrawContext::Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart,
    int32_t yStart, int32_t xEnd, int32_t yEnd)
{
    const PixelPoint start { xStart, yStart };
    const PixelPoint end { xEnd, yEnd };
    EllipseFigure(left, top, right, bottom, false, &start, &end);
}
