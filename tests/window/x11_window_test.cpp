// A real window on an X server of the test's own: the pointer moved and a
// button clicked with xdotool reach the screen as pointer events in client
// coordinates. Skips, saying why, where Xvfb or xdotool is missing.
#include "foundation/report_error.h"
#include "platform/system.h"
#include "platform/window_system.h"
#include "screen_test_support.h"
#include "tests/platform/x11_errors.h"
#include "tests/support/xvfb.h"
#include "window/window.h"

#include <cstdlib>

#include <string>

namespace {

TEST(X11Window, PointerClickReachesTheScreen)
{
    if (!IsProgramInstalled("xdotool"))
        GTEST_SKIP() << "xdotool is not installed (Debian: apt-get install xdotool)";
    XvfbServer server;
    if (!server.Start())
        GTEST_SKIP() << "no X server for the real-window check: " << server.Reason();

    // This test alone runs on the X server; the others keep the headless
    // driver. The window system starts afresh on the named display and is
    // ended before the server goes, whatever the outcome.
    ShutdownWindowSystem();
    ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    ScopedEnvironment display("DISPLAY", server.Display().c_str());
    struct EndWindowSystem {
        // Also lets go of the session-bus connection SDL opens on X11 (for
        // input methods).
        ~EndWindowSystem() { ShutdownPlatform(); }
    } endWindowSystem;
    ASSERT_TRUE(RegisterWindowClasses()) << ReportError(ErrGet);

    CRecordingWindow window;
    ASSERT_TRUE(window.OpenAt(100, 120, 200, 150, 8));
    window.Draw();
    window.FlushAll();
    // Shown and placed: without a window manager the position asked for is
    // where the window stands.
    PixelRect box;
    ASSERT_TRUE(PumpUntil([&] { return GetWindowBox(window.Handle(), box) && box.x == 100 && box.y == 120; }))
        << "window at " << box.x << "," << box.y;

    // Moved and clicked at once: the press that comes with the focus counts
    // too.
    EXPECT_EQ(RunProgram(
                  { "xdotool", "mousemove", "--sync", "150", "180", "click", "1" }, server.Display().c_str()),
        0);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(DeviceMouse, PointerUp) > 0; })) << "no click arrived";
    ASSERT_EQ(window.Count(DeviceMouse, PointerDown), 1);
    for (const SeenEvent& e : window.events) {
        if (e.device == DeviceMouse && e.type == PointerDown) {
            EXPECT_EQ(e.button, ButtonLeft);
            EXPECT_EQ(e.x, 50);
            EXPECT_EQ(e.y, 60);
        }
    }
    EXPECT_GT(window.Count(DeviceMouse, PointerMove), 0); // the move came first
}

} // namespace

namespace {

// A protocol error (a request about a window that does not exist) does not
// end the program through Xlib's default handler; the program may then end
// through exit with windows still open, and the window system shuts down
// once, from its static destructor. In a loop, as the fault came and went.
TEST(X11WindowDeathTest, ProtocolErrorAndExitWithOpenWindowsEndCleanly)
{
    XvfbServer server;
    if (!server.Start())
        GTEST_SKIP() << "no X server for the real-window check: " << server.Reason();
    GTEST_FLAG_SET(death_test_style, "fast");
    for (int run = 0; run < 5; ++run) {
        EXPECT_EXIT(
            {
                ShutdownWindowSystem();
                setenv("SDL_VIDEODRIVER", "x11", 1);
                setenv("DISPLAY", server.Display().c_str(), 1);
                if (!RegisterWindowClasses())
                    std::_Exit(10);
                CWindow window;
                if (!window.OpenAt(50, 50, 120, 80, 8))
                    std::_Exit(11);
                if (!ProvokeBadWindowError(window.Handle()))
                    std::_Exit(12);
                PumpMessage(50);
                if (CountWindowSystemErrors() == 0)
                    std::_Exit(13);
                CWindow second;
                second.OpenAt(80, 80, 100, 60, 8);
                std::exit(3);
            },
            ::testing::ExitedWithCode(3), "");
    }
}

} // namespace
