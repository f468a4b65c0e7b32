/*
 * Draws on small in-memory canvases and compares the outcome with rules worked out separately in
 * the tests, for lines, clipping, rectangles, polygons, ellipses, arcs, blits and indexed images.
 * A drawing test builds a Canvas, draws through its dc, then usually hands ExpectPixels a function
 * giving the colour wanted at a coordinate; that function also checks the row padding and saves a
 * picture on failure. Random shapes come from a generator with a fixed seed, so a failing case
 * comes back on the next run. The last tests cover the pixel store, the display mode query and the
 * PNG writer that the failure pictures depend on.
 */
#include "platform/draw_context.h"

#include "foundation/heap.h"
#include "platform/display.h"
#include "tests/support/png_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Not zero, so that a pixel written as 0 can be told from one left alone, and so that BlitMode::Or
// onto the background gives something other than the source.
constexpr uint32_t Paper = 0x00123456;
constexpr uint32_t Ink = 0x00FF8000;
// The top byte is set here but zero in Paper, Ink and the pattern pixels, so none of those written
// into the padding can pass for an untouched guard.
constexpr uint32_t Guard = 0xDEADBEEF; // the padding at the end of each row

// A pixel buffer whose rows carry two guard pixels of padding, so that a
// write past a row's end shows even where it stays inside the allocation.
struct Canvas {
    // The store starts out as guards throughout and only the visible columns are then painted,
    // which leaves two guards at the end of each row. For w = 9 the stride is 11, and columns 9
    // and 10 stay guards.
    Canvas(int32_t w, int32_t h, uint32_t background = Paper)
        : width(w)
        , height(h)
        , stride(std::size_t(w) + 2)
        , store(stride * std::size_t(h), Guard)
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                store[std::size_t(y) * stride + std::size_t(x)] = background;
        dc.SetTarget(Buffer());
        dc.SetColor(Ink);
    }
    // The context holds a buffer that points into a store, so a memberwise copy would go on
    // drawing into the other canvas. This one aims its own context at its own store and takes over
    // the colour; the other's clip box and line position are not carried over.
    Canvas(const Canvas& other)
        : width(other.width)
        , height(other.height)
        , stride(other.stride)
        , store(other.store)
    {
        dc.SetTarget(Buffer());
        dc.SetColor(other.dc.GetColor());
    }

    // A view that owns nothing: it points into store and is good only while this canvas lives and
    // store is not resized.
    PixelBuffer Buffer() { return { store.data(), width, height, stride }; }
    // Does no range check. At(width, y) would read a guard, so coordinates that may lie outside go
    // through IsInked.
    uint32_t At(int32_t x, int32_t y) const { return store[std::size_t(y) * stride + std::size_t(x)]; }
    // Coordinates outside the canvas count as not inked, so tests can probe mirrored or clipped
    // positions without checking them first. The range test must stay ahead of At.
    bool IsInked(int32_t x, int32_t y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && At(x, y) == Ink;
    }
    // Looks at visible columns only; ink that strayed into the padding is left for ExpectPixels to
    // find.
    int CountInk() const
    {
        int n = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                n += At(x, y) == Ink;
        return n;
    }

    int32_t width;
    int32_t height;
    // Must be declared before store: members are initialised in declaration order, and the size of
    // store is computed from stride.
    std::size_t stride;
    std::vector<uint32_t> store;
    DrawContext dc;
};

// TOBRIN_BINARY_DIR/draw_<suite>_<test>[_<what>].png
std::string DumpPath(const char* what)
{
    // GoogleTest gives null here when no test is running, so this may be called only from inside a
    // test body or its helpers.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("draw_") + info->test_suite_name() + "_" + info->name();
    if (what && *what)
        name += std::string("_") + what;
    // Done before the folder is put in front, so the folder's slashes survive. A label such as
    // "clipped line" ends up as clipped_line. The cast is needed because isalnum is undefined for
    // negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return std::string(TOBRIN_BINARY_DIR) + "/" + name + ".png";
}

// For tests that probe single pixels with IsInked and would otherwise leave no picture. HasFailure
// covers the whole test so far, so a failure on an earlier canvas also triggers the dump of this
// one.
void DumpIfFailed(Canvas& canvas, const char* what)
{
    if (::testing::Test::HasFailure()) {
        const std::string path = DumpPath(what);
        WritePng(path, canvas.Buffer());
        ADD_FAILURE() << what << ": picture in " << path;
    }
}

// Checks every pixel of the canvas against the rule, and the row padding;
// a failure names the first wrong pixels and leaves a PNG of the canvas.
void ExpectPixels(
    Canvas& canvas, const std::function<uint32_t(int32_t, int32_t)>& expected, const char* what = "")
{
    // Counts every mismatch, but only the first five are reported one by one. The increment stands
    // behind the comparison, so it runs for wrong pixels only, and the total in the last message
    // is complete.
    int wrong = 0;
    for (int32_t y = 0; y < canvas.height; ++y) {
        for (int32_t x = 0; x < canvas.width; ++x) {
            const uint32_t want = expected(x, y);
            if (canvas.At(x, y) != want && ++wrong <= 5)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex
                              << canvas.At(x, y) << ", expected " << want;
        }
        // The padding shares the counter with the pixels, so after five wrong pixels a damaged
        // guard still adds to the total but gets no message of its own.
        for (std::size_t pad = std::size_t(canvas.width); pad < canvas.stride; ++pad)
            if (canvas.store[std::size_t(y) * canvas.stride + pad] != Guard && ++wrong <= 5)
                ADD_FAILURE() << what << ": padding of row " << y << " written";
    }
    if (wrong) {
        // The name depends only on the test and the label, so two failing canvases with the same
        // label in one test go to the same path. The failures are non-fatal: loops that should
        // stop at the first bad canvas have to ask HasFailure themselves.
        const std::string path = DumpPath(what);
        WritePng(path, canvas.Buffer());
        ADD_FAILURE() << what << ": " << wrong << " wrong pixels; picture in " << path;
    }
}

// For drawings whose exact pixels are free: nothing but the rows' padding is checked.
void ExpectPaddingIntact(Canvas& canvas)
{
    // Each pixel is expected to be what it already is, so the pixel comparison cannot fail and
    // only the guard check is left.
    ExpectPixels(
        canvas, [&](int32_t x, int32_t y) { return canvas.At(x, y); }, "padding");
}

// Turns a yes-or-no rule into the colour function ExpectPixels wants. The rule is captured by
// value because the returned lambda outlives this call's parameter.
auto InkWhere(std::function<bool(int32_t, int32_t)> inside)
{
    return [inside](int32_t x, int32_t y) { return inside(x, y) ? Ink : Paper; };
}

