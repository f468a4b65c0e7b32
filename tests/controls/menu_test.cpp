// Menus and menu buttons: fitting a menu to its items, finding items through
// the button, writing and reading (a submenu that is no menu fails), a menu
// button without a submenu; and on windows through the real event path: a
// menu opened at its offset from the button and kept on the display, chosen
// by press-drag-release and by click-click, closed by dragging away (and
// opened again by coming back), by Escape; a nested submenu beside its
// item; the keys of an open menu (Enter and Space choose only buttons and
// check boxes); reopening with every item released.

#include "controls/menu.h"

#include "controls/button.h"
#include "controls/dialog.h"
#include "controls/field.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/surface.h"
#include "platform/window_system.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/event.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A menu button at (10, 30) in a dialog at (100, 200) whose submenu stands
// at offset (0, 20): items 80 x 20 at (2, 2), (2, 22), (2, 42) and a nested
// menu button at (2, 62) whose menu holds one button.
const std::string MenuDialog = "X 100\nY 200\nWidth 300\nHeight 220\nDlgTitle Menus\nDlgObjects\n"
                               "CObject MenuButton\n X 10\n Y 30\n Width 60\n Height 20\n Title File\n"
                               " Key file\n SubMenu Menu\n  X 0\n  Y 20\n  Key filemenu\n  MenuItems\n"
                               "  CObject Button\n   X 2\n   Y 2\n   Width 80\n   Height 20\n   Title Open\n"
                               "   Key open\n"
                               "  CObject Button\n   X 2\n   Y 22\n   Width 80\n   Height 20\n   Title Save\n"
                               "   Key save\n"
                               "  CObject CheckBox\n   X 2\n   Y 42\n   Width 80\n   Height 20\n"
                               "   Title Wrap\n   Key wrap\n"
                               "  CObject MenuButton\n   X 2\n   Y 62\n   Width 80\n   Height 20\n"
                               "   Title Recent\n   Key recent\n   SubMenu Menu\n    MenuItems\n"
                               "    CObject Button\n     X 2\n     Y 2\n     Width 80\n     Height 20\n"
                               "     Title One\n     Key one\n    EndObjectList\n"
                               "  EndObjectList\n"
                               "EndObjectList\n";

// Gives the menu an 80 x 20 button without a screen, placed in the menu's coordinates. Inserting
// at the end keeps the order of the calls; the tests do not delete the button themselves, as it
// belongs to the item list from then on.
CButton* AddButton(CMenu& menu, int16_t x, int16_t y)
{
    auto* button = new CButton();
    button->Place(nullptr, x, y, 80, 20);
    menu.GetItems().Insert(button, CObjectList::AtEnd);
    return button;
}

// ---- Without a window ----

TEST(Menu, FitsItsClientAreaToTheItems)
{
    CMenu menu;
    AddButton(menu, 2, 2);
    CButton* second = AddButton(menu, 2, 22);
    menu.FitToItems();
    // The items reach to 2 + 80 = 82 across and 22 + 20 = 42 down, and fitting adds 4 to each: 86
    // x 46.
    EXPECT_EQ(menu.GetWidth(), 86);
    EXPECT_EQ(menu.GetHeight(), 46);
    // Only the right edge moves, to 30 + 80 = 110, so the width becomes 114 and the height stays.
    second->SetX(30);
    menu.FitToItems();
    EXPECT_EQ(menu.GetWidth(), 114);
    EXPECT_EQ(menu.GetHeight(), 46);
    // Without items there is no margin either: the width of 50 set beforehand drops to 0, not to
    // 4.
    CMenu empty;
    empty.SetWidth(50);
    empty.FitToItems();
    EXPECT_EQ(empty.GetWidth(), 0);
}

