// Every registered control made of parts, between two buttons of a dialog,
// through the real event path: Tab enters it at its first part, walks every
// part in order and leaves it for the button after it; Shift+Tab the other
// way round; and after a click has put the focus on a part, Tab and
// Shift+Tab still leave it.

#include "controls/button.h"
#include "controls/calendar.h"
#include "controls/clock.h"
#include "controls/dialog.h"
#include "controls/form.h"
#include "controls/tabbed_pages.h"
#include "controls/turn_page.h"
#include "foundation/report_error.h"
#include "object/registry.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/control_test_support.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Parts = std::vector<const CObject*>;

struct CompositeCase {
    const char* type;
    // The composite's lines after its "CObject" line; it is keyed "It".
    std::string lines;
    // The parts that take the focus, in Tab order.
    std::function<Parts(CDialog& dialog, CObject& composite)> stops;
};

void PrintTo(const CompositeCase& c, std::ostream* out) { *out << c.type; }

std::string ButtonAt(const char* key, int x, int y)
{
    return "CObject Button\nX " + std::to_string(x) + "\nY " + std::to_string(y)
        + "\nWidth 60\nHeight 24\nTitle " + key + "\nKey " + key + "\n";
}

std::string CellButton(const char* key, int x, int y)
{
    return "ChessCell\nCellObject Button\nX " + std::to_string(x) + "\nY " + std::to_string(y)
        + "\nWidth 50\nHeight 24\nTitle " + key + "\nKey " + key + "\n";
}

Parts Keyed(CDialog& dialog, std::initializer_list<const char*> keys)
{
    Parts parts;
    for (const char* key : keys)
        parts.push_back(dialog.FindByKey(key));
    return parts;
}

Parts ClockParts(const CClock& clock)
{
    return { &clock.GetHourField(), &clock.GetMinuteField(), &clock.GetAmPmButton() };
}

const CompositeCase Cases[] = {
    { "Clock", "X 10\nY 50\nWidth 200\nHeight 150\n",
        [](CDialog&, CObject& it) { return ClockParts(*ObjectAs<CClock>(&it)); } },
    { "Calendar", "X 10\nY 50\nWidth 230\nHeight 220\n",
        [](CDialog&, CObject& it) {
            const CCalendar& calendar = *ObjectAs<CCalendar>(&it);
            return Parts { &calendar.GetYearBack(), &calendar.GetYearField(), &calendar.GetYearForward(),
                &calendar.GetMonthBack(), &calendar.GetMonthBox(), &calendar.GetMonthForward(),
                &calendar.GetDayTable() };
        } },
    // An empty cell and a thermometer take no focus and are passed over.
    { "ChessBoard",
        "X 10\nY 50\nWidth 300\nHeight 100\nNumColumns 3\nNumRows 2\n" + CellButton("B1", 20, 60)
            + "ChessCell\nCellObject Thermometer\nX 120\nY 60\nWidth 80\nHeight 20\n"
            + CellButton("B3", 220, 60) + "ChessCell\n" + CellButton("B5", 120, 110)
            + CellButton("B6", 220, 110),
        [](CDialog& dialog, CObject&) {
            return Keyed(dialog, { "B1", "B3", "B5", "B6" });
        } },
    // A composite inside a composite: the clock's parts are the form's
    // stops, below its view until Tab brings them into it.
    { "Form",
        "X 10\nY 50\nWidth 240\nHeight 150\nSlateWidth 240\nSlateHeight 500\nFormObjects\n"
            + ButtonAt("F1", 10, 10) + "CObject Clock\nX 10\nY 300\nWidth 200\nHeight 150\nKey FormClock\n"
            + ButtonAt("F2", 100, 10) + "EndObjectList\n",
        [](CDialog& dialog, CObject&) {
            Parts parts = Keyed(dialog, { "F1" });
            for (const CObject* part : ClockParts(*ObjectAs<CClock>(dialog.FindByKey("FormClock"))))
                parts.push_back(part);
            parts.push_back(dialog.FindByKey("F2"));
            return parts;
        } },
    // The shown page's tab and controls; the other page's stay hidden.
    { "TabbedPages",
        "X 10\nY 50\nWidth 300\nHeight 200\nOutline 5\nTabbedPageList\n"
        "CObject TabbedPage\nTabLabel One\nTabbedPageObjects\n"
            + ButtonAt("P1", 20, 90) + ButtonAt("P2", 100, 90)
            + "EndObjectList\nCObject TabbedPage\nTabLabel Two\nTabbedPageObjects\n" + ButtonAt("Q1", 20, 90)
            + "EndObjectList\nEndObjectList\n",
        [](CDialog& dialog, CObject& it) {
            Parts parts { &ObjectAs<CTabbedPages>(&it)->GetPage(1)->GetTabButton() };
            for (const CObject* part : Keyed(dialog, { "P1", "P2" }))
                parts.push_back(part);
            return parts;
        } },
    // The shown page's controls, then Next and Cancel (Previous is disabled
    // on the first page).
    { "TurnPage",
        "X 10\nY 50\nWidth 300\nHeight 200\nNumTurnPages 2\nTurnPageObjects\n" + ButtonAt("T1", 20, 60)
            + ButtonAt("T2", 100, 60) + "EndObjectList\nTurnPageObjects\n" + ButtonAt("U1", 20, 60)
            + "EndObjectList\n",
        [](CDialog& dialog, CObject& it) {
            const CTurnPage& turn = *ObjectAs<CTurnPage>(&it);
            Parts parts = Keyed(dialog, { "T1", "T2" });
            parts.push_back(&turn.GetNextButton());
            parts.push_back(&turn.GetCancelButton());
            return parts;
        } },
};

