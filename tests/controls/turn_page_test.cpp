// The turn page: its buttons and groove along the bottom, and on SDL's
// headless driver through the real window procedure, the pages walked
// forward and back with the counter and the buttons' state at the first and
// last page, Finish and Cancel, clicks reaching only the shown page's
// controls, and Tab through the page, the buttons and out; the description:
// the page count first and capped, a new count keeping the first pages,
// nothing written, the controls' values passed through.

#include "controls/turn_page.h"

#include "controls/button.h"
#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/surface.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

std::string Counter(const CTurnPage& turn)
{
    char text[CTurnPage::CounterSize];
    turn.GetCounterText(text);
    return text;
}

std::string Toggle(const char* key, int x, int y)
{
    return std::string("CObject Button\nX ") + std::to_string(x) + "\nY " + std::to_string(y)
        + "\nWidth 60\nHeight 24\nTitle " + key + "\nKey " + key + "\nButtonType 1\n";
}

// Three pages: P1 and Q1, P2, P3, each P at the same place.
const std::string ThreePages = "NumTurnPages 3\nTurnPageObjects\n" + Toggle("P1", 20, 40)
    + Toggle("Q1", 100, 40) + "EndObjectList\nTurnPageObjects\n" + Toggle("P2", 20, 40)
    + "EndObjectList\nTurnPageObjects\n" + Toggle("P3", 20, 40) + "EndObjectList\n";
// The turn page 300 x 200 at (0, 0), then a button outside it.
const std::string TurnDialog = "Width 300\nHeight 240\nDlgTitle Steps\nDlgObjects\n"
                               "CObject TurnPage\nX 0\nY 0\nWidth 300\nHeight 200\nKey Steps\n"
    + ThreePages
    + "CObject Button\nX 10\nY 210\nWidth 60\nHeight 24\nTitle Outside\nKey Outside\nEndObjectList\n";

TEST(TurnPageLayout, ButtonsAndGrooveAlongTheBottom)
{
    CTurnPage turn;
    ASSERT_EQ(ReadInto(turn, "NumTurnPages 2\nTurnNextLabel Onward\nTurnPrevLabel Back\n"), DescEnd);
    ASSERT_TRUE(turn.Create(nullptr, 0, 0, 300, 200));
    // (300 - 6 margins) / 3 = 80.
    const struct {
        const CObject& part;
        int x, y, w, h;
    } parts[] = {
        { turn.GetCancelButton(), 200, 167, 80, 23 },
        { turn.GetNextButton(), 100, 167, 80, 23 },
        { turn.GetPrevButton(), 10, 167, 80, 23 },
        { turn.GetDivider(), 20, 157, 260, 3 },
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.part.GetTypeName());
        EXPECT_EQ(p.part.GetX(), p.x);
        EXPECT_EQ(p.part.GetY(), p.y);
        EXPECT_EQ(p.part.GetWidth(), p.w);
        EXPECT_EQ(p.part.GetHeight(), p.h);
    }
    // Labels read before the buttons were placed give way to the standard ones.
    EXPECT_STREQ(turn.GetNextButton().GetTitle(), "Next");
    EXPECT_STREQ(turn.GetPrevButton().GetTitle(), "Previous");
    EXPECT_STREQ(turn.GetCancelButton().GetTitle(), "Cancel");
    EXPECT_STREQ(turn.GetDivider().GetSecTitle(), "");

    // Narrower: what the six margins leave, in three.
    ASSERT_TRUE(turn.Create(nullptr, 10, 20, 240, 150));
    EXPECT_EQ(turn.GetCancelButton().GetWidth(), 60);
    EXPECT_EQ(turn.GetCancelButton().GetX(), 10 + 240 - 60 - 20);
    EXPECT_EQ(turn.GetNextButton().GetY(), 20 + 150 - 23 - 10);
}

