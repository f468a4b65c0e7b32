// A drop box on a real window of an X server of the test's own: after the
// window was moved, a click on the arrow (xdotool) opens the list right
// under the box, measured from the window's real position on the screen.
// Skips, saying why, where Xvfb or xdotool is missing.

#include "controls/drop_box.h"

#include "platform/window_system.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/x11_test_support.h"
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

class DropBoxX11 : public RealDialogTest<CLookingDialog> {
protected:
    DropBoxX11()
        : RealDialogTest(Description)
    {
    }
    void SetUp() override
    {
        RealDialogTest::SetUp();
        if (Stopped())
            return;
        dialog->box = ObjectAs<CDropBox>(dialog->FindByKey("pick"));
        ASSERT_NE(dialog->box, nullptr);
    }
};

TEST_F(DropBoxX11, ListOpensUnderTheBoxOfAMovedWindow)
{
    ASSERT_NO_FATAL_FAILURE(MoveAndSettle(*dialog, MovedX, MovedY));
    ASSERT_TRUE(dialog->StartTimer(100, LookTimer));
    const CButton& arrow = dialog->box->GetDropButton();
    const int x = MovedX + arrow.GetX() + arrow.GetWidth() / 2;
    const int y = MovedY + arrow.GetY() + arrow.GetHeight() / 2;
    ASSERT_EQ(ClickAt(x, y), 0);
    ASSERT_TRUE(PumpUntil([&] { return dialog->listBox.has_value(); })) << "the list did not open";
    EXPECT_EQ(dialog->listBox->x, MovedX + 10);
    EXPECT_EQ(dialog->listBox->y, MovedY + 20 + 22);
    EXPECT_EQ(dialog->listBox->w, 120);
    EXPECT_FALSE(dialog->box->GetDropList().HasWindow());
}

} // namespace
