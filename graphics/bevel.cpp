/*
 * Draws the 3-D edges of boxes as straight lines on a surface, in colours the bevel holds. The
 * raised and sunken variants only choose two colours for DrawEdges, which paints the top-left edge
 * and then the bottom-right one, both through EdgeLine. DrawOutline maps a style number to these
 * calls and, for styles 5 and 6, adds edges on the inner box. Edge ends are computed in 64 bits
 * and narrowed only when drawn, so a box near the integer limits cannot overflow.
 */
#include "graphics/bevel.h"

#include "graphics/surface.h"

#include <algorithm>

namespace {

constinit CBevel programBevel;

int32_t ToCoordinate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A horizontal or vertical piece of an edge from the first point to the
// second; a piece whose end lies before its start is empty.
void EdgeLine(CSurface& surface, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    // Tested before clamping: with x = 2147483647 and w = 2 the bottom row would run from
    // 2147483648 to 2147483647, which is empty, yet both ends clamp to the same pixel.
    if (x2 < x1 || y2 < y1)
        return;
    surface.DrawLine(ToCoordinate(x1), ToCoordinate(y1), ToCoordinate(x2), ToCoordinate(y2));
}

} // namespace

CBevel* CurrentBevel = &programBevel;

void CBevel::DrawTopLeft(
    CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colorNumber) const
{
    // Set before the size test, so even an empty box leaves this colour current.
    surface.SetColor(colorNumber);
    if (w <= 0 || h <= 0)
        return;
    // For x = 10, w = 5 the row runs from 10 to 13; for w = 1 it would end at 9, so EdgeLine drops
    // it.
    EdgeLine(surface, x, y, int64_t(x) + w - 2, y);
    EdgeLine(surface, x, y, x, int64_t(y) + h - 1);
}

void CBevel::DrawBottomRight(
    CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colorNumber) const
{
    surface.SetColor(colorNumber);
    if (w <= 0 || h <= 0)
        return;
    const int64_t right = int64_t(x) + w - 1;
    const int64_t bottom = int64_t(y) + h - 1;
    // With w = 2 this row would start at x + 1 and end at x, so only the right column is drawn.
    EdgeLine(surface, int64_t(x) + 1, bottom, right - 1, bottom);
    EdgeLine(surface, right, y, right, bottom);
}

void CBevel::DrawEdges(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t topLeftColor,
    uint16_t bottomRightColor) const
{
    DrawTopLeft(surface, x, y, w, h, topLeftColor);
    DrawBottomRight(surface, x, y, w, h, bottomRightColor);
}

void CBevel::DrawRaised(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h) const
{
    DrawEdges(surface, x, y, w, h, light, shadow);
}

void CBevel::DrawSunken(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h) const
{
    DrawEdges(surface, x, y, w, h, shadow, light);
}

void CBevel::DrawDarkSunken(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h) const
{
    DrawEdges(surface, x, y, w, h, dark, light);
}

void CBevel::DrawDarkRaised(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h) const
{
    DrawEdges(surface, x, y, w, h, light, dark);
}

void CBevel::DrawOutline(CSurface& surface, uint16_t style, int32_t x, int32_t y, int32_t w, int32_t h) const
{
    const int32_t innerX = ToCoordinate(int64_t(x) + 1);
    const int32_t innerY = ToCoordinate(int64_t(y) + 1);
    // A box one pixel wide gives -1 here, which the edge methods reject as empty.
    const int32_t innerW = ToCoordinate(int64_t(w) - 2);
    const int32_t innerH = ToCoordinate(int64_t(h) - 2);
    switch (style) {
    case 0:
        surface.SetColor(face);
        surface.DrawRect(x, y, w, h);
        break;
    case 1:
        DrawRaised(surface, x, y, w, h);
        break;
    case 2:
        DrawSunken(surface, x, y, w, h);
        break;
    case 3:
        DrawDarkSunken(surface, x, y, w, h);
        break;
    case 4:
        DrawBottomRight(surface, x, y, w, h, light);
        break;
    case 5:
        DrawTopLeft(surface, x, y, w, h, highlight);
        DrawBottomRight(surface, x, y, w, h, dark);
        DrawBottomRight(surface, innerX, innerY, innerW, innerH, shadow);
        break;
    case 6:
        DrawTopLeft(surface, x, y, w, h, shadow);
        DrawBottomRight(surface, x, y, w, h, highlight);
        DrawTopLeft(surface, innerX, innerY, innerW, innerH, dark);
        DrawBottomRight(surface, innerX, innerY, innerW, innerH, face);
        break;
    default:
        break;
    }
}

uint16_t CBevel::OutlineWidth(uint16_t style)
{
    switch (style) {
    case 0:
        return 0;
    case 5:
    case 6:
        return 2;
    default:
        return 1;
    }
}
