/*
 * Draws on small surfaces and reads the pixels back to pin down what CSurface does, with
 * CVertexList and PointInRect tested beside it. Most drawing tests cover a surface with Paper
 * through MakePaper, choose a colour number, draw, and give PixelsFollow a function that states
 * the expected value of a pixel, so stray ink fails as surely as missing ink. InkBounds and
 * SamePixels serve where exact shapes are not fixed, as for text. The last error, the heap failure
 * switch, the shared palette and the global pool outlive a single test, so tests that use them
 * clear them, reset them or compare with a reading taken beforehand.
 */
#include "graphics/surface.h"

#include "foundation/heap.h"
#include "foundation/memseg.h"
#include "foundation/report_error.h"
#include "graphics/image.h"
#include "graphics/palette.h"
#include "graphics/vertex_list.h"
#include "platform/display.h"
#include "tests/graphics/surface_checks.h"
#include "tests/support/gif_writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

// A null message becomes an empty string, so a test always has text to compare. Callers clear the
// error first; otherwise a message left by an earlier failure could satisfy the comparison.
const char* LastError()
{
    const char* text = ReportError(ErrGet);
    return text ? text : "";
}

bool InBox(int32_t x, int32_t y, int32_t bx, int32_t by, int32_t bw, int32_t bh)
{
    // Left and top belong to the box, right and bottom do not: bx = 2 with bw = 3 covers 2, 3 and
    // 4. A width or height of zero or less therefore holds no point. The sums are plain 32-bit
    // ones, so the boxes passed in must keep bx + bw and by + bh within range.
    return x >= bx && x < bx + bw && y >= by && y < by + bh;
}

// ---- Creating and releasing -------------------------------------------------

TEST(SurfaceLifecycle, NewSurfaceIsEmptyWithItsDefaultFontCurrent)
{
    CSurface surface;
    EXPECT_EQ(surface.GetKind(), CSurface::Kind::Empty);
    EXPECT_EQ(surface.GetWidth(), 0);
    EXPECT_EQ(surface.GetHeight(), 0);
    EXPECT_EQ(surface.GetColorNumber(), 0);
    EXPECT_EQ(surface.GetPixels().pixels, nullptr);
    // The font exists before there are any pixels and without a call to SetFont, so text can be
    // measured on a surface that cannot yet be drawn on.
    ASSERT_NE(surface.CurrentFont(), nullptr);
    // Drawing on an empty surface reaches no memory.
    surface.FillRect(0, 0, 10, 10);
    surface.DrawLine(0, 0, 100, 100);
    // True here does not mean that ink was placed: having no pixels to draw into counts as
    // success.
    EXPECT_TRUE(surface.DrawString(0, 0, "text"));
}

TEST(SurfaceLifecycle, OffscreenPixelsAreBlackXrgbWhateverTheDepth)
{
    for (uint16_t depth : { 1, 8, 24, 32 }) {
        CSurface surface;
        ASSERT_TRUE(surface.CreateOffscreen(7, 5, depth));
        EXPECT_EQ(surface.GetKind(), CSurface::Kind::Offscreen);
        EXPECT_EQ(surface.GetDepth(), depth);
        EXPECT_EQ(surface.GetPixels().width, 7);
        EXPECT_EQ(surface.GetPixels().height, 5);
        EXPECT_EQ(surface.GetPalette(), &CPalette::SharedPalette());
        EXPECT_TRUE(PixelsFollow(
            surface, [](int32_t, int32_t) { return 0u; }, "offscreen-black"));
        // Every depth takes 32-bit pixels: white is stored whole.
        surface.SetColor(15);
        surface.FillRect(0, 0, 7, 5);
        // (6, 4) is the last pixel of a 7 x 5 surface, so the fill has to reach the far corner.
        // The top byte stays zero even for white.
        EXPECT_EQ(At(surface, 6, 4), 0x00FFFFFFu);
    }
}

// Sizes whose pixels would pass the store's cap are refused with the
// bitmap message, the values shown as signed 16-bit numbers.
TEST(SurfaceLifecycle, OversizedOffscreenIsRefusedWithTheBitmapMessage)
{
    struct Case {
        uint16_t width, height, depth;
        const char* message;
    };
    // At four bytes a pixel these ask for roughly 17 GB, 320 MB and 288 MB. The expected texts
    // follow from reading the same 16 bits as signed: 65535 is -1, 40000 is 40000 - 65536 =
    // -25536, and 32768 is -32768.
    const Case cases[] = {
        { 65535, 65535, 8, "Could not create bitmap of (-1,-1,8)." },
        { 40000, 2000, 8, "Could not create bitmap of (-25536,2000,8)." },
        { 65535, 1100, 32768, "Could not create bitmap of (-1,1100,-32768)." },
    };
    for (const Case& c : cases) {
        CSurface surface;
        // The surface first gets good pixels and a colour, so that the refused call has something
        // to lose. A failed creation does not keep the old bitmap: the checks below want the
        // surface empty, with size, depth and colour back at zero.
        ASSERT_TRUE(surface.CreateOffscreen(4, 4, 8));
        surface.SetColor(5);
        ReportError(ErrClear);
        EXPECT_FALSE(surface.CreateOffscreen(c.width, c.height, c.depth));
        EXPECT_STREQ(LastError(), c.message);
        EXPECT_EQ(surface.GetKind(), CSurface::Kind::Empty);
        EXPECT_EQ(surface.GetWidth(), 0);
        EXPECT_EQ(surface.GetDepth(), 0);
        EXPECT_EQ(surface.GetColorNumber(), 0);
        EXPECT_EQ(surface.GetPixels().pixels, nullptr);
    }
}

TEST(SurfaceLifecycle, OutOfMemoryForPixelsIsTheBitmapMessage)
{
    CSurface surface;
    ReportError(ErrClear);
    // The failure is armed around this one call and switched off before anything is checked, which
    // is why the result is kept in a variable. Leaving it armed would let it strike an allocation
    // in a later step or test.
    HeapFailAfter(1);
    const bool made = surface.CreateOffscreen(10, 20, 8);
    HeapFailAfter(0);
    EXPECT_FALSE(made);
    EXPECT_STREQ(LastError(), "Could not create bitmap of (10,20,8).");
    EXPECT_EQ(surface.GetKind(), CSurface::Kind::Empty);
}

TEST(SurfaceLifecycle, ReleaseEmptiesAndForgetsColourAndFont)
{
    CSurface surface;
    // The font is never created. Only its address matters, to tell whether the surface still
    // refers to it after Release.
    CFont font;
    ASSERT_TRUE(surface.CreateOffscreen(8, 8, 8));
    surface.SetColor(8);
    surface.SetFont(&font);
    surface.Release();
    EXPECT_EQ(surface.GetKind(), CSurface::Kind::Empty);
    EXPECT_EQ(surface.GetWidth(), 0);
    EXPECT_EQ(surface.GetColorNumber(), 0);
    EXPECT_EQ(surface.GetColorValue(), 0u);
    EXPECT_NE(surface.CurrentFont(), &font);
    EXPECT_EQ(surface.GetPalette(), nullptr);
    // Created again, the colour is black until set.
    ASSERT_TRUE(MakePaper(surface, 4, 4));
    surface.FillRect(0, 0, 1, 1);
    EXPECT_EQ(At(surface, 0, 0), 0u);
}

