// The slide: its thumb's box for values, pages and totals (64-bit
// arithmetic, an empty range), its drawing pixel by pixel, thumb drags and
// track paging through HandleEvent, the paging repeat on a real window's
// timers, and its description lines.

#include "controls/slide.h"

#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/surface.h"
#include "object/registry.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t Max32 = 0xFFFFFFFF;

// Reads the slide from description lines (numbers are stored as read).
void ReadSlide(CSlide& slide, const std::string& lines)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenText(lines.c_str(), true));
    ASSERT_EQ(slide.DescribeAll(DescRead, file), DescEnd);
}

std::string BoxLines(int32_t x, int32_t y, int32_t w, int32_t h, int32_t outline, int32_t orient)
{
    return "X " + std::to_string(x) + "\nY " + std::to_string(y) + "\nWidth " + std::to_string(w)
        + "\nHeight " + std::to_string(h) + "\nOutline " + std::to_string(outline) + "\nSlideOrient "
        + std::to_string(orient) + "\n";
}

std::string RangeLines(uint32_t total, uint32_t partial, uint32_t value)
{
    return "SlideTotal " + std::to_string(total) + "\nSlidePartial " + std::to_string(partial)
        + "\nSlideValue " + std::to_string(value) + "\n";
}

// ---- Thumb box ----

struct ThumbCase {
    const char* name;
    int32_t x, y, w, h; // the slide's box
    int32_t outline;
    int32_t orient;
    uint32_t total, partial, value;
    CSlide::Box thumb; // expected, worked out by hand
};

void PrintTo(const ThumbCase& c, std::ostream* out) { *out << c.name; }

class SlideThumb : public ::testing::TestWithParam<ThumbCase> { };

TEST_P(SlideThumb, BoxFollowsValuePartialAndTotal)
{
    const ThumbCase& c = GetParam();
    CSlide slide;
    ReadSlide(
        slide, BoxLines(c.x, c.y, c.w, c.h, c.outline, c.orient) + RangeLines(c.total, c.partial, c.value));
    const CSlide::Box box = slide.ThumbBox();
    EXPECT_EQ(box.x, c.thumb.x);
    EXPECT_EQ(box.y, c.thumb.y);
    EXPECT_EQ(box.w, c.thumb.w);
    EXPECT_EQ(box.h, c.thumb.h);
}

