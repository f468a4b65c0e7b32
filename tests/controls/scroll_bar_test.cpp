// The scroll bar: where its arrows and slide lie in both orientations, its
// drawing against its parts drawn alone, arrow presses that step at once
// and repeat on the arrows' timers (also on a real window with a fake
// clock), the limits 0 and Total, cursor keys, and its description, whose
// box survives attaching and writing again.

#include "controls/scroll_bar.h"

#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/grob.h"
#include "graphics/surface.h"
#include "object/registry.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/input.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t Max32 = 0xFFFFFFFF;

struct Rect {
    int32_t x, y, w, h;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

Rect BoxOf(const CObject& object)
{
    return { object.GetX(), object.GetY(), object.GetWidth(), object.GetHeight() };
}

// The object a description text makes through the class registry.
CObject* ReadObject(const std::string& text)
{
    int result = 0;
    CObject* object = ::ReadObject(text, result);
    EXPECT_EQ(result, DescEnd);
    return object;
}

Lines Written(const std::string& name, CObject& object)
{
    return WrittenLines(name, [&](CDescFile& file) { WriteObject(file, "CObject", &object); });
}

// A description of a scroll bar in the slide's keys.
std::string Described(int32_t x, int32_t y, int32_t w, int32_t h, int32_t orient, uint32_t total,
    uint32_t partial, uint32_t value, int32_t outline = 1, const char* key = "scroll")
{
    return "CObject ScrollBar\n X " + std::to_string(x) + "\n Y " + std::to_string(y) + "\n Width "
        + std::to_string(w) + "\n Height " + std::to_string(h) + "\n Outline " + std::to_string(outline)
        + "\n Key " + key + "\n SlideTotal " + std::to_string(total) + "\n SlidePartial "
        + std::to_string(partial) + "\n SlideValue " + std::to_string(value) + "\n SlideOrient "
        + std::to_string(orient) + "\n";
}

// ---- Layout ----

struct LayoutCase {
    const char* name;
    int16_t x, y, w, h;
    bool vertical;
    Rect back, forward, slide; // worked out by hand
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class ScrollBarLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(ScrollBarLayout, SquareArrowsAtTheEndsAndTheSlideBetween)
{
    const LayoutCase& c = GetParam();
    CScreen screen;
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(&screen, c.x, c.y, c.w, c.h, c.vertical));
    EXPECT_EQ(BoxOf(bar), (Rect { c.x, c.y, c.w, c.h }));
    EXPECT_EQ(BoxOf(bar.GetBack()), c.back);
    EXPECT_EQ(BoxOf(bar.GetForward()), c.forward);
    EXPECT_EQ(BoxOf(bar.GetSlide()), c.slide);
    EXPECT_EQ(bar.IsVertical(), c.vertical);