TEST(SurfaceLifecycle, DisplaySurfaceMeasuresTheDisplayAndHasNoPixels)
{
    CSurface surface;
    ASSERT_TRUE(surface.OpenDisplay());
    // The expected size and depth are asked of the machine the test runs on, so no particular
    // display is assumed.
    const DisplayMode mode = QueryDisplayMode();
    EXPECT_EQ(surface.GetKind(), CSurface::Kind::Display);
    EXPECT_EQ(surface.GetWidth(), mode.width);
    EXPECT_EQ(surface.GetHeight(), mode.height);
    EXPECT_EQ(surface.GetDepth(), mode.depth);
    EXPECT_EQ(surface.GetPixels().pixels, nullptr);
    surface.FillRect(0, 0, 100, 100);
    EXPECT_TRUE(surface.DrawString(0, 0, "display"));
}

// ---- Window surfaces ----------------------------------------------------------

struct PresentLog {
    // One entry for each call that reached the window layer. A Present that the surface refuses by
    // itself adds none, which lets the test tell the two kinds of refusal apart.
    std::vector<PixelRect> boxes;
    // What RecordPresent returns; set to false to play a window layer that could not show the box.
    bool answer = true;
};

// Stands in for the window layer's present call. The pointer handed over in AttachWindow comes
// back unchanged as window, so it has to be the address of a PresentLog for the cast to hold.
bool RecordPresent(void* window, const PixelRect& box)
{
    auto* log = static_cast<PresentLog*>(window);
    log->boxes.push_back(box);
    return log->answer;
}

TEST(WindowSurface, DrawsIntoTheWindowPixelsOnlyWithinTheRecordedSize)
{
    // The window's pixels are wider than the recorded size and narrower in
    // height: drawing stops at whichever ends first.
    std::vector<uint32_t> store(12 * 6, Paper);
    // The buffer is 12 x 6 while the surface is recorded as 8 x 10, so the area that can be drawn
    // is the smaller of each: 8 columns and 6 rows.
    PixelBuffer windowPixels = { store.data(), 12, 6, 12 };
    PresentLog log;
    CSurface surface;
    surface.AttachWindow(windowPixels, 8, 10, 32, { RecordPresent, &log });
    EXPECT_EQ(surface.GetKind(), CSurface::Kind::Window);
    EXPECT_EQ(surface.GetWidth(), 8);
    EXPECT_EQ(surface.GetHeight(), 10);
    EXPECT_EQ(surface.GetPalette(), &CPalette::SharedPalette());

    surface.SetColor(8);
    surface.FillRect(-5, -5, 100, 100);
    // The store is read directly, not through the surface, because columns 8 to 11 lie outside the
    // recorded width and must be shown to be untouched.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x)
            EXPECT_EQ(store[std::size_t(y) * 12 + std::size_t(x)], x < 8 ? StandardColorValue(8) : Paper)
                << "at " << x << "," << y;

    // Present clips to the surface and passes the box to the window layer.
    EXPECT_TRUE(surface.Present(-2, 1, 20, 3));
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].x, 0);
    EXPECT_EQ(log.boxes[0].y, 1);
    EXPECT_EQ(log.boxes[0].w, 8);
    EXPECT_EQ(log.boxes[0].h, 3);
    EXPECT_FALSE(surface.Present(8, 0, 4, 4)); // wholly outside: nothing to show
    log.answer = false;
    EXPECT_FALSE(surface.Present(0, 0, 2, 2)); // the window layer refused
    // Still two after three calls: the box outside the surface never reached the callback, while
    // the refused one did.
    EXPECT_EQ(log.boxes.size(), 2u);
}

TEST(WindowSurface, AttachingAgainKeepsColourAndFontButReleasingGivesTheBufferBack)
{
    std::vector<uint32_t> first(4 * 4, Paper), second(6 * 6, Paper);
    // Declared before the surface so that it outlives it, as the surface holds on to the address
    // given to SetFont.
    CFont font;
    CSurface surface;
    surface.AttachWindow({ first.data(), 4, 4, 4 }, 4, 4, 32, {});
    surface.SetColor(11);
    surface.SetFont(&font);
    surface.AttachWindow({ second.data(), 6, 6, 6 }, 6, 6, 32, {});
    EXPECT_EQ(surface.GetColorNumber(), 11);
    EXPECT_EQ(surface.CurrentFont(), &font);
    surface.FillRect(0, 0, 6, 6);
    // Index 35 is the last pixel of the 6 x 6 buffer, so the fill must have used the new size and
    // not the old 4 x 4.
    EXPECT_EQ(second[35], StandardColorValue(11));
    EXPECT_EQ(first[0], Paper); // the old pixels are left alone
    EXPECT_FALSE(surface.Present(0, 0, 6, 6)); // no present call given

    // An off-screen surface attached to a window drops its own pixels.
    CSurface offscreen;
    ASSERT_TRUE(offscreen.CreateOffscreen(3, 3, 8));
    offscreen.SetColor(4);
    offscreen.AttachWindow({ first.data(), 4, 4, 4 }, 4, 4, 32, {});
    // Colour survives only from one window buffer to the next. Here the surface was off-screen
    // before, and attaching it resets the colour number from 4 to 0.
    EXPECT_EQ(offscreen.GetColorNumber(), 0);
    EXPECT_EQ(offscreen.GetPixels().pixels, first.data());

    surface.Release(); // the window's pixels belong to the window layer
    EXPECT_EQ(surface.GetKind(), CSurface::Kind::Empty);
    // The vector still owns its memory and still holds the ink, so Release neither freed nor wiped
    // the window's pixels.
    EXPECT_EQ(second[0], StandardColorValue(11));
}

TEST(WindowSurface, PresentOnOtherKindsIsRefused)
{
    CSurface surface;
    // The surface is tried first while empty and then as an off-screen one. Neither has a window
    // to present to, even when the box fits the surface exactly.
    EXPECT_FALSE(surface.Present(0, 0, 1, 1));
    ASSERT_TRUE(surface.CreateOffscreen(4, 4, 8));
    EXPECT_FALSE(surface.Present(0, 0, 4, 4));
}

// ---- Colours ----------------------------------------------------------------------

TEST(SurfaceColor, NumbersKeepTheirLowFourBits)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 1, 1));
    // Taking the low four bits turns 16 into 0, 21 into 5, 4099 into 3 and 65535 into 15. The
    // drawn pixel, the number reported and StandardColorValue must all agree on that reduction.
    for (uint32_t number : { 0u, 5u, 15u, 16u, 21u, 31u, 255u, 4099u, 65535u }) {
        const RgbColor& rgb = StandardColors[number % 16];
        surface.SetColor(static_cast<uint16_t>(number));
        surface.FillRect(0, 0, 1, 1);
        EXPECT_EQ(At(surface, 0, 0), PixelRgb(rgb.red, rgb.green, rgb.blue)) << "colour number " << number;
        EXPECT_EQ(surface.GetColorNumber(), number % 16);
        EXPECT_EQ(StandardColorValue(number), PixelRgb(rgb.red, rgb.green, rgb.blue));
    }
}