// Whatever the width, the three buttons stand inside the frame, a margin
// from its left edge and apart from each other.
TEST(TurnPageLayout, ButtonsStayInsideTheFrame)
{
    CTurnPage turn;
    constexpr int32_t Margin = 10;
    for (int16_t width : { 150, 210, 260, 290, 300, 420 }) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(turn.Create(nullptr, 5, 0, width, 200));
        const CObject& previous = turn.GetPrevButton();
        const CObject& next = turn.GetNextButton();
        const CObject& cancel = turn.GetCancelButton();
        EXPECT_GE(previous.GetX(), 5 + Margin);
        EXPECT_LT(previous.GetX() + previous.GetWidth(), next.GetX());
        EXPECT_LT(next.GetX() + next.GetWidth(), cancel.GetX());
        EXPECT_LE(cancel.GetX() + cancel.GetWidth(), 5 + width - Margin);
    }
}

// A dialog that keeps every action the turn page reported.
class CTurnDialog : public CDialog {
public:
    CObject* HandleEvent(CEvent& event) override
    {
        CObject* answer = CDialog::HandleEvent(event);
        if (turn && turn->GetLastAction() != CTurnPage::ActionNone)
            actions.push_back(turn->GetLastAction());
        return answer;
    }
    CTurnPage* turn = nullptr;
    std::vector<uint32_t> actions;
};

class TurnPageOnWindow : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_EQ(ReadDialog(dialog, TurnDialog), DescEnd) << ReportError(ErrGet);
        turn = ObjectAs<CTurnPage>(dialog.FindByKey("Steps"));
        ASSERT_NE(turn, nullptr);
        dialog.turn = turn;
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Pump();
        Activate(dialog);
    }
    CButton& Control(const char* key) { return *ObjectAs<CButton>(dialog.FindByKey(key)); }
    void Click(const CObject& target)
    {
        ClickAt(dialog, target.GetX() + target.GetWidth() / 2, target.GetY() + target.GetHeight() / 2);
    }
    void Key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0)
    {
        PressKey(dialog, scancode, keycode, mod);
    }
    void Tab() { Key(SDL_SCANCODE_TAB, SDLK_TAB); }
    void ShiftTab() { PressShifted(dialog, SDL_SCANCODE_TAB, SDLK_TAB); }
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
    void ExpectPage(uint32_t page, const char* counter, bool previousEnabled, const char* nextTitle)
    {
        EXPECT_EQ(turn->GetCurrentPage(), page);
        EXPECT_EQ(Counter(*turn), counter);
        EXPECT_EQ(turn->GetPrevButton().IsEnabled(), previousEnabled);
        EXPECT_STREQ(turn->GetNextButton().GetTitle(), nextTitle);
    }
    // The counter's corner: the top right, inside the margin.
    std::vector<uint32_t> CounterCorner()
    {
        std::vector<uint32_t> pixels;
        for (int32_t y = 10; y < 30; ++y)
            for (int32_t x = 200; x < 290; ++x)
                pixels.push_back(At(dialog.Offscreen(), x, y));
        return pixels;
    }

    CTurnDialog dialog;
    CTurnPage* turn = nullptr;
};

