// The base object's Draw: outline styles, side masks and the focus frame,
// checked pixel by pixel on an off-screen surface against rules (ink inside
// the outline, nothing outside), and the surface an object draws into.

#include "object/object.h"

#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/surface.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <string>

using namespace surface_checks;

namespace {

// The object's box on a 40 x 34 surface.
constexpr int32_t BoxX = 10, BoxY = 10, BoxW = 20, BoxH = 12;

bool InBox(int32_t x, int32_t y, int32_t inset = 0)
{
    return x >= BoxX + inset && x < BoxX + BoxW - inset && y >= BoxY + inset && y < BoxY + BoxH - inset;
}

// On the rectangle grown (or, negative, shrunk) by `by` pixels.
bool OnRing(int32_t x, int32_t y, int32_t by) { return InBox(x, y, -by) && !InBox(x, y, -by + 1); }

uint32_t Color(uint16_t number) { return StandardColorValue(number); }

class ObjectDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakePaper(surface, 40, 34));
        probe.SetSurface(&surface);
        probe.Place(nullptr, BoxX, BoxY, BoxW, BoxH);
        probe.SetSurface(&surface);
    }
    void DrawWith(uint8_t outline, bool focus, bool showFocus)
    {
        FillPaper(surface);
        probe.SetOutline(outline);
        probe.SetFocus(focus);
        probe.SetShowFocus(showFocus);
        ASSERT_TRUE(probe.Draw());
        EXPECT_FALSE(probe.GetNeedsRedraw());
    }

    CSurface surface;
    CProbe probe;
};

TEST_F(ObjectDraw, OutlineStylesStayOnTheBoxEdge)
{
    for (int style = 0; style < 16; ++style) {
        SCOPED_TRACE(style);
        DrawWith(uint8_t(style), false, false);
        const std::string name = "object-outline-" + std::to_string(style);
        // Nothing outside the box, nothing deeper inside than two pixels.
        EXPECT_TRUE(PixelsFollow(
            surface,
            [&](int32_t x, int32_t y) {
                return (!InBox(x, y) || InBox(x, y, 2)) ? Paper : At(surface, x, y);
            },
            name));
        for (int32_t y = 0; y < 34; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                if (!OnRing(x, y, 0))
                    continue;
                const bool inked = At(surface, x, y) != Paper;
                if (style <= 3 || style == 5 || style == 6) {
                    EXPECT_TRUE(inked) << "(" << x << "," << y << ")";
                } else if (style == 4) {
                    // The bottom-right edge only: the right column and the
                    // bottom row without its first pixel.
                    const bool bottomRight = x == BoxX + BoxW - 1 || (y == BoxY + BoxH - 1 && x > BoxX);
                    EXPECT_EQ(inked, bottomRight) << "(" << x << "," << y << ")";
                } else {
                    EXPECT_FALSE(inked) << "(" << x << "," << y << ")"; // 7 to 15 draw nothing
                }
            }
    }
}

TEST_F(ObjectDraw, RaisedOutlineIsLightAboveAndShadowBelow)
{
    DrawWith(1, false, false);
    EXPECT_EQ(At(surface, BoxX, BoxY), Color(CurrentBevel->Light()));
    EXPECT_EQ(At(surface, BoxX + 5, BoxY), Color(CurrentBevel->Light()));
    EXPECT_EQ(At(surface, BoxX, BoxY + 5), Color(CurrentBevel->Light()));
    EXPECT_EQ(At(surface, BoxX + BoxW - 1, BoxY + 5), Color(CurrentBevel->Shadow()));
    EXPECT_EQ(At(surface, BoxX + 5, BoxY + BoxH - 1), Color(CurrentBevel->Shadow()));
}