TEST(SurfaceColor, PutPixelIgnoresAndKeepsTheCurrentColour)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 5, 5));
    surface.SetColor(4);
    surface.PutPixel(2, 3, PaletteRgb(1, 2, 3));
    // Three misses: one column left of the surface, the first column past its right side (the
    // width is 5), and a row at the top of the 32-bit range. None may touch a pixel.
    surface.PutPixel(-1, 0, PaletteRgb(1, 2, 3));
    surface.PutPixel(5, 0, PaletteRgb(1, 2, 3));
    surface.PutPixel(0, INT32_MAX, PaletteRgb(1, 2, 3));
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t x, int32_t y) { return x == 2 && y == 3 ? PaletteRgb(1, 2, 3) : Paper; },
        "putpixel"));
    EXPECT_EQ(surface.GetColorNumber(), 4);
    // Reading the number back is not enough, so a fill shows that the value used for drawing is
    // still colour 4 as well.
    surface.FillRect(0, 0, 1, 1);
    EXPECT_EQ(At(surface, 0, 0), StandardColorValue(4));
}

// ---- Lines, rectangles and fills ----------------------------------------------------

struct ShapeCase {
    const char* name;
    std::function<void(CSurface&)> draw;
    // Asked only about pixels of the 10 x 8 surface, so a predicate may leave out bounds that the
    // surface supplies. For the line from -100000 to 100000, "y == 4" is the whole answer.
    std::function<bool(int32_t, int32_t)> isInked;
};

TEST(SurfacePrimitives, EachShapeInksExactlyItsPixels)
{
    // Lines ink both end points, so 1 to 4 is four pixels in either direction. Fills stop before x
    // + w: the one at -5 with width 8 and height 7 ends before column 3 and row 2. The outline at
    // (-1, -1) of 12 x 10 has its far sides in column 10 and row 8, just off the surface, so its
    // predicate matches no pixel. The huge coordinates would overflow 32 bits if end points or
    // extents were worked out carelessly.
    const ShapeCase cases[] = {
        { "line-point", [](CSurface& s) { s.DrawLine(5, 5, 5, 5); },
            [](int32_t x, int32_t y) { return x == 5 && y == 5; } },
        { "line-horizontal", [](CSurface& s) { s.DrawLine(1, 2, 4, 2); },
            [](int32_t x, int32_t y) { return y == 2 && x >= 1 && x <= 4; } },
        { "line-backwards", [](CSurface& s) { s.DrawLine(4, 2, 1, 2); },
            [](int32_t x, int32_t y) { return y == 2 && x >= 1 && x <= 4; } },
        { "line-vertical", [](CSurface& s) { s.DrawLine(3, 1, 3, 6); },
            [](int32_t x, int32_t y) { return x == 3 && y >= 1 && y <= 6; } },
        { "line-diagonal", [](CSurface& s) { s.DrawLine(0, 0, 6, 6); },
            [](int32_t x, int32_t y) { return x == y && x <= 6; } },
        { "line-far-outside", [](CSurface& s) { s.DrawLine(-100000, 4, 100000, 4); },
            [](int32_t, int32_t y) { return y == 4; } },
        { "line-extremes", [](CSurface& s) { s.DrawLine(INT32_MIN, 0, INT32_MAX, 0); },
            [](int32_t, int32_t y) { return y == 0; } },
        { "rect-single-pixel", [](CSurface& s) { s.DrawRect(0, 0, 1, 1); },
            [](int32_t x, int32_t y) { return x == 0 && y == 0; } },
        { "rect-outline", [](CSurface& s) { s.DrawRect(2, 3, 5, 4); },
            [](int32_t x, int32_t y) {
                // With x = 2 and w = 5 the right side is column 6, and with y = 3 and h = 4 the
                // bottom is row 6. The outline lies inside the box, unlike an edge drawn at x + w.
                return InBox(x, y, 2, 3, 5, 4) && (x == 2 || x == 6 || y == 3 || y == 6);
            } },
        { "rect-one-wide", [](CSurface& s) { s.DrawRect(4, 1, 1, 5); },
            [](int32_t x, int32_t y) { return x == 4 && y >= 1 && y <= 5; } },
        { "rect-empty", [](CSurface& s) { s.DrawRect(3, 3, 0, 4); }, [](int32_t, int32_t) { return false; } },
        { "rect-negative", [](CSurface& s) { s.DrawRect(5, 5, -3, -3); },
            [](int32_t, int32_t) { return false; } },
        { "rect-over-the-edges", [](CSurface& s) { s.DrawRect(-1, -1, 12, 10); },
            [](int32_t x, int32_t y) { return x == 10 || y == 8; } },
        { "fill-zero-width", [](CSurface& s) { s.FillRect(0, 0, 0, 10); },
            [](int32_t, int32_t) { return false; } },
        { "fill-zero-height", [](CSurface& s) { s.FillRect(0, 0, 10, 0); },
            [](int32_t, int32_t) { return false; } },
        { "fill-box", [](CSurface& s) { s.FillRect(1, 2, 3, 4); },
            [](int32_t x, int32_t y) { return InBox(x, y, 1, 2, 3, 4); } },
        { "fill-partly-outside", [](CSurface& s) { s.FillRect(-5, -5, 8, 7); },
            [](int32_t x, int32_t y) { return x < 3 && y < 2; } },
        { "fill-huge", [](CSurface& s) { s.FillRect(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX); },
            [](int32_t, int32_t) { return true; } },
        { "fill-wholly-outside", [](CSurface& s) { s.FillRect(10, 0, 5, 5); },
            [](int32_t, int32_t) { return false; } },
    };
    // Each case gets its own surface, so ink from one cannot hide a missing or stray pixel in the
    // next.
    for (const ShapeCase& c : cases) {
        CSurface surface;
        ASSERT_TRUE(MakePaper(surface, 10, 8));
        surface.SetColor(8);
        c.draw(surface);
        const uint32_t ink = StandardColorValue(8);
        EXPECT_TRUE(PixelsFollow(
            surface, [&](int32_t x, int32_t y) { return c.isInked(x, y) ? ink : Paper; }, c.name));
    }
}

