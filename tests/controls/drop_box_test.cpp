// The drop box and the mapped drop box: the arrow's place, Up and Down on
// the focused box, attaching, the list's height and where it opens (below
// the box from the window's real client origin, above it near the display's
// bottom, moved with a form's scrolling), opening, choosing and closing the
// list by pointer and keys through the real event path, and the value lines.

#include "controls/drop_box.h"

#include "controls/dialog.h"
#include "controls/form.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "platform/window_system.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/event.h"
#include "window/input.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Items are numbered from 1 here, so item k reads "choice k". A failed append ends only this
// helper, since a gtest ASSERT returns from the function it stands in and the calling test goes
// on.
void Fill(CStringList& list, uint32_t count)
{
    for (uint32_t i = 1; i <= count; ++i)
        ASSERT_TRUE(list.Append(("choice " + std::to_string(i)).c_str()));
}

// Drives a box without a window: the screen has just an offscreen surface to draw on, and Key
// hands events straight to HandleEvent so that a test can check its answer.
class DropBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(screen.Offscreen().CreateOffscreen(300, 300, 8)); }
    // May be called again on the same box, which then takes the new items and outline. The outline
    // is set before SetItems because the arrow's expected size and place depend on it.
    void Build(uint32_t count, uint8_t outline = 1)
    {
        CStringList items;
        Fill(items, count);
        box.SetOutline(outline);
        ASSERT_TRUE(box.SetItems(&screen, 10, 20, 120, 22, items));
    }
    CObject* Key(uint8_t key)
    {
        TestEvent event(DeviceKeyboard, KeyPressed, 0, 0, 0, key);
        return box.HandleEvent(event);
    }

    // Members are destroyed in reverse order, so the box goes before the screen it was given.
    CScreen screen;
    CDropBox box;
};

TEST_F(DropBoxTest, ArrowButtonSitsAtTheRightEnd)
{
    Build(3);
    EXPECT_EQ(box.GetOutline(), CDropBox::SunkenOutline);
    EXPECT_EQ(box.GetCurrent(), 1u);
    const CButton& arrow = box.GetDropButton();
    EXPECT_EQ(arrow.GetWidth(), 20);
    // The box's right edge is 10 + 120 = 130; less the outline's 1 and the arrow's 20, the arrow
    // starts at 109. Its width is the box's height inside the outline, 22 - 2 * 1 = 20.
    EXPECT_EQ(arrow.GetX(), 10 + 120 - 1 - 20);
    EXPECT_EQ(arrow.GetY(), 21);
    Build(3, CDropBox::FieldOutline);
    EXPECT_EQ(box.GetOutline(), CDropBox::FieldOutline);
    // A field outline takes 2 pixels on each side, which leaves 22 - 2 * 2 = 18 for the arrow and
    // puts it at 110. The reference taken after the first Build is used again, so the box must
    // keep the same button object.
    EXPECT_EQ(arrow.GetWidth(), 18);
    EXPECT_EQ(arrow.GetX(), 10 + 120 - 2 - 18);
    EXPECT_EQ(arrow.GetOutline(), CDropBox::FlatButtonOutline);
    EXPECT_TRUE(box.Draw());
}

TEST_F(DropBoxTest, UpAndDownMoveThroughTheItemsWhileFocused)
{
    Build(3);
    EXPECT_EQ(Key(KeyArrowDown), nullptr); // not focused
    EXPECT_EQ(box.GetCurrent(), 1u);
    ASSERT_TRUE(box.Focus(FocusTake));
    // A key that changes nothing is answered with null, here at the first item and below at the
    // last; a key that moves is answered with the box itself. The current item stops at either end
    // and does not wrap.
    EXPECT_EQ(Key(KeyArrowUp), nullptr); // item 1: nothing
    EXPECT_EQ(box.GetCurrent(), 1u);
    EXPECT_EQ(Key(KeyArrowDown), &box);
    EXPECT_EQ(Key(KeyArrowDown), &box);
    EXPECT_EQ(Key(KeyArrowDown), nullptr);
    EXPECT_EQ(box.GetCurrent(), 3u);
    EXPECT_EQ(Key(KeyArrowUp), &box);
    EXPECT_EQ(box.GetCurrent(), 2u);
    EXPECT_FALSE(box.GetDropList().HasWindow());
}