TEST(MenuButton, FindsTheItemsOfItsMenusAndWritesThem)
{
    int result = 0;
    // The menu button's lines alone, without the dialog's end of list.
    const std::size_t start = MenuDialog.find(" MenuButton");
    // The last match is the dialog's own end of list. The ends of both menus' item lists come
    // earlier and must stay in the text, or the object would be cut short.
    const std::size_t end = MenuDialog.rfind("EndObjectList\n");
    CObject* made = ReadObject("CObject" + MenuDialog.substr(start, end - start), result);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(result, DescEnd) << ReportError(ErrGet);
    auto* file = ObjectAs<CMenuButton>(made);
    ASSERT_NE(file, nullptr);
    // The search starts with the button itself, then takes in its submenu, that menu's items and
    // the menus nested in them, though none has a window. An unknown key gives null.
    EXPECT_EQ(file->FindByKey("file"), file);
    EXPECT_EQ(file->FindByKey("filemenu"), file->GetSubMenu());
    CObject* save = file->FindByKey("save");
    ASSERT_NE(save, nullptr);
    EXPECT_STREQ(ObjectAs<CButton>(save)->GetTitle(), "Save");
    CObject* one = file->FindByKey("one"); // in the nested menu
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(ObjectAs<CButton>(one)->GetTitle(), "One");
    EXPECT_EQ(file->FindByKey("none"), nullptr);

    const std::vector<std::string> lines = WrittenObject("menu button", file);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "CObject MenuButton");
    // Gives the index of the first line that matches exactly, indentation included, or
    // lines.size() if there is none. The chain of comparisons below rises strictly and ends under
    // the size, so it proves that each of these lines was written as well as their order.
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    // The title lines, then the submenu one level deeper with its offset
    // and, deeper again, its items.
    EXPECT_LT(at(" Title File"), at(" SubMenu Menu"));
    EXPECT_LT(at(" SubMenu Menu"), at("  Y 20"));
    EXPECT_LT(at("  Y 20"), at("  MenuItems"));
    EXPECT_LT(at("  MenuItems"), long(lines.size()));
    CObject* back = nullptr;
    ReadBackObject(lines, back);
    ASSERT_NE(back, nullptr);
    // Compares text with text: writing the object read back must repeat the first writing line for
    // line.
    EXPECT_EQ(WrittenObject("again", back), lines);
    delete back;
    // Deleting the outer button is enough; file, save and one all point to it or into its menus.
    delete made;
}

TEST(MenuButton, ASubMenuThatIsNoMenuFailsTheRead)
{
    // Starts as success, so the check below passes only if the read really reports the failure.
    int result = DescEnd;
    CObject* made = ReadObject("CObject MenuButton\n Title File\n SubMenu Button\n  Title Open\n", result);
    EXPECT_EQ(result, DescFailed);
    // A failed read still hands back the menu button built so far, without a submenu, and the
    // caller has to delete it.
    auto* button = ObjectAs<CMenuButton>(made);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetSubMenu(), nullptr);
    delete made;
    made = ReadObject("CObject MenuButton\n SubMenu Nothing\n", result);
    EXPECT_EQ(result, DescFailed);
    // Whether an object came back for the unknown type does not matter here, since deleting null
    // does nothing.
    delete made;
}

TEST(MenuButton, WithoutASubMenuItIsAPlainTitledObject)
{
    int result = 0;
    CObject* made
        = ReadObject("CObject MenuButton\n X 4\n Width 60\n Height 20\n Title Help\n Key help\n", result);
    ASSERT_EQ(result, DescEnd);
    auto* button = ObjectAs<CMenuButton>(made);
    ASSERT_NE(button, nullptr);
    // With no menu to open, the button refuses the focus, leaves a press inside its area unclaimed
    // and opens nothing, yet it is still found by its own key.
    EXPECT_FALSE(button->Focus(FocusTake));
    EXPECT_FALSE(button->GetHasFocus());
    TestEvent press(DeviceMouse, PointerDown, 10, 5, ButtonLeft, 0);
    EXPECT_EQ(button->HandleEvent(press), nullptr);
    EXPECT_EQ(button->OpenSubMenu(), nullptr);
    EXPECT_FALSE(button->IsHeldOpen());
    EXPECT_EQ(button->FindByKey("help"), button);
    EXPECT_EQ(button->FindByKey("other"), nullptr);
    const std::vector<std::string> lines = WrittenObject("plain", button);
    // The whole list is compared, so it also pins the defaults that are written though the text
    // did not give them, such as Y 0 and Outline 1, and that no SubMenu line appears.
    EXPECT_EQ(lines,
        (std::vector<std::string> { "CObject MenuButton", " X 4", " Y 0", " Width 60", " Height 20",
            " Outline 1", " Enabled 1", " Description ", " BgColor 9", " Key help", " Title Help" }));
    delete made;
}