    // The arrows are squares as thick as the bar, and the three parts tile
    // the bar's box: every pixel of it lies in exactly one part.
    const int32_t thickness = c.vertical ? c.w : c.h;
    for (const Rect& arrow : { c.back, c.forward }) {
        EXPECT_EQ(arrow.w, thickness);
        EXPECT_EQ(arrow.h, thickness);
    }
    int misplaced = 0;
    for (int32_t y = c.y - 1; y <= c.y + c.h; ++y)
        for (int32_t x = c.x - 1; x <= c.x + c.w; ++x) {
            int parts = 0;
            for (const CObject* part :
                { static_cast<const CObject*>(&bar.GetBack()), static_cast<const CObject*>(&bar.GetSlide()),
                    static_cast<const CObject*>(&bar.GetForward()) })
                parts += part->Contains(x, y);
            misplaced += parts != (bar.Contains(x, y) ? 1 : 0);
        }
    EXPECT_EQ(misplaced, 0);
    // The arrows carry no focus frame and nothing repeats yet.
    EXPECT_EQ(bar.GetBackRepeat(), 0);
    EXPECT_EQ(bar.GetForwardRepeat(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollBarLayout,
    ::testing::Values(
        // 100 x 16: arrows of 16 x 16 at x and x + 84, a slide 68 long between.
        LayoutCase { "horizontal", 10, 20, 100, 16, false, { 10, 20, 16, 16 }, { 94, 20, 16, 16 },
            { 26, 20, 68, 16 } },
        LayoutCase {
            "vertical", 20, 10, 16, 100, true, { 20, 10, 16, 16 }, { 20, 94, 16, 16 }, { 20, 26, 16, 68 } },
        LayoutCase { "vertical-at-origin", 0, 0, 12, 60, true, { 0, 0, 12, 12 }, { 0, 48, 12, 12 },
            { 0, 12, 12, 36 } },
        LayoutCase { "horizontal-thick", 5, 5, 120, 30, false, { 5, 5, 30, 30 }, { 95, 5, 30, 30 },
            { 35, 5, 60, 30 } }),
    [](const ::testing::TestParamInfo<LayoutCase>& testInfo) {
        std::string name = testInfo.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

// ---- Drawing ----

// The bar drawn on one screen must give the pixels of its three parts drawn
// alone, each over its own box, on another: nothing else, nothing outside.
struct DrawCase {
    const char* name;
    bool vertical;
    uint8_t outline;
    uint32_t total, partial, value;
};

void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.name; }

class ScrollBarDraw : public ::testing::TestWithParam<DrawCase> { };

TEST_P(ScrollBarDraw, ShowsItsPartsWhereTheyLie)
{
    const DrawCase& c = GetParam();
    CScreen barScreen;
    CScreen partsScreen;
    ASSERT_TRUE(MakePaper(barScreen.Offscreen(), 60, 140));
    ASSERT_TRUE(MakePaper(partsScreen.Offscreen(), 60, 140));
    const int16_t x = 10, y = 10, w = c.vertical ? 16 : 40, h = c.vertical ? 110 : 16;

    CScrollBar bar;
    ASSERT_TRUE(bar.Create(&barScreen, x, y, w, h, c.vertical));
    bar.SetOutline(c.outline);
    bar.SetTotal(c.total);
    bar.SetPartial(c.partial);
    bar.SetValue(c.value);
    ASSERT_TRUE(bar.Draw());
    EXPECT_FALSE(bar.GetNeedsRedraw());

    CButton back;
    CButton forward;
    CSlide slide;
    for (CButton* arrow : { &back, &forward })
        arrow->SetOutline(c.outline);
    const Rect backBox = BoxOf(bar.GetBack()), forwardBox = BoxOf(bar.GetForward()),
               slideBox = BoxOf(bar.GetSlide());
    ASSERT_TRUE(back.PlaceGlyph(&partsScreen, c.vertical ? CButton::GlyphUp : CButton::GlyphLeft, backBox.x,
        backBox.y, backBox.w, backBox.h));
    ASSERT_TRUE(forward.PlaceGlyph(&partsScreen, c.vertical ? CButton::GlyphDown : CButton::GlyphRight,
        forwardBox.x, forwardBox.y, forwardBox.w, forwardBox.h));
    ASSERT_TRUE(slide.Create(&partsScreen, slideBox.x, slideBox.y, slideBox.w, slideBox.h,
        c.vertical ? CSlide::Vertical : CSlide::Horizontal));
    slide.SetOutline(c.outline);
    slide.SetTotal(c.total);
    slide.SetPartial(c.partial);
    slide.SetValue(c.value);
    for (CObject* part :
        { static_cast<CObject*>(&back), static_cast<CObject*>(&slide), static_cast<CObject*>(&forward) }) {
        part->SetShowFocus(false);
        ASSERT_TRUE(part->Draw());
    }
    const CSurface& parts = partsScreen.Offscreen();
    EXPECT_TRUE(PixelsFollow(
        barScreen.Offscreen(), [&](int32_t px, int32_t py) { return At(parts, px, py); }, c.name));
    // Something was drawn in each arrow: the glyph is there.
    EXPECT_NE(At(parts, backBox.x + backBox.w / 2, backBox.y + backBox.h / 2), Paper);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollBarDraw,
    ::testing::Values(DrawCase { "vertical_raised", true, 1, 100, 20, 40 },
        DrawCase { "horizontal_raised", false, 1, 10, 5, 10 },
        // Outline 5: flat slide and small dark triangles on the arrows.
        DrawCase { "vertical_flat", true, 5, 300, 100, 0 }),
    [](const ::testing::TestParamInfo<DrawCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(ScrollBarDrawing, WithoutASurfaceFails)
{
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(nullptr, 0, 0, 16, 80, true));
    ReportError(ErrClear);
    EXPECT_FALSE(bar.Draw());
    EXPECT_STRNE(ReportError(ErrGet), "");
}

TEST(ScrollBarDrawing, RefreshDrawsOnlyWhatChanged)
{
    CScreen screen;
    ASSERT_TRUE(MakePaper(screen.Offscreen(), 40, 120));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(&screen, 0, 0, 16, 100, true));
    bar.SetTotal(50);
    EXPECT_TRUE(bar.Refresh()); // freshly placed parts draw
    EXPECT_FALSE(bar.Refresh());
    // A new position redraws the slide.
    const uint32_t before = At(screen.Offscreen(), 8, 20);
    bar.SetValue(50);
    EXPECT_TRUE(bar.Refresh());
    EXPECT_NE(At(screen.Offscreen(), 8, 20), before); // the thumb left the top of the track
    EXPECT_FALSE(bar.Refresh());
    // Pressing Forward changes its look: the arrow redraws, on Shadow.
    TestEvent press(DeviceMouse, PointerDown, 2, 98, ButtonLeft);
    EXPECT_EQ(bar.HandleEvent(press), &bar);
    EXPECT_TRUE(bar.Refresh());
    EXPECT_EQ(At(screen.Offscreen(), 3, 97), StandardColorValue(CurrentBevel->Shadow()));
}

// ---- Arrows and their repeat, event by event ----

class ScrollBarInput : public ::testing::Test {
protected:
    // A vertical bar at (20, 10), 16 x 100, on a screen without a window:
    // Back at y 10 .. 25, Forward at y 94 .. 109, the slide between.
    void Make(uint32_t total, uint32_t partial, uint32_t value, bool vertical = true)
    {
        ASSERT_TRUE(vertical ? bar.Create(&screen, 20, 10, 16, 100, true)
                             : bar.Create(&screen, 10, 20, 100, 16, false));
        bar.SetTotal(total);
        bar.SetPartial(partial);
        bar.SetValue(value);
    }
    CObject* Send(uint8_t type, int32_t x, int32_t y, uint8_t button = ButtonLeft)
    {
        TestEvent event(DeviceMouse, type, x, y, button);
        return bar.HandleEvent(event);
    }
    CObject* Timer(uint32_t id)
    {
        TestEvent event(DeviceTimer, TimerFired);
        event.ID = id;
        return bar.HandleEvent(event);
    }
    bool Key(uint8_t key, uint8_t type = KeyPressed)
    {
        TestEvent event(DeviceKeyboard, type, 0, 0, 0, key);
        return bar.HandleKey(event);
    }

    CScreen screen;
    CScrollBar bar;
};

// Three steps per notch over the bar, forward or back; a vertical bar
// leaves the horizontal wheel alone, a horizontal bar takes both.
TEST(ScrollBarWheel, ThreeStepsPerNotchOverTheBar)
{
    struct WheelCase {
        bool vertical;
        uint8_t wheel;
        int32_t notches;
        bool inside;
        uint32_t value; // from 10
    };
    const WheelCase cases[] = { { true, WheelVertical, 1, true, 13 }, { true, WheelVertical, -2, true, 4 },
        { true, WheelVertical, -5, true, 0 }, { true, WheelHorizontal, 1, true, 10 },
        { true, WheelVertical, 1, false, 10 }, { false, WheelHorizontal, 2, true, 16 },
        { false, WheelVertical, 1, true, 13 }, { true, WheelVertical, 30, true, 50 } };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.vertical) + " " + std::to_string(c.wheel) + " " + std::to_string(c.notches));
        CScrollBar bar;
        ASSERT_TRUE(bar.Create(nullptr, 10, 10, c.vertical ? 16 : 200, c.vertical ? 200 : 16, c.vertical));
        bar.SetTotal(50);
        bar.SetValue(10);
        TestEvent wheel(DeviceMouse, PointerWheel, c.inside ? 15 : 300, c.inside ? 15 : 300, c.wheel);
        wheel.ID = uint32_t(c.notches);
        const bool taken = bar.HandleEvent(wheel) == &bar;
        EXPECT_EQ(bar.GetValue(), c.value);
        EXPECT_EQ(taken, c.inside && (!c.vertical || c.wheel == WheelVertical));
    }
}

TEST_F(ScrollBarInput, HoldingTheDownArrowStepsAtOnceThenOnEachTimerUpToTotal)
{
    Make(5, 1, 0);
    EXPECT_EQ(Send(PointerDown, 28, 100), &bar);
    EXPECT_EQ(bar.GetValue(), 1u);
    EXPECT_TRUE(bar.GetForward().IsPressed());
    EXPECT_EQ(bar.GetForwardRepeat(), 1);
    const uint32_t id = bar.GetForwardTimerId();
    EXPECT_GE(id, 2u); // a screen id of its own, never the tooltip's
    EXPECT_EQ(Timer(id), &bar); // the first repeat
    EXPECT_EQ(bar.GetForwardRepeat(), 2);
    EXPECT_EQ(bar.GetValue(), 2u);
    for (uint32_t value : { 3u, 4u, 5u, 5u, 5u }) {
        EXPECT_EQ(Timer(id), &bar);
        EXPECT_EQ(bar.GetValue(), value);
    }
    // The release ends the press and the repeat; later timers are stale.
    EXPECT_EQ(Send(PointerUp, 28, 100), &bar);
    EXPECT_FALSE(bar.GetForward().IsPressed());
    EXPECT_EQ(bar.GetForwardRepeat(), 0);
    EXPECT_EQ(Timer(id), nullptr);
    EXPECT_EQ(bar.GetValue(), 5u);
}

TEST_F(ScrollBarInput, TheUpArrowStepsBackAndStopsAtZero)
{
    Make(10, 2, 2);
    EXPECT_EQ(Send(PointerDown, 28, 12), &bar);
    EXPECT_EQ(bar.GetValue(), 1u);
    const uint32_t id = bar.GetBackTimerId();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(Timer(bar.GetForwardTimerId()), nullptr); // not allocated: id 0 is nobody's
    EXPECT_EQ(Timer(id), &bar);
    EXPECT_EQ(bar.GetValue(), 0u);
    EXPECT_EQ(Timer(id), &bar); // still held: handled, but 0 stays 0
    EXPECT_EQ(bar.GetValue(), 0u);
    EXPECT_EQ(Send(PointerUp, 28, 12), &bar);
    // A press at 0 moves nothing but still starts the repeat.
    EXPECT_EQ(Send(PointerDown, 28, 12), &bar);
    EXPECT_EQ(bar.GetValue(), 0u);
    EXPECT_EQ(bar.GetBackRepeat(), 1);
}

TEST_F(ScrollBarInput, EachArrowHasItsOwnTimer)
{
    Make(100, 10, 50);
    EXPECT_EQ(Send(PointerDown, 28, 12), &bar);
    EXPECT_EQ(Send(PointerUp, 28, 12), &bar);
    EXPECT_EQ(Send(PointerDown, 28, 100), &bar);
    EXPECT_EQ(bar.GetValue(), 50u);
    const uint32_t back = bar.GetBackTimerId();
    const uint32_t forward = bar.GetForwardTimerId();
    EXPECT_NE(back, forward);
    EXPECT_EQ(Timer(back), nullptr); // Back's repeat is over
    EXPECT_EQ(bar.GetValue(), 50u);
    EXPECT_EQ(Timer(forward), &bar);
    EXPECT_EQ(bar.GetValue(), 51u);
}

TEST_F(ScrollBarInput, MovingOffTheArrowStopsTheRepeatForGood)
{
    Make(100, 10, 0);
    EXPECT_EQ(Send(PointerDown, 28, 100), &bar);
    const uint32_t id = bar.GetForwardTimerId();
    Send(PointerMove, 30, 105); // still on the arrow
    EXPECT_EQ(bar.GetForwardRepeat(), 1);
    Send(PointerMove, 60, 105);
    EXPECT_EQ(bar.GetForwardRepeat(), 0);
    EXPECT_FALSE(bar.GetForward().IsPressed());
    EXPECT_EQ(Timer(id), nullptr);
    // Back on the arrow: it looks pressed again, but nothing repeats.
    Send(PointerMove, 28, 100);
    EXPECT_TRUE(bar.GetForward().IsPressed());
    EXPECT_EQ(bar.GetForwardRepeat(), 0);
    EXPECT_EQ(Timer(id), nullptr);
    EXPECT_EQ(bar.GetValue(), 1u);
    // The release over the arrow still counts as the button's release.
    EXPECT_EQ(Send(PointerUp, 28, 100), &bar);
    EXPECT_EQ(bar.GetValue(), 1u);
}

TEST_F(ScrollBarInput, TheLargestPositionNeverWrapsToZero)
{
    Make(Max32, 1, Max32 - 1);
    EXPECT_EQ(Send(PointerDown, 28, 100), &bar);
    EXPECT_EQ(bar.GetValue(), Max32);
    EXPECT_EQ(Timer(bar.GetForwardTimerId()), &bar);
    EXPECT_EQ(bar.GetValue(), Max32);
    EXPECT_EQ(Send(PointerUp, 28, 100), &bar);
}

TEST_F(ScrollBarInput, OnlyALeftPressOnAnArrowSteps)
{
    Make(100, 10, 50);
    EXPECT_EQ(Send(PointerDown, 28, 100, ButtonRight), nullptr);
    EXPECT_EQ(Send(PointerUp, 28, 100, ButtonRight), nullptr);
    // A press another object has claimed already: no step.
    TestEvent claimed(DeviceMouse, PointerDown, 28, 100, ButtonLeft);
    claimed.Claimed = 1;
    bar.HandleEvent(claimed);
    EXPECT_EQ(bar.GetValue(), 50u);
    EXPECT_EQ(bar.GetForwardRepeat(), 0);
    // Outside the bar.
    EXPECT_EQ(Send(PointerDown, 50, 100), nullptr);
    EXPECT_EQ(bar.GetValue(), 50u);
}

TEST_F(ScrollBarInput, TheSlideStillDragsAndPages)
{
    Make(90, 10, 0); // the slide's track runs from y 29 over 62 pixels
    const CSlide::Box thumb = bar.GetSlide().ThumbBox();
    EXPECT_EQ(Send(PointerDown, 28, thumb.y + 1), &bar);
    EXPECT_TRUE(bar.GetSlide().IsDragging());
    EXPECT_EQ(Send(PointerMove, 28, thumb.y + 1 + 31), &bar);
    EXPECT_EQ(bar.GetValue(), 50u); // 100 x 31 / 62
    EXPECT_EQ(Send(PointerUp, 28, 60), &bar);
    // A press on the track past the thumb pages.
    EXPECT_EQ(Send(PointerDown, 28, 90), &bar);
    EXPECT_EQ(bar.GetValue(), 60u);
    EXPECT_EQ(bar.GetForwardRepeat(), 0);
}

TEST_F(ScrollBarInput, HorizontalArrowsStepRightAndLeft)
{
    Make(20, 5, 10, false); // Back at x 10 .. 25, Forward at x 94 .. 109
    EXPECT_EQ(Send(PointerDown, 100, 28), &bar);
    EXPECT_EQ(bar.GetValue(), 11u);
    EXPECT_EQ(Send(PointerUp, 100, 28), &bar);
    EXPECT_EQ(Send(PointerDown, 12, 28), &bar);
    EXPECT_EQ(bar.GetValue(), 10u);
    EXPECT_EQ(Send(PointerUp, 12, 28), &bar);
}

TEST_F(ScrollBarInput, NeverTakesTheFocus)
{
    Make(10, 1, 0);
    for (int request = FocusLose; request <= FocusPastFirst; ++request)
        EXPECT_FALSE(bar.Focus(request)) << request;
}

// ---- Keys from a focused owner ----

struct KeyCase {
    const char* name;
    uint8_t key;
    uint32_t value; // before
    uint32_t expected; // after; Total 100, Partial 30
    bool answer;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class ScrollBarKeys : public ScrollBarInput, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(ScrollBarKeys, MoveThePositionWithinItsRange)
{
    const KeyCase& c = GetParam();
    Make(100, 30, c.value);
    EXPECT_EQ(Key(c.key), c.answer);
    EXPECT_EQ(bar.GetValue(), c.expected);
    // Released keys are never the bar's.
    bar.SetValue(c.value);
    EXPECT_FALSE(Key(c.key, KeyReleased));
    EXPECT_EQ(bar.GetValue(), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollBarKeys,
    ::testing::Values(KeyCase { "down", KeyArrowDown, 50, 51, true },
        KeyCase { "down_at_total", KeyArrowDown, 100, 100, true }, KeyCase { "up", KeyArrowUp, 50, 49, true },
        KeyCase { "up_at_zero", KeyArrowUp, 0, 0, true }, KeyCase { "page_down", KeyPageDown, 50, 80, true },
        KeyCase { "page_down_limited", KeyPageDown, 80, 100, true },
        KeyCase { "page_up", KeyPageUp, 50, 20, true }, KeyCase { "page_up_to_zero", KeyPageUp, 20, 0, true },
        KeyCase { "home", KeyHome, 50, 0, true }, KeyCase { "home_at_zero", KeyHome, 0, 0, true },
        KeyCase { "end", KeyEnd, 50, 100, true }, KeyCase { "left_is_not_its", KeyArrowLeft, 50, 50, false },
        KeyCase { "tab_is_not_its", 9, 50, 50, false }),
    [](const ::testing::TestParamInfo<KeyCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ScrollBarInput, PageDownNearTheLargestTotalDoesNotWrap)
{
    Make(Max32, 0x80000000u, Max32 - 5);
    EXPECT_TRUE(Key(KeyPageDown));
    EXPECT_EQ(bar.GetValue(), Max32);
}

TEST_F(ScrollBarInput, PointerEventsAreNotKeys)
{
    Make(100, 30, 50);
    TestEvent press(DeviceMouse, PointerDown, 28, 100, ButtonLeft, KeyArrowDown);
    EXPECT_FALSE(bar.HandleKey(press));
    EXPECT_EQ(bar.GetValue(), 50u);
}

// ---- The repeat on a real window's timers ----

class ScrollBarOnWindow : public ScreenTest { };

TEST_F(ScrollBarOnWindow, HeldArrowRepeatsAfter500MsThenEvery50MsAndStopsOnRelease)
{
    CRecordingWindow window;
    CScrollBar bar;
    window.onEvent = [&](CEvent& event) { bar.HandleEvent(event); };
    ASSERT_TRUE(window.Open(60, 130, 8));
    Pump();
    ASSERT_TRUE(bar.Create(&window, 20, 10, 16, 100, true)); // Forward at y 94 .. 109
    bar.SetTotal(5);
    bar.SetPartial(1);

    PushButton(window, true, 28, 100);
    Pump();
    EXPECT_EQ(bar.GetValue(), 1u); // at once
    FakeNow() += 499;
    Pump();
    EXPECT_EQ(bar.GetValue(), 1u);
    FakeNow() += 1;
    Pump();
    EXPECT_EQ(bar.GetValue(), 2u);
    for (uint32_t value : { 3u, 4u, 5u }) {
        FakeNow() += 49;
        Pump();
        EXPECT_EQ(bar.GetValue(), value - 1);
        FakeNow() += 1;
        Pump();
        EXPECT_EQ(bar.GetValue(), value);
    }
    // At Total it stays while the arrow is held; the timer keeps running.
    const int timerEvents = window.Count(DeviceTimer, TimerFired);
    FakeNow() += 50;
    Pump();
    EXPECT_EQ(window.Count(DeviceTimer, TimerFired), timerEvents + 1);
    EXPECT_EQ(bar.GetValue(), 5u);

    PushButton(window, false, 28, 100);
    Pump();
    const int afterRelease = window.Count(DeviceTimer, TimerFired);
    for (int i = 0; i < 4; ++i) {
        FakeNow() += 500;
        Pump();
    }
    EXPECT_EQ(window.Count(DeviceTimer, TimerFired), afterRelease);
    EXPECT_EQ(bar.GetValue(), 5u);
    EXPECT_FALSE(bar.GetForward().IsPressed());
}

TEST_F(ScrollBarOnWindow, BackArrowRepeatsDownToZeroAndMovingOffStopsIt)
{
    CRecordingWindow window;
    CScrollBar bar;
    window.onEvent = [&](CEvent& event) { bar.HandleEvent(event); };
    ASSERT_TRUE(window.Open(140, 40, 8));
    Pump();
    ASSERT_TRUE(bar.Create(&window, 10, 20, 100, 16, false)); // Back at x 10 .. 25
    bar.SetTotal(100);
    bar.SetValue(10);

    PushButton(window, true, 15, 28);
    Pump();
    EXPECT_EQ(bar.GetValue(), 9u);
    FakeNow() += 500;
    Pump();
    EXPECT_EQ(bar.GetValue(), 8u);
    FakeNow() += 50;
    Pump();
    EXPECT_EQ(bar.GetValue(), 7u);
    PushMotion(window, 60, 28); // onto the slide, off the arrow
    Pump();
    for (int i = 0; i < 4; ++i) {
        FakeNow() += 50;
        Pump();
    }
    EXPECT_EQ(bar.GetValue(), 7u);
    PushMotion(window, 15, 28); // back: no new repeat
    Pump();
    FakeNow() += 600;
    Pump();
    EXPECT_EQ(bar.GetValue(), 7u);
    PushButton(window, false, 15, 28);
    Pump();
}

// ---- Description and attaching ----

TEST(ScrollBarDescribe, IsMadeByTheRegistryAndWritesTheSlidesKeys)
{
    CObject* object = ReadObject(Described(4, 8, 16, 120, 1, 1000, 50, 20, 1));
    CScrollBar* bar = ObjectAs<CScrollBar>(object);
    ASSERT_NE(bar, nullptr);
    const std::string face = std::to_string(CurrentBevel->Face());
    EXPECT_EQ(Written("scroll-bar-write", *bar),
        (Lines { "CObject ScrollBar", " X 4", " Y 8", " Width 16", " Height 120", " Outline 1", " Enabled 1",
            " Description ", " BgColor " + face, " Key scroll", " SlidePartial 50", " SlideTotal 1000",
            " SlideValue 20", " SlideOrient 1" }));
    delete object;
}

// Unattached, the bar's text round-trips like every registered class's;
// attached, it must still give that same text.
TEST(ScrollBarDescribe, AttachedBarWritesTheTextItWasReadFrom)
{
    CScreen screen;
    CObject* object = ReadObject(Described(30, 40, 120, 18, 0, 500, 25, 499, 5, "pan"));
    CScrollBar* bar = ObjectAs<CScrollBar>(object);
    ASSERT_NE(bar, nullptr);
    const Lines read = Written("scroll-bar-round-1", *bar);

    // Attached, the slide lies between the arrows, but the description still
    // gives the box of the whole bar.
    ASSERT_TRUE(bar->Attach(&screen));
    EXPECT_EQ(BoxOf(bar->GetSlide()), (Rect { 48, 40, 84, 18 }));
    const Lines attached = Written("scroll-bar-round-3", *bar);
    EXPECT_EQ(attached, read);
    EXPECT_EQ(BoxOf(bar->GetSlide()), (Rect { 48, 40, 84, 18 })); // writing moved nothing
    CObject* again = ReadObject(JoinedLines(attached));
    ASSERT_TRUE(again->Attach(&screen));
    EXPECT_EQ(BoxOf(*again), (Rect { 30, 40, 120, 18 }));
    EXPECT_EQ(Written("scroll-bar-round-4", *again), read);
    delete again;
    delete object;
}

// An attached bar moved by the user writes its Key and new position, and
// takes a position from a value line.
TEST(ScrollBarDescribe, ValueLineIsTheKeyAndThePosition)
{
    CScreen screen;
    CObject* object = ReadObject(Described(4, 8, 16, 120, 1, 50, 5, 20, 1, "Volume"));
    CScrollBar* bar = ObjectAs<CScrollBar>(object);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Attach(&screen));
    TestEvent end(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyEnd);
    ASSERT_TRUE(bar->HandleKey(end));
    EXPECT_EQ(WrittenLines("scroll-bar-value",
                  [&](CDescFile& out) { EXPECT_NE(bar->Describe(DescWriteValue, out), DescFailed); }),
        Lines { "Volume 50" });
    CDescFile file;
    ASSERT_TRUE(file.OpenText("scroll 5\nVolume 7\n", true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(bar->Describe(DescReadValue, file), DescNotMine);
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(bar->Describe(DescReadValue, file), DescNextLine);
    EXPECT_EQ(bar->GetValue(), 7u);
    delete object;
}

TEST(ScrollBarAttach, BuildsOverTheDescribedBoxWithTheDescribedRange)
{
    CScreen screen;
    CObject* object = ReadObject(Described(4, 8, 16, 120, 1, 1000, 50, 2000, 5, "scroll"));
    CScrollBar* bar = ObjectAs<CScrollBar>(object);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->FindByKey("scroll"), nullptr); // the Key is the slide's until attached
    ASSERT_TRUE(bar->Attach(&screen));
    EXPECT_EQ(bar->GetOwner(), &screen);
    EXPECT_EQ(BoxOf(*bar), (Rect { 4, 8, 16, 120 }));
    EXPECT_EQ(BoxOf(bar->GetBack()), (Rect { 4, 8, 16, 16 }));
    EXPECT_EQ(BoxOf(bar->GetForward()), (Rect { 4, 112, 16, 16 }));
    EXPECT_EQ(BoxOf(bar->GetSlide()), (Rect { 4, 24, 16, 88 }));
    EXPECT_TRUE(bar->IsVertical());
    EXPECT_EQ(bar->GetTotal(), 1000u);
    EXPECT_EQ(bar->GetPartial(), 50u);
    EXPECT_EQ(bar->GetValue(), 1000u); // limited to Total now
    EXPECT_EQ(bar->GetSlide().GetOutline(), 5);
    EXPECT_EQ(bar->GetBack().GetOutline(), 5);
    EXPECT_EQ(bar->GetForward().GetOutline(), 5);
    EXPECT_EQ(bar->FindByKey("scroll"), bar);
    delete object;
}

TEST(ScrollBarAttach, AttachingTwiceKeepsTheDescribedBox)
{
    CScreen first;
    CScreen second;
    CObject* object = ReadObject(Described(10, 20, 100, 16, 0, 40, 10, 30));
    CScrollBar* bar = ObjectAs<CScrollBar>(object);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Attach(&first));
    for (CScreen* screen : { &first, &second }) {
        ASSERT_TRUE(bar->Attach(screen));
        EXPECT_EQ(bar->GetOwner(), screen);
        EXPECT_EQ(BoxOf(*bar), (Rect { 10, 20, 100, 16 }));
        EXPECT_EQ(BoxOf(bar->GetBack()), (Rect { 10, 20, 16, 16 }));
        EXPECT_EQ(BoxOf(bar->GetForward()), (Rect { 94, 20, 16, 16 }));
        EXPECT_EQ(BoxOf(bar->GetSlide()), (Rect { 26, 20, 68, 16 }));
        EXPECT_EQ(bar->GetValue(), 30u);
        EXPECT_EQ(bar->GetTotal(), 40u);
        EXPECT_EQ(bar->GetPartial(), 10u);
    }
    delete object;
}

TEST(ScrollBarAttach, AttachAfterCreateKeepsTheCreatedBox)
{
    CScreen screen;
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(&screen, 0, 0, 16, 90, true));
    bar.SetTotal(9);
    bar.SetValue(4);
    ASSERT_TRUE(bar.Attach(&screen));
    EXPECT_EQ(BoxOf(bar), (Rect { 0, 0, 16, 90 }));
    EXPECT_EQ(BoxOf(bar.GetSlide()), (Rect { 0, 16, 16, 58 }));
    EXPECT_EQ(bar.GetValue(), 4u);
}

TEST(ScrollBarAttach, ABoxReadAfterAttachingIsTheNewBox)
{
    CScreen screen;
    CObject* object = ReadObject(Described(10, 20, 100, 16, 0, 40, 10, 30));
    CScrollBar* bar = ObjectAs<CScrollBar>(object);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Attach(&screen));
    CDescFile file;
    ASSERT_TRUE(file.OpenText("Width 60\n", true));
    ASSERT_EQ(bar->DescribeAll(DescRead, file), DescEnd);
    ASSERT_TRUE(bar->Attach(&screen));
    EXPECT_EQ(BoxOf(*bar), (Rect { 10, 20, 60, 16 }));
    EXPECT_EQ(BoxOf(bar->GetForward()), (Rect { 54, 20, 16, 16 }));
    delete object;
}

TEST(ScrollBarAttach, OutlineFiveGivesTheArrowsTheSmallDarkTriangle)
{
    // The glyph form is chosen when the glyph is built: the bar builds it
    // again after giving the arrows the outline.
    CScreen screen;
    CScrollBar plain;
    ASSERT_TRUE(plain.Create(&screen, 0, 0, 16, 80, true));
    const uint32_t plainLength = plain.GetBack().GetFaceList().GetLength();
    plain.SetOutline(5);
    CButton reference;
    reference.SetOutline(5);
    ASSERT_TRUE(reference.PlaceGlyph(&screen, CButton::GlyphUp, 0, 0, 16, 16));
    const Grob& face = plain.GetBack().GetFaceList();
    const Grob& want = reference.GetFaceList();
    ASSERT_EQ(face.GetLength(), want.GetLength());
    EXPECT_NE(face.GetLength(), plainLength);
    EXPECT_EQ(std::vector<uint8_t>(face.GetList(), face.GetList() + face.GetLength()),
        std::vector<uint8_t>(want.GetList(), want.GetList() + want.GetLength()));
}

} // namespace