// A horizontal slide at (10, 20), 106 x 16, outline 1: the track is 100
// pixels from x 13, the thumb 10 high from y 23; its start may not pass
// 10 + 106 - 8 = 108.
INSTANTIATE_TEST_SUITE_P(Cases, SlideThumb,
    ::testing::Values(ThumbCase { "half", 10, 20, 106, 16, 1, 0, 100, 100, 50, { 38, 23, 50, 10 } },
        ThumbCase { "at-end", 10, 20, 106, 16, 1, 0, 100, 100, 100, { 63, 23, 50, 10 } },
        // Total + Partial 0: the thumb fills the track.
        ThumbCase { "empty-range", 10, 20, 106, 16, 1, 0, 0, 0, 0, { 13, 23, 100, 10 } },
        ThumbCase { "total-0-partial-1", 10, 20, 106, 16, 1, 0, 0, 1, 0, { 13, 23, 100, 10 } },
        // Total + Partial is 2^32 here, not 0.
        ThumbCase { "widest-range-end", 10, 20, 106, 16, 1, 0, Max32, 1, Max32, { 108, 23, 2, 10 } },
        ThumbCase { "widest-range-middle", 10, 20, 106, 16, 1, 0, Max32, 1, 0x80000000u, { 63, 23, 2, 10 } },
        // 100 x 50,000,000 does not fit 32 bits.
        ThumbCase {
            "large-numbers", 10, 20, 106, 16, 1, 0, 100000000, 100000000, 50000000, { 38, 23, 50, 10 } },
        ThumbCase { "shortest-thumb", 10, 20, 106, 16, 1, 0, 1000, 1, 0, { 13, 23, 2, 10 } },
        ThumbCase { "value-above-total-as-read", 10, 20, 106, 16, 1, 0, 100, 100, 500, { 108, 23, 50, 10 } },
        ThumbCase { "orient-7-is-horizontal", 10, 20, 106, 16, 1, 7, 100, 100, 50, { 38, 23, 50, 10 } },
        ThumbCase {
            "orient-minus-1-is-horizontal", 10, 20, 106, 16, 1, -1, 100, 100, 50, { 38, 23, 50, 10 } },
        ThumbCase { "thin", 0, 0, 106, 7, 1, 0, 100, 100, 0, { 3, 3, 50, 2 } },
        // Vertical at (20, 10), 16 x 106: the track runs down from y 13.
        ThumbCase { "vertical-half", 20, 10, 16, 106, 1, 1, 100, 100, 50, { 23, 38, 10, 50 } },
        ThumbCase { "vertical-widest-range-end", 20, 10, 16, 106, 1, 1, Max32, 1, Max32, { 23, 108, 10, 2 } },
        // Outline 5: the thumb spans the whole depth; its start stops 2 before the end.
        ThumbCase { "flat-end", 0, 0, 100, 20, 5, 0, 300, 100, 300, { 75, 0, 25, 20 } },
        ThumbCase { "flat-start", 0, 0, 100, 20, 5, 0, 300, 100, 0, { 0, 0, 25, 20 } },
        ThumbCase { "flat-empty-range", 0, 0, 100, 20, 5, 0, 0, 0, 0, { 0, 0, 100, 20 } },
        ThumbCase { "flat-capped", 0, 0, 100, 20, 5, 0, 1000, 1, 1000, { 98, 0, 2, 20 } },
        ThumbCase { "flat-vertical", 0, 0, 20, 100, 5, 1, 300, 100, 150, { 0, 37, 20, 25 } }),
    [](const ::testing::TestParamInfo<ThumbCase>& testInfo) {
        std::string name = testInfo.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

// ---- Drawing ----

uint32_t Color(uint16_t number) { return StandardColorValue(number); }

// The colour of a pixel on the edge of a box drawn with the two colours as
// the bevel draws edges (the right column and the bottom row after its
// first pixel are bottom-right); Paper off the edge.
uint32_t EdgeColor(int32_t px, int32_t py, const CSlide::Box& box, uint16_t topLeft, uint16_t bottomRight)
{
    if (!PointInRect(px, py, box.x, box.y, box.w, box.h)
        || PointInRect(px, py, box.x + 1, box.y + 1, box.w - 2, box.h - 2))
        return Paper;
    if (px == box.x + box.w - 1 || (py == box.y + box.h - 1 && px != box.x))
        return Color(bottomRight);
    return Color(topLeft);
}

CSlide::Box Inset(const CSlide::Box& box, int32_t by)
{
    return { box.x + by, box.y + by, box.w - 2 * by, box.h - 2 * by };
}

// Outline 1: raised outline, a Face ring, a dark sunken ring, the Shadow
// track and the raised thumb on it in Face.
std::function<uint32_t(int32_t, int32_t)> InsetSlideRule(const CSlide::Box& slide, const CSlide::Box& thumb)
{
    return [=](int32_t x, int32_t y) -> uint32_t {
        const CBevel& bevel = *CurrentBevel;
        if (!PointInRect(x, y, slide.x, slide.y, slide.w, slide.h))
            return Paper;
        if (uint32_t edge = EdgeColor(x, y, slide, bevel.Light(), bevel.Shadow()); edge != Paper)
            return edge;
        if (EdgeColor(x, y, Inset(slide, 1), 0, 0) != Paper)
            return Color(bevel.Face());
        if (uint32_t edge = EdgeColor(x, y, Inset(slide, 2), bevel.Dark(), bevel.Light()); edge != Paper)
            return edge;
        if (!PointInRect(x, y, thumb.x, thumb.y, thumb.w, thumb.h))
            return Color(bevel.Shadow());
        if (uint32_t edge = EdgeColor(x, y, thumb, bevel.Light(), bevel.Dark()); edge != Paper)
            return edge;
        return Color(bevel.Face());
    };
}

// Outline 5: a Light box and a thumb edged Face / Dark, then Highlight /
// Dark one pixel in; no outline.
std::function<uint32_t(int32_t, int32_t)> FlatSlideRule(const CSlide::Box& slide, const CSlide::Box& thumb)
{
    return [=](int32_t x, int32_t y) -> uint32_t {
        const CBevel& bevel = *CurrentBevel;
        if (!PointInRect(x, y, slide.x, slide.y, slide.w, slide.h))
            return Paper;
        if (!PointInRect(x, y, thumb.x, thumb.y, thumb.w, thumb.h))
            return Color(bevel.Light());
        if (uint32_t edge = EdgeColor(x, y, thumb, bevel.Face(), bevel.Dark()); edge != Paper)
            return edge;
        if (uint32_t edge = EdgeColor(x, y, Inset(thumb, 1), bevel.Highlight(), bevel.Dark()); edge != Paper)
            return edge;
        return Color(bevel.Face());
    };
}

class SlideDraw : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakePaper(surface, 140, 140)); }
    void Draw(CSlide& slide)
    {
        slide.SetSurface(&surface);
        FillPaper(surface);
        ASSERT_TRUE(slide.Draw());
        EXPECT_FALSE(slide.GetNeedsRedraw());
    }

    CSurface surface;
};

