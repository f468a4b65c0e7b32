// The tooltip: timer 1 as an idle timer restarted by real activity only, the
// tip shown 1250 ms after the last of it (never twice at once, never for an
// inactive window), and the pointer-left event when the pointer is
// elsewhere. The timers read the fake clock, so nothing sleeps.
#include "screen_test_support.h"

#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "object/object_list.h"

namespace {

// An object with a description, the tooltip's text.
class CTipped : public CObject {
public:
    explicit CTipped(const char* text) { Description.Set(text); }
};

// A window whose one child covers it and describes itself.
class CTipWindow : public CRecordingWindow {
public:
    CTipWindow() { children.Insert(child, CObjectList::AtEnd); }
    CObject* HandleEvent(CEvent& event) override
    {
        CRecordingWindow::HandleEvent(event);
        return children.DispatchEvent(event);
    }
    bool OpenWithChild(int16_t x, int16_t y, int16_t w, int16_t h)
    {
        if (!OpenAt(x, y, w, h, 8))
            return false;
        child->Place(this, 0, 0, w, h);
        return true;
    }

    CObjectList children;
    CTipped* child = new CTipped("Saves the file");
};

// Windows of the program that are tooltips.
int CountTooltips()
{
    int count = 0;
    for (uint32_t id = 1; id < 200; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        count += window && (SDL_GetWindowFlags(window) & SDL_WINDOW_TOOLTIP) != 0;
    }
    return count;
}

class TooltipTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_TRUE(window.OpenWithChild(100, 100, 200, 150));
        Activate(window);
        ASSERT_EQ(GetActiveWindowHandle(), window.Handle());
    }
    void TearDown() override
    {
        window.Close();
        ScreenTest::TearDown();
    }

    // Puts the pointer over the window (a real move) and lets it arrive.
    void PointAt(int32_t x, int32_t y)
    {
        window.MovePointer(x, y);
        PushMotion(window, x, y); // as the window system reports the move
        Pump();
    }

    // The clock moves on; what is due fires.
    static void Wait(uint64_t ms)
    {
        FakeNow() += ms;
        Pump();
    }

    CTipWindow window;
};

TEST_F(TooltipTest, ShownAfterTheIdleTimeAndNeverTwice)
{
    PointAt(50, 40);
    Wait(1249);
    EXPECT_EQ(window.GetTooltipHandle(), nullptr);
    Wait(1);
    EXPECT_EQ(window.Count(DeviceTooltip, TooltipIdle), 1);
    WindowHandle tip = window.GetTooltipHandle();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(CountTooltips(), 1);

    // Below the pointer, as large as the text and 4 pixels more.
    PixelRect box;
    ASSERT_TRUE(GetWindowBox(tip, box));
    int32_t pointerX = 0, pointerY = 0;
    ASSERT_TRUE(GetPointerPosition(pointerX, pointerY));
    EXPECT_EQ(box.x, pointerX);
    EXPECT_EQ(box.y, pointerY + 20);
    CFont* font = window.GetWindowSurface().CurrentFont();
    EXPECT_EQ(box.w, font->StringWidth("Saves the file") + 4);
    EXPECT_EQ(box.h, font->LineHeight() + 4);
    // Highlight paper, a raised edge, dark text somewhere inside.
    PixelBuffer pixels;
    ASSERT_TRUE(GetWindowPixels(tip, pixels));
    EXPECT_EQ(pixels.Row(0)[0], StandardColorValue(CurrentBevel->Light()));
    EXPECT_EQ(pixels.Row(box.h - 1)[box.w - 1], StandardColorValue(CurrentBevel->Shadow()));
    EXPECT_EQ(pixels.Row(1)[1], StandardColorValue(CurrentBevel->Highlight()));
    int ink = 0;
    for (int32_t y = 2; y < box.h - 2; ++y)
        for (int32_t x = 2; x < box.w - 2; ++x)
            ink += pixels.Row(y)[x] != StandardColorValue(CurrentBevel->Highlight());
    EXPECT_GT(ink, 0);
    // The tip never keeps the activation.
    EXPECT_EQ(GetActiveWindowHandle(), window.Handle());

    // The timer goes on firing while nothing happens; the tip stays one.
    Wait(1250);
    Wait(1250);
    EXPECT_EQ(window.Count(DeviceTooltip, TooltipIdle), 3);
    EXPECT_EQ(window.GetTooltipHandle(), tip);
    EXPECT_EQ(CountTooltips(), 1);
}

