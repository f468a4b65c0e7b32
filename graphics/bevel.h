#pragma once

#include <cstdint>

class CSurface;

// The five colour numbers of 3-D edges and the outline styles drawn with
// them. Every control takes its edge, face and text colours from the bevel
// that CurrentBevel points to. Each drawing operation sets its colour on the
// surface and leaves it current.
//
// Edges of a box x, y, w, h: the top-left edge is the top row without its
// last pixel and the whole left column; the bottom-right edge is the bottom
// row without its first and last pixels and the whole right column. So the
// top-left colour owns the bottom-left corner and the bottom-right colour the
// top-right one. A box too small for a line of an edge gets none of it, so
// nothing is drawn outside the box.
class CBevel {
public:
    static constexpr uint16_t DefaultShadow = 3; // 128, 128, 128
    static constexpr uint16_t DefaultLight = 13; // 224, 224, 224
    static constexpr uint16_t DefaultFace = 9; // 192, 192, 192
    static constexpr uint16_t DefaultHighlight = 15; // white
    static constexpr uint16_t DefaultDark = 0; // black

    constexpr CBevel() = default;

    constexpr uint16_t Shadow() const { return shadow; }
    constexpr uint16_t Light() const { return light; }
    constexpr uint16_t Face() const { return face; }
    constexpr uint16_t Highlight() const { return highlight; }
    constexpr uint16_t Dark() const { return dark; }

    void DrawTopLeft(
        CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colorNumber) const;
    void DrawBottomRight(
        CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colorNumber) const;
    void DrawEdges(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t topLeftColor,
        uint16_t bottomRightColor) const;
    void DrawRaised(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h) const; // Light, Shadow
    void DrawSunken(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h) const; // Shadow, Light
    void DrawDarkSunken(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h) const; // Dark, Light
    void DrawDarkRaised(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h) const; // Light, Dark

    // The outline styles of an object's Outline key:
    //   0  the box's rectangle in Face
    //   1  raised             2  sunken          3  dark sunken
    //   4  the bottom-right edge in Light only
    //   5  a push button's edge: Highlight top-left, Dark bottom-right, then
    //      Shadow bottom-right on the inner box
    //   6  a sunken field: Shadow top-left, Highlight bottom-right, then on
    //      the inner box Dark top-left and Face bottom-right
    //   7 and above draw nothing (16 and above are side masks that objects
    //   draw themselves).
    // The inner box is x + 1, y + 1, w - 2, h - 2.
    void DrawOutline(CSurface& surface, uint16_t style, int32_t x, int32_t y, int32_t w, int32_t h) const;
    // The pixels each style takes on every side: 0 for style 0, 2 for
    // styles 5 and 6, 1 for every other value (side masks included).
    static uint16_t OutlineWidth(uint16_t style);

private:
    uint16_t shadow = DefaultShadow;
    uint16_t light = DefaultLight;
    uint16_t face = DefaultFace;
    uint16_t highlight = DefaultHighlight;
    uint16_t dark = DefaultDark;
};

// The bevel every control draws with: the program's one bevel with the
// default colours, for the life of the program. It is constant-initialised,
// so it is usable from any static initialiser. Objects that find it null
// report "CBevel undefined." and draw nothing.
extern CBevel* CurrentBevel;