TEST(MenuButton, DrawingAgainLeavesTheSamePixels)
{
    CScreen screen;
    ASSERT_TRUE(screen.Offscreen().CreateOffscreen(120, 40, 8));
    // Paints a known ground first, so the pixels around and under the button are defined before it
    // is drawn.
    screen.Offscreen().SetColor(CurrentBevel->Face());
    screen.Offscreen().FillRect(0, 0, 120, 40);
    int result = 0;
    CObject* made = ReadObject("CObject MenuButton\n X 10\n Y 8\n Width 60\n Height 22\n Outline 0\n"
                               " Title File\n SubMenu Menu\n",
        result);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->Attach(&screen));
    ASSERT_TRUE(made->Draw());
    // Copies the pixels row by row, taking only the width of each row. A copy is needed because
    // the second drawing goes to the same surface and would change what a reference shows.
    const auto snapshot = [&] {
        const PixelBuffer& pixels = screen.Offscreen().GetPixels();
        std::vector<uint32_t> copy;
        for (int32_t y = 0; y < pixels.height; ++y)
            copy.insert(copy.end(), pixels.Row(y), pixels.Row(y) + pixels.width);
        return copy;
    };
    const std::vector<uint32_t> first = snapshot();
    ASSERT_TRUE(made->Draw());
    EXPECT_EQ(snapshot(), first);
    delete made;
}

// ---- On windows, through the real event path ----

class MenuOnWindow : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Open(MenuDialog);
    }
    // Replaces whatever the dialog holds with the given text and opens it. Closing and clearing
    // come first so that a test can call this again after SetUp without two sets of objects under
    // the same keys.
    void Open(const std::string& text)
    {
        dialog.Close();
        dialog.ClearObjects();
        CDescFile file;
        ASSERT_TRUE(file.OpenText(text.c_str(), true));
        ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Activate(dialog);
        // Looked up after each load, because the objects found for an earlier text are gone. The
        // dialog finds the items inside menus that are still closed, nested ones included.
        file_ = ObjectAs<CMenuButton>(dialog.FindByKey("file"));
        ASSERT_NE(file_, nullptr);
        menu = file_->GetSubMenu();
        open = ObjectAs<CButton>(dialog.FindByKey("open"));
        save = ObjectAs<CButton>(dialog.FindByKey("save"));
        wrap = ObjectAs<CCheckBox>(dialog.FindByKey("wrap"));
        recent = ObjectAs<CMenuButton>(dialog.FindByKey("recent"));
        one = ObjectAs<CButton>(dialog.FindByKey("one"));
        ASSERT_TRUE(open && save && wrap && recent && one);
    }
    void TearDown() override
    {
        // Closes the dialog before the base class tears down the screen support it was opened on,
        // the reverse of SetUp.
        dialog.Close();
        ScreenTest::TearDown();
    }
    // Pushed to the dialog's window in its client coordinates: the open
    // menu's capture takes them into its own.
    void Press(int32_t x, int32_t y) { PushButton(dialog, true, x, y); }
    void Release(int32_t x, int32_t y) { PushButton(dialog, false, x, y); }
    // Like Press and Release, only queues the event; nothing reacts until the test calls Pump.
    void Move(int32_t x, int32_t y) { PushMotion(dialog, x, y); }
    // The dialog point over the middle of a File menu item at (2, itemY).
    static int32_t ItemX() { return 10 + 2 + 40; }
    // Adds the button's Y, the menu's offset, the item's Y and half its height: ItemY(22) is 30 +
    // 20 + 22 + 10 = 82. It holds only while the menu stands at its offset, not when it was moved
    // to stay on the display.
    static int32_t ItemY(int32_t itemY) { return 30 + 20 + itemY + 10; }
    void PressKey(SDL_Scancode scancode, SDL_Keycode keycode)
    {
        // Both halves go to the dialog's window even while a menu is open, and wait in the queue
        // for Pump.
        PushKey(dialog, true, scancode, keycode);
        PushKey(dialog, false, scancode, keycode);
    }
    // Press and release on File: a click menu.
    void ClickFile()
    {
        // The point (30, 40) lies within the button, which covers 10 to 70 across and 30 to 50
        // down. Releasing there as well leaves the menu open, whereas a release elsewhere would
        // close it.
        Press(30, 40);
        Release(30, 40);
        Pump();
        ASSERT_TRUE(menu->HasWindow());
    }

    CDialog dialog;
    // This and the pointers below are borrowed from the dialog's objects and hold until the next
    // Open, which clears them. Do not delete them or keep copies across that call.
    CMenuButton* file_ = nullptr;
    CMenu* menu = nullptr;
    CButton* open = nullptr;
    CButton* save = nullptr;
    CCheckBox* wrap = nullptr;
    CMenuButton* recent = nullptr;
    CButton* one = nullptr;
};