// The ellipse stays inside x .. x + w - 2 and y .. y + h - 2 and touches all
// four sides of that box; the outline leaves the middle alone.
TEST(SurfacePrimitives, EllipsesKeepToTheirBoxWithoutRightAndBottom)
{
    for (bool filled : { true, false }) {
        CSurface surface;
        ASSERT_TRUE(MakePaper(surface, 20, 16));
        surface.SetColor(2);
        if (filled)
            surface.FillEllipse(3, 2, 12, 10);
        else
            surface.DrawEllipse(3, 2, 12, 10);
        // With w = 12 the last column is 3 + 12 - 2 = 13, so columns 3 to 13 make 11; with h = 10
        // the last row is 10, so rows 2 to 10 make 9.
        const PixelRect bounds = InkBounds(surface);
        EXPECT_EQ(bounds.x, 3);
        EXPECT_EQ(bounds.y, 2);
        EXPECT_EQ(bounds.w, 11);
        EXPECT_EQ(bounds.h, 9);
        EXPECT_TRUE(PixelsFollow(
            surface,
            [&](int32_t x, int32_t y) {
                // The expected value is built from the pixel itself: ink is accepted wherever it
                // lies, and anything else must be Paper. This rules out blended or wrong colours
                // without fixing the curve's exact pixels, which the bounds check only limits.
                const uint32_t have = At(surface, x, y);
                return have == StandardColorValue(2) ? have : Paper; // only ink or paper
            },
            filled ? "ellipse-filled" : "ellipse-outline"));
        // (8, 6) is the centre of columns 3 to 13 and rows 2 to 10, so it must be ink for the
        // filled ellipse and paper for the outline.
        EXPECT_EQ(At(surface, 8, 6) == StandardColorValue(2), filled) << (filled ? "filled" : "outline");
    }
}

TEST(SurfacePrimitives, EmptyEllipseBoxesDrawNothing)
{
    struct Box {
        int32_t x, y, w, h;
    };
    // A width of 1 is empty too: the last column would be 4 + 1 - 2 = 3, left of the first one.
    // The filled and outlined forms share a surface because neither may leave a mark.
    for (const Box& box :
        { Box { 4, 4, 0, 5 }, Box { 4, 4, 5, 0 }, Box { 4, 4, 1, 5 }, Box { 6, 6, -4, -4 } }) {
        CSurface surface;
        ASSERT_TRUE(MakePaper(surface, 12, 12));
        surface.FillEllipse(box.x, box.y, box.w, box.h);
        surface.DrawEllipse(box.x, box.y, box.w, box.h);
        EXPECT_TRUE(PixelsFollow(
            surface, [](int32_t, int32_t) { return Paper; }, "ellipse-empty"))
            << box.w << " x " << box.h;
    }
}

TEST(SurfacePrimitives, EllipsesFarOutsideAreClipped)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 10, 10));
    surface.SetColor(15);
    // The box spans -30000 to 30008 both ways, which puts the 10 x 10 surface close to the
    // ellipse's centre, far from the curve.
    surface.FillEllipse(-30000, -30000, 60010, 60010); // covers the whole surface
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return 0x00FFFFFFu; }, "ellipse-huge"));
    surface.SetColor(0);
    // Adding the width to this corner passes the 32-bit range. A wrapped sum could bring the
    // outline back onto the surface, where black would show on the white left by the fill.
    surface.DrawEllipse(INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX);
    EXPECT_EQ(At(surface, 9, 9), 0x00FFFFFFu);
}

// ---- Polygons, polylines and vertex lists ------------------------------------------

void AppendAll(CVertexList& list, std::initializer_list<CVertex> points)
{
    // A failed ASSERT leaves only this helper, not the test that called it. The test is marked as
    // failed but goes on with a shorter list.
    for (const CVertex& point : points)
        ASSERT_TRUE(list.Append(point.x, point.y));
}

TEST(SurfacePolygons, SquareIsFilledAndEdgedWithinItsVertices)
{
    CVertexList square;
    AppendAll(square, { { 2, 2 }, { 8, 2 }, { 8, 7 }, { 2, 7 } });
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 12, 10));
    surface.SetColor(1);
    surface.DrawPolygon(square);
    // The far vertices are included: columns 2 to 8 make 7 and rows 2 to 7 make 6. A FillRect
    // between the same corners would be one less each way.
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t x, int32_t y) { return InBox(x, y, 2, 2, 7, 6) ? StandardColorValue(1) : Paper; },
        "polygon-square"));
}

// A five-pointed star drawn through every second corner: the alternate rule
// leaves its pentagon in the middle unfilled, the points are filled.
TEST(SurfacePolygons, AlternateFillLeavesTheStarsMiddleEmpty)
{
    CVertexList star;
    AppendAll(star, { { 30, 2 }, { 44, 56 }, { 2, 22 }, { 58, 22 }, { 16, 56 } });
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 60, 60));
    surface.SetColor(14);
    surface.DrawPolygon(star);
    const uint32_t ink = StandardColorValue(14);
    // Along row 32 the star's edges cross near x = 14, 22, 38 and 46. From x = 30 there are two
    // crossings on either side, an even number, so the alternate rule calls it outside. A point in
    // one of the star's tips has an odd number and is filled.
    EXPECT_EQ(At(surface, 30, 32), Paper); // the middle
    EXPECT_EQ(At(surface, 30, 10), ink); // the top point
    EXPECT_EQ(At(surface, 8, 23), ink); // the left point
    // The outermost corners lie in columns 2 and 58 and rows 2 and 56. Both ends count, which
    // gives 57 and 55.
    const PixelRect bounds = InkBounds(surface);
    EXPECT_EQ(bounds.x, 2);
    EXPECT_EQ(bounds.y, 2);
    EXPECT_EQ(bounds.w, 57);
    EXPECT_EQ(bounds.h, 55);
}

TEST(SurfacePolygons, PolylineIsOpenAndLeavesOutItsLastPixel)
{
    CVertexList path;
    AppendAll(path, { { 1, 1 }, { 5, 1 }, { 5, 5 } });
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 8, 8));
    surface.SetColor(6);
    surface.DrawPolyline(path);
    EXPECT_TRUE(PixelsFollow(
        surface,
        [](int32_t x, int32_t y) {
            // The bend at (5, 1) is inked because the second segment starts there. The end point
            // (5, 5) is not, which differs from DrawLine, and no line returns from it to (1, 1).
            const bool inked = (y == 1 && x >= 1 && x <= 5) || (x == 5 && y >= 1 && y <= 4);
            return inked ? StandardColorValue(6) : Paper;
        },
        "polyline"));
}

TEST(SurfacePolygons, ShortAndOffSurfaceListsStayInside)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 8, 8));
    surface.SetColor(8);
    CVertexList empty, single, far;
    AppendAll(single, { { 3, 3 } });
    // The corners sit at the limits of the vertex range. A side is 65535 long, more than 16 signed
    // bits hold, so differences between corners need a wider type.
    AppendAll(far, { { -32768, -32768 }, { 32767, -32768 }, { 32767, 32767 }, { -32768, 32767 } });
    surface.DrawPolygon(empty);
    surface.DrawPolyline(empty);
    // The only point of this list is also its last one, and a polyline leaves that out, so nothing
    // is drawn.
    surface.DrawPolyline(single);
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return Paper; }, "polygon-short"));
    surface.DrawPolygon(far);
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return StandardColorValue(8); }, "polygon-far"));
}

TEST(SurfacePolygons, NoWorkingCopyMeansNothingDrawn)
{
    CVertexList triangle;
    // The list is filled before the failure is armed, so its own allocations succeed and the
    // failing one falls inside DrawPolygon. Three points are enough for a shape, so blank paper
    // here comes from the failure and not from a short list.
    AppendAll(triangle, { { 0, 0 }, { 7, 0 }, { 0, 7 } });
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 8, 8));
    surface.SetColor(8);
    HeapFailAfter(1);
    surface.DrawPolygon(triangle);
    HeapFailAfter(0);
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return Paper; }, "polygon-no-memory"));
}