TEST_F(SlideDraw, HorizontalThumbOnTheSunkenTrack)
{
    CSlide slide;
    ReadSlide(slide, BoxLines(10, 20, 106, 16, 1, 0) + RangeLines(100, 100, 50));
    Draw(slide);
    EXPECT_TRUE(
        PixelsFollow(surface, InsetSlideRule({ 10, 20, 106, 16 }, { 38, 23, 50, 10 }), "slide-horizontal"));
}

TEST_F(SlideDraw, VerticalThumbAtTheEndOfTheWidestRange)
{
    CSlide slide;
    ReadSlide(slide, BoxLines(20, 10, 16, 106, 1, 1) + RangeLines(Max32, 1, Max32));
    Draw(slide);
    EXPECT_TRUE(
        PixelsFollow(surface, InsetSlideRule({ 20, 10, 16, 106 }, { 23, 108, 10, 2 }), "slide-vertical-end"));
}

TEST_F(SlideDraw, EmptyRangeFillsTheTrack)
{
    CSlide slide;
    ReadSlide(slide, BoxLines(10, 20, 106, 16, 1, 0) + RangeLines(0, 0, 0));
    Draw(slide);
    EXPECT_TRUE(
        PixelsFollow(surface, InsetSlideRule({ 10, 20, 106, 16 }, { 13, 23, 100, 10 }), "slide-empty-range"));
}

TEST_F(SlideDraw, FlatOutlineDrawsAButtonThumbAndNoOutline)
{
    CSlide slide;
    ReadSlide(slide, BoxLines(10, 30, 100, 20, 5, 0) + RangeLines(300, 100, 300));
    Draw(slide);
    EXPECT_TRUE(PixelsFollow(surface, FlatSlideRule({ 10, 30, 100, 20 }, { 85, 30, 25, 20 }), "slide-flat"));
}

TEST_F(SlideDraw, NoSurfaceReportsAndDrawsNothing)
{
    CSlide slide;
    ReportError(ErrClear);
    EXPECT_FALSE(slide.Draw());
    EXPECT_STREQ(ReportError(ErrGet), "CObject not attached to CScreen.");
}

// ---- Values ----

TEST(SlideValues, CreateRaisesSmallBoxesAndResetsTheRange)
{
    CSlide slide;
    ReadSlide(slide, RangeLines(50, 5, 20));
    ASSERT_TRUE(slide.Create(nullptr, 5, 6, 3, 100, 1));
    EXPECT_EQ(slide.GetWidth(), 7);
    EXPECT_EQ(slide.GetHeight(), 100);
    EXPECT_EQ(slide.GetX(), 5);
    EXPECT_EQ(slide.GetOrient(), 1);
    EXPECT_EQ(slide.GetPartial(), 1u);
    EXPECT_EQ(slide.GetValue(), 0u);
    EXPECT_EQ(slide.GetTotal(), 0u);
    ASSERT_TRUE(slide.Create(nullptr, 0, 0, 40, -2, 0));
    EXPECT_EQ(slide.GetHeight(), 7);
}

TEST(SlideValues, ValueStaysWithinTotal)
{
    CSlide slide;
    ASSERT_TRUE(slide.Create(nullptr, 0, 0, 50, 10, 0));
    slide.SetTotal(100);
    slide.SetValue(150);
    EXPECT_EQ(slide.GetValue(), 100u);
    slide.SetTotal(40);
    EXPECT_EQ(slide.GetValue(), 40u);
    slide.SetTotal(60);
    EXPECT_EQ(slide.GetValue(), 40u);
    slide.SetValue(Max32);
    EXPECT_EQ(slide.GetValue(), 60u);
}

