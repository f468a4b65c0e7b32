// The notebook and its pages, on SDL's headless driver through the real
// window procedure: the tab row's geometry, tabs chosen by pointer, Tab,
// Left/Right and Control+Page Down/Up (which page's controls get the events
// and are drawn, and that a hidden page's field and buttons take no keys), the
// chosen tab standing taller, a full redraw after a change of page; and the
// description: only pages in the page list, a page number that names no
// page, nothing written, the controls' values passed through.

#include "controls/tabbed_pages.h"

#include "controls/button.h"
#include "controls/dialog.h"
#include "controls/field.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

// A toggle button's lines, pressed or not.
std::string Toggle(const char* key, int x, int y, bool pressed)
{
    return std::string("CObject Button\nX ") + std::to_string(x) + "\nY " + std::to_string(y)
        + "\nWidth 60\nHeight 24\nTitle " + key + "\nKey " + key + "\nButtonType 1\nIsPressed "
        + (pressed ? "1" : "0") + "\n";
}

// The notebook at (10, 20), 300 x 200. "General" holds G1 (pressed), G2
// and the field Name; "Advanced" holds A1 over G1's place and A2 (pressed) elsewhere;
// "Empty" holds nothing. A button outside the notebook follows it.
constexpr int32_t BookX = 10, BookY = 20;
const std::string Notebook = "CObject TabbedPages\nX 10\nY 20\nWidth 300\nHeight 200\nOutline 5\nKey Book\n"
                             "TabActivePage 2\nTabbedPageList\n"
                             "CObject TabbedPage\nTabLabel General\nTabbedPageObjects\n"
    + Toggle("G1", 20, 60, true) + Toggle("G2", 100, 60, false)
    + "CObject Field\nX 20\nY 150\nWidth 120\nHeight 22\nKey Name\nFieldValue abc\nEndObjectList\n"
      "CObject TabbedPage\nTabLabel Advanced\nTabbedPageObjects\n"
    + Toggle("A1", 20, 60, false) + Toggle("A2", 150, 120, true)
    + "EndObjectList\n"
      "CObject TabbedPage\nTabLabel Empty\n"
      "EndObjectList\n";
const std::string NotebookDialog = "Width 340\nHeight 260\nDlgTitle Notebook\nDlgObjects\n" + Notebook
    + "CObject Button\nX 10\nY 228\nWidth 60\nHeight 24\nTitle Outside\nKey Outside\nEndObjectList\n";

// Inside G1 / A1 and inside A2, clear of their titles.
constexpr int32_t FirstPlaceX = 24, FirstPlaceY = 64;
constexpr int32_t SecondPlaceX = 154, SecondPlaceY = 124;

uint32_t Color(uint16_t number) { return StandardColorValue(number); }

