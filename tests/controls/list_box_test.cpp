// The list box: its page and scroll range (also for items shown from an
// array), clicks and double clicks, dragging past its edges, every key of
// the keyboard table, the type-ahead search (case folded on ASCII only, so
// UTF-8 letters compare whole; a new search after a pause), the scroll-only
// mode, its drawing, and the
// same choices made through a dialog's real event path.

#include "controls/list_box.h"

#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/surface.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/event.h"
#include "window/input.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace surface_checks;

namespace {

constexpr uint32_t PageRows = 5;

void Fill(CStringList& list, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        EXPECT_TRUE(list.Append(text.c_str()));
}

std::vector<std::string> Numbered(uint32_t count)
{
    std::vector<std::string> texts;
    for (uint32_t i = 1; i <= count; ++i)
        texts.push_back("item " + std::to_string(i));
    return texts;
}

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The type-ahead's pause is measured on the test's own clock.
        FakeNow() = 100000;
        SetTimerClock(FakeClock);
        ASSERT_TRUE(screen.Offscreen().CreateOffscreen(300, 300, 8));
        h = screen.Offscreen().CurrentFont()->LineHeight();
    }
    void TearDown() override { SetTimerClock(nullptr); }
    // At (10, 10), 150 wide, with room for PageRows rows.
    void Build(const std::vector<std::string>& texts)
    {
        CStringList list;
        Fill(list, texts);
        ASSERT_TRUE(box.Create(&screen, 10, 10, 150, int16_t(PageRows * h + 4), 12, list));
        ASSERT_EQ(box.GetPageSize(), PageRows);
    }
    // The middle of row `row` of the view, counting from 1.
    int32_t RowY(uint32_t row) const { return 10 + 2 + int32_t(row - 1) * h + h / 2; }
    CObject* Pointer(uint8_t type, int32_t x, int32_t y)
    {
        TestEvent event(DeviceMouse, type, x, y, type == PointerMove ? 0 : ButtonLeft);
        return box.HandleEvent(event);
    }
    CObject* Click(uint32_t row)
    {
        Pointer(PointerDown, 40, RowY(row));
        return Pointer(PointerUp, 40, RowY(row));
    }
    CObject* Key(uint8_t key)
    {
        TestEvent event(DeviceKeyboard, KeyPressed, 0, 0, 0, key);
        return box.HandleEvent(event);
    }
    void Type(const std::string& text)
    {
        for (const char c : text)
            Key(uint8_t(c));
    }

    CScreen screen;
    CListBox box;
    int32_t h = 0;
};

TEST_F(ListBoxTest, ScrollRangeFollowsListsAndArrays)
{
    Build(Numbered(20));
    EXPECT_EQ(box.GetScrollBar().GetTotal(), 20 - PageRows);
    // A list that fits needs no scrolling.
    CStringList few;
    Fill(few, Numbered(3));
    ASSERT_TRUE(box.SetItems(&few));
    EXPECT_EQ(box.GetScrollBar().GetTotal(), 0u);

    // Items shown from the caller's array scroll to the last one too.
    static const char* const texts[] = { "a", "b", "c", "d", "e", "f", "g", "h" };
    ASSERT_TRUE(box.SetExternalItems(texts, 8));
    EXPECT_EQ(box.GetItemCount(), 8u);
    EXPECT_EQ(box.GetScrollBar().GetTotal(), 8 - PageRows);
    box.ScrollTo(8);
    EXPECT_EQ(box.GetScrollPosition(), 8 - PageRows);
    EXPECT_STREQ(box.GetItemText(8), "h");
    EXPECT_STREQ(box.GetItemText(9), "");
    EXPECT_EQ(box.FindItem("c"), 3u);

    CListBox made;
    ASSERT_TRUE(made.Create(&screen, 10, 10, 150, int16_t(PageRows * h + 4), 12, texts, 8));
    EXPECT_EQ(made.GetScrollBar().GetTotal(), 8 - PageRows);
    // Attaching keeps the array's items as a list of its own.
    ASSERT_TRUE(made.Attach(&screen));
    EXPECT_EQ(made.GetItemCount(), 8u);
    EXPECT_STREQ(made.GetItemText(2), "b");
}