TEST_F(TurnPageOnWindow, PagesWalkForwardAndBack)
{
    ExpectPage(1, "1 of 3", false, "Next");
    // The counter's ink stands in the top right corner, inside the margin.
    const uint32_t face = StandardColorValue(CurrentBevel->Face());
    const std::vector<uint32_t> firstCorner = CounterCorner();
    EXPECT_NE(std::count_if(firstCorner.begin(), firstCorner.end(), [&](uint32_t p) { return p != face; }), 0)
        << "no counter drawn";
    for (int32_t y = 10; y < 30; ++y)
        for (int32_t x = 290; x < 297; ++x)
            EXPECT_EQ(Hex(At(dialog.Offscreen(), x, y)), Hex(face)) << x << "," << y;

    Click(turn->GetNextButton());
    ExpectPage(2, "2 of 3", true, "Next");
    EXPECT_NE(CounterCorner(), firstCorner);
    Click(turn->GetNextButton());
    ExpectPage(3, "3 of 3", true, "Finish");
    Click(turn->GetNextButton()); // Finish: the page stays
    ExpectPage(3, "3 of 3", true, "Finish");
    Click(turn->GetPrevButton());
    ExpectPage(2, "2 of 3", true, "Next");
    Click(turn->GetPrevButton());
    ExpectPage(1, "1 of 3", false, "Next");
    EXPECT_EQ(CounterCorner(), firstCorner);
    Click(turn->GetPrevButton()); // disabled
    ExpectPage(1, "1 of 3", false, "Next");
    EXPECT_EQ(dialog.actions,
        (std::vector<uint32_t> { CTurnPage::ActionNext, CTurnPage::ActionNext, CTurnPage::ActionFinish,
            CTurnPage::ActionPrevious, CTurnPage::ActionPrevious }));
}

TEST_F(TurnPageOnWindow, CancelReportsAndStays)
{
    Click(turn->GetNextButton());
    Click(turn->GetCancelButton());
    ExpectPage(2, "2 of 3", true, "Next");
    EXPECT_EQ(dialog.actions, (std::vector<uint32_t> { CTurnPage::ActionNext, CTurnPage::ActionCancel }));
}

TEST_F(TurnPageOnWindow, OnlyTheShownPagesControlsTakeClicks)
{
    Click(Control("P1"));
    EXPECT_TRUE(Control("P1").IsPressed());
    Click(turn->GetNextButton());
    Click(Control("P2"));
    EXPECT_TRUE(Control("P2").IsPressed());
    EXPECT_TRUE(Control("P1").IsPressed());
    EXPECT_FALSE(Control("P3").IsPressed());
    Click(turn->GetNextButton());
    Click(Control("P3"));
    Click(Control("P3"));
    EXPECT_FALSE(Control("P3").IsPressed());
    EXPECT_TRUE(Control("P2").IsPressed());
}

TEST_F(TurnPageOnWindow, TabWalksThePageTheButtonsAndOut)
{
    // Showing a page focuses its first control.
    ASSERT_TRUE(Control("P1").GetHasFocus());
    Tab();
    EXPECT_TRUE(Control("Q1").GetHasFocus());
    Tab(); // Previous is disabled on the first page
    EXPECT_TRUE(turn->GetNextButton().GetHasFocus());
    EXPECT_FALSE(Control("Q1").GetHasFocus());
    Tab();
    EXPECT_TRUE(turn->GetCancelButton().GetHasFocus());
    Tab(); // out, to the next sibling
    EXPECT_TRUE(Control("Outside").GetHasFocus());
    EXPECT_FALSE(turn->GetHasFocus());
    EXPECT_FALSE(turn->GetCancelButton().GetHasFocus());
    Tab(); // around, into the page again
    EXPECT_TRUE(Control("P1").GetHasFocus());
    ShiftTab(); // from the first control out, backwards
    EXPECT_TRUE(Control("Outside").GetHasFocus());
    ShiftTab(); // back in from the end: the last button
    EXPECT_TRUE(turn->GetCancelButton().GetHasFocus());
    ShiftTab();
    EXPECT_TRUE(turn->GetNextButton().GetHasFocus());
    ShiftTab(); // from the first button to the page's last control
    EXPECT_TRUE(Control("Q1").GetHasFocus());

    // Space on a focused Next turns the page; the new page's first control
    // takes the focus.
    Tab();
    ASSERT_TRUE(turn->GetNextButton().GetHasFocus());
    Space();
    ExpectPage(2, "2 of 3", true, "Next");
    EXPECT_TRUE(Control("P2").GetHasFocus());
    EXPECT_FALSE(turn->GetNextButton().GetHasFocus());
}

// ---- Description --------------------------------------------------------------