class TabbedPagesOnWindow : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_EQ(ReadDialog(dialog, NotebookDialog), DescEnd) << ReportError(ErrGet);
        notebook = ObjectAs<CTabbedPages>(dialog.FindByKey("Book"));
        ASSERT_NE(notebook, nullptr);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Pump();
        Activate(dialog);
    }

    CTabbedPage& Page(uint32_t number)
    {
        CTabbedPage* page = notebook->GetPage(number);
        EXPECT_NE(page, nullptr);
        return *page;
    }
    CButton& Control(const char* key) { return *ObjectAs<CButton>(dialog.FindByKey(key)); }
    bool TabFocused(uint32_t number) { return Page(number).GetTabButton().GetHasFocus(); }

    void ClickAt(int32_t x, int32_t y) { ScreenTest::ClickAt(dialog, x, y); }
    void ClickTab(uint32_t number)
    {
        const CButton& tab = Page(number).GetTabButton();
        ClickAt(tab.GetX() + tab.GetWidth() / 2, tab.GetY() + tab.GetHeight() / 2);
    }
    void Key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0)
    {
        PressKey(dialog, scancode, keycode, mod);
    }
    // The key with a modifier key held around it.
    void KeyWith(SDL_Scancode modifierScancode, SDL_Keycode modifierKeycode, uint16_t mod,
        SDL_Scancode scancode, SDL_Keycode keycode)
    {
        PushSdlKey(IdOf(dialog), true, modifierScancode, modifierKeycode, mod);
        Key(scancode, keycode, mod);
        PushSdlKey(IdOf(dialog), false, modifierScancode, modifierKeycode, 0);
        Pump();
    }
    void Tab() { Key(SDL_SCANCODE_TAB, SDLK_TAB); }
    void ShiftTab() { PressShifted(dialog, SDL_SCANCODE_TAB, SDLK_TAB); }
    void Left() { Key(SDL_SCANCODE_LEFT, SDLK_LEFT); }
    void Right() { Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT); }
    void ControlPage(bool down)
    {
        KeyWith(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL,
            down ? SDL_SCANCODE_PAGEDOWN : SDL_SCANCODE_PAGEUP, down ? SDLK_PAGEDOWN : SDLK_PAGEUP);
    }
    // Typed text, as the platform's text input delivers it.
    void Type(const char* text)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = IdOf(dialog);
        std::strcpy(event.text.text, text);
        SDL_PushEvent(&event);
        Pump();
    }
    // Space as a keyboard makes it: the key, its typed text, the release.
    void Space()
    {
        PushSdlKey(IdOf(dialog), true, SDL_SCANCODE_SPACE, SDLK_SPACE);
        SDL_Event text;
        std::memset(&text, 0, sizeof text);
        text.type = SDL_TEXTINPUT;
        text.text.windowID = IdOf(dialog);
        std::strcpy(text.text.text, " ");
        SDL_PushEvent(&text);
        PushSdlKey(IdOf(dialog), false, SDL_SCANCODE_SPACE, SDLK_SPACE);
        Pump();
    }

    // Exactly the page with that number is selected and active.
    void ExpectShown(uint32_t number)
    {
        for (uint32_t i = 1; i <= 3; ++i)
            EXPECT_EQ(Page(i).IsSelected(), i == number) << "page " << i;
        EXPECT_EQ(notebook->GetTabActivePage(), number);
    }
    uint32_t Pixel(int32_t x, int32_t y) { return At(dialog.Offscreen(), x, y); }
    // What the two places show: the pressed G1 on page 1, the pressed A2 on
    // page 2, the body's face where no pressed button of the shown page is.
    void ExpectDrawn(uint32_t number)
    {
        const uint32_t face = Color(CurrentBevel->Face());
        const uint32_t shadow = Color(CurrentBevel->Shadow());
        EXPECT_EQ(Hex(Pixel(FirstPlaceX, FirstPlaceY)), Hex(number == 1 ? shadow : face));
        EXPECT_EQ(Hex(Pixel(SecondPlaceX, SecondPlaceY)), Hex(number == 2 ? shadow : face));
    }

    CDialog dialog;
    CTabbedPages* notebook = nullptr;
};

TEST_F(TabbedPagesOnWindow, TabsStandInARowSizedToTheirLabels)
{
    // The description asked for page 2; attaching shows the first.
    ExpectShown(1);
    const CFont* font = dialog.Offscreen().CurrentFont();
    int32_t offset = CTabbedPages::TabSpacing;
    for (uint32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const CButton& tab = Page(i).GetTabButton();
        const char* label = Page(i).GetTabLabel();
        EXPECT_EQ(tab.GetX(), BookX + offset + 2);
        EXPECT_EQ(tab.GetY(), BookY + 1);
        EXPECT_EQ(tab.GetWidth(), font->TextWidth(label, uint32_t(std::strlen(label))) + 16);
        EXPECT_EQ(tab.GetHeight(), font->LineHeight() + 6);
        EXPECT_STREQ(tab.GetTitle(), label);
        offset += tab.GetWidth() + CTabbedPages::TabSpacing;
    }
    ExpectDrawn(1);
}

TEST_F(TabbedPagesOnWindow, ClickingATabShowsItsPageAndOnlyItsControlsTakeClicks)
{
    ClickTab(2);
    ExpectShown(2);
    ExpectDrawn(2);
    // The tab's click gives the tab the focus.
    EXPECT_TRUE(TabFocused(2));
    EXPECT_TRUE(notebook->GetHasFocus());

    // A1 lies over G1's place: only the shown page's control toggles.
    ClickAt(FirstPlaceX, FirstPlaceY);
    EXPECT_TRUE(Control("A1").IsPressed());
    EXPECT_TRUE(Control("G1").IsPressed());

    ClickTab(1);
    ExpectShown(1);
    ClickAt(FirstPlaceX, FirstPlaceY);
    EXPECT_FALSE(Control("G1").IsPressed());
    EXPECT_TRUE(Control("A1").IsPressed());

    // A click on no control leaves the focus where it was; a click on the
    // button outside takes it from the notebook.
    ClickAt(200, 240);
    EXPECT_TRUE(Control("G1").GetHasFocus());
    ClickAt(40, 240);
    EXPECT_TRUE(Control("Outside").GetHasFocus());
    EXPECT_FALSE(notebook->GetHasFocus());
    for (uint32_t i = 1; i <= 3; ++i)
        EXPECT_FALSE(Page(i).GetHasFocus()) << i;
    EXPECT_FALSE(Control("G1").GetHasFocus());
}