// A linear congruential generator whose state wraps modulo 2^32 by unsigned arithmetic. The low
// eight bits are dropped because the low bits of such a generator repeat after short periods; 24
// bits are returned.
uint32_t Lcg(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Both ends are included: for -5 and 44 the span is 50, the remainder 0 to 49, the result -5 to
// 44. It needs high >= low, and a span no wider than the 24 bits Lcg yields if each value is to be
// reachable.
int32_t RandomIn(uint32_t& state, int32_t low, int32_t high)
{
    return low + int32_t(Lcg(state) % uint32_t(high - low + 1));
}

} // namespace

// ---- lines ----

TEST(DrawContext, LineEndPoints)
{
    // DrawLine sets both end points, unlike LineTo. In the shallow case the ideal heights at x = 0
    // to 4 are 0, 0.25, 0.5, 0.75 and 1; the half at x = 2 goes to row 1, away from the start. The
    // steep case does the same in x, where 6.5 at y = 2 becomes column 7.
    const struct {
        const char* name;
        int32_t x1, y1, x2, y2;
        std::vector<std::pair<int32_t, int32_t>> pixels;
    } cases[] = {
        { "a point", 5, 5, 5, 5, { { 5, 5 } } },
        { "horizontal, four pixels", 1, 2, 4, 2, { { 1, 2 }, { 2, 2 }, { 3, 2 }, { 4, 2 } } },
        { "horizontal backwards", 4, 2, 1, 2, { { 1, 2 }, { 2, 2 }, { 3, 2 }, { 4, 2 } } },
        { "vertical", 3, 1, 3, 3, { { 3, 1 }, { 3, 2 }, { 3, 3 } } },
        { "diagonal", 0, 0, 3, 3, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } } },
        { "anti-diagonal", 3, 0, 0, 3, { { 3, 0 }, { 2, 1 }, { 1, 2 }, { 0, 3 } } },
        { "shallow, halves rounded away from the start", 0, 0, 4, 1,
            { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 1 } } },
        { "steep", 6, 0, 7, 4, { { 6, 0 }, { 6, 1 }, { 7, 2 }, { 7, 3 }, { 7, 4 } } },
    };
    for (const auto& c : cases) {
        Canvas canvas(9, 7);
        canvas.dc.DrawLine(c.x1, c.y1, c.x2, c.y2);
        ExpectPixels(canvas, InkWhere([&](int32_t x, int32_t y) {
            for (const auto& p : c.pixels)
                if (p.first == x && p.second == y)
                    return true;
            return false;
        }),
            c.name);
    }
}

TEST(DrawContext, LinesFollowTheIdealLine)
{
    // For any line: both ends set, one pixel per step of the longer axis,
    // each within half a pixel of the ideal line, nothing else.
    uint32_t seed = 11;
    // Both ends lie within the 40 x 30 canvas, so nothing is clipped and the pixel count can be
    // checked exactly. The coordinates are drawn in separate declarators, which fixes their order
    // and keeps the sequence the same with any compiler.
    for (int n = 0; n < 300; ++n) {
        Canvas canvas(40, 30);
        const int32_t x1 = RandomIn(seed, 0, 39), y1 = RandomIn(seed, 0, 29);
        const int32_t x2 = RandomIn(seed, 0, 39), y2 = RandomIn(seed, 0, 29);
        canvas.dc.DrawLine(x1, y1, x2, y2);
        const int32_t dx = x2 - x1, dy = y2 - y1;
        // One pixel per step plus the starting one: a line with dx = 7 and dy = 3 has 8 pixels.
        // Together with the distance check this rules out gaps and doubled pixels.
        const int32_t steps = std::max(std::abs(dx), std::abs(dy));
        ASSERT_TRUE(canvas.IsInked(x1, y1));
        ASSERT_TRUE(canvas.IsInked(x2, y2));
        ASSERT_EQ(canvas.CountInk(), steps + 1) << x1 << "," << y1 << " to " << x2 << "," << y2;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                if (!canvas.IsInked(x, y))
                    continue;
                // Distance along the minor axis from the ideal line.
                double off;
                // Measured across the longer axis. For dx = 4, dy = 1 the pixel two columns along
                // and one row down is |1 - 1 * 2 / 4| = 0.5 off, just allowed; the 1e-9 below
                // absorbs rounding in the division.
                if (std::abs(dx) >= std::abs(dy))
                    off = std::abs((y - y1) - double(dy) * (x - x1) / dx);
                else
                    off = std::abs((x - x1) - double(dx) * (y - y1) / dy);
                ASSERT_LE(off, 0.5 + 1e-9) << "(" << x << "," << y << ")";
            }
    }
}

TEST(DrawContext, LineToLeavesOutTheLastPixel)
{
    Canvas canvas(10, 8);
    // LineTo draws from the current position up to, but not including, its end, then makes that
    // end the new position. Hence column 6 stays empty although GetPosition reports it.
    canvas.dc.MoveTo(1, 1);
    canvas.dc.LineTo(6, 1);
    EXPECT_EQ(canvas.dc.GetPosition().x, 6);
    canvas.dc.LineTo(6, 1); // a line of no length draws nothing
    ExpectPixels(
        canvas, InkWhere([](int32_t x, int32_t y) { return y == 1 && x >= 1 && x <= 5; }), "one segment");

    // Around a box: each corner is the first pixel of the next segment.
    Canvas box(10, 8);
    // Every corner a segment leaves out is drawn by the next one. The closing segment leaves out
    // (2, 1), which the first segment has already drawn, so the box has no hole.
    box.dc.MoveTo(2, 1);
    box.dc.LineTo(7, 1);
    box.dc.LineTo(7, 5);
    box.dc.LineTo(2, 5);
    box.dc.LineTo(2, 1);
    ExpectPixels(box, InkWhere([](int32_t x, int32_t y) {
        return x >= 2 && x <= 7 && y >= 1 && y <= 5 && (x == 2 || x == 7 || y == 1 || y == 5);
    }),
        "closed path");
}

TEST(DrawContext, PolylineLeavesOutOnlyTheVeryLastPixel)
{
    // Inner vertices are inked because each starts the next segment; (8, 3) is the one vertex
    // missing.
    const PixelPoint zigzag[] = { { 0, 0 }, { 4, 0 }, { 4, 3 }, { 8, 3 } };
    Canvas canvas(10, 5);
    canvas.dc.Polyline(zigzag, std::size(zigzag));
    ExpectPixels(canvas, InkWhere([](int32_t x, int32_t y) {
        return (y == 0 && x <= 4) || (x == 4 && y <= 3) || (y == 3 && x >= 4 && x <= 7);
    }),
        "zigzag");

    Canvas single(4, 4);
    const PixelPoint one[] = { { 1, 1 } };
    // A single point is also the last point, so it is left out. A null array draws nothing even
    // with a count of 3.
    single.dc.Polyline(one, 1);
    single.dc.Polyline(nullptr, 3);
    EXPECT_EQ(single.CountInk(), 0);
}

