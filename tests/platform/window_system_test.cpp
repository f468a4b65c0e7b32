// The window services on SDL's headless driver: classes and windows, the
// pump's order, timers, painting, caret, capture, key state, metrics,
// pixels, data blocks and the message box.
#include "foundation/report_error.h"
#include "platform/window_system.h"

#include "window_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The time in milliseconds that FakeClock gives. It keeps its value from one test to the next, so
// a test sets it back to 0 before it starts timers, whose deadlines count from the time of the
// start.
uint64_t FakeNow = 0;
uint64_t FakeClock() { return FakeNow; }

// The ids of the timers that fired, in the order of the records. WM_TIMER carries the id in
// wParam.
std::vector<uintptr_t> TimerIds(const std::vector<WindowMessage>& messages)
{
    std::vector<uintptr_t> ids;
    for (const WindowMessage& message : messages) {
        if (message.message == WM_TIMER)
            ids.push_back(message.wParam);
    }
    return ids;
}

using WindowSystemServices = WindowSystemTest;

TEST_F(WindowSystemServices, WindowHasExactlyTheClientSizeAndStartsHidden)
{
    WindowHandle window = Open(40, 30, 400, 300);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(GetClientSize(window, width, height));
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    EXPECT_FALSE(IsWindowShown(window));
    PixelRect box;
    ASSERT_TRUE(GetWindowBox(window, box));
    EXPECT_EQ(box.x, 40);
    EXPECT_EQ(box.y, 30);
    // The box on the screen is as wide as the client area, since the windows have no frame.
    EXPECT_EQ(box.w, 400);

    ShowPlatformWindow(window, ShowCommand::Normal);
    EXPECT_TRUE(IsWindowShown(window));
    ShowPlatformWindow(window, ShowCommand::Hide);
    EXPECT_FALSE(IsWindowShown(window));

    // The window is hidden at this point and nothing is pumped: the new box must be known as soon
    // as the call returns.
    ASSERT_TRUE(MovePlatformWindow(window, 5, 6, 120, 80));
    ASSERT_TRUE(GetWindowBox(window, box));
    EXPECT_EQ(box.x, 5);
    EXPECT_EQ(box.y, 6);
    EXPECT_EQ(box.w, 120);
    EXPECT_EQ(box.h, 80);
}

TEST_F(WindowSystemServices, UnknownClassAndBadRegistrationFail)
{
    WindowCreation creation;
    creation.className = "noSuchClass";
    // Clearing the last error first makes sure that the one read below comes from the failed
    // creation.
    ReportError(ErrClear);
    EXPECT_EQ(CreatePlatformWindow(creation), nullptr);
    EXPECT_NE(ReportError(ErrGet), nullptr);
    // Each of the two registrations has a single fault, first the null procedure with a good name,
    // then the empty name with a good procedure, so each check is tested alone.
    EXPECT_FALSE(RegisterWindowClass("orvaneWindow2", nullptr));
    EXPECT_FALSE(RegisterWindowClass("", KeepingProcedure));
}

