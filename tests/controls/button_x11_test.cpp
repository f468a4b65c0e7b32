// A button on a real window of an X server of the test's own, driven with
// xdotool: a click reports the press and then the release, with the window
// holding the pointer capture while the button is held; a press dragged off
// the window and let go there ends without a release; Space on the focused
// button reports one release. Skips, saying why, where Xvfb or xdotool is
// missing.

#include "controls/button.h"

#include "foundation/report_error.h"
#include "platform/window_system.h"
#include "tests/controls/x11_test_support.h"
#include "window/event.h"
#include "window/message_loop.h"
#include "window/window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Pumps for a while whatever happens: for checking that something does not
// come.
void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// A window with one button, which hands the button every event and notes
// each action it reports (and whether the window held the capture after a
// press).
class CButtonWindow : public CWindow {
public:
    CObject* HandleEvent(CEvent& event) override
    {
        button.HandleEvent(event);
        const uint32_t action = button.GetLastAction();
        if (action != CButton::ActionNone) {
            actions.push_back(action);
            if (action == CButton::ActionPressed)
                capturedOnPress = GetPointerCapture() == Handle();
        }
        if (button.GetNeedsRedraw() && button.Draw())
            FlushAll();
        return CWindow::HandleEvent(event);
    }

    CButton button;
    std::vector<uint32_t> actions;
    bool capturedOnPress = false;
};

// Window at (100, 120), 200 x 150; the button at (40, 50), 100 x 30 in it,
// so the screen point (190, 185) is the button's middle.
constexpr int WindowX = 100, WindowY = 120;
const char* const ButtonMiddleX = "190";
const char* const ButtonMiddleY = "185";

class ButtonX11 : public RealDisplayTest {
protected:
    void SetUp() override
    {
        RealDisplayTest::SetUp();
        if (Stopped())
            return;
        window.emplace();
        ASSERT_TRUE(window->OpenAt(WindowX, WindowY, 200, 150, 8)) << ReportError(ErrGet);
        ASSERT_TRUE(window->button.Place(&*window, "Press", 40, 50, 100, 30));
        window->Draw();
        window->button.Draw();
        window->FlushAll();
        // Shown and placed: without a window manager the position asked for
        // is where the window stands.
        PixelRect box;
        ASSERT_TRUE(PumpUntil([&] {
            return GetWindowBox(window->Handle(), box) && box.x == WindowX && box.y == WindowY;
        })) << "window at "
            << box.x << "," << box.y;
    }
    void TearDown() override
    {
        if (window)
            window->Close();
        window.reset();
        RealDisplayTest::TearDown();
    }

    int Xdotool(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command { "xdotool" };
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunProgram(command, server.Display().c_str());
    }

    std::optional<CButtonWindow> window;
};

TEST_F(ButtonX11, ClickReportsThePressAndThenTheRelease)
{
    ASSERT_EQ(Xdotool({ "mousemove", "--sync", ButtonMiddleX, ButtonMiddleY, "click", "1" }), 0);
    const bool released = PumpUntil([&] { return window->actions.size() >= 2; });
    ASSERT_TRUE(released) << "actions seen: " << window->actions.size();
    EXPECT_EQ(window->actions, (std::vector<uint32_t> { CButton::ActionPressed, CButton::ActionReleased }));
    EXPECT_TRUE(window->capturedOnPress);
    EXPECT_FALSE(window->button.IsPressed());
    EXPECT_FALSE(window->button.IsArmed());
    EXPECT_EQ(GetPointerCapture(), nullptr);
}

TEST_F(ButtonX11, PressLetGoOffTheWindowReportsNoRelease)
{
    ASSERT_EQ(Xdotool({ "mousemove", "--sync", ButtonMiddleX, ButtonMiddleY, "mousedown", "1" }), 0);
    ASSERT_TRUE(PumpUntil([&] { return window->button.IsArmed(); })) << "the press did not arrive";
    EXPECT_TRUE(window->button.IsPressed());
    // Out of the window altogether, then let go there.
    ASSERT_EQ(Xdotool({ "mousemove", "--sync", "600", "500" }), 0);
    ASSERT_TRUE(PumpUntil([&] { return !window->button.IsPressed(); }))
        << "the move off the window did not arrive";
    ASSERT_EQ(Xdotool({ "mouseup", "1" }), 0);
    ASSERT_TRUE(PumpUntil([&] { return !window->button.IsArmed(); }))
        << "the release off the window did not arrive";
    PumpFor(200);
    EXPECT_EQ(window->actions, (std::vector<uint32_t> { CButton::ActionPressed }));
    EXPECT_EQ(GetPointerCapture(), nullptr);
}

TEST_F(ButtonX11, SpaceOnTheFocusedButtonReleasesOnce)
{
    // The window needs the keyboard: a click on it (off the button) gives it.
    ASSERT_EQ(Xdotool({ "mousemove", "--sync", "110", "130", "click", "1" }), 0);
    PumpFor(200);
    ASSERT_TRUE(window->button.Focus(FocusTake));
    window->actions.clear();
    ASSERT_EQ(Xdotool({ "key", "space" }), 0);
    const bool released = PumpUntil([&] { return window->actions.size() >= 2; });
    PumpFor(200);
    ASSERT_TRUE(released) << "actions seen: " << window->actions.size();
    EXPECT_EQ(window->actions, (std::vector<uint32_t> { CButton::ActionPressed, CButton::ActionReleased }));
    EXPECT_FALSE(window->button.IsArmed());
}

} // namespace