TEST_F(MenuOnWindow, OpensAtItsOffsetFromTheButtonKeepingTheOffset)
{
    // The button stays down until the release further on, so the menu is held open and tracking
    // while its place is checked.
    Press(30, 40);
    Pump();
    ASSERT_TRUE(menu->HasWindow());
    EXPECT_TRUE(file_->IsHeldOpen());
    EXPECT_TRUE(menu->IsTracking());
    EXPECT_EQ(ModalScreen(), menu);
    PixelRect window, box;
    ASSERT_TRUE(GetWindowBox(dialog.Handle(), window));
    ASSERT_TRUE(GetWindowBox(menu->Handle(), box));
    // The menu's place is the dialog's corner plus the button's (10, 30) plus the offset (0, 20).
    EXPECT_EQ(box.x, window.x + 10);
    EXPECT_EQ(box.y, window.y + 30 + 20);
    EXPECT_EQ(box.w, 86);
    // The lowest item ends at 62 + 20 = 82, and the margin of 4 makes 86.
    EXPECT_EQ(box.h, 86);
    // Opening must not overwrite the offset with the place on the display, or the next opening
    // would start from the wrong numbers.
    EXPECT_EQ(menu->GetX(), 0);
    EXPECT_EQ(menu->GetY(), 20);
    EXPECT_EQ(open->GetOwner(), menu);
    // The menu covers 10 to 96 across and 50 to 136 down in dialog coordinates, so (200, 200) is
    // outside it and the button.
    Release(200, 200);
    Pump();
    EXPECT_FALSE(menu->HasWindow()); // released away from both
    EXPECT_EQ(ModalScreen(), &dialog);
}

// The highlight (focus) frame reaches past its item into the neighbours':
// however the pointer moves over the items, the menu shows just what a
// whole draw of it shows, the frame around the item under the pointer whole.
TEST_F(MenuOnWindow, HighlightFrameIsRedrawnWhole)
{
    ClickFile();
    for (int32_t itemY : { 2, 22, 42, 22, 2 }) {
        SCOPED_TRACE(itemY);
        Move(ItemX(), ItemY(itemY));
        Pump();
        CSurface& shown = menu->Offscreen();
        const std::vector<uint32_t> before(shown.GetPixels().pixels,
            shown.GetPixels().pixels + std::size_t(shown.GetPixels().stride) * shown.GetPixels().height);
        ASSERT_TRUE(menu->Draw());
        int differ = 0;
        for (std::size_t i = 0; i < before.size(); ++i)
            differ += before[i] != shown.GetPixels().pixels[i];
        EXPECT_EQ(differ, 0);
    }
}

// The keys of a menu bar and its menus: F10, and Down, Space or Enter on a
// focused menu button, open its menu with the first item focused; Right
// opens the focused item's submenu and Left closes it again.
TEST_F(MenuOnWindow, KeysOpenTheMenusAndWalkThem)
{
    struct KeyPress {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        const char* text = nullptr; // what the key types
    };
    const KeyPress f10 { SDL_SCANCODE_F10, SDLK_F10 }, down { SDL_SCANCODE_DOWN, SDLK_DOWN },
        space { SDL_SCANCODE_SPACE, SDLK_SPACE, " " }, enter { SDL_SCANCODE_RETURN, SDLK_RETURN },
        right { SDL_SCANCODE_RIGHT, SDLK_RIGHT }, left { SDL_SCANCODE_LEFT, SDLK_LEFT };
    const struct {
        const char* what;
        bool focusFile; // else nothing has the focus
        std::vector<KeyPress> keys;
        bool menuOpen;
        bool subMenuOpen;
        const char* focusedItem; // in the innermost open menu
    } cases[] = {
        { "F10 opens the first menu", false, { f10 }, true, false, "open" },
        { "Down on the menu button", true, { down }, true, false, "open" },
        { "Space on the menu button", true, { space }, true, false, "open" },
        { "Enter on the menu button", true, { enter }, true, false, "open" },
        { "Right opens the submenu", true, { down, down, down, down, right }, true, true, "one" },
        { "Left closes it", true, { down, down, down, down, right, left }, true, false, "recent" },
        { "Left in the bar's menu keeps it", true, { down, left }, true, false, "open" },
        { "Right on a button does nothing", true, { down, right }, true, false, "open" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Open(MenuDialog));
        dialog.GetObjects().UnfocusAll();
        if (c.focusFile) {
            ASSERT_TRUE(file_->Focus(FocusTake));
        }
        for (const KeyPress& key : c.keys) {
            PushKey(dialog, true, key.scancode, key.keycode);
            if (key.text)
                PushSdlText(IdOf(dialog), key.text);
            PushKey(dialog, false, key.scancode, key.keycode);
            Pump();
        }
        EXPECT_EQ(menu->HasWindow(), c.menuOpen);
        EXPECT_EQ(recent->GetSubMenu()->HasWindow(), c.subMenuOpen);
        EXPECT_TRUE(dialog.FindByKey(c.focusedItem)->GetHasFocus());
        EXPECT_EQ(ModalScreen(), c.subMenuOpen ? recent->GetSubMenu() : menu);
        menu->Close();
        Pump();
    }
}