// The bytes the pool holds for callers: the sum of every used segment's
// requested size.
uint64_t PoolBytesInUse()
{
    uint64_t sum = 0;
    MemPool& pool = GlobalMemPool();
    // Both kinds of memory are walked, so the sum does not depend on which of them an array was
    // taken from. Because requested sizes are added, the difference between two readings is exact
    // to the byte, with no rounding to allow for.
    for (int kind : { MemPool::Fast, MemPool::Chip })
        for (MemBlock block = pool.FirstBlock(kind); block; block = pool.NextBlock(block))
            for (MemSeg segment = block.GetUsedList(); segment; segment = segment.Next())
                sum += segment.GetRequested();
    return sum;
}

TEST(VertexList, KeepsPointsInOrderInAPoolArrayOfExactSize)
{
    // The pool is shared with whatever else is alive, so only the difference from this reading
    // says anything about the list.
    const uint64_t before = PoolBytesInUse();
    {
        CVertexList list;
        EXPECT_EQ(list.Count(), 0u);
        AppendAll(list, { { 1, -2 }, { -32768, 32767 }, { 7, 8 } });
        ASSERT_EQ(list.Count(), 3u);
        EXPECT_EQ(list.At(0).x, 1);
        EXPECT_EQ(list.At(0).y, -2);
        EXPECT_EQ(list.At(1).x, -32768);
        EXPECT_EQ(list.At(1).y, 32767);
        EXPECT_EQ(list.At(2).x, 7);
        // Reading past the end is allowed and gives a zero point. The first index beyond the last
        // point and the largest possible one are both tried, the latter because scaling it to
        // bytes would overflow 32 bits.
        EXPECT_EQ(list.At(3).x, 0); // past the end
        EXPECT_EQ(list.At(UINT32_MAX).y, 0);
        // One array of exactly three points is held, the older ones given back.
        EXPECT_EQ(PoolBytesInUse() - before, 3 * sizeof(CVertex));
        EXPECT_TRUE(GlobalMemPool().CheckIntegrity());

        // Clear returns the memory at once, without waiting for the destructor, and leaves a list
        // that can be appended to again.
        list.Clear();
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_EQ(PoolBytesInUse(), before);
        AppendAll(list, { { 4, 4 } });
        EXPECT_EQ(list.At(0).x, 4);
    }
    // The destructor gives the array back.
    EXPECT_EQ(PoolBytesInUse(), before);
}

// A list larger than a pool block takes a block of its own each time it
// grows; the points survive every move and the pool stays sound.
TEST(VertexList, GrowsPastThePoolsBlockSize)
{
    const uint64_t before = PoolBytesInUse();
    CVertexList list;
    // A block's worth of points and ten more, so the finished array cannot fit in a block of the
    // usual size whatever that size is.
    const uint32_t count = MemPool::GlobalBlockSize / sizeof(CVertex) + 10;
    // Coordinates are the index cut to 16 bits, so past 32767 they wrap; the checks below apply
    // the same casts and stay valid. The index is made signed before it is negated, so that -1 is
    // formed in 32 bits before being narrowed.
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(list.Append(int16_t(i), int16_t(-int32_t(i))));
    ASSERT_EQ(list.Count(), count);
    // Points are sampled in steps of 97. The count and the byte total vouch for the length of the
    // whole array.
    for (uint32_t i = 0; i < count; i += 97) {
        EXPECT_EQ(list.At(i).x, int16_t(i));
        EXPECT_EQ(list.At(i).y, int16_t(-int32_t(i)));
    }
    EXPECT_EQ(PoolBytesInUse() - before, count * sizeof(CVertex));
    EXPECT_TRUE(GlobalMemPool().CheckIntegrity());
    list.Clear();
    EXPECT_EQ(PoolBytesInUse(), before);
}

// ---- Hit tests -------------------------------------------------------------------------