class CompositeFocus : public ScreenTest, public ::testing::WithParamInterface<CompositeCase> {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        const CompositeCase& c = GetParam();
        const std::string text = "Width 400\nHeight 420\nDlgTitle Composite\nDlgObjects\n"
            + ButtonAt("Before", 10, 10) + "CObject " + c.type + "\nKey It\n" + c.lines
            + ButtonAt("After", 10, 380) + "EndObjectList\n";
        ASSERT_EQ(ReadDialog(dialog, text), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Pump();
        Activate(dialog);
        composite = dialog.FindByKey("It");
        ASSERT_NE(composite, nullptr);
        ASSERT_TRUE(composite->IsType(c.type));
        before = dialog.FindByKey("Before");
        after = dialog.FindByKey("After");
        stops = c.stops(dialog, *composite);
        ASSERT_GE(stops.size(), 2u);
        for (const CObject* stop : stops)
            ASSERT_NE(stop, nullptr);
    }
    void Tab(bool shift)
    {
        if (shift)
            PressShifted(dialog, SDL_SCANCODE_TAB, SDLK_TAB);
        else
            PressKey(dialog, SDL_SCANCODE_TAB, SDLK_TAB);
    }
    // The middle of a stop; a form's children lie on its slate.
    void Click(const CObject& target)
    {
        int32_t x = target.GetX() + target.GetWidth() / 2;
        int32_t y = target.GetY() + target.GetHeight() / 2;
        if (const CForm* form = ObjectAs<CForm>(composite)) {
            x += form->GetX() - form->GetFormX();
            y += form->GetY() - form->GetFormY();
        }
        ClickAt(dialog, x, y);
    }
    // Exactly this object of the buttons and stops holds the focus, and the
    // composite while it is one of its stops.
    void ExpectFocusOn(const CObject* focused, const char* when)
    {
        SCOPED_TRACE(when);
        bool inside = false;
        for (std::size_t i = 0; i < stops.size(); ++i) {
            EXPECT_EQ(stops[i]->GetHasFocus(), stops[i] == focused) << "stop " << i;
            inside = inside || stops[i] == focused;
        }
        EXPECT_EQ(before->GetHasFocus(), before == focused);
        EXPECT_EQ(after->GetHasFocus(), after == focused);
        EXPECT_EQ(composite->GetHasFocus(), inside);
    }

    CDialog dialog;
    CObject* composite = nullptr;
    CObject* before = nullptr;
    CObject* after = nullptr;
    Parts stops;
};

TEST_P(CompositeFocus, TabEntersWalksAndLeavesItBothWays)
{
    ExpectFocusOn(before, "opened");
    for (std::size_t i = 0; i < stops.size(); ++i) {
        Tab(false);
        ExpectFocusOn(stops[i], "Tab");
    }
    Tab(false);
    ExpectFocusOn(after, "Tab past the last part");
    for (std::size_t i = stops.size(); i-- > 0;) {
        Tab(true);
        ExpectFocusOn(stops[i], "Shift+Tab");
    }
    Tab(true);
    ExpectFocusOn(before, "Shift+Tab past the first part");
}

TEST_P(CompositeFocus, AfterAClickOnAPartTabStillLeavesIt)
{
    Click(*stops.back());
    ExpectFocusOn(stops.back(), "clicked the last part");
    Tab(false);
    ExpectFocusOn(after, "Tab from the clicked last part");
    Click(*stops.front());
    ExpectFocusOn(stops.front(), "clicked the first part");
    Tab(true);
    ExpectFocusOn(before, "Shift+Tab from the clicked first part");
}

INSTANTIATE_TEST_SUITE_P(Registered, CompositeFocus, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<CompositeCase>& caseInfo) { return std::string(caseInfo.param.type); });

TEST(CompositeFocusCases, NameRegisteredTypes)
{
    for (const CompositeCase& c : Cases) {
        CObject* made = ClassRegistry().Create(c.type);
        EXPECT_NE(made, nullptr) << c.type;
        delete made;
    }
}

} // namespace