TEST_F(ObjectDraw, SideMasksDrawTheirEdgesInLight)
{
    for (int outline = 16; outline < 256; ++outline) {
        SCOPED_TRACE(outline);
        DrawWith(uint8_t(outline), false, false);
        // Bit 4 says "side mask"; without it (32, 64, ...) no edge at all.
        const bool sides = (outline & 16) != 0;
        EXPECT_TRUE(PixelsFollow(
            surface,
            [&](int32_t x, int32_t y) {
                if (!sides || !InBox(x, y))
                    return Paper;
                const bool left = x == BoxX && (outline & 1);
                const bool right = x == BoxX + BoxW - 1 && (outline & 2);
                const bool top = y == BoxY && (outline & 4);
                const bool bottom = y == BoxY + BoxH - 1 && (outline & 8);
                return (left || right || top || bottom) ? Color(CurrentBevel->Light()) : Paper;
            },
            "object-sides-" + std::to_string(outline)));
    }
}

// The frame is a solid Dark ring, plainly visible on the face whatever the
// outline.
TEST_F(ObjectDraw, FocusFrameTwoPixelsOutside)
{
    for (uint8_t outline : { 0, 1, 2, 3, 4, 5, 6, 9, 20 }) {
        SCOPED_TRACE(int(outline));
        DrawWith(outline, true, true);
        EXPECT_TRUE(PixelsFollow(
            surface,
            [&](int32_t x, int32_t y) {
                if (OnRing(x, y, 1) || !InBox(x, y, -2))
                    return Paper; // the gap between box and frame, and all beyond the frame
                return At(surface, x, y);
            },
            "object-focus-" + std::to_string(outline)));
        for (int32_t y = 0; y < 34; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                if (OnRing(x, y, 2)) {
                    EXPECT_EQ(At(surface, x, y), Color(CurrentBevel->Dark())) << "(" << x << "," << y << ")";
                }
            }
    }
}

TEST_F(ObjectDraw, WithoutFocusTheFrameIsErasedInFace)
{
    DrawWith(9, false, true); // 9 draws no outline: only the frame shows
    EXPECT_TRUE(PixelsFollow(
        surface, [&](int32_t x, int32_t y) { return OnRing(x, y, 2) ? Color(CurrentBevel->Face()) : Paper; },
        "object-focus-erased"));
    DrawWith(9, true, false); // a control that marks its own focus
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return Paper; }, "object-focus-hidden"));
}

TEST_F(ObjectDraw, NoBevelOrNoSurfaceDrawsNothing)
{
    probe.Invalidate();
    CBevel* bevel = CurrentBevel;
    CurrentBevel = nullptr;
    ReportError(ErrClear);
    const bool drew = probe.Draw();
    CurrentBevel = bevel;
    EXPECT_FALSE(drew);
    EXPECT_STREQ(ReportError(ErrGet), "CBevel undefined.");
    EXPECT_FALSE(probe.GetNeedsRedraw());
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return Paper; }, "object-no-bevel"));

    CProbe loose;
    ReportError(ErrClear);
    EXPECT_FALSE(loose.Draw());
    EXPECT_STREQ(ReportError(ErrGet), "CObject not attached to CScreen.");
}

TEST_F(ObjectDraw, BoxesAtTheEdgesOfTheCoordinateRange)
{
    // Whatever the box, drawing stays inside the surface (the sanitizers
    // judge), and a box wholly outside leaves every pixel alone.
    const int16_t boxes[][4] = { { 32767, 32767, 32767, 32767 }, { -32768, -32768, 32767, 32767 },
        { 38, 32, 100, 100 }, { -5, -5, 3, 3 }, { 5, 5, -20, -20 }, { 0, 0, 0, 0 } };
    for (const auto& box : boxes) {
        for (uint8_t outline : { uint8_t(1), uint8_t(6), uint8_t(31) }) {
            probe.Place(nullptr, box[0], box[1], box[2], box[3]);
            probe.SetSurface(&surface);
            probe.SetOutline(outline);
            probe.SetFocus(true);
            EXPECT_TRUE(probe.Draw());
        }
    }
    FillPaper(surface);
    probe.Place(nullptr, 32000, 32000, 10, 10);
    probe.SetSurface(&surface);
    EXPECT_TRUE(probe.Draw());
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return Paper; }, "object-far-away"));
}