TEST(SlideValues, AttachRebuildsTheSlideKeepingItsRangeLimited)
{
    CScreen screen;
    CSlide slide;
    ReadSlide(slide, BoxLines(3, 4, 5, 80, 1, 1) + RangeLines(100, 10, 500));
    EXPECT_EQ(slide.GetValue(), 500u); // stored as read
    ASSERT_TRUE(slide.Attach(&screen));
    EXPECT_EQ(slide.GetOwner(), &screen);
    EXPECT_EQ(slide.GetWidth(), 7);
    EXPECT_EQ(slide.GetHeight(), 80);
    EXPECT_TRUE(slide.IsVertical());
    EXPECT_EQ(slide.GetTotal(), 100u);
    EXPECT_EQ(slide.GetPartial(), 10u);
    EXPECT_EQ(slide.GetValue(), 100u);
    EXPECT_TRUE(slide.GetNeedsRedraw());
}

TEST(SlideValues, NeverTakesTheFocus)
{
    CSlide slide;
    ASSERT_TRUE(slide.Create(nullptr, 0, 0, 50, 10, 0));
    for (int request = FocusLose; request <= FocusPastFirst; ++request)
        EXPECT_FALSE(slide.Focus(request)) << request;
}

// ---- Dragging and paging through HandleEvent ----

class SlideInput : public ::testing::Test {
protected:
    // A horizontal slide at (10, 20), 106 x 16, outline 1, on a screen
    // without a window: its track is 100 pixels from x 13.
    void Make(uint32_t total, uint32_t partial, uint32_t value, int32_t outline = 1, int32_t orient = 0)
    {
        const bool vertical = orient == 1;
        ReadSlide(slide,
            BoxLines(vertical ? 20 : 10, vertical ? 10 : 20, vertical ? 16 : 106, vertical ? 106 : 16,
                outline, orient)
                + RangeLines(total, partial, value));
        ASSERT_TRUE(slide.Attach(&screen));
    }
    CObject* Send(uint8_t type, int32_t x, int32_t y, uint8_t button = ButtonLeft)
    {
        TestEvent event(DeviceMouse, type, x, y, button);
        return slide.HandleEvent(event);
    }
    CObject* Timer(uint32_t id)
    {
        TestEvent event(DeviceTimer, TimerFired, 0, 0, ButtonLeft);
        event.ID = id;
        return slide.HandleEvent(event);
    }

    CScreen screen;
    CSlide slide;
};

TEST_F(SlideInput, DragMovesTheValueByTheTrackShare)
{
    Make(100, 100, 0); // thumb 13 .. 62; a pixel is worth 2
    EXPECT_EQ(Send(PointerDown, 20, 28), &slide);
    EXPECT_TRUE(slide.IsDragging());
    EXPECT_EQ(slide.GetRepeatState(), 0);
    EXPECT_EQ(Send(PointerMove, 40, 28), &slide);
    EXPECT_EQ(slide.GetValue(), 40u);
    EXPECT_EQ(Send(PointerMove, 15, 25), &slide); // back past the start
    EXPECT_EQ(slide.GetValue(), 0u);
    EXPECT_EQ(Send(PointerMove, 110, 30), &slide);
    EXPECT_EQ(slide.GetValue(), 100u); // limited to Total
    // Outside the slide the drag does not follow.
    EXPECT_EQ(Send(PointerMove, 60, 40), nullptr);
    EXPECT_EQ(slide.GetValue(), 100u);
    // A release anywhere ends it, once.
    EXPECT_EQ(Send(PointerUp, 200, 200), &slide);
    EXPECT_FALSE(slide.IsDragging());
    EXPECT_EQ(Send(PointerUp, 20, 28), nullptr);
    EXPECT_EQ(Send(PointerMove, 30, 28), nullptr);
    EXPECT_EQ(slide.GetValue(), 100u);
}

TEST_F(SlideInput, DragBackFromTheMiddle)
{
    Make(100, 100, 50); // thumb 38 .. 87
    EXPECT_EQ(Send(PointerDown, 60, 28, ButtonRight), &slide); // any button
    EXPECT_EQ(Send(PointerMove, 50, 28), &slide);
    EXPECT_EQ(slide.GetValue(), 30u);
}

