// The focus protocol among siblings, clicks and Tab, and how a list hands
// one event to every child.

#include "object/object.h"
#include "object/object_list.h"

#include "tests/object/object_test_support.h"
#include "window/input.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Three probes side by side in one list: A at x 0, B at x 20, C at x 40,
// each 10 x 10.
class Siblings : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            probes[i] = new CProbe;
            probes[i]->Place(nullptr, int16_t(i * 20), 0, 10, 10);
            list.Insert(probes[i], CObjectList::AtEnd);
        }
    }
    CProbe& A() { return *probes[0]; }
    CProbe& B() { return *probes[1]; }
    CProbe& C() { return *probes[2]; }
    std::string Focused()
    {
        std::string names;
        for (int i = 0; i < 3; ++i)
            if (probes[i]->GetHasFocus())
                names += char('A' + i);
        return names;
    }
    void Give(CProbe& probe) { ASSERT_TRUE(probe.Focus(FocusTake)); }
    CObject* Tab(bool shift = false)
    {
        TestEvent tab(DeviceKeyboard, KeyReleased, 0, 0, 0, KeyTab, shift ? ModifierShift : 0);
        CObject* taker = list.DispatchEvent(tab);
        EXPECT_EQ(tab.Claimed, 1);
        return taker;
    }

    CObjectList list;
    CProbe* probes[3] = {};
};

TEST_F(Siblings, TabMovesForwardAndWrapsAround)
{
    Give(A());
    Tab();
    EXPECT_EQ(Focused(), "B");
    Tab();
    EXPECT_EQ(Focused(), "C");
    Tab();
    EXPECT_EQ(Focused(), "A"); // from the last back to the first
}

TEST_F(Siblings, ShiftTabMovesBackwardAndWrapsAround)
{
    Give(B());
    Tab(true);
    EXPECT_EQ(Focused(), "A");
    Tab(true);
    EXPECT_EQ(Focused(), "C");
    // The right-hand Shift counts as Shift too.
    TestEvent tab(DeviceKeyboard, KeyReleased, 0, 0, 0, KeyTab, ModifierShiftExtended);
    list.DispatchEvent(tab);
    EXPECT_EQ(Focused(), "B");
}

TEST_F(Siblings, TabSkipsADisabledSibling)
{
    B().SetEnabled(false);
    Give(A());
    Tab();
    EXPECT_EQ(Focused(), "C");
    Tab(true);
    EXPECT_EQ(Focused(), "A");
}

TEST_F(Siblings, TheOnlyFocusableObjectKeepsTheFocus)
{
    B().SetEnabled(false);
    C().SetEnabled(false);
    Give(A());
    A().requests.clear();
    Tab();
    EXPECT_EQ(Focused(), "A");
    // It gave the focus up and took it back, so it is drawn again.
    EXPECT_EQ(A().requests, (std::vector<int> { FocusLose, FocusForward }));
    EXPECT_TRUE(A().GetNeedsRedraw());
    Tab(true);
    EXPECT_EQ(Focused(), "A");
}

TEST_F(Siblings, TabIsOnlyTheReleaseOfAnUnclaimedTab)
{
    Give(A());
    TestEvent press(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyTab);
    list.DispatchEvent(press);
    EXPECT_EQ(Focused(), "A");
    TestEvent claimed(DeviceKeyboard, KeyReleased, 0, 0, 0, KeyTab);
    claimed.Claimed = 1;
    list.DispatchEvent(claimed);
    EXPECT_EQ(Focused(), "A");
    TestEvent other(DeviceKeyboard, KeyReleased, 0, 0, 0, KeyEnter);
    list.DispatchEvent(other);
    EXPECT_EQ(Focused(), "A");
}

TEST_F(Siblings, ADisabledObjectRefusesTheFocusButStillLosesIt)
{
    // Read as a description would disable it.
    CDescFile file;
    file.OpenText("Enabled 0\n", true);
    ASSERT_EQ(B().DescribeAll(DescRead, file), DescEnd);
    EXPECT_FALSE(B().Focus(FocusTake));
    EXPECT_FALSE(B().Focus(FocusForward));
    EXPECT_FALSE(B().Focus(FocusQuery));
    EXPECT_FALSE(B().GetHasFocus());
    B().SetFocus(true);
    EXPECT_FALSE(B().Focus(FocusLose));
    EXPECT_FALSE(B().GetHasFocus());
}

TEST_F(Siblings, QueryChangesNothing)
{
    A().Focus(FocusLose);
    A().Draw(); // without a surface it fails, but NeedsRedraw is cleared
    EXPECT_FALSE(A().GetNeedsRedraw());
    for (int request : { int(FocusQuery), int(FocusPastLast), int(FocusPastFirst), 7, -1 }) {
        SCOPED_TRACE(request);
        EXPECT_TRUE(A().CObject::Focus(request));
        EXPECT_FALSE(A().GetHasFocus());
        EXPECT_FALSE(A().GetNeedsRedraw());
    }
}

TEST_F(Siblings, ClickFocusesTheObjectUnderThePointer)
{
    Give(A());
    TestEvent click(DeviceMouse, PointerDown, 25, 5, ButtonLeft);
    EXPECT_EQ(list.DispatchEvent(click), &B());
    EXPECT_EQ(click.Claimed, 1);
    EXPECT_EQ(Focused(), "B");
    // Every child saw the click: the others lost the focus.
    EXPECT_EQ(A().eventsSeen, 1);
    EXPECT_EQ(C().eventsSeen, 1);
}