// An item that opens a submenu shows an arrow at its right end; the others
// show none.
TEST_F(MenuOnWindow, ItemsWithASubmenuShowAnArrow)
{
    ClickFile();
    const CSurface& surface = menu->Offscreen();
    const auto inkAtRightEnd = [&](const CObject& item) {
        int ink = 0;
        for (int32_t y = item.GetY() + 2; y < item.GetY() + item.GetHeight() - 2; ++y) {
            for (int32_t x = item.GetX() + item.GetWidth() - 10; x < item.GetX() + item.GetWidth() - 2; ++x)
                ink += surface_checks::At(surface, x, y) == CurrentBevel->Dark() ? 1 : 0;
        }
        return ink;
    };
    EXPECT_GE(inkAtRightEnd(*recent), 7);
    EXPECT_EQ(inkAtRightEnd(*open), 0);
    EXPECT_EQ(inkAtRightEnd(*save), 0);
    // It points right: its inked columns grow shorter from left to right.
    std::vector<int> heights;
    for (int32_t x = recent->GetX() + recent->GetWidth() - 10; x < recent->GetX() + recent->GetWidth() - 2;
         ++x) {
        int height = 0;
        for (int32_t y = recent->GetY(); y < recent->GetY() + recent->GetHeight(); ++y)
            height += surface_checks::At(surface, x, y) == CurrentBevel->Dark() ? 1 : 0;
        if (height > 0)
            heights.push_back(height);
    }
    ASSERT_GE(heights.size(), 2u);
    EXPECT_TRUE(std::is_sorted(heights.rbegin(), heights.rend())) << "broad end left";
    EXPECT_GT(heights.front(), heights.back());
}

TEST_F(MenuOnWindow, PressDragReleaseChoosesTheItemUnderThePointer)
{
    Press(30, 40);
    Move(ItemX(), ItemY(2));
    // Passing over Open on the way to Save shows that focus and pressed state leave the first item
    // when the pointer reaches the next.
    Move(ItemX(), ItemY(22));
    Pump();
    ASSERT_TRUE(menu->HasWindow());
    EXPECT_TRUE(save->GetHasFocus());
    EXPECT_TRUE(save->IsPressed());
    EXPECT_FALSE(open->IsPressed());
    EXPECT_FALSE(open->GetHasFocus());
    // The release, as the menu gets it: the button answers with the item.
    CEvent release;
    // Handed straight to the menu so that the object it answers with can be checked, which a
    // pumped event would not show. The point is in the menu's own coordinates, (42, 32), where the
    // same spot in the dialog is (52, 82).
    release.SetPlain(DeviceMouse, PointerUp);
    release.Button = ButtonLeft;
    release.X = 2 + 40;
    release.Y = 22 + 10;
    EXPECT_EQ(menu->HandleEvent(release), save);
    EXPECT_EQ(save->GetLastAction(), CButton::ActionReleased);
    EXPECT_FALSE(save->IsPressed());
    // Choosing closes the menu within the HandleEvent call, with no Pump in between, and gives the
    // modal state back to the dialog.
    EXPECT_FALSE(menu->HasWindow());
    EXPECT_FALSE(file_->IsHeldOpen());
    EXPECT_EQ(ModalScreen(), &dialog);
    // The same through the window: the check box is toggled.
    Press(30, 40);
    Move(ItemX(), ItemY(42));
    // Press, move and release are queued together, so the menu has to open while the queue is
    // being worked off and still catch the release.
    Release(ItemX(), ItemY(42));
    Pump();
    EXPECT_FALSE(menu->HasWindow());
    EXPECT_TRUE(wrap->IsChecked());
}