TEST_F(SlideInput, VerticalDragFollowsY)
{
    Make(100, 100, 0, 1, 1); // thumb y 13 .. 62
    EXPECT_EQ(Send(PointerDown, 28, 20), &slide);
    EXPECT_EQ(Send(PointerMove, 100, 30), nullptr); // outside: x beyond the slide
    EXPECT_EQ(Send(PointerMove, 30, 30), &slide);
    EXPECT_EQ(slide.GetValue(), 20u);
}

TEST_F(SlideInput, FlatSlideDragsOverTheWholeWidth)
{
    Make(300, 100, 0, 5); // thumb 10 .. 35; a pixel is worth 400 / 106
    EXPECT_EQ(Send(PointerDown, 15, 25), &slide);
    EXPECT_EQ(Send(PointerMove, 68, 25), &slide);
    EXPECT_EQ(slide.GetValue(), 400u * 53 / 106);
}

TEST_F(SlideInput, DragOverTheWidestRangeUses64Bits)
{
    Make(Max32, 1, 0); // thumb 13 .. 14; a pixel is worth 2^32 / 100
    EXPECT_EQ(Send(PointerDown, 13, 28), &slide);
    EXPECT_EQ(Send(PointerMove, 63, 28), &slide);
    EXPECT_EQ(slide.GetValue(), 0x80000000u);
}

TEST_F(SlideInput, DragWithNothingToMoveKeepsTheValue)
{
    Make(0, 1, 0); // Total 0, Partial 1: the thumb fills the track
    EXPECT_EQ(Send(PointerDown, 50, 28), &slide);
    EXPECT_EQ(Send(PointerMove, 100, 28), &slide);
    EXPECT_EQ(slide.GetValue(), 0u);
    EXPECT_EQ(Send(PointerUp, 100, 28), &slide);

    // Total + Partial 0, Value read as 7: nothing divides by zero and the
    // value stays.
    CSlide empty;
    ReadSlide(empty, BoxLines(10, 20, 106, 16, 1, 0) + RangeLines(0, 0, 7));
    TestEvent press(DeviceMouse, PointerDown, 50, 28, ButtonLeft);
    EXPECT_EQ(empty.HandleEvent(press), &empty);
    TestEvent move(DeviceMouse, PointerMove, 100, 28);
    EXPECT_EQ(empty.HandleEvent(move), &empty);
    EXPECT_EQ(empty.GetValue(), 7u);
    EXPECT_FALSE(empty.PageAt(115, 28));
    EXPECT_FALSE(empty.PageAt(10, 28));
    EXPECT_EQ(empty.GetValue(), 7u);
}

TEST_F(SlideInput, TrackPressPagesTowardThePointerAndRepeatsOnItsTimer)
{
    Make(90, 10, 0); // thumb 13 .. 22, one page moves it 10 pixels
    EXPECT_EQ(Send(PointerDown, 80, 28), &slide);
    EXPECT_FALSE(slide.IsDragging());
    EXPECT_EQ(slide.GetValue(), 10u); // at once
    EXPECT_EQ(slide.GetRepeatState(), 1);
    const uint32_t id = slide.GetTimerId();
    EXPECT_GE(id, 2u); // one of the screen's own ids, never the tooltip's
    EXPECT_EQ(Timer(id + 1), nullptr); // someone else's timer
    EXPECT_EQ(slide.GetValue(), 10u);
    EXPECT_EQ(Timer(id), &slide); // the first repeat
    EXPECT_EQ(slide.GetRepeatState(), 2);
    EXPECT_EQ(slide.GetValue(), 20u);
    for (uint32_t value : { 30u, 40u, 50u, 60u }) {
        EXPECT_EQ(Timer(id), &slide);
        EXPECT_EQ(slide.GetValue(), value);
    }
    // The thumb (73 .. 82) has reached the pointer: paging stops.
    EXPECT_EQ(Timer(id), nullptr);
    EXPECT_EQ(slide.GetValue(), 60u);
    EXPECT_EQ(Send(PointerUp, 80, 28), nullptr); // no drag to end
    EXPECT_EQ(slide.GetRepeatState(), 0);
    EXPECT_EQ(Timer(id), nullptr); // stale
    EXPECT_EQ(slide.GetValue(), 60u);
}