TEST_F(WindowSystemServices, DestroyedWindowGetsNothingMore)
{
    WindowHandle window = Open(0, 0, 50, 50);
    WindowHandle other = Open(0, 0, 50, 50);
    ASSERT_TRUE(StartWindowTimer(window, 2, 10));
    // Escape makes two records; one is taken, then the window goes.
    PushKey(window, true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    WindowMessage message;
    ASSERT_TRUE(GetWindowMessage(message, 0));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    // Three things are now waiting for the window: the WM_CHAR of Escape, this close event in
    // SDL's queue, and the timer. None of them may come out of the Pump after the window is
    // destroyed.
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    DestroyPlatformWindow(window);
    EXPECT_FALSE(IsPlatformWindow(window));
    EXPECT_TRUE(IsPlatformWindow(other));
    EXPECT_FALSE(StopWindowTimer(window, 2)); // went with the window
    EXPECT_TRUE(Pump().empty());
    // `message` was taken while the window lived and still names it. Dispatching it now must
    // return 0 without calling the class procedure, which the empty list shows.
    EXPECT_EQ(DispatchWindowMessage(message), 0);
    EXPECT_TRUE(DispatchedMessages().empty());
}

TEST_F(WindowSystemServices, DispatchAndSendReachTheClassProcedure)
{
    WindowHandle window = Open(0, 0, 50, 50);
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    WindowMessage message;
    ASSERT_TRUE(GetWindowMessage(message, 0));
    DispatchWindowMessage(message);
    // A sent message reaches the procedure within the call, with no pump in between, so it stands
    // second, behind the dispatched close.
    SendWindowMessage(window, WM_USER, 7, 0x201);
    ASSERT_EQ(DispatchedMessages().size(), 2u);
    EXPECT_EQ(DispatchedMessages()[0].message, WM_CLOSE);
    EXPECT_EQ(DispatchedMessages()[0].window, window);
    EXPECT_EQ(DispatchedMessages()[1].message, WM_USER);
    EXPECT_EQ(DispatchedMessages()[1].lParam, 0x201);
}

// Time moves only when the test sets FakeNow, so every deadline below can be worked out by hand.
// Timers that are due fire by deadline, and those with the same deadline in the order they were
// started.
TEST_F(WindowSystemServices, TimersFireInDeadlineOrderWithoutBursts)
{
    SetTimerClock(FakeClock);
    FakeNow = 0;
    WindowHandle window = Open(0, 0, 50, 50);
    ASSERT_TRUE(StartWindowTimer(window, 2, 100));
    ASSERT_TRUE(StartWindowTimer(window, 3, 250));
    ASSERT_TRUE(StartWindowTimer(window, 4, 100)); // same deadline as 2, started later

    FakeNow = 99;
    EXPECT_TRUE(TimerIds(Pump()).empty());
    FakeNow = 100;
    EXPECT_EQ(TimerIds(Pump()), (std::vector<uintptr_t> { 2, 4 }));
    FakeNow = 250;
    // Timers 2 and 4 were due again at 200, ahead of timer 3 at 250.
    EXPECT_EQ(TimerIds(Pump()), (std::vector<uintptr_t> { 2, 4, 3 }));
    // Long behind: each timer fires once, then keeps its interval from now.
    FakeNow = 1000;
    // Timers 2 and 4 missed several intervals by now, but each gives one record. The next
    // deadlines are 1100 for 2 and 4, and 1250 for 3.
    EXPECT_EQ(TimerIds(Pump()), (std::vector<uintptr_t> { 2, 4, 3 }));
    FakeNow = 1099;
    EXPECT_TRUE(TimerIds(Pump()).empty());

    EXPECT_TRUE(StopWindowTimer(window, 4));
    FakeNow = 1100;
    // Timer 4 had the same deadline but was stopped before it.
    EXPECT_EQ(TimerIds(Pump()), (std::vector<uintptr_t> { 2 }));
    // Starting a running id again restarts it.
    ASSERT_TRUE(StartWindowTimer(window, 2, 500));
    FakeNow = 1200;
    // Timer 2 fired at 1100 and would be due at 1200; the restart must have replaced that deadline
    // with 1100 + 500 = 1600.
    EXPECT_TRUE(TimerIds(Pump()).empty());
    // Timer 3 (due at 1250) comes before the restarted 2 (due at 1600).
    FakeNow = 1600;
    EXPECT_EQ(TimerIds(Pump()), (std::vector<uintptr_t> { 3, 2 }));
}

// The timer falls due first, then the window is invalidated, and the close is pushed last, so the
// expected order is the reverse of how the three came about.
TEST_F(WindowSystemServices, InputComesBeforePaintAndPaintBeforeTimers)
{
    SetTimerClock(FakeClock);
    FakeNow = 0;
    WindowHandle window = Open(0, 0, 50, 50);
    ASSERT_TRUE(StartWindowTimer(window, 5, 10));
    FakeNow = 10;
    InvalidateWindow(window, nullptr);
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    std::vector<WindowMessage> messages = Pump();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].message, WM_CLOSE);
    EXPECT_EQ(messages[1].message, WM_PAINT);
    EXPECT_EQ(messages[2].message, WM_TIMER);
}