TEST(PointInRectTest, LeftAndTopInsideRightAndBottomOutside)
{
    struct Case {
        int32_t px, py, x, y, w, h;
        bool inside;
    };
    // The first box ends before x = 2 + 4 = 6 and y = 3 + 5 = 8, so (5, 7) is its last pixel. For
    // the box at 32767 with width 10 the right side is 32777; held in 16 bits it would become
    // -32759 and the point 32770 would be missed.
    const Case cases[] = {
        { 2, 3, 2, 3, 4, 5, true }, // the top-left corner
        { 5, 7, 2, 3, 4, 5, true }, // the bottom-right pixel
        { 6, 3, 2, 3, 4, 5, false }, // x + w
        { 2, 8, 2, 3, 4, 5, false }, // y + h
        { 1, 3, 2, 3, 4, 5, false },
        { 2, 2, 2, 3, 4, 5, false },
        { 0, 0, 0, 0, 0, 0, false }, // an empty box holds nothing
        { -5, -5, -10, -10, 6, 6, true },
        { 32770, 5, 32767, 0, 10, 10, true }, // sums past 16 bits
        { -32768, 0, 32767, 0, 65535, 1, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInRect(c.px, c.py, c.x, c.y, c.w, c.h), c.inside)
            << c.px << "," << c.py << " in " << c.x << "," << c.y << "," << c.w << "," << c.h;
}

// ---- Blit ----------------------------------------------------------------------------------

// Each source pixel is distinct, so a copy's origin shows in its values.
uint32_t SourceValue(int32_t x, int32_t y) { return 0x00010000u * uint32_t(x + 1) + uint32_t(y + 1); }

void MakeSource(CSurface& source, uint16_t width, uint16_t height)
{
    // Creating again replaces whatever the surface held, so this can be called twice on one
    // surface to restore the pattern. SourceValue puts 0x00030004 at (2, 3); the added ones keep
    // (0, 0) from being black, the value of a pixel never written.
    ASSERT_TRUE(source.CreateOffscreen(width, height, 8));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            source.PutPixel(x, y, SourceValue(x, y));
}

struct BlitCase {
    const char* name;
    // The arguments of Blit in its own order: source corner, destination corner, then size.
    int32_t sx, sy, dx, dy, w, h;
    // The destination box and the source pixel that lands on its corner.
    int32_t boxX, boxY, boxW, boxH, fromX, fromY;
};

TEST(SurfaceBlit, CopiesTheAreaClippedOnBothSides)
{
    // The source is 20 x 14 and the destination 16 x 12. A source corner of (-4, -3) cuts 4
    // columns and 3 rows, moving the landing point from (2, 2) to (6, 5) and leaving 4 x 5 of 8 x
    // 8. From (17, 6) only 20 - 17 = 3 columns and 14 - 6 = 8 rows remain. INT32_MIN plus
    // INT32_MAX is -1, so the blit with huge sizes ends just before the surface. A box of zero
    // size means that all of the paper must survive.
    const BlitCase cases[] = {
        { "blit-whole", 0, 0, 0, 0, 16, 12, 0, 0, 16, 12, 0, 0 },
        { "blit-inside", 2, 3, 5, 4, 4, 3, 5, 4, 4, 3, 2, 3 },
        // Past the top-left corner: the copy starts 3 and 2 further into the
        // source and lands at (0, 0), 7 x 8 pixels.
        { "blit-negative-destination", 1, 1, -3, -2, 10, 10, 0, 0, 7, 8, 4, 3 },
        { "blit-past-right-and-bottom", 0, 0, 12, 9, 10, 10, 12, 9, 4, 3, 0, 0 },
        { "blit-wholly-left", 0, 0, -10, 0, 10, 10, 0, 0, 0, 0, 0, 0 },
        { "blit-wholly-right", 0, 0, 16, 0, 10, 10, 0, 0, 0, 0, 0, 0 },
        { "blit-wholly-below", 0, 0, 0, 12, 10, 10, 0, 0, 0, 0, 0, 0 },
        { "blit-zero-size", 0, 0, 3, 3, 0, 5, 0, 0, 0, 0, 0, 0 },
        // The source is clipped too: only what it holds is copied.
        { "blit-source-negative", -4, -3, 2, 2, 8, 8, 6, 5, 4, 5, 0, 0 },
        { "blit-source-past-end", 17, 6, 0, 0, 10, 10, 0, 0, 3, 8, 17, 6 },
        { "blit-source-wholly-outside", 20, 0, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0 },
        { "blit-huge-sizes", 0, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 0, 0, 0, 0 },
        { "blit-huge-source-origin", INT32_MAX - 2, 0, 0, 0, INT32_MAX, 5, 0, 0, 0, 0, 0, 0 },
    };
    CSurface source;
    MakeSource(source, 20, 14);
    for (const BlitCase& c : cases) {
        CSurface destination;
        ASSERT_TRUE(MakePaper(destination, 16, 12));
        destination.Blit(source, c.sx, c.sy, c.dx, c.dy, c.w, c.h, BlitMode::Copy);
        EXPECT_TRUE(PixelsFollow(
            destination,
            [&](int32_t x, int32_t y) {
                if (!InBox(x, y, c.boxX, c.boxY, c.boxW, c.boxH))
                    return Paper;
                // The offset within the destination box is added to the source pixel that belongs
                // on its corner. A copy of the right size taken from the wrong place therefore
                // fails.
                return SourceValue(c.fromX + x - c.boxX, c.fromY + y - c.boxY);
            },
            c.name));
    }
}

TEST(SurfaceBlit, OrCombinesAndWhitenessPaintsWhite)
{
    CSurface source;
    MakeSource(source, 6, 6);
    CSurface destination;
    ASSERT_TRUE(MakePaper(destination, 8, 8));
    // Source (1, 1) lands on (2, 2), hence the x - 1 and y - 1 in the expected value. The bits of
    // both pixels are kept, so the paper matters as much as the source.
    destination.Blit(source, 1, 1, 2, 2, 3, 3, BlitMode::Or);
    EXPECT_TRUE(PixelsFollow(
        destination,
        [](int32_t x, int32_t y) {
            return InBox(x, y, 2, 2, 3, 3) ? (Paper | SourceValue(x - 1, y - 1)) : Paper;
        },
        "blit-or"));

    ASSERT_TRUE(MakePaper(destination, 8, 8));
    CSurface nothing; // whiteness reads no source
    // Whiteness is clipped like a copy: columns -1 to 2 become 0 to 2 and rows 6 to 10 become 6
    // and 7, a box of 3 x 2.
    destination.Blit(nothing, 0, 0, -1, 6, 4, 5, BlitMode::Whiteness);
    EXPECT_TRUE(PixelsFollow(
        destination, [](int32_t x, int32_t y) { return InBox(x, y, 0, 6, 3, 2) ? 0x00FFFFFFu : Paper; },
        "blit-whiteness"));

    ASSERT_TRUE(MakePaper(destination, 8, 8));
    // A mode outside the known ones leaves the destination alone and does not fall back to
    // copying.
    destination.Blit(source, 0, 0, 0, 0, 8, 8, static_cast<BlitMode>(3));
    EXPECT_TRUE(PixelsFollow(
        destination, [](int32_t, int32_t) { return Paper; }, "blit-unknown-mode"));
}

TEST(SurfaceBlit, OverlappingCopyWithinOneSurface)
{
    CSurface surface;
    MakeSource(surface, 10, 10);
    // The target lies below and to the right of the source. Copying from the top down would first
    // write (0, 0) over (2, 1) and later read that pixel as the source for (4, 2). The expected
    // values are those from before the call.
    surface.Blit(surface, 0, 0, 2, 1, 8, 9, BlitMode::Copy);
    EXPECT_TRUE(PixelsFollow(
        surface,
        [](int32_t x, int32_t y) { return x >= 2 && y >= 1 ? SourceValue(x - 2, y - 1) : SourceValue(x, y); },
        "blit-overlap-forward"));
    // The first copy has changed the pattern, so it is rebuilt; the expected values of the second
    // copy assume an untouched source.
    MakeSource(surface, 10, 10);
    // Now the target is above and to the left, where working from the bottom up would be the order
    // that overwrites pixels before they are read. Together the two copies rule out one fixed
    // direction. The 7 x 8 size is what remains from (3, 2) to the far corner.
    surface.Blit(surface, 3, 2, 0, 0, 7, 8, BlitMode::Copy);
    EXPECT_TRUE(PixelsFollow(
        surface,
        [](int32_t x, int32_t y) { return x < 7 && y < 8 ? SourceValue(x + 3, y + 2) : SourceValue(x, y); },
        "blit-overlap-backward"));
}

// ---- Images -----------------------------------------------------------------------------------

bool DecodeGif(CImage& image, uint16_t width, uint16_t height, const std::vector<GifRgb>& colors,
    const std::vector<uint8_t>& indices)
{
    // The picture is written as a GIF in memory and decoded again, so these tests need no files
    // and pass through the real reader. The indices are one byte a pixel, row after row with no
    // padding, and must number width times height.
    GifImage frame;
    frame.width = width;
    frame.height = height;
    frame.pixels = indices;
    GifWriter writer;
    writer.Screen(width, height, colors).Image(frame).Trailer();
    return image.ReadFromMemory(writer.Bytes().data(), writer.Bytes().size());
}

TEST(SurfaceImage, ImageWithoutPixelsIsRefused)
{
    CImage image;
    CSurface surface;
    ASSERT_TRUE(surface.CreateOffscreen(4, 4, 8));
    EXPECT_FALSE(surface.LoadImage(image));
    const char junk[] = "not a picture";
    // The result of the read is not looked at: whatever it says, the image must still have nothing
    // to load from.
    image.ReadFromMemory(junk, sizeof junk);
    EXPECT_FALSE(surface.LoadImage(image));
}

// A 5 x 3 image (rows not a multiple of 4 bytes) with a two-colour map and
// indices 2 and 3 beyond it, which show black.
TEST(SurfaceImage, PixelsShowTheirMapColoursAndMissingIndicesShowBlack)
{
    // GIF pixel codes are at least two bits wide even for a map of two colours, which is how
    // indices 2 and 3 can be stored without a colour to match.
    const std::vector<GifRgb> colors = { { 200, 10, 20 }, { 30, 40, 250 } };
    const std::vector<uint8_t> indices = {
        0, 1, 0, 1, 0, //
        1, 1, 2, 0, 0, //
        3, 0, 1, 1, 2, //
    };
    CImage image;
    ASSERT_TRUE(DecodeGif(image, 5, 3, colors, indices));
    ASSERT_EQ(image.GetColorCount(), 2);
    CSurface surface;
    ASSERT_TRUE(surface.LoadImage(image));
    EXPECT_EQ(surface.GetKind(), CSurface::Kind::Offscreen);
    EXPECT_EQ(surface.GetWidth(), 5);
    EXPECT_EQ(surface.GetHeight(), 3);
    EXPECT_EQ(surface.GetDepth(), 8);
    EXPECT_TRUE(PixelsFollow(
        surface,
        [&](int32_t x, int32_t y) {
            // The test's own rows are packed five to a row, so the position is y * 5 + x. A loader
            // that mixed up padded and packed rows would show shifted colours from the second row
            // on.
            const uint8_t index = indices[std::size_t(y) * 5 + std::size_t(x)];
            if (index >= colors.size())
                return 0u;
            return PaletteRgb(colors[index].r, colors[index].g, colors[index].b);
        },
        "image-5x3"));
}

// Each map colour is counted in the shared palette: a colour within 8 of an
// entry shares it, one further away takes a new entry.
TEST(SurfaceImage, MapColoursAreCountedInTheSharedPalette)
{
    CPalette& palette = CPalette::SharedPalette();
    // The palette is shared and keeps counts from other users, so the test looks for a rise of one
    // and not for a fixed number.
    const uint32_t whiteBefore = palette.GetCount(19);
    const uint16_t inUseBefore = palette.GetEntriesInUse();
    // (251, 249, 255) lies within 8 of white; (13, 77, 201) near nothing.
    CImage image;
    ASSERT_TRUE(DecodeGif(image, 2, 1, { { 251, 249, 255 }, { 13, 77, 201 } }, { 0, 1 }));
    CSurface surface;
    ASSERT_TRUE(surface.LoadImage(image));
    // The first colour differs from white by 4, 6 and 0, all within 8, so entry 19 gains a user
    // and no new entry is made for it.
    EXPECT_EQ(palette.GetCount(19), whiteBefore + 1);
    bool found = false;
    for (uint16_t entry = 0; entry < palette.GetEntriesInUse(); ++entry) {
        const RgbColor color = palette.GetEntry(entry);
        // An entry with a count of zero has no users, so matching values left in one would not
        // prove that this image's colour was counted.
        if (palette.GetCount(entry) > 0 && color.red == 13 && color.green == 77 && color.blue == 201)
            found = true;
    }
    EXPECT_TRUE(found);
    // At most one entry may be added. An upper bound is used because the second colour may also
    // settle in an entry already inside the range.
    EXPECT_LE(palette.GetEntriesInUse(), inUseBefore + 1);
    // The pixels are exact on a true-colour display, not the palette's.
    EXPECT_EQ(At(surface, 0, 0), PaletteRgb(251, 249, 255));
    EXPECT_EQ(At(surface, 1, 0), PaletteRgb(13, 77, 201));
}

// ---- Text -------------------------------------------------------------------------------------
// Font files differ between machines: these tests compare drawings with one
// another and check where text may change pixels, never glyph shapes.

constexpr int32_t TextX = 6;
// Together with TextX this leaves a margin of paper to the left of and above the text, so ink that
// strays that way shows up in the bounds.
constexpr int32_t TextY = 4;

bool IsInside(const PixelRect& inner, const PixelRect& outer)
{
    // No ink at all counts as inside, so a caller that needs something to have been drawn has to
    // check for ink separately.
    return inner.w == 0
        || (inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w
            && inner.y + inner.h <= outer.y + outer.h);
}

TEST(SurfaceText, PlainTextIsOneRunWithinItsMeasuredBox)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 120, 30));
    surface.SetColor(0);
    ASSERT_TRUE(surface.DrawString(TextX, TextY, "IHIlHI"));
    CFont* font = surface.CurrentFont();
    const PixelRect ink = InkBounds(surface);
    ASSERT_GT(ink.w, 0);
    // The box comes from the surface's own current font, so it suits whichever font file the
    // machine supplied.
    EXPECT_TRUE(IsInside(ink, { TextX, TextY, font->StringWidth("IHIlHI"), font->LineHeight() }));
    // Upright stems are covered fully somewhere: the text's own colour shows.
    bool hasSolidInk = false;
    // Smoothed edges may mix ink with paper, so most pixels cannot be predicted. It is enough that
    // one inside the bounds has the pure text colour.
    for (int32_t y = ink.y; y < ink.y + ink.h; ++y)
        for (int32_t x = ink.x; x < ink.x + ink.w; ++x)
            hasSolidInk = hasSolidInk || At(surface, x, y) == StandardColorValue(0);
    EXPECT_TRUE(hasSolidInk);
}