TEST_F(SlideInput, TrackPressBeforeTheThumbPagesBackToZero)
{
    Make(100, 30, 50); // thumb 13 + 38 = 51 .. 73
    EXPECT_EQ(Send(PointerDown, 20, 28), &slide);
    EXPECT_EQ(slide.GetValue(), 20u);
    EXPECT_EQ(Timer(slide.GetTimerId()), &slide);
    EXPECT_EQ(slide.GetValue(), 0u); // 20 < 30 gives 0
}

TEST_F(SlideInput, LeavingTheSlideStopsTheRepeat)
{
    Make(90, 10, 0);
    EXPECT_EQ(Send(PointerDown, 100, 28), &slide);
    EXPECT_EQ(slide.GetValue(), 10u);
    EXPECT_EQ(Send(PointerMove, 100, 28), nullptr); // inside: the repeat goes on
    EXPECT_EQ(slide.GetRepeatState(), 1);
    EXPECT_EQ(Send(PointerMove, 100, 60), nullptr);
    EXPECT_EQ(slide.GetRepeatState(), 0);
    EXPECT_EQ(Timer(slide.GetTimerId()), nullptr);
    EXPECT_EQ(slide.GetValue(), 10u);
    // Coming back does not start it again.
    EXPECT_EQ(Send(PointerMove, 100, 28), nullptr);
    EXPECT_EQ(Timer(slide.GetTimerId()), nullptr);
    EXPECT_EQ(slide.GetValue(), 10u);
}

TEST_F(SlideInput, OtherEventsAreNotTheSlides)
{
    Make(100, 10, 50);
    // Keys, the tooltip timer and a press outside: nothing.
    for (uint8_t key :
        { KeyArrowLeft, KeyArrowRight, KeyArrowUp, KeyArrowDown, KeyPageUp, KeyPageDown, KeyTab }) {
        TestEvent down(DeviceKeyboard, KeyPressed, 30, 28, 0, key);
        TestEvent up(DeviceKeyboard, KeyReleased, 30, 28, 0, key);
        EXPECT_EQ(slide.HandleEvent(down), nullptr);
        EXPECT_EQ(slide.HandleEvent(up), nullptr);
    }
    TestEvent tooltip(DeviceTooltip, TooltipIdle, 30, 28);
    EXPECT_EQ(slide.HandleEvent(tooltip), nullptr);
    EXPECT_EQ(Send(PointerDown, 5, 28), nullptr);
    EXPECT_EQ(Send(PointerDown, 30, 36), nullptr); // just below: y 20 .. 35
    EXPECT_EQ(slide.GetValue(), 50u);
    EXPECT_EQ(slide.GetRepeatState(), 0);
    EXPECT_FALSE(slide.GetHasFocus());
}

TEST(SlideWithoutScreen, PagesButHasNoTimer)
{
    CSlide slide;
    ReadSlide(slide, BoxLines(10, 20, 106, 16, 1, 0) + RangeLines(90, 10, 0));
    TestEvent press(DeviceMouse, PointerDown, 80, 28, ButtonLeft);
    EXPECT_EQ(slide.HandleEvent(press), &slide);
    EXPECT_EQ(slide.GetValue(), 10u);
    EXPECT_EQ(slide.GetTimerId(), 0u);
    TestEvent timer(DeviceTimer, TimerFired, 0, 0, ButtonLeft); // ID 0 is nobody's
    EXPECT_EQ(slide.HandleEvent(timer), nullptr);
    EXPECT_EQ(slide.GetValue(), 10u);
}

// ---- The repeat on a real window's timers ----

class SlideOnWindow : public ScreenTest { };

TEST_F(SlideOnWindow, PressBelowAVerticalThumbPagesAtOnceAfter500MsThenEvery50Ms)
{
    CRecordingWindow window;
    CSlide slide;
    window.onEvent = [&](CEvent& event) { slide.HandleEvent(event); };
    ASSERT_TRUE(window.Open(60, 130, 8));
    Pump();
    // Vertical at (20, 10), 16 x 106: track from y 13, thumb 10 long.
    ASSERT_TRUE(slide.Create(&window, 20, 10, 16, 106, CSlide::Vertical));
    slide.SetTotal(90);
    slide.SetPartial(10);

    PushButton(window, true, 28, 80);
    Pump();
    EXPECT_EQ(slide.GetValue(), 10u);
    FakeNow() += 499;
    Pump();
    EXPECT_EQ(slide.GetValue(), 10u);
    FakeNow() += 1;
    Pump();
    EXPECT_EQ(slide.GetValue(), 20u);
    for (uint32_t value : { 30u, 40u, 50u, 60u }) {
        FakeNow() += 49;
        Pump();
        EXPECT_EQ(slide.GetValue(), value - 10);
        FakeNow() += 1;
        Pump();
        EXPECT_EQ(slide.GetValue(), value);
    }
    // The thumb covers the pointer now: the timer stops for good.
    const int timerEvents = window.Count(DeviceTimer, TimerFired);
    for (int i = 0; i < 5; ++i) {
        FakeNow() += 50;
        Pump();
    }
    EXPECT_EQ(slide.GetValue(), 60u);
    EXPECT_EQ(window.Count(DeviceTimer, TimerFired), timerEvents + 1);
}