TEST_F(TooltipTest, MovesThatGoNowhereAreNotActivity)
{
    PointAt(50, 40);
    Wait(1000);
    PushMotion(window, 50, 40); // the same place again
    Pump();
    Wait(250);
    EXPECT_EQ(window.Count(DeviceTooltip, TooltipIdle), 1);
    EXPECT_NE(window.GetTooltipHandle(), nullptr);
}

TEST_F(TooltipTest, ActivityHidesTheTipAndStartsTheWaitAgain)
{
    PointAt(50, 40);
    Wait(1250);
    ASSERT_NE(window.GetTooltipHandle(), nullptr);

    // Key, click and real move: each hides the tip and restarts the wait.
    const std::function<void()> activities[] = {
        [&] { PushKey(window, true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT); },
        [&] { PushButton(window, true, 50, 40); },
        [&] { PushButton(window, false, 50, 40); },
        [&] { PushMotion(window, 51, 40); },
    };
    for (const auto& activity : activities) {
        Wait(300);
        activity();
        Pump();
        EXPECT_EQ(window.GetTooltipHandle(), nullptr);
        EXPECT_EQ(CountTooltips(), 0);
        Wait(1249);
        EXPECT_EQ(window.GetTooltipHandle(), nullptr);
        Wait(1);
        EXPECT_NE(window.GetTooltipHandle(), nullptr);
    }
}

TEST_F(TooltipTest, NoTipForAnInactiveWindow)
{
    PointAt(50, 40);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    ASSERT_EQ(GetActiveWindowHandle(), nullptr);
    Wait(1250);
    EXPECT_EQ(window.Count(DeviceTooltip, TooltipIdle), 1);
    EXPECT_EQ(window.GetTooltipHandle(), nullptr);
    EXPECT_EQ(CountTooltips(), 0);
}

TEST_F(TooltipTest, PointerElsewhereGivesThePointerLeftEventAndStopsTheTimer)
{
    CRecordingWindow elsewhere;
    ASSERT_TRUE(elsewhere.OpenAt(600, 500, 100, 100, 8));
    PointAt(50, 40); // starts the wait
    elsewhere.MovePointer(10, 10); // the pointer leaves for another window
    Pump();
    Activate(window);
    Wait(1250);
    EXPECT_EQ(window.Count(DeviceTooltip, TooltipIdle), 1);
    EXPECT_EQ(window.GetTooltipHandle(), nullptr);
    EXPECT_EQ(window.Count(DeviceMouse, PointerLeave), 1);
    // The timer has stopped: no more firings until something happens.
    Wait(5000);
    EXPECT_EQ(window.Count(DeviceTooltip, TooltipIdle), 1);
}

TEST_F(TooltipTest, HidingAndClosingTakeTheTipAway)
{
    PointAt(50, 40);
    Wait(1250);
    ASSERT_NE(window.GetTooltipHandle(), nullptr);
    window.SetHidden(true);
    EXPECT_EQ(window.GetTooltipHandle(), nullptr);
    window.SetHidden(false);
    Activate(window);
    PointAt(60, 40);
    Wait(1250);
    ASSERT_NE(window.GetTooltipHandle(), nullptr);
    window.Close();
    EXPECT_EQ(window.GetTooltipHandle(), nullptr);
    EXPECT_EQ(CountTooltips(), 0);
}

} // namespace