// "&" is a character like any other: "A&B" is "A", "&" and "B" side by side.
TEST(SurfaceText, AmpersandIsDrawnAsACharacter)
{
    CSurface whole, pieces;
    ASSERT_TRUE(MakePaper(whole, 80, 30));
    ASSERT_TRUE(MakePaper(pieces, 80, 30));
    whole.SetColor(2);
    pieces.SetColor(2);
    ASSERT_TRUE(whole.DrawString(TextX, TextY, "A&B"));
    CFont* font = pieces.CurrentFont();
    pieces.DrawString(TextX, TextY, "A");
    pieces.DrawString(TextX + font->TextWidth("A", 1), TextY, "&");
    // The offset is the width of the whole prefix "A&" measured in one go, not two single widths
    // added up, so it matches where "B" stands in a continuous run.
    pieces.DrawString(TextX + font->TextWidth("A&", 2), TextY, "B");
    EXPECT_TRUE(SamePixels(whole, pieces, "text-ampersand"));
    // The third character is there, beyond the width of the first two.
    CSurface twoOnly;
    ASSERT_TRUE(MakePaper(twoOnly, 80, 30));
    twoOnly.DrawString(TextX, TextY, "A&");
    // Only widths are compared, so it does not matter that the shorter text is drawn without
    // setting a colour.
    EXPECT_GT(InkBounds(whole).w, InkBounds(twoOnly).w);
}