TEST(TurnPageDescription, PageCountComesFirstAndIsCapped)
{
    const struct {
        const char* what;
        std::string text;
        int result;
        uint32_t pages;
    } cases[] = {
        { "pages before their count", "TurnPageObjects\nEndObjectList\nNumTurnPages 2\n", DescFailed, 0 },
        { "more pages than counted",
            "NumTurnPages 1\nTurnPageObjects\nEndObjectList\nTurnPageObjects\nEndObjectList\n", DescFailed,
            1 },
        { "above the cap", "NumTurnPages 1001\n", DescFailed, 0 },
        { "the largest count", "NumTurnPages 4294967295\n", DescFailed, 0 },
        { "at the cap", "NumTurnPages 1000\n", DescEnd, 1000 },
        { "no pages", "NumTurnPages 0\n", DescEnd, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTurnPage turn;
        EXPECT_EQ(ReadInto(turn, c.text), c.result);
        EXPECT_EQ(turn.GetPageCount(), c.pages);
    }
}

TEST(TurnPageDescription, NewPageCountKeepsTheFirstPages)
{
    CTurnPage turn;
    ASSERT_EQ(ReadInto(turn, ThreePages), DescEnd) << ReportError(ErrGet);
    ASSERT_NE(turn.FindByKey("P3"), nullptr);
    ASSERT_TRUE(turn.SetPageCount(2));
    EXPECT_EQ(turn.GetPageCount(), 2u);
    EXPECT_EQ(turn.FindByKey("P3"), nullptr);
    ASSERT_NE(turn.GetPage(1), nullptr);
    EXPECT_EQ(turn.GetPage(1)->FindByKey("P1"), turn.FindByKey("P1"));
    EXPECT_NE(turn.GetPage(1)->FindByKey("Q1"), nullptr);
    EXPECT_NE(turn.GetPage(2)->FindByKey("P2"), nullptr);
    EXPECT_EQ(turn.GetPage(3), nullptr);
    // More pages again: the new ones are empty.
    ASSERT_TRUE(turn.SetPageCount(4));
    EXPECT_NE(turn.GetPage(2)->FindByKey("P2"), nullptr);
    EXPECT_TRUE(turn.GetPage(4)->IsEmpty());
}

TEST(TurnPageDescription, WritesItsPagesAndTheirControlsValues)
{
    CDialog dialog;
    ASSERT_EQ(ReadDialog(dialog, TurnDialog), DescEnd) << ReportError(ErrGet);
    CObject* turn = dialog.FindByKey("Steps");
    ASSERT_NE(turn, nullptr);
    // Written and read back: the same pages with the same controls.
    const Lines written = WrittenObject("turn-page", turn);
    CObject* copy = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadBackObject(written, copy));
    ASSERT_NE(copy, nullptr);
    auto* turnCopy = ObjectAs<CTurnPage>(copy);
    ASSERT_NE(turnCopy, nullptr);
    EXPECT_EQ(turnCopy->GetPageCount(), ObjectAs<CTurnPage>(turn)->GetPageCount());
    for (const char* key : { "P1", "Q1", "P2", "P3" })
        EXPECT_NE(copy->FindByKey(key), nullptr) << key;
    EXPECT_EQ(WrittenObject("turn-page-again", copy), written);
    delete copy;

    const Lines values = WrittenLines(
        "turn-values", [&](CDescFile& file) { EXPECT_EQ(dialog.Describe(DescWriteValue, file), DescDone); });
    EXPECT_EQ(values, (Lines { "P1 0", "Q1 0", "P2 0", "P3 0", "Outside 0" }));
    CDescFile file;
    const std::string valueText = "P3 1\n";
    ASSERT_TRUE(file.OpenText(valueText.c_str(), true));
    EXPECT_EQ(dialog.DescribeAll(DescReadValue, file), DescEnd);
    EXPECT_TRUE(ObjectAs<CButton>(dialog.FindByKey("P3"))->IsPressed());
}

} // namespace
