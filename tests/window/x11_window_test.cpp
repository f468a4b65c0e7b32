// A real window on an X server of the test's own: the pointer moved and a
// button clicked with xdotool reach the screen as pointer events in client
// coordinates. Skips, saying why, where Xvfb or xdotool is missing.
#include "foundation/report_error.h"
#include "platform/system.h"
#include "platform/window_system.h"
#include "screen_test_support.h"
#include "tests/support/xvfb.h"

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
