// Drawing at a display scale of 2: every primitive covers the scaled area of
// what it covers at scale 1, outlines and lines as thick as the scale, and
// text comes from fonts opened at the scaled size, so that it measures the
// same in units and is sharp rather than an enlarged bitmap.

#include "graphics/bevel.h"
#include "graphics/surface.h"
#include "graphics/vertex_list.h"
#include "platform/display.h"
#include "tests/graphics/surface_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace surface_checks;

namespace {

constexpr uint16_t Width = 40;
constexpr uint16_t Height = 30;

using Drawing = std::function<void(CSurface&)>;

// A paper surface made at the scale (its default font too), drawn on.
std::unique_ptr<CSurface> DrawnAt(int32_t scale, const Drawing& draw)
{
    SetDisplayScale(scale);
    auto surface = std::make_unique<CSurface>();
    EXPECT_TRUE(MakePaper(*surface, Width, Height));
    surface->SetColor(0);
    draw(*surface);
    SetDisplayScale(1);
    return surface;
}

int32_t InkCount(const CSurface& surface)
{
    int32_t count = 0;
    const PixelBuffer& pixels = surface.GetPixels();
    for (int32_t y = 0; y < pixels.height; ++y)
        for (int32_t x = 0; x < pixels.width; ++x)
            count += pixels.Row(y)[x] != Paper ? 1 : 0;
    return count;
}

PixelRect Doubled(const PixelRect& box) { return { box.x * 2, box.y * 2, box.w * 2, box.h * 2 }; }

void Triangle(CVertexList& list)
{
    list.Append(5, 4);
    list.Append(30, 9);
    list.Append(12, 25);
}

struct ScaledCase {
    const char* name;
    Drawing draw;
};

void PrintTo(const ScaledCase& scaled, std::ostream* out) { *out << scaled.name; }

} // namespace

TEST(SurfaceScale, SurfacesHoldScaledPixelsForTheirUnits)
{
    const auto surface = DrawnAt(2, [](CSurface&) {});
    EXPECT_EQ(surface->GetScale(), 2);
    EXPECT_EQ(surface->GetWidth(), Width);
    EXPECT_EQ(surface->GetHeight(), Height);
    EXPECT_EQ(surface->GetPixels().width, 2 * Width);
    EXPECT_EQ(surface->GetPixels().height, 2 * Height);
}

// Boxes, lines along rows and columns, single pixels and bevels are exactly
// the scale-1 drawing with each pixel made a 2 x 2 square.
class ScaledLikeEnlarged : public ::testing::TestWithParam<ScaledCase> { };

