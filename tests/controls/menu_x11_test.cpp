// A menu bar on a real window of an X server of the test's own: after the
// window was moved, a click on the menu button (xdotool) opens its menu at
// the described offset from the button, as the X server itself places the
// menu's window, and a click on an item there chooses it. Skips, saying
// why, where Xvfb or xdotool is missing.

#include "controls/menu.h"

#include "controls/button.h"
#include "platform/window_system.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/x11_test_support.h"

#include <gtest/gtest.h>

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

class MenuOnX : public RealDialogTest<> {
protected:
    MenuOnX()
        : RealDialogTest(Description)
    {
    }
    void SetUp() override
    {
        RealDialogTest::SetUp();
        if (Stopped())
            return;
        button = ObjectAs<CMenuButton>(dialog->FindByKey("file"));
        ASSERT_NE(button, nullptr);
    }

    CMenuButton* button = nullptr;
};

TEST_F(MenuOnX, MenuOfAMovedWindowOpensAtItsOffsetFromTheButton)
{
    ASSERT_NO_FATAL_FAILURE(MoveAndSettle(*dialog, MovedX, MovedY));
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