TEST_F(ObjectDraw, RefreshDrawsOnlyAfterAChange)
{
    ASSERT_TRUE(probe.Draw());
    FillPaper(surface);
    EXPECT_FALSE(probe.Refresh());
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return Paper; }, "object-refresh-unchanged"));
    for (auto change : { +[](CProbe& p) { p.SetX(p.GetX()); }, +[](CProbe& p) { p.Invalidate(); },
             +[](CProbe& p) { p.Focus(FocusTake); }, +[](CProbe& p) { p.Focus(FocusLose); } }) {
        change(probe);
        EXPECT_TRUE(probe.Refresh());
        EXPECT_FALSE(probe.Refresh());
    }
    EXPECT_EQ(probe.draws, 5);
}

TEST(ObjectSurface, OwnerScreenOrOwnSurface)
{
    CScreen screen;
    ASSERT_TRUE(screen.Offscreen().CreateOffscreen(30, 30, 8));
    FillPaper(screen.Offscreen());
    CProbe probe;
    EXPECT_EQ(probe.GetSurface(), nullptr);
    EXPECT_EQ(probe.GetFont(), nullptr);
    probe.Place(nullptr, 2, 2, 10, 10);
    ASSERT_TRUE(probe.Attach(&screen));
    EXPECT_TRUE(probe.GetNeedsRedraw());
    EXPECT_EQ(probe.GetSurface(), &screen.Offscreen());
    EXPECT_EQ(probe.GetFont(), screen.Offscreen().CurrentFont());
    ASSERT_TRUE(probe.Draw());
    EXPECT_NE(At(screen.Offscreen(), 2, 2), Paper);

    // A surface of its own: the object leaves its owner and draws only there.
    CSurface own;
    ASSERT_TRUE(MakePaper(own, 30, 30));
    probe.SetSurface(&own);
    EXPECT_EQ(probe.GetOwner(), nullptr);
    EXPECT_EQ(probe.GetScreen(), nullptr);
    EXPECT_EQ(probe.GetSurface(), &own);
    // Attaching again gives it a screen for its services but keeps the surface.
    ASSERT_TRUE(probe.Attach(&screen));
    EXPECT_EQ(probe.GetScreen(), &screen);
    EXPECT_EQ(probe.GetSurface(), &own);
    FillPaper(screen.Offscreen());
    ASSERT_TRUE(probe.Draw());
    EXPECT_NE(At(own, 2, 2), Paper);
    EXPECT_TRUE(PixelsFollow(
        screen.Offscreen(), [](int32_t, int32_t) { return Paper; }, "object-own-surface"));
}

TEST(ObjectGeometry, BorderWidthAndContains)
{
    const struct {
        uint8_t outline;
        int16_t width;
    } borders[]
        = { { 0, 0 }, { 1, 1 }, { 4, 1 }, { 5, 2 }, { 6, 2 }, { 7, 1 }, { 20, 1 }, { 32, 1 }, { 255, 1 } };
    CProbe probe;
    for (const auto& row : borders) {
        probe.SetOutline(row.outline);
        EXPECT_EQ(probe.GetBorderWidth(), row.width) << int(row.outline);
    }
    // Signed coordinates: a box left of and above the origin.
    probe.Place(nullptr, -10, -10, 5, 5);
    EXPECT_TRUE(probe.Contains(-10, -10));
    EXPECT_TRUE(probe.Contains(-6, -6));
    EXPECT_FALSE(probe.Contains(-5, -6));
    // A pointer position past 32767 is not a negative one.
    EXPECT_FALSE(probe.Contains(65535 - 9, 65535 - 9));
    probe.Place(nullptr, 32760, 0, 32767, 5);
    EXPECT_TRUE(probe.Contains(40000, 0));
    EXPECT_FALSE(probe.Contains(-1, 0));
}

} // namespace
