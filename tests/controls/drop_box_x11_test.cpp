// A drop box on a real window of an X server of the test's own: after the
// window was moved, a click on the arrow (xdotool) opens the list right
// under the box, measured from the window's real position on the screen.
// Skips, saying why, where Xvfb or xdotool is missing.

#include "controls/drop_box.h"

#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "platform/window_system.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/support/xvfb.h"
#include "tests/window/screen_test_support.h"
#include "window/event.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t LookTimer = 7;

// A dialog that, while its drop box's list is open, notes where the list's
// window stands and closes it (a timer of the dialog's keeps coming while
// the list pumps).
class CLookingDialog : public CDialog {
public:
    CObject* HandleEvent(CEvent& event) override
    {
        if (event.Device == DeviceTimer && event.ID == LookTimer && box && box->GetDropList().HasWindow()) {
            PixelRect seen;
            if (GetWindowBox(box->GetDropList().Handle(), seen))
                listBox = seen;
            box->GetDropList().Close();
            return nullptr;
        }
        return CDialog::HandleEvent(event);
    }

    CDropBox* box = nullptr;
    std::optional<PixelRect> listBox;
};

const char* const Description = "X 100\nY 120\nWidth 260\nHeight 200\nDlgTitle Pick\nDlgObjects\n"
                                "CObject DropBox\n X 10\n Y 20\n Width 120\n Height 22\n Key pick\n"
                                " DropList\n 0 red\n 1 green\n 2 blue\nEndObjectList\n";

constexpr int MovedX = 310, MovedY = 240;

class DropBoxX11 : public ::testing::Test {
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
        dialog->box = ObjectAs<CDropBox>(dialog->FindByKey("pick"));
        ASSERT_NE(dialog->box, nullptr);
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

    XvfbServer server;
    std::optional<ScopedEnvironment> driver;
    std::optional<ScopedEnvironment> display;
    std::optional<CLookingDialog> dialog;
};

TEST_F(DropBoxX11, ListOpensUnderTheBoxOfAMovedWindow)
{
    ASSERT_TRUE(MovePlatformWindow(dialog->Handle(), MovedX, MovedY, 260, 200));
    PixelRect window;
    ASSERT_TRUE(PumpUntil([&] {
        return GetWindowBox(dialog->Handle(), window) && window.x == MovedX && window.y == MovedY;
    })) << "window at "
        << window.x << "," << window.y;
    PumpUntil([] { return false; }, 250); // let the mapped window settle
    ASSERT_TRUE(dialog->StartTimer(100, LookTimer));
    const CButton& arrow = dialog->box->GetDropButton();
    const std::string x = std::to_string(MovedX + arrow.GetX() + arrow.GetWidth() / 2);
    const std::string y = std::to_string(MovedY + arrow.GetY() + arrow.GetHeight() / 2);
    ASSERT_EQ(
        RunProgram({ "xdotool", "mousemove", "--sync", x, y, "click", "1" }, server.Display().c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return dialog->listBox.has_value(); })) << "the list did not open";
    EXPECT_EQ(dialog->listBox->x, MovedX + 10);
    EXPECT_EQ(dialog->listBox->y, MovedY + 20 + 22);
    EXPECT_EQ(dialog->listBox->w, 120);
    EXPECT_FALSE(dialog->box->GetDropList().HasWindow());
}

} // namespace