TEST_F(WindowSystemServices, PumpWaitsForTheNextTimerOnTheRealClock)
{
    WindowHandle window = Open(0, 0, 50, 50);
    ASSERT_TRUE(StartWindowTimer(window, 9, 30));
    const uint64_t start = SDL_GetTicks64();
    WindowMessage message;
    ASSERT_TRUE(GetWindowMessage(message, 2000));
    const uint64_t waited = SDL_GetTicks64() - start;
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.wParam, 9u);
    // The lower bound is a little under the 30 ms interval, to allow for the grain of the clocks.
    // The upper one lies well below the 2000 ms limit, so it was the timer that ended the wait.
    EXPECT_GE(waited, 25u);
    EXPECT_LT(waited, 1500u);
    // Nothing due and nothing else: the wait ends with false.
    StopWindowTimer(window, 9);
    EXPECT_FALSE(GetWindowMessage(message, 20));
}

TEST_F(WindowSystemServices, TimerIdsArePerWindowFromTwo)
{
    WindowHandle first = Open(0, 0, 10, 10);
    WindowHandle second = Open(0, 0, 10, 10);
    EXPECT_EQ(AllocateTimerId(first), 2u);
    EXPECT_EQ(AllocateTimerId(first), 3u);
    EXPECT_EQ(AllocateTimerId(second), 2u);
    // Without a window there is no id to give, and 0 can't be mistaken for one, as the count
    // starts at 2.
    EXPECT_EQ(AllocateTimerId(nullptr), 0u);
}

// Invalid boxes are clipped and joined into one box around them all. The first covers 10 to 30
// both ways; the second is cut to 90 to 100 across and 70 to 80 down. The joined box runs from
// (10, 10) to (100, 80), which is 90 by 70.
TEST_F(WindowSystemServices, InvalidAreaGrowsAndIsClippedToTheClient)
{
    WindowHandle window = Open(0, 0, 100, 80);
    const PixelRect first { 10, 10, 20, 20 };
    const PixelRect second { 90, 70, 50, 50 }; // runs past the right and bottom edges
    InvalidateWindow(window, &first);
    InvalidateWindow(window, &second);
    EXPECT_EQ(PumpOnly({ WM_PAINT }).size(), 1u);
    EXPECT_TRUE(PumpOnly({ WM_PAINT }).empty()); // asked once until painted
    const PixelRect box = BeginPaint(window);
    EndPaint(window);
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.y, 10);
    EXPECT_EQ(box.w, 90);
    EXPECT_EQ(box.h, 70);
    // The paint has used up the invalid area, so a second one finds nothing to draw.
    EXPECT_EQ(BeginPaint(window).w, 0);
    // A box wholly outside asks for nothing.
    const PixelRect outside { 200, 200, 5, 5 };
    InvalidateWindow(window, &outside);
    EXPECT_TRUE(PumpOnly({ WM_PAINT }).empty());
}

TEST_F(WindowSystemServices, DefaultProcedureValidatesAPaint)
{
    WindowHandle window = Open(0, 0, 30, 30);
    InvalidateWindow(window, nullptr);
    WindowMessage message;
    ASSERT_TRUE(GetWindowMessage(message, 0));
    ASSERT_EQ(message.message, WM_PAINT);
    // A procedure that leaves WM_PAINT to the default draws nothing itself, so the default has to
    // clear the invalid area for it.
    DefaultWindowProcedure(window, WM_PAINT, 0, 0);
    EXPECT_EQ(BeginPaint(window).w, 0);
}