TEST_F(SlideOnWindow, ReleaseStopsTheRepeat)
{
    CRecordingWindow window;
    CSlide slide;
    window.onEvent = [&](CEvent& event) { slide.HandleEvent(event); };
    ASSERT_TRUE(window.Open(140, 40, 8));
    Pump();
    ASSERT_TRUE(slide.Create(&window, 10, 20, 106, 16, CSlide::Horizontal));
    slide.SetTotal(90);
    slide.SetPartial(10);
    PushButton(window, true, 100, 28);
    Pump();
    FakeNow() += 500;
    Pump();
    EXPECT_EQ(slide.GetValue(), 20u);
    PushButton(window, false, 100, 28);
    Pump();
    const int timerEvents = window.Count(DeviceTimer, TimerFired);
    FakeNow() += 500;
    Pump();
    EXPECT_EQ(window.Count(DeviceTimer, TimerFired), timerEvents);
    EXPECT_EQ(slide.GetValue(), 20u);
}

// ---- Description ----

TEST(SlideDescribe, WritesBaseKeysThenTheFourSlideKeys)
{
    CSlide slide;
    ReadSlide(slide, RangeLines(Max32, 7, 3) + "SlideOrient -2\n");
    int result = -1;
    const Lines lines
        = WrittenLines("slide-write", [&](CDescFile& out) { result = slide.Describe(DescWrite, out); });
    EXPECT_EQ(result, DescDone);
    const std::string face = std::to_string(CurrentBevel->Face());
    EXPECT_EQ(lines,
        (Lines { "X 0", "Y 0", "Width 0", "Height 0", "Outline 1", "Enabled 1", "Description ",
            "BgColor " + face, "Key ", "SlidePartial 7", "SlideTotal 4294967295", "SlideValue 3",
            "SlideOrient -2" }));
}

// The orientation is a signed number: its unsigned spelling reads as the
// same bits and is written back signed, as it is read.
TEST(SlideDescribe, OrientationReadsAndWritesSigned)
{
    CSlide slide;
    ReadSlide(slide, "SlideOrient 4294967294\n");
    EXPECT_EQ(slide.GetOrient(), -2);
    const Lines lines = WrittenLines("slide-orient", [&](CDescFile& out) { slide.Describe(DescWrite, out); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "SlideOrient -2");
}

// The value line is the Key and the position, so that a script reads where
// the user left the thumb; one read back is limited to Total like SetValue.
TEST(SlideDescribe, ValueLineIsTheKeyAndThePosition)
{
    CSlide slide;
    ReadSlide(slide, RangeLines(100, 10, 40));
    const auto valueLines = [&](const char* name) {
        return WrittenLines(
            name, [&](CDescFile& out) { EXPECT_NE(slide.Describe(DescWriteValue, out), DescFailed); });
    };
    EXPECT_TRUE(valueLines("slide-value-0").empty()) << "no key, no value line";
    ASSERT_TRUE(slide.SetKey("Level"));
    EXPECT_EQ(valueLines("slide-value-1"), Lines { "Level 40" });

    const struct {
        const char* line;
        int result;
        uint32_t value;
    } reads[] = {
        { "Other 5", DescNotMine, 40 },
        { "Level 55", DescNextLine, 55 },
        { "Level 500", DescNextLine, 100 },
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.line);
        CDescFile file;
        ASSERT_TRUE(file.OpenText(read.line, true));
        ASSERT_TRUE(file.NextLine());
        EXPECT_EQ(slide.Describe(DescReadValue, file), read.result);
        EXPECT_EQ(slide.GetValue(), read.value);
    }
    EXPECT_EQ(valueLines("slide-value-2"), Lines { "Level 100" });
}

} // namespace