// With a bold code between "ab" and "cd", "cd" is drawn bold and starts
// where "ab" ends.
TEST(SurfaceText, BoldCodeDrawsTheNextRunBoldWhereThePreviousEnds)
{
    CSurface styled, reference;
    ASSERT_TRUE(MakePaper(styled, 100, 30));
    ASSERT_TRUE(MakePaper(reference, 100, 30));
    styled.SetColor(5);
    reference.SetColor(5);
    // The code is written in octal because an octal escape ends after three digits. In hexadecimal
    // the letters "cd" would be read as part of the number.
    ASSERT_TRUE(styled.DrawString(TextX, TextY, "ab\001cd"));

    // Taken before SetFont, after which CurrentFont would return the bold one. It is needed again
    // below, since "ab" is plain and its plain width decides where "cd" begins.
    CFont* plain = reference.CurrentFont();
    CFontDesc boldDesc;
    ASSERT_TRUE(plain->GetDesc(boldDesc));
    // Bold is the only field changed, so the reference differs from the surface's font in weight
    // alone.
    boldDesc.Bold = 1;
    CFont bold;
    ASSERT_TRUE(bold.Create(boldDesc));
    reference.DrawString(TextX, TextY, "ab");
    reference.SetFont(&bold);
    reference.DrawString(TextX + plain->TextWidth("ab", 2), TextY, "cd");
    EXPECT_TRUE(SamePixels(styled, reference, "text-bold-run"));
    // The surface's own font is current again afterwards.
    EXPECT_NE(styled.CurrentFont(), &bold);
    // Comparing widths also covers a bold font made inside DrawString, which would have an address
    // of its own.
    EXPECT_EQ(styled.CurrentFont()->StringWidth("cd"), plain->StringWidth("cd"));
}

TEST(SurfaceText, CodesWithoutAStyleSplitRunsButChangeNothing)
{
    CSurface coded, plain;
    ASSERT_TRUE(MakePaper(coded, 100, 30));
    ASSERT_TRUE(MakePaper(plain, 100, 30));
    // Besides changing no style, the codes must take up no width, or "c" and "d" would be shifted
    // against the plain text.
    ASSERT_TRUE(coded.DrawString(TextX, TextY, "ab\004c\037d"));
    ASSERT_TRUE(plain.DrawString(TextX, TextY, "abcd"));
    EXPECT_TRUE(SamePixels(coded, plain, "text-other-codes"));
}

TEST(SurfaceText, OnlyStyleCodesDrawNothingAndSucceed)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 40, 20));
    EXPECT_TRUE(surface.DrawString(TextX, TextY, "\001\002\003\001"));
    EXPECT_TRUE(surface.DrawString(TextX, TextY, ""));
    EXPECT_TRUE(surface.DrawString(TextX, TextY, nullptr));
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return Paper; }, "text-only-codes"));
}

TEST(SurfaceText, SetFontChangesTheDrawingFontUntilCleared)
{
    CFontDesc bigDesc;
    // Only the height is set; the other fields keep the values a new CFontDesc starts with.
    bigDesc.Height = 30;
    CFont big;
    ASSERT_TRUE(big.Create(bigDesc));
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 200, 60));
    surface.SetFont(&big);
    EXPECT_EQ(surface.CurrentFont(), &big);
    ASSERT_TRUE(surface.DrawString(0, 0, "Wide"));
    const PixelRect ink = InkBounds(surface);
    EXPECT_TRUE(IsInside(ink, { 0, 0, big.StringWidth("Wide"), big.LineHeight() }));
    // The ink has to be taller than half a line of the big font, which shows that the drawing used
    // it and that CurrentFont did not merely report it.
    EXPECT_GT(ink.h, surface.CurrentFont()->LineHeight() / 2);
    // Null does not leave the surface without a font: it returns to its own, which the line height
    // below shows to be the smaller one.
    surface.SetFont(nullptr);
    EXPECT_NE(surface.CurrentFont(), &big);
    EXPECT_LT(surface.CurrentFont()->LineHeight(), big.LineHeight());
}

TEST(SurfaceText, TextAtTheEdgesAndFarAwayStaysInside)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 20, 10));
    // Only the results are checked, as how much of a word shows at an edge depends on the font.
    // The later calls start so near the 32-bit limits that adding a text width, or in the clipped
    // call the box width, passes the range.
    EXPECT_TRUE(surface.DrawString(-5, -6, "Edge\001bold"));
    EXPECT_TRUE(surface.DrawString(15, 5, "Edge"));
    EXPECT_TRUE(surface.DrawString(INT32_MAX - 3, INT32_MIN, "far"));
    EXPECT_TRUE(surface.DrawString(INT32_MIN, 0, "far\002away"));
    EXPECT_TRUE(surface.DrawStringClipped(INT32_MAX - 3, 0, INT32_MAX, 20, "far"));
}

// ---- Clipped text -----------------------------------------------------------------------------

TEST(SurfaceClippedText, TextThatFitsIsDrawnAsByDrawString)
{
    CSurface clipped, direct;
    ASSERT_TRUE(MakePaper(clipped, 120, 30));
    ASSERT_TRUE(MakePaper(direct, 120, 30));
    const char* text = "Fits \001in\001 here";
    CFont* font = clipped.CurrentFont();
    // The box is exactly as large as the font says the text is. StringWidth is given the same
    // string with its style codes, so it has to measure the runs as they are drawn; a result too
    // small would cut off the last letters.
    ASSERT_TRUE(clipped.DrawStringClipped(TextX, TextY, font->StringWidth(text), font->LineHeight(), text));
    ASSERT_TRUE(direct.DrawString(TextX, TextY, text));
    EXPECT_TRUE(SamePixels(clipped, direct, "clipped-fits"));
}

// A box narrower or lower than the text: nothing outside the box changes,
// and inside it the pixels are those the whole text would give.
TEST(SurfaceClippedText, NothingFallsOutsideTheBox)
{
    struct Box {
        const char* name;
        int32_t x, y, w, h;
    };
    // The box from -7 with width 30 covers columns 0 to 22 of the surface, and the one from -5
    // with height 12 covers rows 0 to 6. In both, the text still starts at the box's corner, off
    // the surface. The zero and negative boxes contain no pixel, so all of the paper must survive.
    const Box boxes[] = {
        { "clipped-ten-wide", TextX, TextY, 10, 40 },
        { "clipped-low", TextX, TextY, 200, 6 },
        { "clipped-both", TextX, TextY, 17, 9 },
        { "clipped-left-of-surface", -7, TextY, 30, 40 },
        { "clipped-above-surface", TextX, -5, 300, 12 },
        { "clipped-past-the-end", 100, 20, 300, 300 },
        { "clipped-zero-width", TextX, TextY, 0, 40 },
        { "clipped-negative", TextX, TextY, -10, -10 },
    };
    const char* text = "Clipped \003text\003 line";
    for (const Box& box : boxes) {
        CSurface clipped, direct;
        ASSERT_TRUE(MakePaper(clipped, 120, 30));
        ASSERT_TRUE(MakePaper(direct, 120, 30));
        clipped.SetColor(8);
        direct.SetColor(8);
        // A box that lets nothing through is still a success, as the last two cases show.
        EXPECT_TRUE(clipped.DrawStringClipped(box.x, box.y, box.w, box.h, text)) << box.name;
        // The same text from the same corner without a box gives the reference. Inside the box the
        // clipped drawing must equal it pixel for pixel, so clipping may not move or rescale the
        // letters.
        ASSERT_TRUE(direct.DrawString(box.x, box.y, text));
        // Clipped drawing may not leave another colour current for whatever is drawn next.
        EXPECT_EQ(clipped.GetColorNumber(), 8);
        EXPECT_TRUE(PixelsFollow(
            clipped,
            [&](int32_t x, int32_t y) {
                return InBox(x, y, box.x, box.y, box.w, box.h) ? At(direct, x, y) : Paper;
            },
            box.name));
    }
}

} // namespace