TEST_F(WindowSystemServices, WindowPixelsFollowTheSize)
{
    WindowHandle window = Open(0, 0, 64, 48);
    PixelBuffer pixels;
    ASSERT_TRUE(GetWindowPixels(window, pixels));
    EXPECT_EQ(pixels.width, 64);
    EXPECT_EQ(pixels.height, 48);
    // The stride counts pixels, not bytes, and may be more than the width, so rows are reached
    // through Row.
    ASSERT_GE(pixels.stride, 64u);
    // The last pixel of the last row is written to touch the far end of the buffer.
    pixels.Row(47)[63] = PixelRgb(1, 2, 3);
    EXPECT_TRUE(PresentWindowPixels(window, PixelRect { 0, 0, 64, 48 }));
    EXPECT_TRUE(PresentWindowPixels(window, PixelRect { 60, 40, 100, 100 })); // clipped
    EXPECT_TRUE(PresentWindowPixels(window, PixelRect { -50, -50, 10, 10 })); // nothing to show

    ASSERT_TRUE(MovePlatformWindow(window, 0, 0, 32, 16));
    Pump();
    // The buffer fetched earlier described the old size, so the pixels are asked for again after
    // the resize and before anything is written.
    ASSERT_TRUE(GetWindowPixels(window, pixels));
    EXPECT_EQ(pixels.width, 32);
    EXPECT_EQ(pixels.height, 16);
    pixels.Row(15)[31] = PixelRgb(4, 5, 6);
    EXPECT_TRUE(PresentWindowPixels(window, PixelRect { 0, 0, 32, 16 }));
}

TEST_F(WindowSystemServices, CaretShowsAndHidesInPairs)
{
    WindowHandle window = Open(0, 0, 30, 30);
    WindowHandle other = Open(0, 0, 30, 30);
    CreateCaret(window, 2, 15);
    EXPECT_EQ(GetCaretState().window, window);
    // A new caret is hidden until it is first shown.
    EXPECT_FALSE(GetCaretState().isVisible);
    ShowCaret(window);
    EXPECT_TRUE(GetCaretState().isVisible);
    ShowCaret(window); // already shown: no credit kept
    HideCaret(window);
    EXPECT_FALSE(GetCaretState().isVisible);
    HideCaret(window);
    // Hides add up while shows don't: two hides are open here, so this show leaves the caret
    // hidden and the next one brings it back.
    ShowCaret(window);
    EXPECT_FALSE(GetCaretState().isVisible);
    ShowCaret(window);
    SetCaretPosition(7, 8);
    ShowCaret(other); // not its caret
    HideCaret(other);
    CaretState caret = GetCaretState();
    EXPECT_TRUE(caret.isVisible);
    EXPECT_EQ(caret.x, 7);
    EXPECT_EQ(caret.y, 8);
    EXPECT_EQ(caret.width, 2);
    EXPECT_EQ(caret.height, 15);
    // The caret goes with the window that owns it.
    DestroyPlatformWindow(window);
    EXPECT_EQ(GetCaretState().window, nullptr);
    EXPECT_FALSE(GetCaretState().isVisible);
}

// State changes as the pump takes the keys, so each check comes after a Pump. VK_SHIFT stands for
// either Shift key and is up only when both are.
TEST_F(WindowSystemServices, KeyboardStateFollowsTheKeysTaken)
{
    WindowHandle window = Open(0, 0, 30, 30);
    PushKey(window, true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    PushKey(window, true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_SHIFT);
    PushKey(window, true, SDL_SCANCODE_K, SDLK_k, KMOD_SHIFT);
    Pump();
    EXPECT_EQ(GetKeyState(VK_SHIFT) & KeyStateDown, KeyStateDown);
    EXPECT_EQ(GetKeyState('K') & KeyStateDown, KeyStateDown);
    PushKey(window, false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_RSHIFT);
    Pump();
    EXPECT_EQ(GetKeyState(VK_SHIFT) & KeyStateDown, KeyStateDown); // the right one is still held
    EXPECT_EQ(GetKeyState(VK_LSHIFT), 0);
    PushKey(window, false, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0);
    Pump();
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);

    uint8_t state[256];
    GetKeyboardState(state);
    // K was never released, so it is still down in the full table, which has one byte for each
    // virtual key.
    EXPECT_EQ(state[uint8_t('K')], KeyStateDown);
}

