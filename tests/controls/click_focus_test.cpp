// Where a click puts the keyboard focus, through a dialog's real event path:
// a click on a control that takes the focus gives it the focus, and the
// keys then work on it; a click on anything else (no control, a menu
// button, a board's column border, a scroll bar) leaves the focus where it
// was, so the keys still reach the field that had it.

#include "controls/button.h"
#include "controls/chess_board.h"
#include "controls/dialog.h"
#include "controls/drop_box.h"
#include "controls/field.h"
#include "controls/list_box.h"
#include "controls/menu.h"
#include "foundation/report_error.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/control_test_support.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A field, a toggle button, a drop box, a menu button with a menu, a board
// of two buttons and a list box with a bar; free room on the right.
const std::string ClickDialog
    = "Width 460\nHeight 300\nDlgTitle Clicks\nDlgObjects\n"
      "CObject Field\nX 10\nY 10\nWidth 120\nHeight 24\nKey Name\n"
      "CObject Button\nX 10\nY 44\nWidth 80\nHeight 24\nTitle Bold\nKey Bold\nButtonType 1\n"
      "CObject DropBox\nX 10\nY 78\nWidth 120\nHeight 22\nKey Colour\nDropSelected 1\n"
      "DropList\n0 red\n1 green\n2 blue\n"
      "CObject MenuButton\nX 150\nY 10\nWidth 60\nHeight 22\nTitle File\nKey FileMenu\n"
      "SubMenu Menu\nX 0\nY 22\nMenuItems\n"
      "CObject Button\nX 2\nY 2\nWidth 100\nHeight 20\nTitle New\nKey New\nEndObjectList\n"
      "CObject ChessBoard\nX 10\nY 120\nWidth 200\nHeight 40\nOutline 2\nKey Board\nNumColumns 2\nNumRows 1\n"
      "ChessCell\nCellObject Button\nX 20\nY 128\nWidth 60\nHeight 24\nTitle Left\nKey Left\n"
      "ChessCell\nCellObject Button\nX 120\nY 128\nWidth 60\nHeight 24\nTitle Right\nKey Right\n"
      "CObject ListBox\nX 230\nY 60\nWidth 120\nHeight 60\nKey Fruit\n"
      "ListItems\n0 apple\n1 banana\n2 cherry\n3 damson\n4 fig\n5 grape\n6 kiwi\n"
      "EndObjectList\n";

class ClickFocus : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_EQ(ReadDialog(dialog, ClickDialog), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Pump();
        Activate(dialog);
        name = ObjectAs<CField>(dialog.FindByKey("Name"));
        ASSERT_NE(name, nullptr);
    }
    CObject& Control(const char* key) { return *dialog.FindByKey(key); }
    void Click(int32_t x, int32_t y) { ClickAt(dialog, x, y); }
    void ClickOn(const CObject& control)
    {
        Click(control.GetX() + 4, control.GetY() + control.GetHeight() / 2);
    }
    void Key(SDL_Scancode scancode, SDL_Keycode keycode) { PressKey(dialog, scancode, keycode); }
    // The name field has the focus, its text empty.
    void StartInTheField()
    {
        ClickOn(*name);
        ASSERT_TRUE(name->GetHasFocus());
        ASSERT_TRUE(name->SetText(""));
    }
    void ExpectTheFieldStillTypes()
    {
        EXPECT_TRUE(name->GetHasFocus());
        PushSdlText(IdOf(dialog), "x");
        Pump();
        EXPECT_STREQ(name->GetText(), "x");
    }

    CDialog dialog;
    CField* name = nullptr;
};

TEST_F(ClickFocus, AClickedButtonTakesTheFocusAndSpacePressesIt)
{
    ASSERT_NO_FATAL_FAILURE(StartInTheField());
    auto& bold = *ObjectAs<CButton>(&Control("Bold"));
    ClickOn(bold);
    ASSERT_TRUE(bold.IsPressed());
    EXPECT_TRUE(bold.GetHasFocus());
    EXPECT_FALSE(name->GetHasFocus());
    PushSpacePress(dialog);
    Pump();
    EXPECT_FALSE(bold.IsPressed()) << "Space reached the clicked button";
    // A button held by a board cell takes it the same way.
    ClickOn(Control("Right"));
    EXPECT_TRUE(Control("Right").GetHasFocus());
    EXPECT_TRUE(Control("Board").GetHasFocus());
    EXPECT_FALSE(bold.GetHasFocus());
}

TEST_F(ClickFocus, AClickedDropBoxTakesTheFocusAndArrowsChooseInIt)
{
    ASSERT_NO_FATAL_FAILURE(StartInTheField());
    auto& colour = *ObjectAs<CDropBox>(&Control("Colour"));
    // A click on its arrow opens the list, which Escape (queued with the
    // click: the list runs its own loop) closes again.
    const CButton& arrow = colour.GetDropButton();
    const int32_t x = arrow.GetX() + arrow.GetWidth() / 2;
    const int32_t y = arrow.GetY() + arrow.GetHeight() / 2;
    PushButton(dialog, true, x, y);
    PushButton(dialog, false, x, y);
    PushKey(dialog, true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PushKey(dialog, false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Pump();
    ASSERT_FALSE(colour.GetDropList().HasWindow());
    EXPECT_TRUE(colour.GetHasFocus());
    EXPECT_FALSE(name->GetHasFocus());
    Key(SDL_SCANCODE_DOWN, SDLK_DOWN);
    EXPECT_EQ(colour.GetCurrent(), 2u);
}

TEST_F(ClickFocus, AClickOnWhatTakesNoFocusLeavesItInTheField)
{
    const CChessBoard& board = *ObjectAs<CChessBoard>(&Control("Board"));
    const CListBox& fruit = *ObjectAs<CListBox>(&Control("Fruit"));
    const CScrollBar& bar = fruit.GetScrollBar();
    const struct {
        const char* what;
        int32_t x, y;
    } places[] = {
        { "no control", 400, 250 },
        { "the board's column border", board.GetX() + board.GetWidth() / 2, board.GetY() + 20 },
        { "the list box's scroll arrow", bar.GetX() + bar.GetWidth() / 2, bar.GetY() + bar.GetHeight() - 3 },
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        ASSERT_NO_FATAL_FAILURE(StartInTheField());
        Click(place.x, place.y);
        ExpectTheFieldStillTypes();
    }
    // The menu button opens its menu and leaves the focus where it was.
    auto& file = *ObjectAs<CMenuButton>(&Control("FileMenu"));
    ASSERT_NO_FATAL_FAILURE(StartInTheField());
    ClickOn(file);
    EXPECT_TRUE(file.GetSubMenu()->HasWindow());
    file.GetSubMenu()->Close();
    Pump();
    EXPECT_FALSE(file.GetHasFocus());
    ExpectTheFieldStillTypes();
}

} // namespace