TEST_F(MenuOnWindow, ClickClickChoosesWithTheSecondClick)
{
    ClickFile();
    // After the release on the button the menu is open but neither held nor tracking, which is
    // what separates this mode from the drag above.
    EXPECT_FALSE(menu->IsTracking());
    EXPECT_FALSE(file_->IsHeldOpen());
    EXPECT_EQ(ModalScreen(), menu);
    // Moving over the items moves the focus but presses nothing.
    Move(ItemX(), ItemY(22));
    Pump();
    EXPECT_TRUE(save->GetHasFocus());
    EXPECT_FALSE(save->IsPressed());
    Press(ItemX(), ItemY(2));
    Pump();
    // The second press starts tracking, and from here on the release decides as it does in a drag.
    EXPECT_TRUE(menu->IsTracking());
    EXPECT_TRUE(open->IsPressed());
    Release(ItemX(), ItemY(2));
    Pump();
    EXPECT_FALSE(menu->HasWindow());
    EXPECT_EQ(open->GetLastAction(), CButton::ActionReleased);
    // A release over no item leaves the menu open and tracking.
    ClickFile();
    Press(ItemX(), ItemY(2));
    // The item ends at x 92 and the menu at 96, so x 112 is beyond both. Leaving the item takes
    // its pressed state away before the release comes.
    Move(ItemX() + 60, ItemY(2));
    Release(ItemX() + 60, ItemY(2) - 10);
    Pump();
    EXPECT_TRUE(menu->HasWindow());
    EXPECT_TRUE(menu->IsTracking());
    EXPECT_FALSE(open->IsPressed());
    // A press outside the menu closes it.
    Press(250, 200);
    Pump();
    EXPECT_FALSE(menu->HasWindow());
}

TEST_F(MenuOnWindow, DraggingAwayClosesAndComingBackOpensAgain)
{
    Press(30, 40);
    Move(200, 150);
    Pump();
    EXPECT_FALSE(menu->HasWindow());
    // Leaving closes the window but not the hold: the mouse button is still down, so moving back
    // onto File can open the menu again.
    EXPECT_TRUE(file_->IsHeldOpen());
    Move(35, 38);
    Pump();
    EXPECT_TRUE(menu->HasWindow());
    Move(250, 180);
    // Releasing away from File ends the hold, so the menu stays closed.
    Release(250, 180);
    Pump();
    EXPECT_FALSE(menu->HasWindow());
    EXPECT_FALSE(file_->IsHeldOpen());
    EXPECT_EQ(ModalScreen(), &dialog);
}

TEST_F(MenuOnWindow, EscapeClosesAndChoosesNothing)
{
    Press(30, 40);
    Move(ItemX(), ItemY(22));
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    // The mouse button comes up after Escape, where Save stood. This late release must not choose
    // the item.
    Release(ItemX(), ItemY(22));
    Pump();
    EXPECT_FALSE(menu->HasWindow());
    EXPECT_NE(save->GetLastAction(), CButton::ActionReleased);
    EXPECT_FALSE(file_->IsHeldOpen());
    EXPECT_EQ(ModalScreen(), &dialog);
}