TEST_F(ListBoxTest, SelectedItemLimits)
{
    Build({});
    box.SetSelectedItem(0);
    EXPECT_EQ(box.GetSelectedItem(), 1u);
    box.SetSelectedItem(7);
    EXPECT_EQ(box.GetSelectedItem(), 0u);
    Build(Numbered(4));
    box.SetSelectedItem(9);
    EXPECT_EQ(box.GetSelectedItem(), 4u);
    // No choice yet scrolls to the top, not past the end.
    box.ScrollTo(0);
    EXPECT_EQ(box.GetScrollPosition(), 0u);
}

TEST_F(ListBoxTest, ClicksChooseASecondClickInPlaceActivatesAndBelowTheItemsNothing)
{
    Build(Numbered(20));
    TestEvent press(DeviceMouse, PointerDown, 40, RowY(3), ButtonLeft);
    EXPECT_EQ(box.HandleEvent(press), &box);
    EXPECT_TRUE(press.Claimed);
    EXPECT_TRUE(box.GetHasFocus());
    EXPECT_EQ(box.GetSelectedItem(), 3u);
    EXPECT_EQ(box.GetLastAction(), CListBox::ActionChosen);
    EXPECT_EQ(Pointer(PointerUp, 40, RowY(3)), &box);
    EXPECT_EQ(box.GetLastAction(), CListBox::ActionChosen);

    // However long after, a click on the same item without moving away.
    Pointer(PointerMove, 43, RowY(3) + 1);
    Pointer(PointerDown, 43, RowY(3) + 1);
    EXPECT_EQ(box.GetLastAction(), CListBox::ActionActivated);
    Pointer(PointerUp, 43, RowY(3) + 1);

    // Moved more than 4 pixels: a new first click.
    Pointer(PointerMove, 40 + 3, RowY(3) + 2 + 3);
    Click(3);
    Pointer(PointerMove, 50, RowY(3));
    Pointer(PointerDown, 50, RowY(3));
    EXPECT_EQ(box.GetLastAction(), CListBox::ActionChosen);
    Pointer(PointerUp, 50, RowY(3));

    // With the view scrolled, the row under the pointer.
    box.ScrollTo(11);
    Pointer(PointerMove, 100, 200);
    Click(2);
    EXPECT_EQ(box.GetSelectedItem(), 12u);

    // Below the last item nothing is chosen.
    Build(Numbered(2));
    Click(1);
    Pointer(PointerMove, 100, 200);
    TestEvent below(DeviceMouse, PointerDown, 40, RowY(5), ButtonLeft);
    EXPECT_EQ(box.HandleEvent(below), &box);
    EXPECT_EQ(box.GetSelectedItem(), 1u);
    EXPECT_EQ(box.GetLastAction(), CListBox::ActionNone);
}

TEST_F(ListBoxTest, DraggingPastTheEdgesScrollsOneItemPerMove)
{
    Build(Numbered(20));
    Pointer(PointerDown, 40, RowY(2));
    Pointer(PointerMove, 40, RowY(4));
    EXPECT_EQ(box.GetSelectedItem(), 4u);
    const int32_t below = 10 + box.GetHeight() + 20;
    for (uint32_t move = 1; move <= 3; ++move) {
        EXPECT_EQ(Pointer(PointerMove, 40, below), &box);
        EXPECT_EQ(box.GetScrollPosition(), move);
        // The item at the bottom edge is current.
        EXPECT_EQ(box.GetSelectedItem(), box.ItemAt(10 + box.GetHeight() - 1));
    }
    EXPECT_EQ(Pointer(PointerMove, 40, 5), &box);
    EXPECT_EQ(box.GetScrollPosition(), 2u);
    EXPECT_EQ(box.GetSelectedItem(), 3u);
    // Beside the box nothing scrolls.
    EXPECT_EQ(Pointer(PointerMove, 250, below), nullptr);
    EXPECT_EQ(box.GetScrollPosition(), 2u);
    EXPECT_EQ(Pointer(PointerUp, 250, below), &box);
    EXPECT_EQ(box.GetLastAction(), CListBox::ActionChosen);
    // Released: moves choose nothing.
    Pointer(PointerMove, 40, RowY(5));
    EXPECT_EQ(box.GetSelectedItem(), 3u);
}

