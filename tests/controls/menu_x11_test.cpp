// A menu bar on a real window of an X server of the test's own: after the
// window was moved, a click on the menu button (xdotool) opens its menu at
// the described offset from the button, as the X server itself places the
// menu's window, and a click on an item there chooses it. Skips, saying
// why, where Xvfb or xdotool is missing.

#include "controls/menu.h"

#include "controls/button.h"
#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "platform/window_system.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/support/xvfb.h"
#include "tests/window/screen_test_support.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The menu button at (10, 30), its menu at offset (5, 24): two items.
const char* const Description
    = "X 100\nY 120\nWidth 260\nHeight 200\nDlgTitle Menus\nDlgObjects\n"
      "CObject MenuButton\n X 10\n Y 30\n Width 60\n Height 22\n Title File\n"
      " Key file\n SubMenu Menu\n  X 5\n  Y 24\n  MenuItems\n"
      "  CObject Button\n   X 2\n   Y 2\n   Width 90\n   Height 20\n   Title Open\n"
      "   Key open\n"
      "  CObject Button\n   X 2\n   Y 22\n   Width 90\n   Height 20\n   Title Save\n"
      "   Key save\n"
      "  EndObjectList\nEndObjectList\n";

constexpr int MovedX = 330, MovedY = 260;

class MenuOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsProgramInstalled("xdotool"))
            GTEST_SKIP() << "xdotool is not installed (Debian: apt-get install xdotool)";
        if (!server.Start())
            GTEST_SKIP() << "no X server for the real-window check: " << server.Reason();
        ShutdownWindowSystem();
        driver.emplace("SDL_VIDEODRIVER", "x11");
        display.emplace("DISPLAY", server.Display().c_str());
        ASSERT_TRUE(RegisterWindowClasses()) << ReportError(ErrGet);
        dialog.emplace();
        CDescFile file;
        ASSERT_TRUE(file.OpenText(Description, true));
        ASSERT_EQ(dialog->LoadDescription(file), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog->OpenModal(nullptr)) << ReportError(ErrGet);
        button = ObjectAs<CMenuButton>(dialog->FindByKey("file"));
        ASSERT_NE(button, nullptr);
    }
    void TearDown() override
    {
        if (dialog)
            dialog->Close();
        dialog.reset();
        if (driver)
            ShutdownWindowSystem();
        display.reset();
        driver.reset();
    }
    int ClickAt(int x, int y)
    {
        return RunProgram(
            { "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1" },
            server.Display().c_str());
    }

    XvfbServer server;
    std::optional<ScopedEnvironment> driver;
    std::optional<ScopedEnvironment> display;
    std::optional<CDialog> dialog;
    CMenuButton* button = nullptr;
};

TEST_F(MenuOnX, MenuOfAMovedWindowOpensAtItsOffsetFromTheButton)
{
    ASSERT_TRUE(MovePlatformWindow(dialog->Handle(), MovedX, MovedY, 260, 200));
    PixelRect window;
    ASSERT_TRUE(PumpUntil([&] {
        return GetWindowBox(dialog->Handle(), window) && window.x == MovedX && window.y == MovedY;
    })) << "window at "
        << window.x << "," << window.y;
    PumpUntil([] { return false; }, 250); // let the mapped window settle
    CMenu* menu = button->GetSubMenu();
    ASSERT_EQ(ClickAt(MovedX + 10 + 30, MovedY + 30 + 11), 0);
    ASSERT_TRUE(PumpUntil([&] { return menu->HasWindow(); })) << "the menu did not open";
    // Where the X server has the menu's window.
    const std::string id = std::to_string(NativeWindowId(menu->Handle()));
    std::string geometry;
    ASSERT_TRUE(PumpUntil([&] {
        geometry = CommandOutput(server.Display(), "xdotool getwindowgeometry --shell " + id);
        return geometry.find("X=" + std::to_string(MovedX + 10 + 5) + "\n") != std::string::npos;
    })) << geometry;
    EXPECT_NE(geometry.find("Y=" + std::to_string(MovedY + 30 + 24) + "\n"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("WIDTH=96\n"), std::string::npos) << geometry;
    EXPECT_EQ(menu->GetX(), 5);
    EXPECT_EQ(menu->GetY(), 24);

    // A click on the second item chooses it.
    auto* save = ObjectAs<CButton>(dialog->FindByKey("save"));
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(ClickAt(MovedX + 10 + 5 + 2 + 45, MovedY + 30 + 24 + 22 + 10), 0);
    ASSERT_TRUE(PumpUntil([&] { return !menu->HasWindow(); })) << "the menu stayed open";
    EXPECT_EQ(save->GetLastAction(), CButton::ActionReleased);
    EXPECT_EQ(ModalScreen(), &*dialog);
}

} // namespace
