// Screens and windows on the headless driver: opening with an exact client
// area, the close request, flushing and painting, the caret drawn over the
// window's pixels, timers and the services of a screen without a window.
#include "screen_test_support.h"

#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "object/object_list.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

// Off-screen pixel (x, y).
uint32_t At(CSurface& surface, int32_t x, int32_t y) { return surface.GetPixels().Row(y)[x]; }

// The window's own pixel (x, y), as the window system holds it.
uint32_t WindowAt(const CScreen& screen, int32_t x, int32_t y)
{
    PixelBuffer pixels;
    EXPECT_TRUE(GetWindowPixels(screen.Handle(), pixels));
    return pixels.Row(y)[x];
}

// Fills the off-screen surface with a pattern no two neighbours share.
void Paint(CSurface& surface, uint32_t seed)
{
    const PixelBuffer& pixels = surface.GetPixels();
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x)
            pixels.Row(y)[x] = (uint32_t(x) * 7919u + uint32_t(y) * 104729u + seed) & 0x00FFFFFFu;
    }
}

// Every window pixel inside the box equals the off-screen one, and every one
// outside equals `outside` (or is not checked when `outside` is null).
void ExpectShown(
    CScreen& screen, const PixelRect& box, const std::function<uint32_t(int32_t, int32_t)>& outside)
{
    int wrong = 0;
    for (int32_t y = 0; y < screen.GetHeight(); ++y) {
        for (int32_t x = 0; x < screen.GetWidth(); ++x) {
            const bool inside = PointInRect(x, y, box.x, box.y, box.w, box.h);
            if (!inside && !outside)
                continue;
            const uint32_t want = inside ? At(screen.Offscreen(), x, y) : outside(x, y);
            wrong += WindowAt(screen, x, y) != want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ScreenTest, WindowHasExactlyTheClientSizeAskedFor)
{
    CWindow window;
    ASSERT_TRUE(window.OpenWindow(nullptr, 30, 40, 400, 300, 8));
    ASSERT_TRUE(window.HasWindow());
    EXPECT_EQ(window.Offscreen().GetKind(), CSurface::Kind::Offscreen);
    EXPECT_EQ(window.Offscreen().GetWidth(), 400);
    EXPECT_EQ(window.Offscreen().GetHeight(), 300);
    EXPECT_EQ(window.Offscreen().GetDepth(), 8);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(GetClientSize(window.Handle(), width, height));
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    // The window surface is bound to the window's own pixels.
    CSurface& bound = window.GetWindowSurface();
    EXPECT_EQ(bound.GetKind(), CSurface::Kind::Window);
    EXPECT_EQ(bound.GetWidth(), 400);
    EXPECT_EQ(bound.GetHeight(), 300);
    PixelBuffer pixels;
    ASSERT_TRUE(GetWindowPixels(window.Handle(), pixels));
    EXPECT_EQ(bound.GetPixels().pixels, pixels.pixels);
    EXPECT_STREQ(window.GetTitle(), "Untitled");
    EXPECT_TRUE(IsWindowShown(window.Handle()));
    EXPECT_EQ(FindScreen(window.Handle()), &window);
}

TEST_F(ScreenTest, OpenHonoursHiddenAndKeepsTheTitle)
{
    CWindow window;
    ASSERT_TRUE(window.SetTitle("Tobrin v" TOBRIN_VERSION));
    window.SetHidden(true);
    ASSERT_TRUE(window.Open(120, 80, 8));
    EXPECT_FALSE(IsWindowShown(window.Handle()));
    EXPECT_EQ(window.GetX(), 0);
    EXPECT_STREQ(window.GetTitle(), "Tobrin v" TOBRIN_VERSION);
    EXPECT_STREQ(SDL_GetWindowTitle(SdlWindowOf(window.Handle())), "Tobrin v" TOBRIN_VERSION);
    window.SetHidden(false);
    EXPECT_TRUE(IsWindowShown(window.Handle()));
}

TEST_F(ScreenTest, OpeningAgainReplacesTheWindowAndTheListKeepsOrder)
{
    CWindow first, second;
    ASSERT_TRUE(first.Open(50, 50, 8));
    ASSERT_TRUE(second.Open(60, 60, 8));
    const uint32_t oldId = IdOf(first);
    ASSERT_TRUE(first.OpenAt(5, 5, 70, 70, 8));
    EXPECT_EQ(SDL_GetWindowFromID(oldId), nullptr);
    EXPECT_EQ(CountScreens(), 2u);
    // Reopened, the first screen is now the last one opened.
    EXPECT_EQ(ScreenList()->GetFirst(), &second);
    EXPECT_EQ(ScreenList()->GetLast(), &first);
    first.Close();
    EXPECT_EQ(CountScreens(), 1u);
    EXPECT_EQ(ScreenList()->GetFirst(), &second);
}

TEST_F(ScreenTest, FailedOpenLeavesNoWindow)
{
    CWindow window;
    // A negative width is no size, and 32767 x 32767 pixels are more than an
    // off-screen surface may hold.
    for (int16_t width : { int16_t(-1), int16_t(32767) }) {
        EXPECT_FALSE(window.OpenWindow(nullptr, 0, 0, width, width < 0 ? 10 : 32767, 8));
        EXPECT_FALSE(window.HasWindow());
        EXPECT_EQ(CountScreens(), 0u);
        EXPECT_STRNE(ReportError(ErrGet), "");
    }
    // Without registered classes the window system refuses the window.
    ShutdownWindowSystem();
    ASSERT_TRUE(RegisterWindowClass("other", ScreenWindowProcedure));
    EXPECT_FALSE(window.Open(10, 10, 8));
    EXPECT_FALSE(window.HasWindow());
    EXPECT_EQ(window.Offscreen().GetKind(), CSurface::Kind::Empty);
    EXPECT_EQ(CountScreens(), 0u);
}

TEST_F(ScreenTest, CloseRequestRunsCloseOnceAndIsAnsweredWithZero)
{
    CRecordingWindow window;
    ASSERT_TRUE(window.Open(100, 100, 8));
    WindowHandle handle = window.Handle();
    EXPECT_EQ(SendWindowMessage(handle, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(window.HasWindow());
    EXPECT_FALSE(IsPlatformWindow(handle));

    // The same from the window manager's close box, through the pump.
    ASSERT_TRUE(window.Open(100, 100, 8));
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_EQ(window.closes, 2);
    EXPECT_FALSE(window.HasWindow());
}

TEST_F(ScreenTest, FlushPresentsTheOffscreenPixels)
{
    CWindow window;
    ASSERT_TRUE(window.Open(64, 48, 8));
    Paint(window.Offscreen(), 1);
    window.FlushAll();
    ExpectShown(window, PixelRect { 0, 0, 64, 48 }, nullptr);

    // A second picture flushed in part: only that part changes.
    std::vector<uint32_t> before;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            before.push_back(WindowAt(window, x, y));
    Paint(window.Offscreen(), 99);
    const PixelRect part { 10, 5, 20, 30 };
    window.Flush(part.x, part.y, part.w, part.h);
    ExpectShown(
        window, part, [&](int32_t x, int32_t y) { return before[std::size_t(y) * 64 + std::size_t(x)]; });

    // Rectangles reaching past the edges are clipped, not refused.
    Paint(window.Offscreen(), 7);
    window.Flush(-10, -10, 1000, 1000);
    ExpectShown(window, PixelRect { 0, 0, 64, 48 }, nullptr);
}

// A window that notes the resize events it is handed and its draws.
class CResizeNoting : public CWindow {
public:
    CObject* HandleEvent(CEvent& event) override
    {
        if (event.Device == DeviceWindow && event.Type == WindowResized)
            resizes.push_back({ event.X, event.Y, Offscreen().GetWidth(), Offscreen().GetHeight() });
        return CWindow::HandleEvent(event);
    }
    bool Draw() override
    {
        ++draws;
        return CWindow::Draw();
    }
    std::vector<std::array<int32_t, 4>> resizes; // the event's size, the surface's then
    int draws = 0;
};

// A resized window's screen takes the new size: surfaces of that size
// already when the window hears of it (a WindowResized event with the
// size), then a whole draw, and every pixel of the window follows the
// off-screen surface. A size message of the size it has changes nothing.
TEST_F(ScreenTest, ResizedWindowGetsSurfacesOfItsSizeAndAResizeEvent)
{
    CResizeNoting window;
    window.SetSizable(true);
    ASSERT_TRUE(window.Open(40, 30, 8));
    Pump();
    window.resizes.clear();
    for (const auto& size : { std::pair { 80, 60 }, std::pair { 20, 10 } }) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        const int draws = window.draws;
        SDL_SetWindowSize(SdlWindowOf(window.Handle()), size.first, size.second);
        Pump();
        EXPECT_EQ(window.GetWidth(), size.first);
        EXPECT_EQ(window.GetHeight(), size.second);
        ASSERT_EQ(window.Offscreen().GetWidth(), size.first);
        ASSERT_EQ(window.Offscreen().GetHeight(), size.second);
        ASSERT_FALSE(window.resizes.empty());
        EXPECT_EQ(window.resizes.back(),
            (std::array<int32_t, 4> { size.first, size.second, size.first, size.second }));
        EXPECT_GT(window.draws, draws);
        Paint(window.Offscreen(), uint32_t(size.first));
        window.FlushAll();
        int wrong = 0;
        for (int32_t y = 0; y < size.second; ++y)
            for (int32_t x = 0; x < size.first; ++x)
                wrong += WindowAt(window, x, y) != At(window.Offscreen(), x, y);
        EXPECT_EQ(wrong, 0);
    }
    const std::size_t seen = window.resizes.size();
    SendWindowMessage(window.Handle(), WM_SIZE, SIZE_RESTORED, PackPointParam(20, 10));
    EXPECT_EQ(window.resizes.size(), seen);
}

TEST_F(ScreenTest, PaintRequestFlushesTheInvalidArea)
{
    CWindow window;
    ASSERT_TRUE(window.Open(40, 30, 8));
    Pump();
    Paint(window.Offscreen(), 3);
    const PixelRect box { 4, 6, 10, 8 };
    InvalidateWindow(window.Handle(), &box);
    std::vector<uint32_t> before;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            before.push_back(WindowAt(window, x, y));
    Pump();
    ExpectShown(
        window, box, [&](int32_t x, int32_t y) { return before[std::size_t(y) * 40 + std::size_t(x)]; });
    // Painted once: nothing is left to paint.
    EXPECT_EQ(BeginPaint(window.Handle()).w, 0);
}

TEST_F(ScreenTest, DrawBackgroundFillsWithTheFaceAndARaisedEdge)
{
    CWindow window;
    EXPECT_FALSE(window.Draw()); // no window
    ASSERT_TRUE(window.Open(30, 20, 8));
    ASSERT_TRUE(window.Draw());
    CSurface& surface = window.Offscreen();
    const uint32_t face = StandardColorValue(CurrentBevel->Face());
    EXPECT_EQ(At(surface, 15, 10), face);
    EXPECT_EQ(At(surface, 0, 5), StandardColorValue(CurrentBevel->Light())); // left edge
    EXPECT_EQ(At(surface, 29, 5), StandardColorValue(CurrentBevel->Shadow())); // right edge
    // Not flushed: the window still shows what it showed.
    EXPECT_NE(WindowAt(window, 15, 10), face);
}

TEST_F(ScreenTest, CaretIsDrawnOverTheWindowPixelsOnly)
{
    CWindow window;
    ASSERT_TRUE(window.Open(60, 40, 8));
    Paint(window.Offscreen(), 5);
    window.FlushAll();
    const int32_t lineHeight = window.Offscreen().CurrentFont()->LineHeight();
    ASSERT_GT(lineHeight, 0);
    ASSERT_LT(lineHeight + 5, 40);

    window.MoveCaret(10, 5);
    EXPECT_TRUE(window.IsCaretShown());
    const CaretState caret = GetCaretState();
    EXPECT_EQ(caret.window, window.Handle());
    EXPECT_TRUE(caret.isVisible);
    EXPECT_EQ(caret.width, 2);
    EXPECT_EQ(caret.height, lineHeight);
    // Inside the caret the window shows the inverse of the off-screen pixels;
    // the off-screen pixels themselves are untouched.
    auto caretOrPicture = [&](int32_t x, int32_t y) {
        const uint32_t picture = At(window.Offscreen(), x, y);
        return PointInRect(x, y, 10, 5, 2, lineHeight) ? (picture ^ 0x00FFFFFFu) : picture;
    };
    ExpectShown(window, PixelRect(), caretOrPicture);

    // A flush over the caret keeps it shown.
    Paint(window.Offscreen(), 6);
    window.FlushAll();
    ExpectShown(window, PixelRect(), caretOrPicture);

    // Moving it leaves no trace at the old place.
    window.MoveCaret(30, 20);
    auto movedCaret = [&](int32_t x, int32_t y) {
        const uint32_t picture = At(window.Offscreen(), x, y);
        return PointInRect(x, y, 30, 20, 2, lineHeight) ? (picture ^ 0x00FFFFFFu) : picture;
    };
    ExpectShown(window, PixelRect(), movedCaret);

    window.SetCaret(false);
    EXPECT_EQ(GetCaretState().window, nullptr);
    ExpectShown(window, PixelRect { 0, 0, 60, 40 }, nullptr);
}

TEST_F(ScreenTest, FocusLossTakesTheCaretAway)
{
    CWindow window;
    ASSERT_TRUE(window.Open(60, 40, 8));
    window.MoveCaret(3, 3);
    ASSERT_TRUE(window.IsCaretShown());
    SendWindowMessage(window.Handle(), WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(window.IsCaretShown());
    EXPECT_EQ(GetCaretState().window, nullptr);
}

TEST_F(ScreenTest, TimersBecomeTimerEventsWithTheScreensIds)
{
    CRecordingWindow window;
    EXPECT_FALSE(window.StartTimer(50, 2)); // no window yet
    const uint32_t first = window.AllocateTimerId();
    const uint32_t second = window.AllocateTimerId();
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(second, 3u);
    ASSERT_TRUE(window.Open(20, 20, 8));
    Pump();
    window.events.clear();
    ASSERT_TRUE(window.StartTimer(50, second));
    FakeNow() += 49;
    Pump();
    EXPECT_EQ(window.Count(DeviceTimer, TimerFired), 0);
    FakeNow() += 1;
    Pump();
    ASSERT_EQ(window.Count(DeviceTimer, TimerFired), 1);
    EXPECT_EQ(window.events.back().id, int(second));
    EXPECT_EQ(window.events.back().button, 1);
    window.StopTimer(second);
    FakeNow() += 500;
    Pump();
    EXPECT_EQ(window.Count(DeviceTimer, TimerFired), 1);

    // Ids go on counting after the window is gone and back.
    window.Close();
    ASSERT_TRUE(window.Open(20, 20, 8));
    EXPECT_EQ(window.AllocateTimerId(), 4u);
}

TEST_F(ScreenTest, ServicesWithoutAWindowDoNothing)
{
    CScreen screen;
    screen.Flush(0, 0, 10, 10);
    screen.FlushAll();
    screen.SetCaret(true);
    screen.MoveCaret(1, 1);
    EXPECT_FALSE(screen.IsCaretShown());
    screen.CapturePointer(true);
    EXPECT_EQ(GetPointerCapture(), nullptr);
    screen.MovePointer(3, 3);
    EXPECT_FALSE(screen.StartTimer(10, 2));
    screen.StopTimer(2);
    EXPECT_FALSE(screen.ShowTooltip("tip"));
    screen.SetModal(true);
    EXPECT_EQ(ModalScreen(), nullptr);
    screen.Close();
    screen.Minimize();
    EXPECT_EQ(screen.GetWindowState(), 1u);
    screen.Restore();
    EXPECT_EQ(screen.GetWindowState(), 0u);
}

TEST_F(ScreenTest, MoveMessageUpdatesThePosition)
{
    CRecordingWindow window;
    ASSERT_TRUE(window.OpenAt(10, 20, 50, 50, 8));
    Pump();
    SDL_SetWindowPosition(SdlWindowOf(window.Handle()), 130, 140);
    SendWindowMessage(window.Handle(), WM_MOVE, 0, PackPointParam(130, 140));
    EXPECT_EQ(window.GetX(), 130);
    EXPECT_EQ(window.GetY(), 140);
    // The moved event waits in the queue for the next drain.
    EXPECT_EQ(window.Count(DeviceWindow, WindowMoved), 0);
    SendWindowMessage(window.Handle(), WM_TIMER, 7, 0);
    EXPECT_EQ(window.Count(DeviceWindow, WindowMoved), 1);
}

TEST_F(ScreenTest, MinimizeAndRestoreFollowTheWindowManager)
{
    CRecordingWindow window;
    ASSERT_TRUE(window.Open(50, 50, 8));
    SendWindowMessage(window.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(window.GetWindowState(), 1u);
    SendWindowMessage(window.Handle(), WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(window.GetWindowState(), 0u);
    EXPECT_TRUE(IsWindowShown(window.Handle()));
}

// The notices of what the window manager did are recorded and never
// answered: a window the manager hid while minimizing it stays hidden (a
// show would restore it, and the two would chase each other).
TEST_F(ScreenTest, NoticesOfMinimizeAndRestoreAskTheWindowSystemForNothing)
{
    CRecordingWindow window;
    ASSERT_TRUE(window.Open(50, 50, 8));
    ShowPlatformWindow(window.Handle(), ShowCommand::Hide);
    SendWindowMessage(window.Handle(), WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(window.GetWindowState(), 1u);
    EXPECT_FALSE(IsWindowShown(window.Handle()));
    SendWindowMessage(window.Handle(), WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(window.GetWindowState(), 0u);
    EXPECT_FALSE(IsWindowShown(window.Handle()));
}

TEST_F(ScreenTest, CursorShapesOutsideTheSixChangeNothing)
{
    CWindow window;
    ASSERT_TRUE(window.Open(20, 20, 8));
    SetCursorShape(CursorText);
    SDL_Cursor* before = SDL_GetCursor();
    SetCursorShape(6);
    EXPECT_EQ(SDL_GetCursor(), before);
    SetCursorShape(CursorHand);
    const bool changed = SDL_GetCursor() != before;
    ReleaseProgramCursor();
    if (!changed)
        GTEST_SKIP() << "the video driver shows no pointer shapes";
}

TEST_F(ScreenTest, FrameAndCaptionAddNothingHere)
{
    EXPECT_EQ(FrameWidth(), 0);
    EXPECT_EQ(CaptionHeight(), 0);
}

} // namespace

namespace {

// Redraws count: the palette messages ask for a full redraw.
class CDrawCounting : public CWindow {
public:
    bool Draw() override
    {
        ++draws;
        return CWindow::Draw();
    }
    int draws = 0;
};

TEST_F(ScreenTest, PaletteMessagesRedrawTheScreen)
{
    CDrawCounting window;
    ASSERT_TRUE(window.Open(20, 20, 8));
    EXPECT_EQ(SendWindowMessage(window.Handle(), WM_QUERYNEWPALETTE, 0, 0), 1);
    EXPECT_EQ(window.draws, 1);
    SendWindowMessage(window.Handle(), WM_PALETTECHANGED, 0, 0);
    EXPECT_EQ(window.draws, 2);
}

// At program end the screen list only lets go of the screens left in it:
// one held by value in static storage must not be deleted by it (that would
// free memory the heap never gave out), and one that is destroyed after the
// list must find it ended rather than dead.
TEST(ScreenListAtExit, LetsGoOfScreensWithoutDeletingThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 0);
            if (!RegisterWindowClasses())
                std::_Exit(2);
            static CWindow heldByValue;
            static CWindow* neverDeleted = new CWindow;
            if (!heldByValue.Open(30, 30, 8) || !neverDeleted->Open(30, 30, 8))
                std::_Exit(3);
            heldByValue.SetModal(true);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// The style setters, each from the default style and from a bare pop-up.
TEST(WindowStyle, SettersChangeTheirBits)
{
    using Setter = void (CWindow::*)(bool);
    const struct {
        const char* name;
        Setter setter;
        bool on;
        uint32_t fromDefault;
        uint32_t fromPopup;
    } cases[] = {
        { "SysMenu on", &CWindow::SetSysMenu, true, 0x000B0000, WS_SYSMENU },
        { "SysMenu off", &CWindow::SetSysMenu, false, 0x00030000, WS_POPUP },
        { "Caption on", &CWindow::SetCaption, true, 0x000B0000, 0 },
        { "Caption off", &CWindow::SetCaption, false, WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_POPUP },
        { "Sizable on", &CWindow::SetSizable, true, 0x000B0000 | WS_THICKFRAME, WS_POPUP | WS_THICKFRAME },
        { "Sizable off", &CWindow::SetSizable, false, 0x000B0000, WS_POPUP },
        { "MaximizeBox on", &CWindow::SetMaximizeBox, true, 0x000B0000, WS_MAXIMIZEBOX },
        { "MaximizeBox off", &CWindow::SetMaximizeBox, false, 0x000A0000, WS_POPUP },
        { "MinimizeBox on", &CWindow::SetMinimizeBox, true, 0x000B0000, WS_MINIMIZEBOX },
        { "MinimizeBox off", &CWindow::SetMinimizeBox, false, 0x00090000, WS_POPUP },
    };
    for (const auto& c : cases) {
        CWindow window;
        EXPECT_EQ(window.GetStyle(), 0x000B0000u);
        (window.*c.setter)(c.on);
        EXPECT_EQ(window.GetStyle(), c.fromDefault) << c.name;

        CPopupWindow popup; // made bare by hand, as OpenPopup does
        popup.SetMinimizeBox(false);
        popup.SetMaximizeBox(false);
        popup.SetSysMenu(false);
        popup.SetCaption(false);
        popup.SetSizable(false);
        ASSERT_EQ(popup.GetStyle(), WS_POPUP);
        (popup.*c.setter)(c.on);
        EXPECT_EQ(popup.GetStyle(), c.fromPopup) << c.name;
    }
    // Caption off also drops the maximized and minimized states.
    CWindow window;
    window.SetCaption(true);
    window.SetCaption(false);
    EXPECT_EQ(window.GetStyle() & (WS_MAXIMIZE | WS_MINIMIZE | WS_SYSMENU), 0u);
}

TEST_F(ScreenTest, StyleCountsWhenTheWindowIsMade)
{
    CWindow sizable, fixed;
    sizable.SetSizable(true);
    ASSERT_TRUE(sizable.Open(40, 40, 8));
    ASSERT_TRUE(fixed.Open(40, 40, 8));
    EXPECT_NE(SDL_GetWindowFlags(SdlWindowOf(sizable.Handle())) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(
        SDL_GetWindowFlags(SdlWindowOf(fixed.Handle())) & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_BORDERLESS), 0u);
    // Changed on an open window: nothing happens to it.
    fixed.SetSizable(true);
    EXPECT_EQ(SDL_GetWindowFlags(SdlWindowOf(fixed.Handle())) & SDL_WINDOW_RESIZABLE, 0u);
}

} // namespace

namespace {

TEST_F(ScreenTest, CapturedPointerInputComesInTheHoldersCoordinates)
{
    CRecordingWindow holder, other;
    ASSERT_TRUE(holder.OpenAt(100, 100, 50, 50, 8));
    ASSERT_TRUE(other.OpenAt(300, 200, 50, 50, 8));
    Pump();
    holder.events.clear();
    holder.CapturePointer(true);
    EXPECT_EQ(GetPointerCapture(), holder.Handle());
    // Only the holder lets go of its capture.
    other.CapturePointer(false);
    EXPECT_EQ(GetPointerCapture(), holder.Handle());

    PushButton(other, true, 5, 6);
    Pump();
    EXPECT_EQ(other.Count(DeviceMouse, PointerDown), 0);
    ASSERT_EQ(holder.Count(DeviceMouse, PointerDown), 1);
    EXPECT_EQ(holder.events.back().x, 300 + 5 - 100);
    EXPECT_EQ(holder.events.back().y, 200 + 6 - 100);

    holder.CapturePointer(false);
    EXPECT_EQ(GetPointerCapture(), nullptr);
    PushButton(other, true, 5, 6);
    Pump();
    EXPECT_EQ(other.Count(DeviceMouse, PointerDown), 1);
}

TEST_F(ScreenTest, MovePointerPutsThePointerAtTheClientPosition)
{
    CWindow window;
    ASSERT_TRUE(window.OpenAt(200, 150, 100, 100, 8));
    Pump();
    window.MovePointer(12, 34);
    Pump();
    int32_t x = 0, y = 0;
    ASSERT_TRUE(GetPointerPosition(x, y));
    EXPECT_EQ(x, window.GetX() + FrameWidth() + 12);
    EXPECT_EQ(y, window.GetY() + CaptionHeight() + 34);
}

} // namespace