TEST_F(MenuOnWindow, KeysMoveAmongTheItemsAndEnterChooses)
{
    ClickFile();
    // With nothing focused, Down goes to the first item. The next two steps pass Save and reach
    // the check box.
    PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
    Pump();
    EXPECT_TRUE(open->GetHasFocus());
    PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
    PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
    Pump();
    EXPECT_TRUE(wrap->GetHasFocus());
    EXPECT_FALSE(open->GetHasFocus());
    PressKey(SDL_SCANCODE_UP, SDLK_UP);
    Pump();
    EXPECT_TRUE(save->GetHasFocus());
    // Enter arrives as the character "\r" in a text event, not as a key press like the arrows.
    PushSdlText(IdOf(dialog), "\r");
    Pump();
    EXPECT_FALSE(menu->HasWindow());
    EXPECT_EQ(save->GetLastAction(), CButton::ActionReleased);
    EXPECT_FALSE(save->IsPressed());
    // Up from nothing wraps to the last item; Enter on the check box ticks it.
    ClickFile();
    // The first Up wraps to the nested menu button, the second reaches the check box above it.
    // This relies on reopening having dropped the focus from Save.
    PressKey(SDL_SCANCODE_UP, SDLK_UP);
    PressKey(SDL_SCANCODE_UP, SDLK_UP);
    PushSdlText(IdOf(dialog), "\r");
    Pump();
    EXPECT_FALSE(menu->HasWindow());
    EXPECT_TRUE(wrap->IsChecked());
}

TEST_F(MenuOnWindow, NestedSubMenuOpensBesideItsItem)
{
    ClickFile();
    // A press on the nested button opens its menu to the right of it.
    Press(ItemX(), ItemY(62));
    Pump();
    CMenu* nested = recent->GetSubMenu();
    ASSERT_TRUE(nested->HasWindow());
    EXPECT_EQ(ModalScreen(), nested);
    PixelRect parent, box;
    ASSERT_TRUE(GetWindowBox(menu->Handle(), parent));
    ASSERT_TRUE(GetWindowBox(nested->Handle(), box));
    // The nested menu gives no X or Y of its own, so it stands at the item's right edge, 2 + 80,
    // level with the item's top at 62.
    EXPECT_EQ(box.x, parent.x + 2 + 80);
    EXPECT_EQ(box.y, parent.y + 62);
    // Dragged onto its item and released there: chosen, every menu closed.
    const int32_t oneX = 10 + 2 + 80 + 2 + 40;
    // In dialog coordinates, the menu's top at 50 plus the item's 62, then 2 + 10 to the middle of
    // One: 124. Events still go to the dialog's window although two menus are open over it.
    const int32_t oneY = 30 + 20 + 62 + 2 + 10;
    Move(oneX, oneY);
    Release(oneX, oneY);
    Pump();
    EXPECT_EQ(one->GetLastAction(), CButton::ActionReleased);
    EXPECT_FALSE(nested->HasWindow());
    EXPECT_FALSE(menu->HasWindow());
    EXPECT_EQ(ModalScreen(), &dialog);
}

TEST_F(MenuOnWindow, EscapeInANestedMenuLeavesItsParentOpen)
{
    ClickFile();
    Press(ItemX(), ItemY(62));
    // Releasing on the nested button itself leaves its menu open, just as a click on File does.
    Release(ItemX(), ItemY(62));
    Pump();
    CMenu* nested = recent->GetSubMenu();
    ASSERT_TRUE(nested->HasWindow());
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Pump();
    EXPECT_FALSE(nested->HasWindow());
    ASSERT_TRUE(menu->HasWindow());
    EXPECT_EQ(ModalScreen(), menu);
    // The capture has to return to the parent with the modal state. Without it, the press below,
    // pushed to the dialog's window, would not reach the menu that must close on it.
    EXPECT_EQ(GetPointerCapture(), menu->Handle());
    // The parent still takes a press outside itself.
    Press(250, 200);
    Pump();
    EXPECT_FALSE(menu->HasWindow());
}

TEST_F(MenuOnWindow, ReopeningShowsEveryItemReleasedAndUnfocused)
{
    ClickFile();
    Press(ItemX(), ItemY(22));
    Pump();
    ASSERT_TRUE(save->IsPressed());
    ASSERT_TRUE(save->GetHasFocus());
    // Closes the menu with Save still pressed and focused, since no release was sent. The next
    // opening therefore has real state to clear.
    menu->Close();
    ClickFile();
    EXPECT_FALSE(save->IsPressed());
    // Walks the items themselves, so one added to the description is checked without a change
    // here.
    for (CObject* item = menu->GetItems().GetFirst(); item; item = item->GetNext())
        EXPECT_FALSE(item->GetHasFocus()) << item->GetTypeName();
}