TEST_F(TabbedPagesOnWindow, AFullRedrawPaintsTheChosenPage)
{
    ClickTab(2);
    dialog.Draw();
    ExpectShown(2);
    ExpectDrawn(2);
}

TEST_F(TabbedPagesOnWindow, TheChosenTabStandsTaller)
{
    const uint32_t highlight = Color(CurrentBevel->Highlight());
    const uint32_t face = Color(CurrentBevel->Face());
    // The chosen tab's top edge is two rows above the others'.
    const auto expectTops = [&](uint32_t chosen) {
        for (uint32_t i = 1; i <= 3; ++i) {
            SCOPED_TRACE(i);
            const CButton& tab = Page(i).GetTabButton();
            const int32_t x = tab.GetX() + 4;
            EXPECT_EQ(Hex(Pixel(x, tab.GetY() - 2)), Hex(i == chosen ? highlight : face));
            // The chosen tab's frame row: Shadow when its tab has the focus.
            const uint32_t frame = tab.GetHasFocus() ? Color(CurrentBevel->Shadow()) : face;
            EXPECT_EQ(Hex(Pixel(x, tab.GetY())), Hex(i == chosen ? frame : highlight));
        }
    };
    expectTops(1);
    ClickTab(3);
    expectTops(3);
}

TEST_F(TabbedPagesOnWindow, TabWalksFromTheTabThroughTheControlsAndOut)
{
    ClickTab(2);
    ASSERT_TRUE(TabFocused(2));
    Tab();
    EXPECT_TRUE(Control("A1").GetHasFocus());
    EXPECT_FALSE(TabFocused(2));
    Tab();
    EXPECT_TRUE(Control("A2").GetHasFocus());
    Tab(); // past the last control: out of the notebook
    EXPECT_TRUE(Control("Outside").GetHasFocus());
    EXPECT_FALSE(Control("A2").GetHasFocus());
    EXPECT_FALSE(notebook->GetHasFocus());
    Tab(); // around, in again at the shown page's tab
    EXPECT_TRUE(TabFocused(2));
    ShiftTab();
    EXPECT_TRUE(Control("Outside").GetHasFocus());
    ShiftTab(); // in backwards at the shown page's last control
    EXPECT_TRUE(Control("A2").GetHasFocus());
    ShiftTab();
    EXPECT_TRUE(Control("A1").GetHasFocus());
    ShiftTab();
    EXPECT_TRUE(TabFocused(2));
    ExpectShown(2);
}

TEST_F(TabbedPagesOnWindow, LeftAndRightOnATabMoveToTheNeighboursWrappingAround)
{
    ClickTab(3); // no controls: the tab takes the focus
    ASSERT_TRUE(TabFocused(3));
    const struct {
        bool right;
        uint32_t page;
    } steps[] = { { true, 1 }, { true, 2 }, { false, 1 }, { false, 3 }, { false, 2 } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.page);
        if (step.right)
            Right();
        else
            Left();
        ExpectShown(step.page);
        EXPECT_TRUE(TabFocused(step.page));
        ExpectDrawn(step.page);
    }
    // Tab on a page without controls leaves the notebook from its tab.
    Left();
    ASSERT_TRUE(TabFocused(1));
    Right();
    Right();
    Tab();
    EXPECT_TRUE(Control("Outside").GetHasFocus());
    ExpectShown(3);
    ShiftTab();
    EXPECT_TRUE(TabFocused(3));
}

TEST_F(TabbedPagesOnWindow, ArrowsOnAFocusedControlStayWithIt)
{
    ClickTab(2);
    Tab();
    ASSERT_TRUE(Control("A1").GetHasFocus());
    Right();
    ExpectShown(2);
    EXPECT_TRUE(Control("A1").GetHasFocus());
}

TEST_F(TabbedPagesOnWindow, ControlPageDownAndUpSwitchPagesFromAnyControl)
{
    ClickTab(1);
    Tab();
    Tab();
    ASSERT_TRUE(Control("G2").GetHasFocus());
    ControlPage(true);
    ExpectShown(2);
    EXPECT_TRUE(TabFocused(2));
    EXPECT_FALSE(Control("G2").GetHasFocus());
    ControlPage(true);
    ExpectShown(3);
    ControlPage(true);
    ExpectShown(1);
    ControlPage(false);
    ExpectShown(3);
    // Page Down without Control does nothing to the pages.
    Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
    ExpectShown(3);
}