TEST_F(DropBoxTest, AttachKeepsAValidCurrentItem)
{
    Build(3);
    box.SetCurrent(3);
    ASSERT_TRUE(box.Attach(&screen));
    EXPECT_EQ(box.GetCurrent(), 3u);
    EXPECT_EQ(box.GetItemCount(), 3u);
    box.SetCurrent(7); // not an item: refused
    EXPECT_EQ(box.GetCurrent(), 3u);
}

TEST_F(DropBoxTest, ListIsAsHighAsItsItemsUpToTheLargestHeight)
{
    // Three lines of 15 pixels and 8 more give 53. Thirty items would need 458, so there the
    // largest height decides.
    Build(3);
    ASSERT_EQ(box.GetFont()->LineHeight(), 15);
    EXPECT_EQ(box.ListPlacement().h, 3 * 15 + 8);
    EXPECT_EQ(box.ListPlacement().w, 120);
    Build(30);
    EXPECT_EQ(box.ListPlacement().h, CDropBox::DefaultMaxHeight);
}

TEST(MappedDropBox, ValueLinesUseTheMapValues)
{
    CDescFile file;
    // The indexes in a description count from 0 while GetCurrent counts from 1: value b has index
    // 1 and belongs to item 2, Large.
    ASSERT_TRUE(file.OpenText("CObject MappedDropBox\n Key size\n DropList\n 0 Small\n 1 Large\n"
                              " MapValues\n 0 a\n 1 b\n",
        true));
    ASSERT_TRUE(file.NextLine());
    CObject* made = nullptr;
    ASSERT_EQ(CreateFromLine(file, made), DescEnd);
    auto* box = ObjectAs<CMappedDropBox>(made);
    ASSERT_NE(box, nullptr);
    // NextLine has to make the line current before Describe can read the value from it.
    const auto readValue = [&](const char* line) {
        CDescFile values;
        ASSERT_TRUE(values.OpenText(line, true));
        ASSERT_TRUE(values.NextLine());
        EXPECT_NE(box->Describe(DescReadValue, values), DescFailed);
    };
    const auto writtenValue
        = [&] { return WrittenLines("mapped", [&](CDescFile& out) { box->Describe(DescWriteValue, out); }); };
    readValue("size b\n");
    EXPECT_EQ(box->GetCurrent(), 2u);
    EXPECT_EQ(writtenValue(), (std::vector<std::string> { "size b" }));
    readValue("size Large\n"); // an item's text is no map value
    // A value that is not in the map leaves no item chosen, which is 0, and is written back as the
    // key with nothing after it. That differs from SetCurrent, which refuses a number that is no
    // item and keeps the old one.
    EXPECT_EQ(box->GetCurrent(), 0u);
    EXPECT_EQ(writtenValue(), (std::vector<std::string> { "size " }));
    // The plain drop box's value is the item's text.
    CDropBox plain;
    CStringList items;
    Fill(items, 2);
    ASSERT_TRUE(plain.SetItems(nullptr, 0, 0, 100, 20, items));
    ASSERT_TRUE(plain.SetKey("pick"));
    CDescFile values;
    ASSERT_TRUE(values.OpenText("pick choice 2\n", true));
    ASSERT_TRUE(values.NextLine());
    plain.Describe(DescReadValue, values);
    EXPECT_EQ(plain.GetCurrent(), 2u);
    delete made;
}

// ---- On a window, through the real event path ----

const std::string DropDialog = "X 40\nY 50\nWidth 260\nHeight 200\nDlgTitle Pick\nDlgObjects\n"
                               "CObject DropBox\n X 10\n Y 20\n Width 120\n Height 22\n Key pick\n"
                               " DropList\n 0 red\n 1 green\n 2 blue\n 3 cyan\nEndObjectList\n";

