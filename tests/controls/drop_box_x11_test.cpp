// A drop box on a real window of an X server of the test's own: after the
// window was moved, a click on the arrow (xdotool) opens the list right
// under the box, measured from the window's real position on the screen;
// once the list has come and gone, typed text still reaches a field.
// Skips, saying why, where Xvfb or xdotool is missing.

#include "controls/drop_box.h"

#include "controls/field.h"

#include "platform/window_system.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/x11_test_support.h"
#include "window/event.h"
#include "window/message_loop.h"

#include <unistd.h>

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

// The list opens from inside the click's handling and pumps until it goes,
// so the keys that close it come from a program left running meanwhile.
class XdotoolRun : public ChildProcess {
public:
    XdotoolRun(const std::string& display, std::vector<std::string> arguments)
        : ChildProcess("/usr/bin/env", WithProgram(std::move(arguments)), { { "DISPLAY", display } },
            TempPath("out"), TempPath("err"))
    {
    }
    ~XdotoolRun()
    {
        std::remove(TempPath("out").c_str());
        std::remove(TempPath("err").c_str());
    }

private:
    static std::string TempPath(const char* name)
    {
        return "/tmp/tobrin-drop-box-x11-" + std::to_string(getpid()) + "-" + name;
    }
    static std::vector<std::string> WithProgram(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        return arguments;
    }
};

const char* const TypingDescription = "X 100\nY 120\nWidth 260\nHeight 200\nDlgTitle Pick\nDlgObjects\n"
                                      "CObject DropBox\n X 10\n Y 20\n Width 120\n Height 22\n Key pick\n"
                                      " DropList\n 0 red\n 1 green\n 2 blue\n"
                                      "CObject Field\n X 10\n Y 80\n Width 150\n Height 22\n Key name\n"
                                      "EndObjectList\n";

class DropBoxTypingX11 : public RealDialogTest<> {
protected:
    DropBoxTypingX11()
        : RealDialogTest(TypingDescription)
    {
    }
    void SetUp() override
    {
        RealDialogTest::SetUp();
        if (Stopped())
            return;
        box = ObjectAs<CDropBox>(dialog->FindByKey("pick"));
        field = ObjectAs<CField>(dialog->FindByKey("name"));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(field, nullptr);
    }
    // Runs xdotool with the arguments while the dialog pumps.
    bool RunWhilePumping(std::vector<std::string> arguments)
    {
        XdotoolRun run(server.Display(), std::move(arguments));
        const bool ended = PumpUntil([&] { return !run.IsRunning(); }, 10000);
        PumpUntil([] { return false; }, 200); // what it typed last
        return ended && run.Wait() == 0;
    }

    CDropBox* box = nullptr;
    CField* field = nullptr;
};

// The pop-up list takes the keyboard focus where no window manager keeps
// it from doing so; when it goes, the focus must come back to its owner.
TEST_F(DropBoxTypingX11, TypedTextReachesAFieldAfterTheListWasOpen)
{
    ASSERT_NO_FATAL_FAILURE(MoveAndSettle(*dialog, MovedX, MovedY));
    const std::string fieldX = std::to_string(MovedX + 10 + 75), fieldY = std::to_string(MovedY + 80 + 11);
    const CButton& arrow = box->GetDropButton();
    const std::string arrowX = std::to_string(MovedX + arrow.GetX() + arrow.GetWidth() / 2);
    const std::string arrowY = std::to_string(MovedY + arrow.GetY() + arrow.GetHeight() / 2);
    ASSERT_TRUE(RunWhilePumping({ "mousemove", "--sync", fieldX, fieldY, "click", "1", "sleep", "0.2", "type",
        "--delay", "20", "ab" }));
    ASSERT_STREQ(field->GetText(), "ab");

    // Open the list, take the next item with the keys, then type in the field again.
    ASSERT_TRUE(RunWhilePumping({ "mousemove", "--sync", arrowX, arrowY, "click", "1", "sleep", "0.4", "key",
        "Down", "sleep", "0.1", "key", "Return", "sleep", "0.4", "mousemove", "--sync", fieldX, fieldY,
        "click", "1", "sleep", "0.2", "key", "End", "type", "--delay", "20", "cd" }));
    EXPECT_FALSE(box->GetDropList().HasWindow());
    EXPECT_EQ(box->GetCurrent(), 2u);
    EXPECT_STREQ(field->GetText(), "abcd");
}

} // namespace