TEST(DrawContext, ClippedLinesKeepTheirPixels)
{
    // The part of a line inside a small buffer is the same as in a large one.
    uint32_t seed = 5;
    for (int n = 0; n < 100; ++n) {
        // Shifting by 330 puts the ends between 30 and 630, inside the 700 x 700 canvas, so the
        // reference line is never clipped. The small canvas corresponds to columns and rows 330 to
        // 369 of it. A clipper that restarted its rounding where the line enters the buffer would
        // differ here by a pixel.
        const int32_t x1 = RandomIn(seed, -300, 300), y1 = RandomIn(seed, -300, 300);
        const int32_t x2 = RandomIn(seed, -300, 300), y2 = RandomIn(seed, -300, 300);
        Canvas large(700, 700);
        large.dc.DrawLine(x1 + 330, y1 + 330, x2 + 330, y2 + 330);
        Canvas small(40, 40);
        small.dc.DrawLine(x1, y1, x2, y2);
        ExpectPixels(
            small, [&](int32_t x, int32_t y) { return large.At(x + 330, y + 330); }, "clipped line");
        // Stops at the first bad line, so that its picture is not overwritten by a later one and
        // the log stays short.
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(DrawContext, LinesAcrossTheWholeCoordinateRange)
{
    Canvas canvas(16, 12);
    // The coordinate differences reach 2^32 - 1, which does not fit in 32 bits, so the stepping
    // and clipping arithmetic has to be wider than the coordinates.
    canvas.dc.DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX); // exactly diagonal
    canvas.dc.DrawLine(INT32_MIN, 9, INT32_MAX, 9);
    canvas.dc.DrawLine(14, INT32_MAX, 14, INT32_MIN);
    // The ends satisfy INT32_MAX + INT32_MIN + 20 = 19, and dx and dy have the same size, so the
    // line meets the canvas where x + y = 19. The pixel LineTo leaves out is far outside and does
    // not show.
    canvas.dc.MoveTo(INT32_MAX, INT32_MIN + 20); // exactly anti-diagonal, through x + y = 19
    canvas.dc.LineTo(INT32_MIN + 20, INT32_MAX);
    canvas.dc.DrawLine(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX); // far outside
    ExpectPixels(
        canvas, InkWhere([](int32_t x, int32_t y) { return x == y || y == 9 || x == 14 || x + y == 19; }));
}

// ---- clip, rectangles, pixels ----

TEST(DrawContext, FillRectCoversExactlyTheBox)
{
    const struct {
        PixelRect box;
    } cases[] = {
        { { 2, 3, 4, 2 } },
        { { 0, 0, 1, 1 } },
        { { 0, 0, 0, 10 } },
        { { 3, 3, 5, 0 } },
        { { 3, 3, -4, 5 } },
        { { -5, -5, 8, 7 } }, // over the top-left corner
        { { 10, 6, 50, 50 } }, // over the bottom-right corner
        { { -3, 4, 100, 2 } }, // across
        { { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX } }, // ends just above and left of the buffer
        { { INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX } }, // covers everything
        { { INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX } },
    };
    for (const auto& c : cases) {
        Canvas canvas(14, 9);
        canvas.dc.FillRect(c.box);
        // Summed in 64 bits because x + w may pass INT32_MAX. For x = INT32_MIN and w = INT32_MAX
        // the right edge is -1, so the box ends before column 0; from INT32_MIN / 2 it is 2^30 - 1
        // and covers the canvas. A negative size puts the edge before the start, and the rule
        // matches nothing.
        const int64_t right = int64_t(c.box.x) + c.box.w, bottom = int64_t(c.box.y) + c.box.h;
        ExpectPixels(canvas, InkWhere([&](int32_t x, int32_t y) {
            return x >= c.box.x && x < right && y >= c.box.y && y < bottom;
        }));
    }
}

TEST(DrawContext, ClipBoxLimitsEveryPrimitive)
{
    Canvas canvas(20, 16);
    // The box is x, y, width, height: columns 5 to 10 and rows 4 to 8. FillRect already inks all
    // of it, so any pixel the later calls change outside the box shows up as wrong.
    canvas.dc.SetClip({ 5, 4, 6, 5 });
    canvas.dc.FillRect({ 0, 0, 20, 16 });
    canvas.dc.DrawLine(0, 0, 19, 15);
    canvas.dc.SetPixel(0, 0, Ink);
    const PixelPoint triangle[] = { { -10, -10 }, { 30, 0 }, { 0, 30 } };
    EXPECT_TRUE(canvas.dc.Polygon(triangle, 3));
    canvas.dc.Ellipse(-4, -4, 40, 40);
    ExpectPixels(canvas, InkWhere([](int32_t x, int32_t y) { return x >= 5 && x < 11 && y >= 4 && y < 9; }));

    // A clip box reaching outside the buffer is cut to it.
    Canvas edge(8, 8);
    // Cut to the buffer, rows 5 to 104 become 5 to 7, which gives the height of 3, and columns -3
    // to 96 become 0 to 7.
    edge.dc.SetClip({ -3, 5, 100, 100 });
    EXPECT_EQ(edge.dc.GetClip().x, 0);
    EXPECT_EQ(edge.dc.GetClip().w, 8);
    EXPECT_EQ(edge.dc.GetClip().h, 3);
    edge.dc.FillRect({ INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX });
    ExpectPixels(edge, InkWhere([](int32_t, int32_t y) { return y >= 5; }));

    // A box that misses the buffer must become an empty clip, not no clip at all; only ResetClip
    // brings the whole buffer back.
    edge.dc.SetClip({ INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX });
    EXPECT_EQ(edge.dc.GetClip().w, 0);
    edge.dc.ResetClip();
    EXPECT_EQ(edge.dc.GetClip().h, 8);
}

TEST(DrawContext, SetPixelIgnoresTheCurrentColourAndTheOutside)
{
    Canvas canvas(5, 4);
    // A colour different from the one passed to SetPixel, so using the current colour by mistake
    // would be noticed.
    canvas.dc.SetColor(0x00000001);
    canvas.dc.SetPixel(2, 1, Ink);
    for (auto [x, y] : std::initializer_list<std::pair<int32_t, int32_t>> {
             { -1, 0 }, { 5, 0 }, { 0, -1 }, { 0, 4 }, { INT32_MIN, INT32_MAX }, { INT32_MAX, 0 } })
        canvas.dc.SetPixel(x, y, Ink);
    ExpectPixels(canvas, InkWhere([](int32_t x, int32_t y) { return x == 2 && y == 1; }));
}

// ---- polygons ----

namespace {

// Projects the point onto the segment and clamps the position to its ends. For a = (0, 0), b =
// (10, 0) and the point (3, 4), t is 0.3 and the distance 4. A segment of no length takes t = 0,
// which gives the distance to a and avoids dividing by zero. Vertex differences are taken in
// 32-bit integers, so this is for small coordinates.
double SegmentDistance(double px, double py, PixelPoint a, PixelPoint b)
{
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((px - a.x) * vx + (py - a.y) * vy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * vx), py - (a.y + t * vy));
}

// Even-odd rule at the pixel's centre, by casting a ray to the right.
bool CentreIsInside(int32_t x, int32_t y, const std::vector<PixelPoint>& polygon)
{
    // Vertices are whole numbers, so a ray at y + 0.5 never passes through one. That also means a
    // horizontal edge never counts as crossed, and the division below always has a non-zero
    // divisor.
    const double px = x + 0.5, py = y + 0.5;
    bool inside = false;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const PixelPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        // In the rectangle (1, 1) to (6, 4), pixel (1, 1) has its centre at 1.5: only the side at
        // x = 6 lies to its right, one crossing, inside. Pixel (6, 1) has its centre at 6.5, no
        // crossing, outside; such pixels are inked only by the drawn edge.
        if ((a.y > py) != (b.y > py)) {
            const double cx = a.x + (py - a.y) * (b.x - a.x) / double(b.y - a.y);
            if (cx > px)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

TEST(DrawContext, PolygonFillsByTheAlternateRuleAndDrawsItsEdge)
{
    // Rule: every pixel whose centre is inside (even-odd) is inked, every
    // inked pixel is inside or on the edge (within a pixel of it), and every
    // vertex is inked.
    uint32_t seed = 21;
    for (int n = 0; n < 150; ++n) {
        std::vector<PixelPoint> polygon(std::size_t(RandomIn(seed, 3, 9)));
        // Vertices may lie up to five pixels outside the 40 x 30 canvas, so clipping of polygons
        // is exercised too. Values in a braced list are evaluated left to right, which keeps the
        // random sequence fixed.
        for (auto& p : polygon)
            p = { RandomIn(seed, -5, 44), RandomIn(seed, -5, 34) };
        Canvas canvas(40, 30);
        ASSERT_TRUE(canvas.dc.Polygon(polygon.data(), polygon.size()));
        for (const auto& p : polygon)
            if (p.x >= 0 && p.y >= 0 && p.x < 40 && p.y < 30) {
                ASSERT_TRUE(canvas.IsInked(p.x, p.y));
            }
        ExpectPixels(canvas, [&](int32_t x, int32_t y) {
            if (CentreIsInside(x, y, polygon))
                return Ink;
            // The edge distance is taken from (x, y) itself, not from the centre, because edges
            // are drawn as lines through whole pixel coordinates. The 0.75 leaves room for the
            // half pixel a drawn line may stray from the ideal one.
            double nearest = 1e9;
            for (std::size_t i = 0; i < polygon.size(); ++i)
                nearest
                    = std::min(nearest, SegmentDistance(x, y, polygon[i], polygon[(i + 1) % polygon.size()]));
            // On the edge the pixel may go either way; elsewhere it must stay.
            return nearest <= 0.75 ? canvas.At(x, y) : Paper;
        });
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(DrawContext, SelfIntersectingPolygonsLeaveEvenRegionsEmpty)
{
    // A pentagram: the points are filled, the pentagon in the middle is not.
    const PixelPoint star[] = { { 30, 2 }, { 47, 56 }, { 2, 22 }, { 58, 22 }, { 13, 56 } };
    Canvas canvas(60, 60);
    ASSERT_TRUE(canvas.dc.Polygon(star, std::size(star)));
    // A ray from the centre crosses two edges, so the even-odd rule leaves it empty; a rule
    // counting the direction of turns would fill it.
    EXPECT_FALSE(canvas.IsInked(30, 33)) << "the centre pentagon is filled";
    EXPECT_TRUE(canvas.IsInked(30, 10)); // top point
    EXPECT_TRUE(canvas.IsInked(10, 24)); // left point
    EXPECT_TRUE(canvas.IsInked(44, 50)); // lower right point
    DumpIfFailed(canvas, "pentagram");

    // A square traced twice crosses each row four times: only its edge shows.
    const PixelPoint twice[]
        = { { 2, 2 }, { 12, 2 }, { 12, 9 }, { 2, 9 }, { 2, 2 }, { 12, 2 }, { 12, 9 }, { 2, 9 } };
    Canvas doubled(16, 12);
    ASSERT_TRUE(doubled.dc.Polygon(twice, std::size(twice)));
    ExpectPixels(doubled, InkWhere([](int32_t x, int32_t y) {
        return x >= 2 && x <= 12 && y >= 2 && y <= 9 && (x == 2 || x == 12 || y == 2 || y == 9);
    }),
        "square traced twice");

    // A bow tie: two triangles meeting in the middle.
    const PixelPoint bowTie[] = { { 0, 0 }, { 20, 10 }, { 20, 0 }, { 0, 10 } };
    Canvas tie(22, 12);
    ASSERT_TRUE(tie.dc.Polygon(bowTie, std::size(bowTie)));
    EXPECT_TRUE(tie.IsInked(3, 5));
    EXPECT_TRUE(tie.IsInked(17, 5));
    EXPECT_FALSE(tie.IsInked(10, 1));
    EXPECT_FALSE(tie.IsInked(10, 9));
}

TEST(DrawContext, PolygonCornersAndDegenerateForms)
{
    // An axis-aligned rectangle covers its vertices' box inclusively.
    const PixelPoint box[] = { { 1, 1 }, { 6, 1 }, { 6, 4 }, { 1, 4 } };
    Canvas canvas(9, 7);
    // By pixel centres alone the fill would end at column 5 and row 3; the drawn edge adds column
    // 6 and row 4. FillRect differs here, leaving out its far sides.
    ASSERT_TRUE(canvas.dc.Polygon(box, 4));
    ExpectPixels(canvas, InkWhere([](int32_t x, int32_t y) { return x >= 1 && x <= 6 && y >= 1 && y <= 4; }));

    // Two points: the line there and back, both ends included.
    const PixelPoint two[] = { { 1, 5 }, { 7, 5 } };
    Canvas line(9, 7);
    ASSERT_TRUE(line.dc.Polygon(two, 2));
    ExpectPixels(line, InkWhere([](int32_t x, int32_t y) { return y == 5 && x >= 1 && x <= 7; }));

    // Fewer than two vertices, or a null array, count as nothing to draw and not as a failure, so
    // the result is still true.
    Canvas none(9, 7);
    EXPECT_TRUE(none.dc.Polygon(two, 1));
    EXPECT_TRUE(none.dc.Polygon(nullptr, 5));
    EXPECT_EQ(none.CountInk(), 0);
}

TEST(DrawContext, PolygonWithManyVerticesAndNoMemory)
{
    // A hundred steps of 0.0628318 radians make one full turn, giving a closed circle of radius 15
    // around (20, 20).
    std::vector<PixelPoint> circle;
    for (int i = 0; i < 100; ++i)
        circle.push_back({ int32_t(std::lround(20 + 15 * std::cos(i * 0.0628318))),
            int32_t(std::lround(20 + 15 * std::sin(i * 0.0628318))) });
    Canvas canvas(40, 40);
    ASSERT_TRUE(canvas.dc.Polygon(circle.data(), circle.size()));
    EXPECT_TRUE(canvas.IsInked(20, 20));
    EXPECT_FALSE(canvas.IsInked(2, 2));

    Canvas refused(40, 40);
    // Polygon is expected to be refused memory here. It must say so by returning false and must
    // not have drawn a part of the figure before finding out. The setting is undone at once so
    // that later allocations are unaffected.
    HeapFailAfter(1);
    EXPECT_FALSE(refused.dc.Polygon(circle.data(), circle.size()));
    HeapFailAfter(0);
    EXPECT_EQ(refused.CountInk(), 0);
}

TEST(DrawContext, PolygonsWithHugeCoordinates)
{
    // The sanitizers judge: nothing may be written outside the buffer.
    const PixelPoint wide[] = { { INT32_MIN, INT32_MIN }, { INT32_MAX, INT32_MIN }, { INT32_MAX, INT32_MAX },
        { INT32_MIN, INT32_MAX } };
    Canvas canvas(12, 10);
    // With the corners at the limits of the coordinate range the figure covers the whole canvas,
    // so all 120 pixels must be inked in spite of edges longer than 32 bits can hold.
    ASSERT_TRUE(canvas.dc.Polygon(wide, 4));
    EXPECT_EQ(canvas.CountInk(), 12 * 10);
    const PixelPoint spike[] = { { 5, 5 }, { INT32_MAX, 6 }, { INT32_MIN, INT32_MAX }, { 6, INT32_MIN } };
    Canvas other(12, 10);
    ASSERT_TRUE(other.dc.Polygon(spike, 4));
    other.dc.Polyline(spike, 4);
    ExpectPaddingIntact(other);
}

// ---- ellipses and arcs ----

TEST(DrawContext, EllipsesStayInsideTheirBoundsAndTouchThem)
{
    // Ellipse(l, t, r, b) covers l .. r - 1 and t .. b - 1: all four sides
    // are reached, each row is one run, and the figure is symmetric.
    for (int32_t w = 1; w <= 24; ++w) {
        for (int32_t h = 1; h <= 24; ++h) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            const int32_t left = 3, top = 2;
            Canvas canvas(30, 30);
            canvas.dc.Ellipse(left, top, left + w, top + h);
            bool touchesLeft = false, touchesRight = false, touchesTop = false, touchesBottom = false;
            for (int32_t y = 0; y < 30; ++y) {
                int32_t first = -1, last = -1, count = 0;
                for (int32_t x = 0; x < 30; ++x) {
                    if (!canvas.IsInked(x, y))
                        continue;
                    ASSERT_TRUE(x >= left && x < left + w && y >= top && y < top + h) << x << "," << y;
                    // For left = 3 and w = 5 the columns are 3 to 7 and the mirror of x is 10 - x,
                    // which pairs 3 with 7 and leaves 5 in place. Checking it for every inked
                    // pixel proves the symmetry in both directions.
                    ASSERT_TRUE(canvas.IsInked(2 * left + w - 1 - x, y)) << "mirror of " << x << "," << y;
                    ASSERT_TRUE(canvas.IsInked(x, 2 * top + h - 1 - y)) << "mirror of " << x << "," << y;
                    if (first < 0)
                        first = x;
                    last = x;
                    ++count;
                    touchesLeft |= x == left;
                    touchesRight |= x == left + w - 1;
                    touchesTop |= y == top;
                    touchesBottom |= y == top + h - 1;
                }
                if (count) {
                    // The number of inked pixels equals the span from first to last only if the
                    // row has no gap.
                    ASSERT_EQ(count, last - first + 1) << "row " << y << " is not one run";
                }
            }
            ASSERT_TRUE(touchesLeft && touchesRight && touchesTop && touchesBottom);

            // The whole outline is part of the filled figure and holds both ends of every row.
            Canvas outline(30, 30);
            // Equal start and end points ask for the whole outline, so this is the unfilled
            // counterpart of the ellipse above.
            outline.dc.Arc(left, top, left + w, top + h, left, top, left, top);
            for (int32_t y = 0; y < 30; ++y) {
                int32_t first = -1, last = -1;
                for (int32_t x = 0; x < 30; ++x) {
                    if (outline.IsInked(x, y)) {
                        ASSERT_TRUE(canvas.IsInked(x, y)) << "outline outside the fill at " << x << "," << y;
                    }
                    if (canvas.IsInked(x, y)) {
                        if (first < 0)
                            first = x;
                        last = x;
                    }
                }
                // Rows without any fill have no ends to compare; first stays -1 for them.
                if (first >= 0) {
                    ASSERT_TRUE(outline.IsInked(first, y));
                    ASSERT_TRUE(outline.IsInked(last, y));
                }
            }
        }
    }
}

TEST(DrawContext, EllipseShapeAndEmptyBoxes)
{
    // Inside a large ellipse: what is clearly inside is inked, what is
    // clearly outside is not.
    Canvas canvas(220, 140);
    canvas.dc.Ellipse(10, 10, 210, 130); // covers 10 .. 209 x 10 .. 129
    ExpectPixels(canvas, [&](int32_t x, int32_t y) {
        // Centre (110, 70) and radii 100 and 60 follow from the bounds, with pixels taken at their
        // centres. In the middle rows column 13 gives about 0.965 and must be ink, while column 12
        // gives about 0.975 and falls in the band of 3 percent either side of the outline, where
        // either colour will do.
        const double nx = (x + 0.5 - 110) / 100, ny = (y + 0.5 - 70) / 60;
        const double r = std::sqrt(nx * nx + ny * ny);
        return r < 0.97 ? Ink : r > 1.03 ? Paper : canvas.At(x, y);
    });

    // Swapped bounds are the same ellipse; empty boxes draw nothing.
    Canvas swapped(220, 140);
    swapped.dc.Ellipse(210, 130, 10, 10);
    ExpectPixels(
        swapped, [&](int32_t x, int32_t y) { return canvas.At(x, y); }, "swapped");
    Canvas empty(20, 20);
    // No width, then no height. Exclusive bounds that coincide enclose no pixel, so not even a
    // single dot may appear.
    empty.dc.Ellipse(5, 5, 5, 15);
    empty.dc.Ellipse(5, 5, 15, 5);
    empty.dc.Arc(5, 5, 5, 5, 5, 5, 5, 5);
    EXPECT_EQ(empty.CountInk(), 0);
}

TEST(DrawContext, EllipsesWithHugeCoordinates)
{
    Canvas canvas(16, 16);
    canvas.dc.Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX); // beyond the largest diameter: nothing
    canvas.dc.Arc(INT32_MIN, 0, INT32_MAX, 10, 0, 0, 0, 0);
    // These two are of ordinary size but lie at the far ends of the range, so position arithmetic
    // and clipping are tested apart from the size limit.
    canvas.dc.Ellipse(INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX);
    canvas.dc.Ellipse(INT32_MIN, INT32_MIN, INT32_MIN + 6, INT32_MIN + 6);
    EXPECT_EQ(canvas.CountInk(), 0);

    // The largest diameter, far bigger than the buffer: only the clipped part.
    const int32_t d = int32_t(DrawContext::MaxEllipseDiameter);
    // The box is centred near (8, 8), in the middle of the canvas, so some ink must remain after
    // clipping even at this width.
    canvas.dc.Ellipse(-d / 2 + 8, -4, d / 2 + 8, 20);
    EXPECT_GT(canvas.CountInk(), 0);
    ExpectPaddingIntact(canvas);
}

TEST(DrawContext, ArcsRunCounterClockwiseFromStartToEnd)
{
    // Box 0..40 x 0..40 (figure 0..39), centre near (19.5, 19.5).
    const struct {
        // The start and end points only give directions from the centre: (40, 20) is not itself on
        // a figure that ends at column 39. The allowed regions reach slightly past the quarter
        // lines to leave the end pixels free.
        const char* name;
        int32_t xs, ys, xe, ye;
        std::function<bool(int32_t, int32_t)> allowed;
    } cases[] = {
        { "right to top: the upper right quarter", 40, 20, 20, 0,
            [](int32_t x, int32_t y) { return x >= 19 && y <= 20; } },
        { "top to right: all but the upper right quarter", 20, 0, 40, 20,
            [](int32_t x, int32_t y) { return !(x > 21 && y < 18); } },
        { "left to right through the bottom", 0, 20, 40, 20, [](int32_t, int32_t y) { return y >= 19; } },
    };
    Canvas whole(41, 41);
    whole.dc.Arc(0, 0, 40, 40, 0, 0, 0, 0);
    for (const auto& c : cases) {
        Canvas canvas(41, 41);
        canvas.dc.Arc(0, 0, 40, 40, c.xs, c.ys, c.xe, c.ye);
        // The rule below only forbids pixels and would accept an empty canvas, so this count makes
        // sure that an arc was drawn.
        EXPECT_GT(canvas.CountInk(), 20) << c.name;
        ExpectPixels(
            canvas,
            [&](int32_t x, int32_t y) {
                if (!whole.IsInked(x, y))
                    return Paper; // never off the full outline
                if (!c.allowed(x, y))
                    return Paper;
                return canvas.At(x, y);
            },
            c.name);
    }
    // Equal start and end: the whole outline.
    Canvas full(41, 41);
    full.dc.Arc(0, 0, 40, 40, 40, 20, 40, 20);
    ExpectPixels(
        full, [&](int32_t x, int32_t y) { return whole.At(x, y); }, "full");
}

// ---- blits and the indexed transfer ----

namespace {

// Each pixel tells where it came from: x in the third byte, y in the second, 7 in the lowest, so
// (3, 2) is 0x030207. Values are distinct while y stays below 256. The lowest byte matches neither
// Paper nor Ink, so a copied pixel cannot be mistaken for either.
Canvas PatternCanvas(int32_t width, int32_t height)
{
    Canvas canvas(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            canvas.store[std::size_t(y) * canvas.stride + std::size_t(x)]
                = uint32_t(0x010000 * x + 0x000100 * y + 7);
    return canvas;
}

} // namespace

TEST(DrawContext, BlitClipsBothAreasAtEveryEdge)
{
    const struct {
        int32_t sx, sy, dx, dy, w, h;
    } cases[] = {
        { 0, 0, 0, 0, 10, 8 }, // whole
        { 0, 0, -3, -2, 10, 10 }, // copies from (3, 2) to (0, 0), 7 x 8
        { 2, 1, 6, 5, 10, 10 }, // past the destination's right and bottom
        { 0, 0, 10, 0, 5, 5 }, // wholly right of the destination
        { 0, 0, -5, 0, 5, 5 }, // wholly left
        { -4, -3, 1, 1, 6, 6 }, // the source starts above and left of its buffer
        { 9, 5, 0, 0, 6, 6 }, // past the source's right and bottom
        { 12, 0, 0, 0, 4, 4 }, // wholly outside the source
        { 0, 0, 0, 0, 0, 5 }, // empty
        { 0, 0, 0, 0, -3, 5 }, // negative
        { INT32_MIN, INT32_MIN, 0, 0, INT32_MAX, INT32_MAX },
        { 0, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX },
        { INT32_MAX, 0, INT32_MIN, 0, INT32_MAX, 5 },
        { -2, 3, INT32_MAX - 1, 2, INT32_MAX, INT32_MAX },
    };
    Canvas source = PatternCanvas(12, 7);
    const PixelBuffer from = source.Buffer();
    for (const BlitMode mode : { BlitMode::Copy, BlitMode::Or, BlitMode::Whiteness }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.sx) + "," + std::to_string(c.sy) + " -> " + std::to_string(c.dx)
                + "," + std::to_string(c.dy) + " " + std::to_string(c.w) + "x" + std::to_string(c.h)
                + " mode " + std::to_string(int(mode)));
            Canvas canvas(10, 8);
            canvas.dc.Blit(from, c.sx, c.sy, c.dx, c.dy, c.w, c.h, mode);
            ExpectPixels(canvas, [&](int32_t x, int32_t y) {
                // Works backwards from each destination pixel to its source pixel, in 64 bits
                // because the table includes offsets at the limits. For the area from (-4, -3) to
                // (1, 1), pixel (5, 4) has offset (4, 3) and reads source (0, 0), while (4, 4)
                // would read column -1 and stays Paper.
                const int64_t ox = int64_t(x) - c.dx, oy = int64_t(y) - c.dy; // offset inside the area
                if (ox < 0 || oy < 0 || ox >= c.w || oy >= c.h)
                    return Paper;
                if (mode == BlitMode::Whiteness)
                    return PixelWhite;
                const int64_t fx = c.sx + ox, fy = c.sy + oy;
                if (fx < 0 || fy < 0 || fx >= 12 || fy >= 7)
                    return Paper;
                const uint32_t s = source.At(int32_t(fx), int32_t(fy));
                return mode == BlitMode::Copy ? s : s | Paper;
            });
        }
    }
}

TEST(DrawContext, BlitHonoursTheClipBox)
{
    Canvas source = PatternCanvas(12, 7);
    Canvas canvas(10, 8);
    canvas.dc.SetClip({ 2, 3, 4, 2 });
    canvas.dc.Blit(source.Buffer(), 1, 1, -1, -1, 12, 12, BlitMode::Copy);
    ExpectPixels(canvas, [&](int32_t x, int32_t y) {
        // Destination x came from source 1 + (x - (-1)) = x + 2, and likewise for y. Cutting the
        // area to the clip box must move the source start by the same amount.
        return x >= 2 && x < 6 && y >= 3 && y < 5 ? source.At(x + 2, y + 2) : Paper;
    });
}

TEST(DrawContext, BlitWithinOneBufferOverlapping)
{
    const struct {
        int32_t sx, sy, dx, dy;
    } shifts[] = { { 0, 0, 2, 0 }, { 2, 0, 0, 0 }, { 0, 0, 0, 3 }, { 0, 3, 0, 0 }, { 1, 1, 3, 2 },
        { 3, 2, 1, 1 }, { 3, 0, 0, 2 } };
    for (const BlitMode mode : { BlitMode::Copy, BlitMode::Or }) {
        for (const auto& s : shifts) {
            Canvas canvas = PatternCanvas(12, 9);
            // A snapshot with its own pixels, possible because the copy constructor does not share
            // the store.
            const Canvas before = canvas;
            canvas.dc.SetTarget(canvas.Buffer());
            // Source and target are one buffer, and the result must look as if all of the source
            // had been read first. Moving right by 2 while copying left to right would read
            // columns it had already overwritten, and moving left has the same trouble in the
            // other direction, so the shifts go both ways. All areas fit in 12 x 9, so clipping
            // plays no part.
            canvas.dc.Blit(canvas.Buffer(), s.sx, s.sy, s.dx, s.dy, 8, 6, mode);
            ExpectPixels(canvas, [&](int32_t x, int32_t y) {
                const int32_t ox = x - s.dx, oy = y - s.dy;
                if (ox < 0 || oy < 0 || ox >= 8 || oy >= 6)
                    return before.At(x, y);
                const uint32_t from = before.At(s.sx + ox, s.sy + oy);
                return mode == BlitMode::Copy ? from : from | before.At(x, y);
            });
        }
    }
}

TEST(DrawContext, IndexedTransferLooksUpEachPixel)
{
    // 5 x 3 indices in rows of 8 bytes; indices 3 and up have no colour.
    const uint8_t indices[3][8] = {
        { 0, 1, 2, 3, 255, 9, 9, 9 },
        { 2, 2, 1, 1, 0, 9, 9, 9 },
        { 1, 0, 4, 0, 2, 9, 9, 9 },
    };
    const uint32_t colors[3] = { 0x00112233, 0x00AABBCC, 0x00FFFFFF };
    IndexedPixels image;
    image.indices = &indices[0][0];
    image.width = 5;
    image.height = 3;
    // Wider than the image, so that stepping by width instead of stride would pick up the 9s and
    // shift the following rows.
    image.stride = 8;
    image.colors = colors;
    image.colorCount = 3;
    // An index without a colour writes 0; it does not leave the pixel as it was, which the
    // non-zero Paper makes visible.
    auto expected = [&](int32_t ox, int32_t oy) {
        const uint8_t i = indices[oy][ox];
        return i < 3 ? colors[i] : 0u;
    };

    for (const auto& at : std::initializer_list<std::pair<int32_t, int32_t>> {
             { 0, 0 }, { 2, 1 }, { -2, -1 }, { 4, 3 }, { -5, 0 }, { 6, 4 }, { INT32_MIN, INT32_MAX } }) {
        const int32_t dx = at.first, dy = at.second;
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        Canvas canvas(6, 4);
        canvas.dc.DrawIndexed(dx, dy, image);
        ExpectPixels(canvas, [&](int32_t x, int32_t y) {
            const int64_t ox = int64_t(x) - dx, oy = int64_t(y) - dy;
            return ox >= 0 && oy >= 0 && ox < 5 && oy < 3 ? expected(int32_t(ox), int32_t(oy)) : Paper;
        });
    }

    // No colour table: every pixel is colour 0. A count above 256 reads only 256.
    Canvas bare(6, 4);
    image.colors = nullptr;
    bare.dc.DrawIndexed(0, 0, image);
    ExpectPixels(
        bare, [](int32_t x, int32_t y) { return x < 5 && y < 3 ? 0u : Paper; }, "no table");
    std::vector<uint32_t> many(256, Ink);
    // The table holds exactly 256 entries and an 8-bit index cannot need more. Index 255 in the
    // first row uses the last one.
    image.colors = many.data();
    image.colorCount = 100000;
    Canvas full(6, 4);
    full.dc.DrawIndexed(0, 0, image);
    ExpectPixels(full, InkWhere([](int32_t x, int32_t y) { return x < 5 && y < 3; }), "count above 256");
}

// ---- the pixel store and the display ----

TEST(PixelStore, SizesAndRefusals)
{
    PixelStore store;
    ASSERT_TRUE(store.Create(400, 300));
    EXPECT_EQ(store.Buffer().width, 400);
    // Rows here carry no padding, unlike those of Canvas, so the stride equals the width.
    EXPECT_EQ(store.Buffer().stride, 400u);
    for (int32_t y = 0; y < 300; y += 37)
        for (int32_t x = 0; x < 400; x += 41)
            ASSERT_EQ(store.Buffer().Row(y)[x], 0u);
    DrawContext dc(store.Buffer());
    dc.SetColor(Ink);
    dc.FillRect({ -10, -10, 1000, 1000 });
    EXPECT_EQ(store.Buffer().Row(299)[399], Ink);

    // The products matter as much as the sides: 65535 x 65535 pixels overflows 32 bits, and 8193 x
    // 8192 is only one row of 8192 pixels more than 8192 squared.
    const struct {
        int32_t w, h;
    } refused[] = { { -1, 5 }, { 5, -1 }, { 65535, 65535 }, { 8193, 8192 }, { INT32_MAX, INT32_MAX },
        { INT32_MAX, 2 } };
    for (const auto& r : refused) {
        EXPECT_FALSE(store.Create(r.w, r.h)) << r.w << " x " << r.h;
        // The first refusal follows a successful Create, so this also shows that a refused request
        // gives up the old pixels and leaves an empty buffer.
        EXPECT_EQ(store.Buffer().pixels, nullptr);
        EXPECT_EQ(store.Buffer().width, 0);
    }

    // A side of zero is accepted but yields an empty buffer, and the height is reported as 0 as
    // well although 100 was asked for. The drawing calls below must cope with its null pixels.
    ASSERT_TRUE(store.Create(0, 100));
    EXPECT_EQ(store.Buffer().pixels, nullptr);
    EXPECT_EQ(store.Buffer().height, 0);
    DrawContext empty(store.Buffer());
    empty.FillRect({ 0, 0, 10, 10 });
    empty.DrawLine(0, 0, 5, 5);

    HeapFailAfter(1);
    EXPECT_FALSE(store.Create(10, 10));
    HeapFailAfter(0);
    EXPECT_EQ(store.Buffer().pixels, nullptr);
}

TEST(Display, ModeFromTheVideoDriverOrTheDefault)
{
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    // Copied before the first setenv, which may invalidate the string getenv returned. After that,
    // saved serves only to tell whether the variable existed.
    const std::string previous = saved ? saved : "";

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const DisplayMode measured = QueryDisplayMode();
    EXPECT_TRUE(measured.isMeasured);
    EXPECT_GT(measured.width, 0);
    EXPECT_GT(measured.height, 0);
    EXPECT_GE(measured.depth, 8);

    // The second query has to follow the changed variable, so a mode remembered from the first
    // call would fail here.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    const DisplayMode fallback = QueryDisplayMode();
    EXPECT_FALSE(fallback.isMeasured);
    EXPECT_EQ(fallback.width, 1024);
    EXPECT_EQ(fallback.height, 768);
    EXPECT_EQ(fallback.depth, 32);

    // A variable that was unset is removed again, since an empty value is not the same as none.
    // Only EXPECT checks are used above, because a fatal ASSERT would return before this point and
    // leave the variable changed for later tests.
    if (saved)
        setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

// ---- the picture writer used by the failures above ----

TEST(PngWriter, WritesPixelsThatReadBack)
{
    // The image data is 400 x 211 = 84400 bytes, more than the 65535 a stored deflate block can
    // hold, so at least two blocks are needed.
    Canvas canvas = PatternCanvas(70, 400); // more than one stored block
    const std::string path = std::string(TOBRIN_BINARY_DIR) + "/png_writer_check.png";
    ASSERT_TRUE(WritePng(path, canvas.Buffer()));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The least a PNG file holds around its data: the 8-byte signature, an IHDR chunk of 12 + 13
    // bytes and an empty IEND chunk of 12.
    ASSERT_GT(file.size(), 8u + 25 + 12);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
        (std::vector<uint8_t> { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' }));

    // Walk the chunks, checking each CRC bit by bit, and gather the IDAT data.
    auto big32 = [&](std::size_t at) {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8
            | file[at + 3];
    };
    std::vector<uint8_t> zlib;
    std::size_t at = 8;
    std::string types;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so it takes 12 bytes
    // more than its length says. The check of the length below keeps the walk within the file.
    while (at + 12 <= file.size()) {
        const uint32_t length = big32(at);
        ASSERT_LE(at + 12 + length, file.size());
        uint32_t crc = 0xFFFFFFFF;
        // The CRC covers the type and the data but not the length field, hence the start at at +
        // 4.
        for (std::size_t i = at + 4; i < at + 8 + length; ++i) {
            crc ^= file[i];
            // The subtraction gives a mask of all ones when the low bit is set and zero otherwise,
            // so the polynomial is applied only for a set bit.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        EXPECT_EQ(~crc, big32(at + 8 + length));
        const std::string type(file.begin() + std::ptrdiff_t(at + 4), file.begin() + std::ptrdiff_t(at + 8));
        types += type + " ";
        if (type == "IHDR") {
            EXPECT_EQ(big32(at + 8), 70u);
            EXPECT_EQ(big32(at + 12), 400u);
        }
        if (type == "IDAT")
            zlib.insert(zlib.end(), file.begin() + std::ptrdiff_t(at + 8),
                file.begin() + std::ptrdiff_t(at + 8 + length));
        at += 12 + length;
    }
    EXPECT_EQ(types, "IHDR IDAT IEND ");

    // Stored deflate blocks: header bit, length, its complement, the bytes.
    std::vector<uint8_t> raw;
    // Skips the two bytes of the zlib header.
    std::size_t z = 2;
    for (bool last = false; !last;) {
        ASSERT_LT(z + 5, zlib.size());
        // The lowest bit of the block header marks the final block and ends the loop. The length
        // that follows is little-endian, unlike the big-endian numbers of the PNG chunks.
        last = zlib[z] & 1;
        const std::size_t length = zlib[z + 1] | zlib[z + 2] << 8;
        EXPECT_EQ(length ^ 0xFFFF, std::size_t(zlib[z + 3] | zlib[z + 4] << 8));
        raw.insert(
            raw.end(), zlib.begin() + std::ptrdiff_t(z + 5), zlib.begin() + std::ptrdiff_t(z + 5 + length));
        z += 5 + length;
    }
    // Each row is one filter byte followed by three bytes per pixel, 1 + 210 = 211.
    ASSERT_EQ(raw.size(), std::size_t(400) * (1 + 70 * 3));
    for (int32_t y = 0; y < 400; y += 57)
        for (int32_t x = 0; x < 70; x += 13) {
            // For x = 13, y = 57 this is 57 * 211 + 1 + 39 = 12067. The sampled rows 342 and 399
            // start past byte 65535, so pixels beyond the first block are compared too.
            const std::size_t p = std::size_t(y) * (1 + 70 * 3) + 1 + std::size_t(x) * 3;
            const uint32_t rgb = uint32_t(raw[p]) << 16 | uint32_t(raw[p + 1]) << 8 | raw[p + 2];
            // The file holds red, green and blue only, so the top byte of the canvas pixel is
            // masked off.
            ASSERT_EQ(rgb, canvas.At(x, y) & 0xFFFFFF);
        }
}