// Runs the box in a real modal dialog. Helpers queue SDL events for the dialog's window, and Pump
// then lets the box and its open list handle them.
class DropBoxOnWindow : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Open(DropDialog);
    }
    // Tests call this again to replace the description SetUp loaded. The box pointer and line
    // height are fetched anew because ClearObjects takes the earlier box out of the dialog.
    void Open(const std::string& text)
    {
        dialog.ClearObjects();
        CDescFile file;
        ASSERT_TRUE(file.OpenText(text.c_str(), true));
        ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Activate(dialog);
        box = ObjectAs<CDropBox>(dialog.FindByKey("pick"));
        ASSERT_NE(box, nullptr);
        h = box->GetFont()->LineHeight();
    }
    void TearDown() override
    {
        // The dialog is a member and outlives TearDown, so its window is closed here, before the
        // base class takes down what it set up.
        dialog.Close();
        ScreenTest::TearDown();
    }
    // The arrow pressed and released, then `inList` (events for the window
    // that the open list's capture takes), all queued before the first is
    // handled: the list opens on the release and handles the rest.
    void DropAnd(const std::function<void()>& inList)
    {
        const CButton& arrow = box->GetDropButton();
        int32_t originX = 0, originY = 0;
        // The arrow's own position does not include the scrolling of a form around the box. Adding
        // the origin gives the window point where the arrow is really shown.
        box->ScreenOrigin(originX, originY);
        const int32_t x = originX + arrow.GetX() + arrow.GetWidth() / 2;
        const int32_t y = originY + arrow.GetY() + arrow.GetHeight() / 2;
        PushButton(dialog, true, x, y);
        PushButton(dialog, false, x, y);
        inList();
        Pump();
    }
    // Window point of item k's middle in the list opened below the box.
    int32_t ItemY(uint32_t k) const
    {
        // Counts k from 1. With the box at y 20, 22 high, and lines of 15, item 3 is at 20 + 22 +
        // 2 + 30 + 7 = 81. It uses the box's own coordinates, so it holds only for a box placed
        // directly in the dialog.
        return box->GetY() + box->GetHeight() + 2 + int32_t(k - 1) * h + h / 2;
    }
    // Only queues the press and the release. Nothing is handled before Pump, which lets the key be
    // used inside DropAnd.
    void PressKey(SDL_Scancode scancode, SDL_Keycode keycode)
    {
        PushKey(dialog, true, scancode, keycode);
        PushKey(dialog, false, scancode, keycode);
    }

    CDialog dialog;
    CDropBox* box = nullptr;
    int32_t h = 0;
};

TEST_F(DropBoxOnWindow, PressAndReleaseOnAnItemChoosesIt)
{
    DropAnd([&] {
        PushButton(dialog, true, 30, ItemY(3));
        PushButton(dialog, false, 30, ItemY(3));
    });
    EXPECT_FALSE(box->GetDropList().HasWindow());
    EXPECT_EQ(box->GetCurrent(), 3u);
    EXPECT_EQ(ModalScreen(), &dialog);
    // Pressing the arrow and letting go beside it opens the list too.
    const CButton& arrow = box->GetDropButton();
    PushButton(dialog, true, arrow.GetX() + 3, arrow.GetY() + 3);
    // The release lies 60 pixels right of the arrow's left edge, well outside its width. The
    // current item is 3 by now, so ending on item 1 shows that Home was handled.
    PushButton(dialog, false, arrow.GetX() + 60, arrow.GetY() + 3);
    PressKey(SDL_SCANCODE_HOME, SDLK_HOME);
    PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    Pump();
    EXPECT_EQ(box->GetCurrent(), 1u);
}

TEST_F(DropBoxOnWindow, KeysMoveInTheListAndEnterChooses)
{
    DropAnd([&] {
        PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
        PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
        PushSdlText(IdOf(dialog), "\r");
    });
    EXPECT_FALSE(box->GetDropList().HasWindow());
    EXPECT_EQ(box->GetCurrent(), 3u);
}