TEST_F(MenuOnWindow, MenuThatWouldLeaveTheDisplayIsMovedInside)
{
    const PixelRect display = GetDisplayBounds(dialog.Handle());
    // Leaves only 40 x 60 of the dialog on the display. The menu would start 30 before the right
    // edge and 10 before the bottom and so run past both, while the point (30, 40) that ClickFile
    // uses is still on the display.
    ASSERT_TRUE(MovePlatformWindow(
        dialog.Handle(), display.x + display.w - 40, display.y + display.h - 60, 300, 220));
    Pump();
    ClickFile();
    PixelRect box;
    ASSERT_TRUE(GetWindowBox(menu->Handle(), box));
    EXPECT_EQ(box.w, 86);
    EXPECT_EQ(box.h, 86);
    // Moved just far enough: the right and bottom edges meet those of the display, and the size
    // stays 86 x 86.
    EXPECT_EQ(box.x, display.x + display.w - 86);
    EXPECT_EQ(box.y, display.y + display.h - 86);
    // The items still follow the pointer where the menu really is.
    PixelRect window;
    ASSERT_TRUE(GetWindowBox(dialog.Handle(), window));
    // The distance between the two windows turns the menu point (40, 32), inside Save, into dialog
    // coordinates. ItemX and ItemY cannot serve here, because they assume the menu's usual offset.
    // With the dialog where it was put, this gives (-6, 6), outside its own area, and the capture
    // still brings it to the menu.
    Move(box.x - window.x + 40, box.y - window.y + 22 + 10);
    Pump();
    EXPECT_TRUE(save->GetHasFocus());
}

TEST_F(MenuOnWindow, ADialogClosesOnItsOkButtonChosenInAMenu)
{
    std::string text = MenuDialog;
    // Names the button in the nested menu as the OK button. The line has to come before
    // DlgObjects, among the dialog's own settings.
    text.insert(text.find("DlgObjects"), "DlgOK one\n");
    Open(text);
    // Open has looked up one again, so this compares with the object of the new text.
    ASSERT_EQ(dialog.GetOkObject(), one);
    // Cleared first, so that the 1 checked at the end can only come from the choice below.
    dialog.SetResult(0);
    ClickFile();
    Press(ItemX(), ItemY(62));
    Release(ItemX(), ItemY(62));
    Pump();
    ASSERT_TRUE(recent->GetSubMenu()->HasWindow());
    // One is the only item of the nested menu, so a single Down focuses it and Enter chooses it,
    // which closes both menus and then the dialog.
    PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
    PushSdlText(IdOf(dialog), "\r");
    Pump();
    EXPECT_FALSE(menu->HasWindow());
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dialog.GetResult(), 1);
}

// Enter and Space choose buttons and check boxes; any other item takes them
// as the keys they are.
TEST_F(MenuOnWindow, EnterAndSpaceReachAFieldItemAsThemselves)
{
    std::string text = MenuDialog;
    text.insert(text.rfind("  EndObjectList\nEndObjectList"),
        "  CObject Field\n   X 2\n   Y 84\n   Width 80\n   Height 20\n   Key find\n");
    Open(text);
    auto* find = ObjectAs<CField>(dialog.FindByKey("find"));
    ASSERT_NE(find, nullptr);
    ClickFile();
    PressKey(SDL_SCANCODE_UP, SDLK_UP); // from nothing to the last item
    Pump();
    ASSERT_TRUE(find->IsEditing());
    PushKey(dialog, true, SDL_SCANCODE_SPACE, SDLK_SPACE);
    PushSdlText(IdOf(dialog), " ");
    PushKey(dialog, false, SDL_SCANCODE_SPACE, SDLK_SPACE);
    Pump();
    EXPECT_STREQ(find->GetText(), " ");
    EXPECT_TRUE(menu->HasWindow());
    // Enter moves on from a field, here to the first item, choosing nothing.
    PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    Pump();
    EXPECT_STREQ(find->GetText(), " ");
    EXPECT_TRUE(menu->HasWindow());
    EXPECT_TRUE(open->GetHasFocus());
    EXPECT_NE(open->GetLastAction(), CButton::ActionReleased);
}

TEST_F(MenuOnWindow, LosingTheFocusClosesTheSubMenu)
{
    ClickFile();
    // Takes the focus explicitly, so that the button has it to lose in the next step.
    EXPECT_TRUE(file_->Focus(FocusTake));
    file_->Focus(FocusLose);
    // Checked without a Pump: losing the focus closes the menu within the call.
    EXPECT_FALSE(menu->HasWindow());
    EXPECT_EQ(ModalScreen(), &dialog);
}

} // namespace