TEST_F(TabbedPagesOnWindow, ControlsOfAHiddenPageTakeNoKeys)
{
    ClickTab(1);
    Tab();
    Tab();
    ASSERT_TRUE(Control("G2").GetHasFocus());
    Space();
    ASSERT_TRUE(Control("G2").IsPressed()); // Space works while its page is shown
    ControlPage(true);
    ExpectShown(2);
    for (const char* key : { "G1", "G2" })
        EXPECT_FALSE(Control(key).GetHasFocus()) << key;
    Space();
    Tab();
    Space();
    // Page 1's buttons kept their state; the key went to page 2's A1.
    EXPECT_TRUE(Control("G2").IsPressed());
    EXPECT_TRUE(Control("G1").IsPressed());
    EXPECT_TRUE(Control("A1").IsPressed());
}

TEST_F(TabbedPagesOnWindow, FieldOnAHiddenPageTakesNoKeys)
{
    CField* field = ObjectAs<CField>(dialog.FindByKey("Name"));
    ASSERT_NE(field, nullptr);
    ClickTab(1);
    ClickAt(field->GetX() + 100, field->GetY() + 5); // the field's end
    ASSERT_TRUE(field->GetHasFocus());
    Type("x");
    EXPECT_STREQ(field->GetText(), "abcx");
    ControlPage(true);
    ExpectShown(2);
    EXPECT_FALSE(field->GetHasFocus());
    Type("y");
    Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    EXPECT_STREQ(field->GetText(), "abcx");
    // Shown again, it edits again once focused.
    ControlPage(false);
    ClickAt(field->GetX() + 100, field->GetY() + 5);
    Type("z");
    EXPECT_STREQ(field->GetText(), "abcxz");
}

// A probe on each page counts the events that reach it: only the shown
// page's controls hear keys and the wheel.
TEST_F(TabbedPagesOnWindow, EventsReachOnlyTheShownPagesControls)
{
    auto* first = new CProbe;
    auto* second = new CProbe;
    first->Place(&dialog, 200, 60, 40, 20);
    second->Place(&dialog, 200, 60, 40, 20);
    Page(1).AddObject(first);
    Page(2).AddObject(second);
    ClickTab(2);
    Tab(); // A1: the arrows stay with it
    const int firstSeen = first->eventsSeen;
    const int secondSeen = second->eventsSeen;
    Right();
    Left();
    Space();
    EXPECT_EQ(first->eventsSeen, firstSeen);
    EXPECT_GT(second->eventsSeen, secondSeen);

    // Without the focus in the notebook, the wheel over the shown page still
    // reaches its controls, and only its.
    ClickAt(40, 240);
    ASSERT_FALSE(Page(2).GetHasFocus());
    const int firstBefore = first->eventsSeen;
    const int secondBefore = second->eventsSeen;
    PushSdlWheel(IdOf(dialog), 0, -1, 210, 65);
    Pump();
    EXPECT_EQ(first->eventsSeen, firstBefore);
    EXPECT_EQ(second->eventsSeen, secondBefore + 1);
    PushSdlWheel(IdOf(dialog), 0, -1, 40, 240); // outside the notebook
    Pump();
    EXPECT_EQ(second->eventsSeen, secondBefore + 1);
}

// ---- Description and drawing without a window ---------------------------------

TEST(TabbedPagesDescription, PageListTakesOnlyPages)
{
    CTabbedPages notebook;
    EXPECT_EQ(ReadInto(notebook,
                  "TabbedPageList\nCObject TabbedPage\nTabLabel One\nCObject Button\nKey Intruder\n"
                  "EndObjectList\n"),
        DescFailed);
    EXPECT_TRUE(notebook.GetPages().IsEmpty());
    EXPECT_EQ(notebook.FindByKey("Intruder"), nullptr);

    CTabbedPages good;
    ASSERT_EQ(ReadInto(good,
                  "X 4\nTabbedPageList\nCObject TabbedPage\nTabLabel One\nCObject TabbedPage\nTabLabel Two\n"
                  "TabbedPageObjects\nCObject Button\nKey Inside\nEndObjectList\nEndObjectList\nY 9\n"),
        DescEnd)
        << ReportError(ErrGet);
    EXPECT_EQ(good.GetX(), 4);
    EXPECT_EQ(good.GetY(), 9);
    ASSERT_NE(good.GetPage(2), nullptr);
    EXPECT_STREQ(good.GetPage(2)->GetTabLabel(), "Two");
    EXPECT_EQ(good.GetPage(3), nullptr);
    EXPECT_NE(good.FindByKey("Inside"), nullptr);
}