TEST_F(WindowSystemServices, FrameAndCaptionAreZeroAndTheScreenIsTheDisplay)
{
    EXPECT_EQ(GetSystemMetric(SystemMetric::FrameWidth), 0);
    EXPECT_EQ(GetSystemMetric(SystemMetric::FrameHeight), 0);
    EXPECT_EQ(GetSystemMetric(SystemMetric::CaptionHeight), 0);
    WindowHandle window = Open(10, 10, 30, 30);
    const PixelRect display = GetDisplayBounds(window);
    EXPECT_GT(display.w, 0);
    EXPECT_GT(display.h, 0);
    // A null window is allowed here and gives the display that the screen metrics describe.
    EXPECT_EQ(GetSystemMetric(SystemMetric::ScreenWidth), GetDisplayBounds(nullptr).w);
    EXPECT_EQ(GetSystemMetric(SystemMetric::ScreenHeight), GetDisplayBounds(nullptr).h);
}

TEST_F(WindowSystemServices, WarpedPointerIsWhereItWasPut)
{
    WindowHandle window = Open(200, 100, 80, 60);
    ShowPlatformWindow(window, ShowCommand::Normal);
    WarpPointerInWindow(window, 15, 25);
    Pump();
    int32_t x = 0, y = 0;
    ASSERT_TRUE(GetPointerPosition(x, y));
    // The warp is given in the window but the position is read on the screen: 200 + 15 and 100 +
    // 25.
    EXPECT_EQ(x, 215);
    EXPECT_EQ(y, 125);
    // The headless driver cannot be asked: the last pointer message tells.
    PushMotion(window, 3, 4);
    Pump();
    ASSERT_TRUE(GetPointerPosition(x, y));
    EXPECT_EQ(x, 203);
    EXPECT_EQ(y, 104);
    // This call takes screen coordinates, so the same numbers come back with no window origin
    // added.
    SetPointerPosition(230, 140);
    Pump();
    ASSERT_TRUE(GetPointerPosition(x, y));
    EXPECT_EQ(x, 230);
    EXPECT_EQ(y, 140);
}

TEST_F(WindowSystemServices, CursorsWhereTheDriverHasThem)
{
    // The headless driver has no pointer shapes: asking fails cleanly.
    uint8_t andMask[MonochromeMaskBytes] = {};
    uint8_t xorMask[MonochromeMaskBytes] = {};
    // Where the driver makes no shape the handle is null, and the two calls after it have to
    // accept that.
    CursorHandle shape = CreateMonochromeCursor(andMask, xorMask, 4, 10);
    SetPointerCursor(shape);
    DestroyCursor(shape);
    CursorHandle arrow = LoadSystemCursor(SystemPointer::Arrow);
    EXPECT_EQ(arrow, LoadSystemCursor(SystemPointer::Arrow)); // shared, or null both times
    SetPointerCursor(arrow);
    DestroyCursor(arrow); // shared shapes stay
    EXPECT_EQ(arrow, LoadSystemCursor(SystemPointer::Arrow));
    EXPECT_EQ(CreateMonochromeCursor(nullptr, xorMask, 0, 0), nullptr);
}

TEST_F(WindowSystemServices, MessageBoxWithoutADisplayGoesToStandardError)
{
    // The capture must start before the call that writes, and reading the captured text ends it.
    testing::internal::CaptureStderr();
    ShowMessageBox("ORVANE Message", "Couldn't initialize the application instance.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "ORVANE Message: Couldn't initialize the application instance.\n");
}

TEST_F(WindowSystemServices, ShutdownDestroysWhatIsLeft)
{
    WindowHandle window = Open(0, 0, 10, 10);
    // The window is left open on purpose, so that the shutdown has something to destroy.
    ShutdownWindowSystem();
    EXPECT_FALSE(IsWindowSystemRunning());
    EXPECT_FALSE(IsPlatformWindow(window));
    WindowMessage message;
    // With the system stopped, asking for a message must return false and not fail or wait.
    EXPECT_FALSE(GetWindowMessage(message, 0));
    // Starting again needs a class again.
    ASSERT_TRUE(RegisterWindowClass("orvaneWindow", KeepingProcedure));
    EXPECT_NE(Open(0, 0, 10, 10), nullptr);
}

} // namespace
