#pragma once

#include "graphics/colors.h"
#include "graphics/font.h"
#include "platform/draw_context.h"
#include "platform/pixel_buffer.h"

#include <cstdint>

class CImage;
class CPalette;
class CVertexList;

// How a window surface shows a box of its pixels on the screen: the window
// layer's present call and the window it is for. The call answers false when
// the window cannot be shown.
struct WindowPresenter {
    bool (*present)(void* window, const PixelRect& box) = nullptr;
    void* window = nullptr;
};

// A drawing target with a current colour, a current font and the framework's
// primitives. Three kinds exist:
//   - off-screen: pixels of its own (32-bit XRGB, whatever depth was asked
//     for; the depth is recorded and shown in messages only);
//   - window: draws into pixels that the window layer owns and shows them
//     with Present;
//   - display: no pixels, only the display's size and depth.
//
// Every primitive clips to the surface, and a Blit clips to its source as
// well, so no coordinate, however large, reaches outside a buffer.
// Coordinates are description units with y growing downwards; a box x, y,
// w, h covers x .. x + w - 1 and y .. y + h - 1.
//
// A surface made for a scale (the display's, platform/display.h, taken as
// it is made) holds that many pixels for each unit each way. Every
// primitive multiplies its coordinates: a one-unit line is a band of
// scale x scale pixels (the thin line drawn at each offset within a pixel's
// square), a box and an ellipse cover their scaled area, a pixel its
// square, and text is drawn from fonts opened at the scaled size, so it is
// sharp rather than enlarged. At scale 1 a unit is a pixel.
class CSurface {
public:
    enum class Kind : uint8_t { Empty, Offscreen, Window, Display };

    CSurface() = default;
    ~CSurface() { Release(); }
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    // Becomes an off-screen surface of the size, all black. False when the
    // pixels are refused or cannot be had ("Could not create bitmap of
    // (%hd,%hd,%hd)."); the surface is then empty.
    bool CreateOffscreen(uint16_t width, uint16_t height, uint16_t depth);
    // Draws into the window layer's pixels, which stay owned by the window
    // layer. Called again whenever those pixels move (after a size change).
    // An off-screen or display surface is released first; a window surface
    // keeps its colour and font. Drawing reaches only the part of the
    // recorded size that the pixels cover.
    void AttachWindow(const PixelBuffer& windowPixels, uint16_t width, uint16_t height, uint16_t depth,
        const WindowPresenter& presenter);
    // Covers the whole display: its resolution and bits per pixel.
    bool OpenDisplay();
    // Back to the empty state: no pixels, size 0 x 0, colour number 0, no
    // current font, no palette.
    void Release();

    Kind GetKind() const { return kind; }
    uint16_t GetWidth() const { return width; }
    uint16_t GetHeight() const { return height; }
    uint16_t GetDepth() const { return depth; }
    // Pixels per unit each way.
    int32_t GetScale() const { return scale; }
    // The pixels drawn into (none for an empty or display surface): the
    // width and height times the scale.
    const PixelBuffer& GetPixels() const { return context.GetTarget(); }
    CPalette* GetPalette() const { return palette; }

    // Colour numbers keep their low four bits (StandardColorIndex). Setting
    // the colour already drawn with changes nothing.
    void SetColor(uint16_t colorNumber);
    uint16_t GetColorNumber() const { return colorNumber; }
    uint32_t GetColorValue() const { return colorValue; }

    // Lines, fills and text in the current colour.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // both end points
    void DrawRect(int32_t x, int32_t y, int32_t w, int32_t h); // nothing for an empty box
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Closed, filled with the alternate rule, edge drawn. Nothing when the
    // points' working copy cannot be had.
    void DrawPolygon(const CVertexList& vertices);
    // Not closed; the very last pixel is left out.
    void DrawPolyline(const CVertexList& vertices);
    // The ellipse touching x .. x + w - 2 and y .. y + h - 2 (the right and
    // bottom bound excluded), filled and outlined, or outlined only.
    void FillEllipse(int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawEllipse(int32_t x, int32_t y, int32_t w, int32_t h);
    // One pixel in the colour (PaletteRgb), whatever the current colour.
    void PutPixel(int32_t x, int32_t y, uint32_t rgb);

    // One line of text, its top-left corner at (x, y), no background. Bytes
    // 1 to 31 are style codes (1 bold, 2 underline, 3 italic toggle; the
    // others nothing) and are not drawn. False when a styled run's font
    // cannot be made.
    bool DrawString(int32_t x, int32_t y, const char* text);
    // The same, with nothing drawn outside the box.
    bool DrawStringClipped(int32_t x, int32_t y, int32_t w, int32_t h, const char* text);
    // `count` bytes as one run in the current font, its top-left corner at
    // (x, y): no style codes are read (bytes 1 to 31 are characters too), and
    // nothing outside the box changes.
    void DrawRunClipped(int32_t x, int32_t y, const char* text, uint32_t count, const PixelRect& box);

    // The font is not owned and must outlive its use here; null returns to
    // the surface's own default font.
    void SetFont(CFont* font) { currentFont = font; }
    CFont* CurrentFont() { return currentFont ? currentFont : &defaultFont; }

    // Copies w x h pixels from the source's (sx, sy) to (dx, dy) here. Both
    // areas are clipped, each cut moving the other to match. Source and
    // destination may be the same surface.
    void Blit(const CSurface& source, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h,
        BlitMode mode = BlitMode::Copy);

    // Becomes an off-screen surface of the image's size showing its pixels;
    // each of its colours is counted in the shared palette (tolerance 8). A
    // pixel whose index lies beyond the colour map shows black. False for an
    // image without pixels or when the surface cannot be made.
    bool LoadImage(const CImage& image);

    // Makes the shared palette effective on the device. The display is true
    // colour, so there is nothing to do.
    void RealizePalette() { }

    // Shows the box of a window surface on the screen, clipped to the
    // surface. False for other kinds, an empty box or a refusal.
    bool Present(int32_t x, int32_t y, int32_t w, int32_t h);

    // A box in units as the pixels it covers here.
    PixelRect ToPixels(const PixelRect& box) const;

private:
    void TakeSharedPalette();
    int32_t Scaled(int64_t units) const;
    // A one-unit line between the pixels' top-left corners of the two
    // units, as thick as the scale.
    void ScaledLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2);

    Kind kind = Kind::Empty;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 0;
    int32_t scale = 1;
    DrawContext context; // its colour is colorValue
    PixelStore bitmap; // an off-screen surface's pixels
    WindowPresenter presenter;
    uint16_t colorNumber = 0;
    uint32_t colorValue = 0;
    CFont defaultFont;
    CFont* currentFont = nullptr;
    CPalette* palette = nullptr;
};

// True when x <= px < x + w and y <= py < y + h.
constexpr bool PointInRect(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h)
{
    return px >= x && int64_t(px) < int64_t(x) + w && py >= y && int64_t(py) < int64_t(y) + h;
}