TEST_F(DropBoxOnWindow, EscapeOrAPressOutsideKeepsTheItemBefore)
{
    box->SetCurrent(2);
    DropAnd([&] {
        PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
        PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    });
    EXPECT_FALSE(box->GetDropList().HasWindow());
    EXPECT_EQ(box->GetCurrent(), 2u);
    // The list was open (Down moved in it) and put its item back.
    EXPECT_EQ(box->GetDropList().GetInitialItem(), 2u);
    EXPECT_EQ(box->GetDropList().GetListBox().GetSelectedItem(), 2u);
    // Makes the closed list's selection differ from the box's item. Opening must start from the
    // box's item 2 again, and the press at 200, 180 is right of the list, which spans x 10 to 130.
    box->GetDropList().GetListBox().SetSelectedItem(4);
    DropAnd([&] {
        PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
        PushButton(dialog, true, 200, 180);
        PushButton(dialog, false, 200, 180);
    });
    EXPECT_FALSE(box->GetDropList().HasWindow());
    EXPECT_EQ(box->GetCurrent(), 2u);
    EXPECT_EQ(box->GetDropList().GetListBox().GetSelectedItem(), 2u);
    EXPECT_TRUE(box->GetDropList().WasCancelled());
}

// The keys of a focused box: some open the list (where Down and Enter then
// choose the next item), the others pick an item with the list closed.
TEST_F(DropBoxOnWindow, KeysOpenTheListOrPickAnItem)
{
    std::string items;
    for (int i = 1; i <= 30; ++i)
        items += " " + std::to_string(i - 1) + " choice " + std::to_string(i) + "\n";
    ASSERT_NO_FATAL_FAILURE(Open("X 40\nY 50\nWidth 260\nHeight 300\nDlgTitle Pick\nDlgObjects\n"
                                 "CObject DropBox\n X 10\n Y 20\n Width 120\n Height 22\n Key pick\n"
                                 " DropList\n"
        + items + "EndObjectList\n"));
    // Lines that fit in the open list: with a line height of 15, 30 items would need 458, the
    // height is held to 200, and (200 - 8) / 15 gives a page of 12.
    const uint32_t page = uint32_t((std::min(200, 30 * h + 8) - 8) / h);
    const uint32_t start = 15;
    // Every item starts with "choice ", so the type-ahead case passes only if the letters are
    // gathered into one search. The space inside it must count as text, although a space alone
    // opens the list.
    const struct {
        const char* what;
        std::function<void()> keys;
        bool opens;
        uint32_t current; // from item `start`
    } cases[] = {
        { "Space", [&] { PushSdlText(IdOf(dialog), " "); }, true, start + 1 },
        { "Enter", [&] { PushSdlText(IdOf(dialog), "\r"); }, true, start + 1 },
        { "F4", [&] { PressKey(SDL_SCANCODE_F4, SDLK_F4); }, true, start + 1 },
        { "Alt+Down",
            [&] {
                // The modifier sets this case apart from plain Down, which picks the next item
                // without opening the list.
                PushSdlKey(IdOf(dialog), true, SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT);
                PushSdlKey(IdOf(dialog), false, SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT);
            },
            true, start + 1 },
        { "Down", [&] { PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN); }, false, start + 1 },
        { "Up", [&] { PressKey(SDL_SCANCODE_UP, SDLK_UP); }, false, start - 1 },
        { "Home", [&] { PressKey(SDL_SCANCODE_HOME, SDLK_HOME); }, false, 1 },
        { "End", [&] { PressKey(SDL_SCANCODE_END, SDLK_END); }, false, 30 },
        { "Page Down", [&] { PressKey(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN); }, false, start + page },
        { "Page Up", [&] { PressKey(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP); }, false, start - page },
        { "letters type ahead", [&] { PushSdlText(IdOf(dialog), "choice 25"); }, false, 25 },
        { "a letter no item begins with", [&] { PushSdlText(IdOf(dialog), "x"); }, false, start },
    };
    // Page Up and Page Down must land inside the list, at 15 - 12 = 3 and 15 + 12 = 27 for that
    // page, or stopping at an end would hide a wrong step.
    ASSERT_LT(page, start);
    ASSERT_LE(start + page, 30u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box->SetCurrent(start);
        ASSERT_TRUE(box->Focus(FocusTake));
        FakeNow() += 5000; // a search of an earlier case is over
        c.keys();
        if (c.opens) {
            // Handled by the list once it is open.
            PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
            PushSdlText(IdOf(dialog), "\r");
        }
        Pump();
        EXPECT_FALSE(box->GetDropList().HasWindow());
        EXPECT_EQ(box->GetCurrent(), c.current);
    }
}