TEST(TabbedPagesDescription, PageTakesNoBaseKeys)
{
    CTabbedPage page;
    CDescFile file;
    const std::string text = "TabLabel Tools\nX 5\n";
    ASSERT_TRUE(file.OpenText(text.c_str(), true));
    EXPECT_EQ(page.DescribeAll(DescRead, file), DescDone);
    EXPECT_EQ(CurrentKeyword(file), "X");
    EXPECT_STREQ(page.GetTabLabel(), "Tools");
    EXPECT_EQ(page.GetX(), 0);
}

// A page number that names no page draws no page in full and tracks
// nothing; the sanitizers watch for a null page.
TEST(TabbedPagesDescription, ActivePageThatIsNotThereIsSkipped)
{
    CSurface paper;
    ASSERT_TRUE(MakePaper(paper, 120, 80));
    const struct {
        std::string text;
        uint32_t activeAfterAttach; // only a notebook with pages starts again at the first
    } cases[] = {
        { "TabActivePage 3\n", 3 },
        { "TabActivePage 0\n", 0 },
        { "TabActivePage 9\nTabbedPageList\nCObject TabbedPage\nTabLabel One\nEndObjectList\n", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CTabbedPages notebook;
        ASSERT_EQ(ReadInto(notebook, c.text), DescEnd);
        notebook.SetSurface(&paper);
        EXPECT_TRUE(notebook.Draw());
        notebook.TrackPointer(5, 5);
        EXPECT_TRUE(notebook.Attach(nullptr));
        EXPECT_EQ(notebook.GetTabActivePage(), c.activeAfterAttach);
        EXPECT_TRUE(notebook.Draw());
    }
}

TEST(TabbedPagesDescription, DialogWritesTheNotebookWithItsPagesAndItsControlsValues)
{
    CDialog dialog;
    ASSERT_EQ(ReadDialog(dialog, NotebookDialog), DescEnd) << ReportError(ErrGet);
    const Lines written = WrittenLines(
        "notebook-dialog", [&](CDescFile& file) { EXPECT_EQ(dialog.Describe(DescWrite, file), DescDone); });

    // Written, read, written again: the same text, holding every page with
    // its label and controls.
    CDialog again;
    ASSERT_EQ(ReadDialog(again, JoinedLines(written)), DescEnd) << ReportError(ErrGet);
    auto* book = ObjectAs<CTabbedPages>(again.FindByKey("Book"));
    ASSERT_NE(book, nullptr);
    auto* original = ObjectAs<CTabbedPages>(dialog.FindByKey("Book"));
    ASSERT_NE(book->GetPage(3), nullptr);
    EXPECT_EQ(book->GetPage(4), nullptr);
    EXPECT_STREQ(book->GetPage(2)->GetTabLabel(), original->GetPage(2)->GetTabLabel());
    EXPECT_STREQ(book->GetPage(3)->GetTabLabel(), "Empty");
    for (const char* key : { "G1", "G2", "Name", "A1", "A2", "Outside" })
        EXPECT_NE(again.FindByKey(key), nullptr) << key;
    EXPECT_EQ(WrittenLines("notebook-dialog-2",
                  [&](CDescFile& file) { EXPECT_EQ(again.Describe(DescWrite, file), DescDone); }),
        written);

    // The values of the pages' controls, in page order, then the outside one.
    const Lines values = WrittenLines("notebook-values",
        [&](CDescFile& file) { EXPECT_EQ(dialog.Describe(DescWriteValue, file), DescDone); });
    EXPECT_EQ(values, (Lines { "G1 1", "G2 0", "Name abc", "A1 0", "A2 1", "Outside 0" }));
    CDescFile file;
    const std::string valueText = "A1 1\nG1 0\n";
    ASSERT_TRUE(file.OpenText(valueText.c_str(), true));
    EXPECT_EQ(dialog.DescribeAll(DescReadValue, file), DescEnd);
    EXPECT_TRUE(ObjectAs<CButton>(dialog.FindByKey("A1"))->IsPressed());
    EXPECT_FALSE(ObjectAs<CButton>(dialog.FindByKey("G1"))->IsPressed());
}

TEST(TabbedPagesDescription, NotebookReturnsNullWhenNoPageTakesTheEvent)
{
    CTabbedPages notebook;
    ASSERT_EQ(
        ReadInto(notebook, std::string("TabbedPageList\nCObject TabbedPage\nTabLabel One\nEndObjectList\n")),
        DescEnd);
    TestEvent key(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyArrowRight);
    EXPECT_EQ(notebook.HandleEvent(key), nullptr);
    TestEvent farClick(DeviceMouse, PointerDown, 500, 500, ButtonLeft);
    EXPECT_EQ(notebook.HandleEvent(farClick), nullptr);
    EXPECT_EQ(farClick.Claimed, 0);
}

} // namespace