struct KeyCase {
    const char* name;
    uint32_t selected; // before
    uint32_t first; // scroll position before
    uint8_t key;
    uint32_t selectedAfter;
    uint32_t firstAfter;
    uint8_t action;
    bool answered;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class ListBoxKeys : public ListBoxTest, public ::testing::WithParamInterface<KeyCase> { };

// Twenty items, five rows shown.
TEST_P(ListBoxKeys, SelectionViewAndAction)
{
    const KeyCase& c = GetParam();
    Build(Numbered(20));
    box.Focus(FocusTake);
    box.SetSelectedItem(c.selected);
    box.ScrollTo(c.first + 1);
    CObject* answer = Key(c.key);
    EXPECT_EQ(answer == &box, c.answered);
    EXPECT_EQ(box.GetSelectedItem(), c.selectedAfter);
    EXPECT_EQ(box.GetScrollPosition(), c.firstAfter);
    EXPECT_EQ(box.GetLastAction(), c.action);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListBoxKeys,
    ::testing::Values(KeyCase { "down", 3, 0, KeyArrowDown, 4, 0, 1, true },
        KeyCase { "down_past_the_view", 5, 0, KeyArrowDown, 6, 1, 1, true },
        KeyCase { "down_at_the_last", 20, 15, KeyArrowDown, 20, 15, 0, false },
        KeyCase { "up", 4, 0, KeyArrowUp, 3, 0, 1, true },
        KeyCase { "up_past_the_view", 6, 5, KeyArrowUp, 5, 4, 1, true },
        KeyCase { "up_at_the_first", 1, 0, KeyArrowUp, 1, 0, 0, false },
        KeyCase { "enter", 7, 3, KeyEnter, 7, 3, 2, true },
        KeyCase { "page_down", 2, 0, KeyPageDown, 7, 5, 1, true },
        KeyCase { "page_down_at_the_end", 18, 15, KeyPageDown, 20, 15, 1, true },
        KeyCase { "page_up", 12, 10, KeyPageUp, 7, 5, 1, true },
        KeyCase { "page_up_near_the_top", 4, 2, KeyPageUp, 1, 0, 1, true },
        KeyCase { "home", 12, 10, KeyHome, 1, 0, 1, true }, KeyCase { "end", 2, 0, KeyEnd, 20, 15, 1, true },
        KeyCase { "delete", 12, 10, KeyDelete, 1, 0, 0, true },
        KeyCase { "another_key", 12, 10, KeyShift, 12, 10, 0, false }),
    [](const ::testing::TestParamInfo<KeyCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(ListBoxTest, TypeAheadFindsPrefixesAndKeepsTheItemWhenNothingMatches)
{
    Build({ "Apple", "Banana", "Brick", "cherry", "date", "elder", "fig" });
    box.Focus(FocusTake);
    Type("b");
    EXPECT_EQ(box.GetSelectedItem(), 2u);
    EXPECT_EQ(box.GetLastAction(), CListBox::ActionChosen);
    Type("R");
    EXPECT_EQ(box.GetSelectedItem(), 3u);
    // Scrolled to the top as far as the range goes.
    EXPECT_EQ(box.GetScrollPosition(), 2u);
    EXPECT_STREQ(box.GetSearchText(), "bR");
    // A letter that matches nothing changes nothing; the search goes on.
    Type("x");
    EXPECT_EQ(box.GetSelectedItem(), 3u);
    EXPECT_EQ(box.GetScrollPosition(), 2u);
    EXPECT_STREQ(box.GetSearchText(), "bR");
    EXPECT_EQ(box.GetLastAction(), CListBox::ActionNone);
    Type("i");
    EXPECT_STREQ(box.GetSearchText(), "bRi");
    EXPECT_EQ(box.GetSelectedItem(), 3u);

    FakeNow() += 1001;
    Type("fi");
    EXPECT_EQ(box.GetSelectedItem(), 7u);
    Key(KeyBackspace);
    EXPECT_STREQ(box.GetSearchText(), "f");
    EXPECT_EQ(box.GetSelectedItem(), 7u);
    Key(KeyBackspace);
    Key(KeyBackspace); // nothing left to erase: the empty text is item 1
    EXPECT_EQ(box.GetSelectedItem(), 1u);
    EXPECT_EQ(box.GetLastAction(), CListBox::ActionChosen);
    // A movement key starts the search afresh.
    Type("c");
    Key(KeyArrowDown);
    Type("e");
    EXPECT_EQ(box.GetSelectedItem(), 6u);
}

// Letters add to the search up to a second after the last one; after a
// longer pause the next letter starts a new search.
TEST_F(ListBoxTest, TypeAheadStartsANewSearchAfterAPause)
{
    Build({ "apple", "grape", "kiwi", "kumquat" });
    box.Focus(FocusTake);
    Type("k");
    EXPECT_EQ(box.GetSelectedItem(), 3u);
    FakeNow() += 1000;
    Type("u");
    EXPECT_EQ(box.GetSelectedItem(), 4u);
    EXPECT_STREQ(box.GetSearchText(), "ku");
    FakeNow() += 1001;
    Type("g");
    EXPECT_EQ(box.GetSelectedItem(), 2u);
    EXPECT_STREQ(box.GetSearchText(), "g");
    FakeNow() += 1001;
    Type("z");
    EXPECT_EQ(box.GetSelectedItem(), 2u);
    EXPECT_STREQ(box.GetSearchText(), "");
}

TEST_F(ListBoxTest, TypeAheadComparesUtf8LettersWhole)
{
    // Only ASCII letters fold; the bytes of other letters compare exactly,
    // each letter once it is whole (its bytes are character events of
    // their own).
    Build({ "Zebra", "\xC3\x96l", "\xC3\xB6rtlich", "\xC3\x84pfel" });
    box.Focus(FocusTake);
    Type("\xC3\xB6");
    EXPECT_EQ(box.GetSelectedItem(), 3u);
    Type("r");
    EXPECT_EQ(box.GetSelectedItem(), 3u);
    // Backspace takes the last character, not half of one.
    Key(KeyBackspace);
    Key(KeyBackspace);
    EXPECT_STREQ(box.GetSearchText(), "");
    Type("\xC3\x84");
    EXPECT_EQ(box.GetSelectedItem(), 4u);
    Type("Z");
    EXPECT_EQ(box.GetSelectedItem(), 4u);
    // The first byte of a letter alone moves nothing.
    FakeNow() += 1001;
    Type("\xC3");
    EXPECT_EQ(box.GetSelectedItem(), 4u);
    Type("\x96");
    EXPECT_EQ(box.GetSelectedItem(), 2u);
}

TEST_F(ListBoxTest, ScrollOnlyModeScrollsWithoutChoosing)
{
    Build(Numbered(20));
    box.SetListMode(CListBox::ScrollOnly);
    box.SetSelectedItem(4);
    // A click only takes the focus.
    TestEvent press(DeviceMouse, PointerDown, 40, RowY(2), ButtonLeft);
    box.HandleEvent(press);
    EXPECT_EQ(box.GetSelectedItem(), 4u);
    EXPECT_TRUE(box.GetHasFocus());
    EXPECT_EQ(Key(KeyArrowDown), &box);
    EXPECT_EQ(Key(KeyEnd), &box);
    EXPECT_EQ(box.GetScrollPosition(), 15u);
    EXPECT_EQ(box.GetSelectedItem(), 4u);
    Type("i");
    EXPECT_EQ(box.GetSelectedItem(), 4u);
}

TEST_F(ListBoxTest, DrawsTheCurrentItemInvertedAndTheBarOnlyWhenNeeded)
{
    ASSERT_NE(CurrentBevel, nullptr);
    const uint32_t dark = StandardColorValue(CurrentBevel->Dark());
    const uint32_t white = StandardColorValue(CurrentBevel->Highlight());
    Build(Numbered(3));
    box.SetSelectedItem(2);
    FillPaper(screen.Offscreen());
    ASSERT_TRUE(box.Draw());
    const CSurface& s = screen.Offscreen();
    // Row 2 is a dark band from the left edge; row 3 is white where no
    // letter stands (at the far right, where the bar is not drawn).
    EXPECT_EQ(At(s, 11, RowY(2)), dark);
    EXPECT_EQ(At(s, 10 + 150 - 4, RowY(2)), dark);
    EXPECT_EQ(At(s, 10 + 150 - 4, RowY(3)), white);
    EXPECT_EQ(At(s, 5, 5), Paper);

    Build(Numbered(20));
    box.SetSelectedItem(2);
    ASSERT_TRUE(box.Draw());
    // The bar's slide now fills the right edge; the dark band ends before it.
    EXPECT_NE(At(s, 10 + 150 - 6, RowY(3)), white);
    EXPECT_EQ(At(s, 10 + 150 - 12 - 4, RowY(2)), dark);
}

TEST_F(ListBoxTest, ValueIsTheCurrentItemsText)
{
    Build({ "red", "green", "blue" });
    ASSERT_TRUE(box.SetKey("colour"));
    box.SetSelectedItem(2);
    const auto lines
        = WrittenLines("list-value", [&](CDescFile& file) { box.Describe(DescWriteValue, file); });
    EXPECT_EQ(lines, (std::vector<std::string> { "colour green" }));
    CDescFile file;
    ASSERT_TRUE(file.OpenText("colour blue\n", true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_NE(box.Describe(DescReadValue, file), DescFailed);
    EXPECT_EQ(box.GetSelectedItem(), 3u);
}

// ---- Through a dialog's event path ----

const std::string ListDialog
    = "X 40\nY 50\nWidth 220\nHeight 160\nDlgTitle Fruit\nDlgObjects\n"
      "CObject ListBox\n X 10\n Y 10\n Width 150\n Height 64\n Key fruit\n"
      " ListItems\n 0 apple\n 1 banana\n 2 blueberry\n 3 cherry\n 4 damson\n 5 elder\n"
      " 6 fig\n 7 grape\nEndObjectList\n";

class ListBoxOnWindow : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        CDescFile file;
        ASSERT_TRUE(file.OpenText(ListDialog.c_str(), true));
        ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Activate(dialog);
        box = ObjectAs<CListBox>(dialog.FindByKey("fruit"));
        ASSERT_NE(box, nullptr);
        h = dialog.Offscreen().CurrentFont()->LineHeight();
    }
    void TearDown() override
    {
        dialog.Close();
        ScreenTest::TearDown();
    }
    void Text(const char* text)
    {
        PushSdlText(IdOf(dialog), text);
        Pump();
    }
    void PressKey(SDL_Scancode scancode, SDL_Keycode keycode)
    {
        ScreenTest::PressKey(dialog, scancode, keycode);
    }

    CDialog dialog;
    CListBox* box = nullptr;
    int32_t h = 0;
};

TEST_F(ListBoxOnWindow, PointerKeysAndTypeAheadChoose)
{
    // The second row, clicked.
    PushButton(dialog, true, 30, 10 + 2 + h + h / 2);
    PushButton(dialog, false, 30, 10 + 2 + h + h / 2);
    Pump();
    EXPECT_EQ(box->GetSelectedItem(), 2u);
    EXPECT_TRUE(box->GetHasFocus());

    PressKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
    EXPECT_EQ(box->GetSelectedItem(), 3u);
    PressKey(SDL_SCANCODE_END, SDLK_END);
    EXPECT_EQ(box->GetSelectedItem(), 8u);
    EXPECT_EQ(box->GetScrollPosition(), 8 - box->GetPageSize());

    Text("c");
    EXPECT_EQ(box->GetSelectedItem(), 4u);
    Text("h");
    EXPECT_EQ(box->GetSelectedItem(), 4u);
    EXPECT_STREQ(box->GetSearchText(), "ch");
    Text("bl");
    EXPECT_EQ(box->GetSelectedItem(), 4u); // "chb" matches nothing
    EXPECT_STREQ(box->GetSearchText(), "ch");
    FakeNow() += 1001; // a pause: a new search
    Text("bl");
    EXPECT_EQ(box->GetSelectedItem(), 3u);
    // What the window shows is drawn: the current row is inverted there.
    const uint32_t dark = StandardColorValue(CurrentBevel->Dark());
    const int32_t row = int32_t(3 - box->GetScrollPosition());
    EXPECT_EQ(At(dialog.Offscreen(), 11, 10 + 2 + (row - 1) * h + h / 2), dark);
}

TEST_F(ListBoxOnWindow, WheelScrollsThreeRowsANotchWithoutChoosing)
{
    box->SetSelectedItem(2);
    PushSdlWheel(IdOf(dialog), 0, -1, 30, 20);
    Pump();
    EXPECT_EQ(box->GetScrollPosition(), 3u);
    EXPECT_EQ(box->GetSelectedItem(), 2u);
    PushSdlWheel(IdOf(dialog), 0, 1, 30, 20);
    Pump();
    EXPECT_EQ(box->GetScrollPosition(), 0u);
    // Beside the list the wheel is not its.
    PushSdlWheel(IdOf(dialog), 0, -1, 200, 120);
    Pump();
    EXPECT_EQ(box->GetScrollPosition(), 0u);
}

} // namespace