TEST_F(DropBoxOnWindow, ListOpensBelowTheBoxOrAboveItNearTheDisplaysBottom)
{
    PixelRect window;
    ASSERT_TRUE(GetWindowBox(dialog.Handle(), window));
    PixelRect list = box->ListPlacement();
    EXPECT_EQ(list.x, window.x + 10);
    EXPECT_EQ(list.y, window.y + 20 + 22);
    EXPECT_EQ(list.h, 4 * h + 8);

    // Moved so that the box stands just above the display's bottom edge.
    const PixelRect display = GetDisplayBounds(dialog.Handle());
    // Leaves 10 pixels between the box's bottom edge and the display's. The list needs 4 * h + 8,
    // so it cannot fit below and must end at the box's top edge instead.
    const int32_t top = display.y + display.h - 20 - 22 - 10;
    ASSERT_TRUE(MovePlatformWindow(dialog.Handle(), 30, top, 260, 200));
    ASSERT_TRUE(GetWindowBox(dialog.Handle(), window));
    // The expected places below hold only if the window system left the window where it was put,
    // partly beyond the display.
    ASSERT_EQ(window.y, top);
    list = box->ListPlacement();
    EXPECT_EQ(list.y, top + 20 - list.h);
    EXPECT_EQ(list.x, 30 + 10);
}

TEST_F(DropBoxOnWindow, InsideAFormTheListFollowsTheScrolledBox)
{
    Open("X 40\nY 50\nWidth 260\nHeight 200\nDlgTitle Pick\nDlgObjects\n"
         "CObject Form\n X 10\n Y 10\n Width 200\n Height 150\n Key page\n SlateWidth 200\n SlateHeight 400\n"
         " FormObjects\n CObject DropBox\n  X 10\n  Y 300\n  Width 120\n  Height 22\n  Key pick\n"
         "  DropList\n  0 red\n  1 green\n EndObjectList\nEndObjectList\n");
    auto* form = ObjectAs<CForm>(dialog.FindByKey("page"));
    ASSERT_NE(form, nullptr);
    // 250 is the slate's height of 400 less the form's 150. The box at slate y 300 is then shown
    // at 50 within the form.
    form->ScrollTo(0, 250);
    PixelRect window;
    ASSERT_TRUE(GetWindowBox(dialog.Handle(), window));
    const PixelRect list = box->ListPlacement();
    EXPECT_EQ(list.x, window.x + 10 + 10);
    EXPECT_EQ(list.y, window.y + 10 + (300 - 250) + 22);
    // Shown at form point (10, 50): a click on its arrow there opens it.
    DropAnd([&] {
        // ItemY would use the unscrolled 300, so the second item's middle is worked out by hand:
        // form 10, shown box 50, its height 22, then 2, one line and half a line.
        PushButton(dialog, true, 10 + 30, 10 + 50 + 22 + 2 + h + h / 2);
        PushButton(dialog, false, 10 + 30, 10 + 50 + 22 + 2 + h + h / 2);
    });
    EXPECT_EQ(box->GetCurrent(), 2u);
}

TEST_F(DropBoxOnWindow, WheelScrollsTheOpenList)
{
    std::string items;
    for (int i = 0; i < 30; ++i)
        items += " " + std::to_string(i) + " item " + std::to_string(i + 1) + "\n";
    Open("X 40\nY 50\nWidth 260\nHeight 200\nDlgTitle Pick\nDlgObjects\n"
         "CObject DropBox\n X 10\n Y 20\n Width 120\n Height 22\n Key pick\n DropList\n"
        + items + "EndObjectList\n");
    DropAnd([&] {
        PushSdlWheel(IdOf(dialog), 0, -2, 30, ItemY(4));
        PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    });
    EXPECT_FALSE(box->GetDropList().HasWindow());
    // Two wheel notches down move the list by three lines each, from 0 to 6. Thirty items leave
    // enough lines out of view that the end of the list does not cut this short.
    EXPECT_EQ(box->GetDropList().GetListBox().GetScrollPosition(), 6u);
    EXPECT_EQ(box->GetCurrent(), 1u);
}

} // namespace