TEST_P(ScaledLikeEnlarged, EachPixelBecomesItsSquare)
{
    const auto single = DrawnAt(1, GetParam().draw);
    const auto doubled = DrawnAt(2, GetParam().draw);
    EXPECT_TRUE(PixelsFollow(
        *doubled, [&](int32_t x, int32_t y) { return At(*single, x / 2, y / 2); }, GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Primitives, ScaledLikeEnlarged,
    ::testing::Values(ScaledCase { "FillRect", [](CSurface& s) { s.FillRect(3, 4, 20, 9); } },
        ScaledCase { "DrawRect", [](CSurface& s) { s.DrawRect(2, 3, 30, 20); } },
        ScaledCase { "RowAndColumnLines",
            [](CSurface& s) {
                s.DrawLine(1, 2, 35, 2);
                s.DrawLine(20, 28, 20, 1);
            } },
        ScaledCase { "PutPixel", [](CSurface& s) { s.PutPixel(7, 9, 0xFF0000); } },
        ScaledCase { "Bevel", [](CSurface& s) { CurrentBevel->DrawOutline(s, 5, 2, 2, 30, 20); } }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Slanted lines, polygons and ellipses are drawn afresh at the scale: they
// cover the doubled box of the scale-1 drawing, and with lines as thick as
// the scale they take about four times the pixels (a one-pixel outline at
// twice the length would take two).
class ScaledOutlines : public ::testing::TestWithParam<ScaledCase> { };

TEST_P(ScaledOutlines, CoverTheDoubledBoxWithThickLines)
{
    const auto single = DrawnAt(1, GetParam().draw);
    const auto doubled = DrawnAt(2, GetParam().draw);
    const PixelRect box = InkBounds(*single);
    const PixelRect scaled = InkBounds(*doubled);
    ASSERT_GT(box.w, 0);
    EXPECT_EQ(scaled.x, Doubled(box).x);
    EXPECT_EQ(scaled.y, Doubled(box).y);
    EXPECT_EQ(scaled.w, Doubled(box).w);
    EXPECT_EQ(scaled.h, Doubled(box).h);
    EXPECT_GE(InkCount(*doubled), InkCount(*single) * 7 / 2) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Primitives, ScaledOutlines,
    ::testing::Values(ScaledCase { "SlantedLine", [](CSurface& s) { s.DrawLine(2, 3, 33, 21); } },
        ScaledCase { "Polyline",
            [](CSurface& s) {
                CVertexList tick;
                tick.Append(4, 12);
                tick.Append(10, 20);
                tick.Append(30, 3);
                s.DrawPolyline(tick);
            } },
        ScaledCase { "Polygon",
            [](CSurface& s) {
                CVertexList triangle;
                Triangle(triangle);
                s.DrawPolygon(triangle);
            } },
        ScaledCase { "EllipseOutline", [](CSurface& s) { s.DrawEllipse(3, 2, 30, 24); } },
        ScaledCase { "FilledEllipse", [](CSurface& s) { s.FillEllipse(3, 2, 30, 24); } }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Text keeps its size in units, its cell is twice as many pixels high, and
// it is rendered at that size: an enlarged bitmap would make every aligned
// 2 x 2 square one colour.
TEST(SurfaceScale, TextIsOpenedAtTheScaledSizeAndStaysSharp)
{
    const char* text = "Hamburg";
    int32_t singleWidth = 0;
    int32_t doubledWidth = 0;
    const auto single = DrawnAt(1, [&](CSurface& s) {
        singleWidth = s.CurrentFont()->StringWidth(text);
        s.DrawString(2, 4, text);
    });
    const auto doubled = DrawnAt(2, [&](CSurface& s) {
        doubledWidth = s.CurrentFont()->StringWidth(text);
        EXPECT_EQ(s.CurrentFont()->LineHeight(), single->CurrentFont()->LineHeight());
        s.DrawString(2, 4, text);
    });
    EXPECT_NEAR(doubledWidth, singleWidth, 2) << "measured in units at both scales";
    const PixelRect box = InkBounds(*single);
    const PixelRect scaled = InkBounds(*doubled);
    EXPECT_NEAR(scaled.h, 2 * box.h, 2);
    EXPECT_GE(scaled.x, 4);
    EXPECT_LE(scaled.x + scaled.w, 2 * (2 + doubledWidth) + 2) << "drawn as wide as measured";

    int32_t mixedSquares = 0;
    const PixelBuffer& pixels = doubled->GetPixels();
    for (int32_t y = 0; y + 1 < pixels.height; y += 2)
        for (int32_t x = 0; x + 1 < pixels.width; x += 2) {
            const uint32_t corner = pixels.Row(y)[x];
            mixedSquares += pixels.Row(y)[x + 1] != corner || pixels.Row(y + 1)[x] != corner
                    || pixels.Row(y + 1)[x + 1] != corner
                ? 1
                : 0;
        }
    EXPECT_GT(mixedSquares, 20);
}

// A blit between surfaces of one scale copies the scaled area.
TEST(SurfaceScale, BlitsCopyTheScaledArea)
{
    const auto source = DrawnAt(2, [](CSurface& s) {
        s.SetColor(4);
        s.FillRect(0, 0, 10, 10);
    });
    const auto target = DrawnAt(2, [&](CSurface& s) { s.Blit(*source, 2, 2, 20, 10, 6, 5); });
    const PixelRect ink = InkBounds(*target);
    EXPECT_EQ(ink.x, 40);
    EXPECT_EQ(ink.y, 20);
    EXPECT_EQ(ink.w, 12);
    EXPECT_EQ(ink.h, 10);
}