TEST_F(Siblings, ClickOnNoObjectLeavesTheFocusWhereItWas)
{
    Give(C());
    TestEvent click(DeviceMouse, PointerDown, 15, 5, ButtonLeft); // between A and B
    EXPECT_EQ(list.DispatchEvent(click), nullptr);
    EXPECT_EQ(click.Claimed, 0);
    EXPECT_EQ(Focused(), "C");
    // Alone, an object keeps the focus whatever a click outside it.
    TestEvent outside(DeviceMouse, PointerDown, 5, 5, ButtonLeft);
    EXPECT_EQ(C().HandleEvent(outside), nullptr);
    EXPECT_TRUE(C().GetHasFocus());
}

TEST_F(Siblings, ClickEdgesAndButtons)
{
    // The box is x .. x + w - 1: the pixel at x + w is outside.
    TestEvent lastPixel(DeviceMouse, PointerDown, 29, 9, ButtonLeft);
    EXPECT_EQ(list.DispatchEvent(lastPixel), &B());
    TestEvent pastEdge(DeviceMouse, PointerDown, 30, 5, ButtonLeft);
    EXPECT_EQ(list.DispatchEvent(pastEdge), nullptr);
    EXPECT_EQ(Focused(), "B");
    // A right click or a release is no focus click.
    TestEvent onA(DeviceMouse, PointerDown, 5, 5, ButtonLeft);
    EXPECT_EQ(list.DispatchEvent(onA), &A());
    EXPECT_EQ(Focused(), "A");
    TestEvent right(DeviceMouse, PointerDown, 25, 5, ButtonRight);
    EXPECT_EQ(list.DispatchEvent(right), nullptr);
    TestEvent release(DeviceMouse, PointerUp, 25, 5, ButtonLeft);
    EXPECT_EQ(list.DispatchEvent(release), nullptr);
    EXPECT_EQ(Focused(), "A");
}

TEST_F(Siblings, ClickOnADisabledObjectIsNotTaken)
{
    B().SetEnabled(false);
    TestEvent click(DeviceMouse, PointerDown, 25, 5, ButtonLeft);
    EXPECT_EQ(list.DispatchEvent(click), nullptr);
    EXPECT_EQ(click.Claimed, 0);
    EXPECT_EQ(Focused(), "");
}

TEST_F(Siblings, DispatchReachesEveryChildAndAnswersTheLastTaker)
{
    A().answerEveryEvent = true;
    C().answerEveryEvent = true;
    TestEvent click(DeviceMouse, PointerDown, 5, 5, ButtonLeft); // A claims it first
    EXPECT_EQ(list.DispatchEvent(click), &C());
    for (CProbe* probe : probes)
        EXPECT_EQ(probe->eventsSeen, 1);
    EXPECT_EQ(Focused(), "A");
}

TEST_F(Siblings, TabPastTheLastAndTheFirst)
{
    TestEvent tab(DeviceKeyboard, KeyReleased, 0, 0, 0, KeyTab);
    TestEvent shiftTab(DeviceKeyboard, KeyReleased, 0, 0, 0, KeyTab, ModifierShift);
    C().SetEnabled(false); // B is the last focusable child
    Give(B());
    EXPECT_TRUE(list.TabPastLast(tab));
    EXPECT_EQ(B().requests.back(), FocusPastLast);
    B().pastAnswer = false;
    EXPECT_FALSE(list.TabPastLast(tab)); // the child's answer
    EXPECT_FALSE(list.TabPastLast(shiftTab));
    EXPECT_FALSE(list.TabPastFirst(shiftTab)); // A, the first, does not have the focus
    B().Focus(FocusLose);
    Give(A());
    EXPECT_FALSE(list.TabPastLast(tab));
    EXPECT_TRUE(list.TabPastFirst(shiftTab));
    EXPECT_EQ(A().requests.back(), FocusPastFirst);
    TestEvent press(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyTab, ModifierShift);
    EXPECT_FALSE(list.TabPastFirst(press));
}

TEST_F(Siblings, FocusFirstAndLastSkipRefusingChildren)
{
    A().SetEnabled(false);
    EXPECT_TRUE(list.FocusFirst());
    EXPECT_EQ(Focused(), "B");
    list.UnfocusAll();
    EXPECT_EQ(Focused(), "");
    EXPECT_TRUE(list.FocusLast());
    EXPECT_EQ(Focused(), "C");
    B().SetEnabled(false);
    C().SetEnabled(false);
    list.UnfocusAll();
    EXPECT_FALSE(list.HasFocusable());
    EXPECT_FALSE(list.FocusFirst());
    EXPECT_FALSE(list.FocusLast());
    CObjectList empty;
    EXPECT_FALSE(empty.HasFocusable());
    EXPECT_FALSE(empty.FocusFirst());
}

TEST(ObjectEvents, TooltipWithoutAWindowIsHarmless)
{
    CProbe probe;
    probe.Place(nullptr, 0, 0, 10, 10);
    CDescFile file;
    file.OpenText("Description Saves the file\n", true);
    ASSERT_EQ(probe.DescribeAll(DescRead, file), DescEnd);
    TestEvent tip(DeviceTooltip, TooltipIdle, 5, 5);
    EXPECT_EQ(probe.HandleEvent(tip), nullptr); // no owner: no tooltip
    CScreen screen;
    probe.Attach(&screen);
    EXPECT_EQ(probe.GetScreen(), &screen);
    EXPECT_EQ(probe.HandleEvent(tip), nullptr); // a screen without a window shows none
    EXPECT_EQ(tip.Claimed, 0);
    EXPECT_FALSE(screen.ShowTooltip("text"));
}

} // namespace
