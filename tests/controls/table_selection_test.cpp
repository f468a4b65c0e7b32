// The table's input: pointer selection in every mode with Shift and Ctrl,
// double clicks, dragging a selection, the keyboard cursor and the view
// following it, border dragging between headers, and what the table leaves
// to others (unfocused keys, timers, header presses). Sequences of events
// are given as tables with the selection, current row and last action they
// should leave.

#include "controls/table.h"

#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "tests/object/object_test_support.h"
#include "window/event.h"
#include "window/input.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<uint32_t>;

class TableInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.Offscreen().CreateOffscreen(400, 400, 8));
        h = screen.Offscreen().CurrentFont()->LineHeight();
    }
    // A table at (10, 10), 300 wide, with a page of `page` rows and two
    // columns of 100 pixels holding `rows` rows each.
    void Build(uint32_t mode, uint32_t rows, int32_t page = 10)
    {
        ASSERT_TRUE(table.Create(&screen, 10, 10, 300, int16_t(page * (h + 2) + h + 8), 16));
        CStringList texts;
        for (uint32_t i = 1; i <= rows; ++i)
            ASSERT_TRUE(texts.Append(("r" + std::to_string(i)).c_str()));
        ASSERT_TRUE(table.AddColumn("A", 100, texts));
        ASSERT_TRUE(table.AddColumn("B", 100, texts));
        table.SetSelectionMode(mode);
    }
    // The middle of visible row k (counted from the first one shown).
    int32_t RowY(uint32_t k) const { return 10 + 2 + (h + 4) + int32_t(k - 1) * (h + 2) + h / 2; }
    int32_t HeaderY() const { return 10 + 2 + h / 2; }
    // Column c's middle.
    static int32_t ColumnX(uint32_t c) { return 12 + 100 * int32_t(c - 1) + 50; }

    CObject* Press(uint32_t row, uint8_t modifier = 0, uint32_t column = 1, int32_t dx = 0)
    {
        TestEvent event(DeviceMouse, PointerDown, ColumnX(column) + dx, RowY(row), ButtonLeft, 0, modifier);
        return table.HandleEvent(event);
    }
    CObject* Release(uint32_t row, uint32_t column = 1)
    {
        TestEvent event(DeviceMouse, PointerUp, ColumnX(column), RowY(row), ButtonLeft);
        return table.HandleEvent(event);
    }
    CObject* Click(uint32_t row, uint8_t modifier = 0, uint32_t column = 1)
    {
        Press(row, modifier, column);
        return Release(row, column);
    }
    CObject* MoveTo(int32_t x, int32_t y)
    {
        TestEvent event(DeviceMouse, PointerMove, x, y);
        return table.HandleEvent(event);
    }
    CObject* Key(uint8_t key, uint8_t modifier = 0)
    {
        TestEvent event(DeviceKeyboard, KeyPressed, 0, 0, 0, key, modifier);
        return table.HandleEvent(event);
    }
    Rows Selected() const
    {
        Rows rows;
        for (uint32_t r = 1; r <= table.GetRowCount(); ++r)
            if (table.IsRowSelected(r))
                rows.push_back(r);
        return rows;
    }

    CScreen screen;
    CTable table;
    int32_t h = 0;
};

// ---- Pointer selection in MultiRow mode ----

struct Step {
    uint32_t row;
    uint8_t modifier;
};

struct ClickCase {
    const char* name;
    std::vector<Step> clicks; // each a press and release in column 1
    Rows selected;
    uint32_t current;
    uint32_t anchor;
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class TableClicks : public TableInput, public ::testing::WithParamInterface<ClickCase> { };

TEST_P(TableClicks, SelectionCurrentAndAnchor)
{
    const ClickCase& c = GetParam();
    Build(CTable::MultiRow, 8);
    for (const Step& step : c.clicks) {
        // Apart from each other, so that no click counts as a double click.
        MoveTo(300, 300);
        Press(step.row, step.modifier);
        Release(step.row);
    }
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(table.GetCurrentRow(), c.current);
    EXPECT_EQ(table.GetAnchorRow(), c.anchor);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableClicks,
    ::testing::Values(ClickCase { "plain", { { 3, 0 } }, { 3 }, 3, 3 },
        ClickCase { "plain-replaces", { { 3, 0 }, { 5, 0 } }, { 5 }, 5, 5 },
        ClickCase { "shift-range", { { 3, 0 }, { 6, ModifierShift } }, { 3, 4, 5, 6 }, 6, 3 },
        ClickCase { "shift-range-upwards", { { 6, 0 }, { 2, ModifierShift } }, { 2, 3, 4, 5, 6 }, 2, 6 },
        // Control+click toggles the row and puts the cursor on it, as
        // desktop lists do.
        ClickCase { "ctrl-inside-range", { { 3, 0 }, { 6, ModifierShift }, { 4, ModifierControl } },
            { 3, 5, 6 }, 4, 4 },
        ClickCase { "ctrl-only-selected", { { 3, 0 }, { 3, ModifierControl } }, {}, 3, 3 },
        ClickCase { "ctrl-deselects-where-it-clicks",
            { { 1, 0 }, { 5, ModifierControl }, { 1, ModifierControl } }, { 5 }, 1, 1 },
        ClickCase { "ctrl-twice-on-one-row",
            { { 2, 0 }, { 7, ModifierControl }, { 3, ModifierControl }, { 3, ModifierControl } }, { 2, 7 }, 3,
            3 },
        ClickCase { "ctrl-adds-and-moves-the-cursor", { { 2, 0 }, { 6, ModifierControl } }, { 2, 6 }, 6, 6 },
        // No anchor yet: the range runs from the first row.
        ClickCase { "shift-without-anchor", { { 4, ModifierShift } }, { 1, 2, 3, 4 }, 4, 1 },
        ClickCase { "shift-ctrl-adds-range",
            { { 7, 0 }, { 2, ModifierControl }, { 4, ModifierShift | ModifierControl } }, { 2, 3, 4, 7 }, 4,
            2 },
        ClickCase {
            "right-shift-and-ctrl-bits", { { 3, 0 }, { 5, ModifierShiftExtended } }, { 3, 4, 5 }, 5, 3 },
        // Empty space below the rows: nothing selected, no cursor row.
        ClickCase { "below-the-last-row", { { 4, 0 }, { 9, 0 } }, {}, 0, 0 }),
    [](const ::testing::TestParamInfo<ClickCase>& testInfo) {
        std::string name = testInfo.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

TEST_F(TableInput, PressFocusesClaimsAndChoosesTheRow)
{
    Build(CTable::MultiRow, 8);
    TestEvent press(DeviceMouse, PointerDown, ColumnX(2), RowY(3), ButtonLeft);
    EXPECT_EQ(table.HandleEvent(press), &table);
    EXPECT_TRUE(press.Claimed);
    EXPECT_TRUE(table.GetHasFocus());
    EXPECT_TRUE(table.IsButtonHeld());
    EXPECT_EQ(table.GetLastAction(), CTable::RowChosen);
    EXPECT_TRUE(table.GetColumn(2)->IsSelected(3));
    Release(3);
    EXPECT_FALSE(table.IsButtonHeld());
    EXPECT_EQ(table.GetLastAction(), CTable::ActionNone);
}

// Press in row 2, drag down to row 5 and back up to row 1.
TEST_F(TableInput, DraggingFollowsTheRangeFromTheAnchor)
{
    Build(CTable::MultiRow, 8);
    Press(2);
    struct Expect {
        uint32_t row;
        Rows selected;
    };
    const std::vector<Expect> path
        = { { 3, { 2, 3 } }, { 5, { 2, 3, 4, 5 } }, { 4, { 2, 3, 4 } }, { 1, { 1, 2 } } };
    for (const Expect& e : path) {
        MoveTo(ColumnX(1), RowY(e.row));
        EXPECT_EQ(table.GetLastAction(), CTable::RowsDragged) << "row " << e.row;
        EXPECT_EQ(Selected(), e.selected) << "row " << e.row;
        EXPECT_EQ(table.GetCurrentRow(), e.row);
    }
    // Within the same row nothing changes.
    MoveTo(ColumnX(1) + 3, RowY(1) + 1);
    EXPECT_EQ(table.GetLastAction(), CTable::ActionNone);
    Release(1);
    MoveTo(ColumnX(1), RowY(6));
    EXPECT_EQ(Selected(), (Rows { 1, 2 }));
}

TEST_F(TableInput, LosingTheWindowFocusEndsTheDrag)
{
    Build(CTable::MultiRow, 8);
    Press(2);
    TestEvent lost(DeviceWindow, WindowFocusLost);
    table.HandleEvent(lost);
    MoveTo(ColumnX(1), RowY(5));
    EXPECT_EQ(Selected(), (Rows { 2 }));
}

struct DoubleCase {
    const char* name;
    uint32_t mode;
    int32_t moveBetween; // pixels right between the two presses; 0: none
    bool selectFirst; // select the clicked item before the second press
    uint8_t second; // action of the second press
};

void PrintTo(const DoubleCase& c, std::ostream* out) { *out << c.name; }

class TableDoubleClick : public TableInput, public ::testing::WithParamInterface<DoubleCase> { };

TEST_P(TableDoubleClick, SecondPress)
{
    const DoubleCase& c = GetParam();
    Build(c.mode, 8);
    Press(3, 0, 2);
    const bool cells = c.mode == CTable::SingleCell || c.mode == CTable::MultiCell;
    EXPECT_EQ(table.GetLastAction(), cells ? CTable::CellChosen : CTable::RowChosen);
    Release(3, 2);
    if (c.moveBetween)
        MoveTo(ColumnX(2) + c.moveBetween, RowY(3));
    if (!c.selectFirst) {
        table.ClearSelection();
        // A click on another column's cell is no activation of this one.
    }
    Press(3, 0, 2, c.moveBetween);
    EXPECT_EQ(table.GetLastAction(), c.second);
    // A third press at the same place counts again.
    Release(3, 2);
    Press(3, 0, 2, c.moveBetween);
    EXPECT_EQ(table.GetLastAction(), cells ? CTable::CellActivated : CTable::RowActivated);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableDoubleClick,
    ::testing::Values(DoubleCase { "rows", CTable::MultiRow, 0, true, CTable::RowActivated },
        DoubleCase { "rows-4-pixels-away", CTable::MultiRow, 4, true, CTable::RowActivated },
        DoubleCase { "rows-5-pixels-away", CTable::MultiRow, 5, true, CTable::RowChosen },
        // The row was deselected meanwhile: the second press reports nothing.
        DoubleCase { "rows-unselected", CTable::MultiRow, 0, false, CTable::ActionNone },
        DoubleCase { "single-row", CTable::SingleRow, 0, true, CTable::RowActivated },
        DoubleCase { "cells", CTable::SingleCell, 0, true, CTable::CellActivated },
        DoubleCase { "cells-unselected", CTable::SingleCell, 0, false, CTable::CellChosen },
        DoubleCase { "cells-moved", CTable::MultiCell, 5, true, CTable::CellChosen }),
    [](const ::testing::TestParamInfo<DoubleCase>& testInfo) {
        std::string name = testInfo.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

// ---- Other modes ----

TEST_F(TableInput, SingleRowKeepsOneRow)
{
    Build(CTable::SingleRow, 8);
    Click(2);
    MoveTo(300, 300);
    Click(5, ModifierShift); // modifiers do not extend in this mode
    EXPECT_EQ(Selected(), (Rows { 5 }));
    EXPECT_EQ(table.GetCurrentRow(), 5u);
    EXPECT_EQ(table.GetAnchorRow(), 5u);
}

TEST_F(TableInput, CellModes)
{
    Build(CTable::MultiCell, 8);
    Click(2, 0, 1);
    MoveTo(300, 300);
    Click(4, ModifierShift, 2);
    MoveTo(300, 300);
    Click(5, ModifierShift, 2);
    uint32_t column = 0, row = 0;
    ASSERT_TRUE(table.GetNthSelectedCell(1, column, row));
    EXPECT_EQ(column, 1u);
    EXPECT_EQ(row, 2u);
    EXPECT_STREQ(table.GetSelectedCellText(2), "r4");
    EXPECT_STREQ(table.GetSelectedCellText(3), "r5");
    EXPECT_EQ(table.GetSelectedCellText(4), nullptr);
    EXPECT_EQ(table.GetCurrentRow(), 5u);
    EXPECT_FALSE(table.IsRowSelected(4)); // a cell, not the row
    // Without Shift the selection becomes the one cell.
    MoveTo(300, 300);
    Click(1, 0, 2);
    EXPECT_STREQ(table.GetSelectedCellText(1), "r1");
    EXPECT_EQ(table.GetSelectedCellText(2), nullptr);

    // SingleCell: Shift does not add.
    table.SetSelectionMode(CTable::SingleCell);
    MoveTo(300, 300);
    Click(3, ModifierShift, 1);
    EXPECT_STREQ(table.GetSelectedCellText(1), "r3");
    EXPECT_EQ(table.GetSelectedCellText(2), nullptr);
    // Beside the columns: no cell, the selection is cleared.
    TestEvent beside(DeviceMouse, PointerDown, 12 + 250, RowY(2), ButtonLeft);
    EXPECT_EQ(table.HandleEvent(beside), &table);
    EXPECT_EQ(table.GetLastAction(), CTable::ActionNone);
    EXPECT_EQ(table.GetSelectedCellText(1), nullptr);
}

TEST_F(TableInput, NoSelectionIgnoresPressesUnlessFocused)
{
    Build(CTable::NoSelection, 30);
    TestEvent press(DeviceMouse, PointerDown, ColumnX(1), RowY(2), ButtonLeft);
    EXPECT_EQ(table.HandleEvent(press), nullptr);
    EXPECT_FALSE(press.Claimed);
    EXPECT_TRUE(Selected().empty());
    ASSERT_TRUE(table.Focus(FocusTake));
    // Down scrolls the view by a row; nothing is selected.
    EXPECT_EQ(Key(KeyArrowDown), nullptr);
    EXPECT_EQ(table.GetScrollBar().GetValue(), 1u);
    EXPECT_EQ(table.GetColumn(2)->GetFirstVisible(), 2u);
    Key(KeyEnd);
    EXPECT_EQ(table.GetScrollBar().GetValue(), 20u);
    EXPECT_EQ(table.GetColumn(1)->GetFirstVisible(), 21u);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(table.GetCurrentRow(), 0u);
}

// ---- Keyboard ----

struct KeyStep {
    uint8_t key;
    uint8_t modifier;
};

struct KeyCase {
    const char* name;
    uint32_t mode;
    uint32_t rows;
    uint32_t startRow; // SetCurrentRow before the keys; 0: none
    std::vector<KeyStep> keys;
    Rows selected;
    uint32_t current;
    uint32_t scroll; // scroll position afterwards (page of 10)
    bool lastAnswered; // the last key's result was the table
    uint8_t lastAction;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class TableKeys : public TableInput, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(TableKeys, CursorSelectionAndView)
{
    const KeyCase& c = GetParam();
    Build(c.mode, c.rows);
    ASSERT_TRUE(table.Focus(FocusTake));
    if (c.startRow) {
        table.SetCurrentRow(c.startRow);
        table.ClearSelection();
        table.SelectRow(c.startRow);
        table.EnsureVisible();
    }
    CObject* answer = nullptr;
    for (const KeyStep& step : c.keys)
        answer = Key(step.key, step.modifier);
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(table.GetCurrentRow(), c.current);
    EXPECT_EQ(table.GetScrollBar().GetValue(), c.scroll);
    EXPECT_EQ(table.GetColumn(1)->GetFirstVisible(), c.scroll + 1);
    EXPECT_EQ(answer == &table, c.lastAnswered);
    EXPECT_EQ(table.GetLastAction(), c.lastAction);
}

const Rows All30 = [] {
    Rows rows;
    for (uint32_t r = 1; r <= 30; ++r)
        rows.push_back(r);
    return rows;
}();

INSTANTIATE_TEST_SUITE_P(Cases, TableKeys,
    ::testing::Values(KeyCase { "single-down", CTable::SingleRow, 30, 3, { { KeyArrowDown, 0 } }, { 4 }, 4, 0,
                          true, CTable::RowChosen },
        KeyCase { "single-down-from-none", CTable::SingleRow, 30, 0, { { KeyArrowDown, 0 } }, { 1 }, 1, 0,
            true, CTable::RowChosen },
        // Down on the last row: nothing changes.
        KeyCase { "single-down-at-end", CTable::SingleRow, 30, 30, { { KeyArrowDown, 0 } }, { 30 }, 30, 20,
            false, CTable::ActionNone },
        KeyCase { "single-up-at-top", CTable::SingleRow, 30, 1, { { KeyArrowUp, 0 } }, { 1 }, 1, 0, false,
            CTable::ActionNone },
        KeyCase { "single-end", CTable::SingleRow, 30, 2, { { KeyEnd, 0 } }, { 30 }, 30, 20, true,
            CTable::RowChosen },
        KeyCase { "single-home", CTable::SingleRow, 30, 25, { { KeyHome, 0 } }, { 1 }, 1, 0, true,
            CTable::RowChosen },
        KeyCase { "single-page-up-near-top", CTable::SingleRow, 30, 4, { { KeyPageUp, 0 } }, { 1 }, 1, 0,
            true, CTable::RowChosen },
        KeyCase { "single-page-down", CTable::SingleRow, 30, 4, { { KeyPageDown, 0 } }, { 14 }, 14, 4, true,
            CTable::RowChosen },
        KeyCase { "single-page-down-stops-at-end", CTable::SingleRow, 30, 25, { { KeyPageDown, 0 } }, { 30 },
            30, 20, true, CTable::RowChosen },
        // The view follows: the new row becomes the last one shown ...
        KeyCase { "single-down-past-page", CTable::SingleRow, 30, 10, { { KeyArrowDown, 0 } }, { 11 }, 11, 1,
            true, CTable::RowChosen },
        // ... or the first one.
        KeyCase { "single-up-above-view", CTable::SingleRow, 30, 30, { { KeyPageUp, 0 }, { KeyPageUp, 0 } },
            { 10 }, 10, 9, true, CTable::RowChosen },
        KeyCase { "single-enter", CTable::SingleRow, 30, 3, { { KeyEnter, 0 } }, { 3 }, 3, 0, true,
            CTable::RowActivated },
        KeyCase { "multi-down", CTable::MultiRow, 30, 3, { { KeyArrowDown, 0 } }, { 4 }, 4, 0, true,
            CTable::RowChosen },
        KeyCase { "multi-shift-down-twice", CTable::MultiRow, 30, 3,
            { { KeyArrowDown, ModifierShift }, { KeyArrowDown, ModifierShift } }, { 3, 4, 5 }, 5, 0, true,
            CTable::RowChosen },
        KeyCase { "multi-shift-down-and-back", CTable::MultiRow, 30, 3,
            { { KeyArrowDown, ModifierShift }, { KeyArrowDown, ModifierShift },
                { KeyArrowUp, ModifierShift } },
            { 3, 4 }, 4, 0, true, CTable::RowChosen },
        KeyCase { "multi-ctrl-moves-the-cursor-row", CTable::MultiRow, 30, 3,
            { { KeyArrowDown, ModifierControl } }, { 4 }, 4, 0, true, CTable::RowChosen },
        KeyCase { "multi-home-then-shift-end", CTable::MultiRow, 30, 0,
            { { KeyHome, 0 }, { KeyEnd, ModifierShift } }, All30, 30, 20, true, CTable::RowChosen },
        KeyCase { "multi-shift-ctrl-adds", CTable::MultiRow, 30, 3,
            { { KeyArrowDown, ModifierShift | ModifierControl },
                { KeyArrowDown, ModifierShift | ModifierControl } },
            { 3, 4, 5 }, 5, 0, true, CTable::RowChosen },
        KeyCase { "multi-other-key", CTable::MultiRow, 30, 3, { { 'a', 0 } }, { 3 }, 3, 0, false,
            CTable::ActionNone },
        KeyCase { "multi-enter", CTable::MultiRow, 30, 3, { { KeyEnter, 0 } }, { 3 }, 3, 0, true,
            CTable::RowActivated },
        KeyCase { "cells-ignore-keys", CTable::SingleCell, 30, 3, { { KeyArrowDown, 0 } }, { 3 }, 3, 0, false,
            CTable::ActionNone }),
    [](const ::testing::TestParamInfo<KeyCase>& testInfo) {
        std::string name = testInfo.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

TEST_F(TableInput, MultiRowCtrlKeysKeepOtherSelectedRows)
{
    Build(CTable::MultiRow, 30);
    ASSERT_TRUE(table.Focus(FocusTake));
    Click(2);
    MoveTo(300, 300);
    Click(6, ModifierControl); // rows 2 and 6; the cursor goes to 6
    Key(KeyArrowUp, ModifierControl);
    EXPECT_EQ(Selected(), (Rows { 2, 5 }));
    EXPECT_EQ(table.GetCurrentRow(), 5u);
    EXPECT_EQ(table.GetAnchorRow(), 5u);
}

TEST_F(TableInput, EmptyTableKeysSelectNothing)
{
    Build(CTable::SingleRow, 0);
    ASSERT_TRUE(table.Focus(FocusTake));
    for (uint8_t key : { KeyHome, KeyEnd, KeyPageUp, KeyPageDown, KeyArrowDown, KeyArrowUp })
        Key(key);
    EXPECT_EQ(table.GetCurrentRow(), 0u);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(TableInput, EventsTheTableLeavesAlone)
{
    Build(CTable::MultiRow, 30);
    // Unfocused: keys are not the table's.
    EXPECT_EQ(Key(KeyArrowDown), nullptr);
    EXPECT_EQ(table.GetCurrentRow(), 0u);
    // Timers and tooltips are never handled, focused or not.
    ASSERT_TRUE(table.Focus(FocusTake));
    TestEvent timer(DeviceTimer, TimerFired, ColumnX(1), RowY(1));
    EXPECT_EQ(table.HandleEvent(timer), nullptr);
    TestEvent tooltip(DeviceTooltip, TooltipIdle, ColumnX(1), RowY(1));
    EXPECT_EQ(table.HandleEvent(tooltip), nullptr);
    EXPECT_EQ(table.GetLastAction(), CTable::ActionNone);
}

// ---- Scroll bar through the pointer ----

TEST_F(TableInput, PressOnTheDownArrowScrollsTheColumns)
{
    Build(CTable::MultiRow, 30);
    const CScrollBar& bar = table.GetScrollBar();
    const int32_t arrowX = bar.GetX() + 8;
    const int32_t arrowY = bar.GetY() + bar.GetHeight() - 8;
    TestEvent press(DeviceMouse, PointerDown, arrowX, arrowY, ButtonLeft);
    EXPECT_EQ(table.HandleEvent(press), &table);
    TestEvent release(DeviceMouse, PointerUp, arrowX, arrowY, ButtonLeft);
    table.HandleEvent(release);
    EXPECT_EQ(bar.GetValue(), 1u);
    EXPECT_EQ(table.GetColumn(1)->GetFirstVisible(), 2u);
    EXPECT_TRUE(Selected().empty());
    // Rows under the pointer count from the first one shown.
    Click(1);
    EXPECT_EQ(Selected(), (Rows { 2 }));
}

// The table hands timer events to its scroll bar: a held arrow goes on
// stepping and a held press on the track goes on paging until the thumb
// reaches the pointer.
TEST_F(TableInput, HeldArrowAndTrackRepeatThroughTheTimers)
{
    Build(CTable::MultiRow, 60);
    const CScrollBar& bar = table.GetScrollBar();
    const int32_t arrowX = bar.GetX() + 8;
    const int32_t arrowY = bar.GetY() + bar.GetHeight() - 8;
    TestEvent press(DeviceMouse, PointerDown, arrowX, arrowY, ButtonLeft);
    table.HandleEvent(press);
    ASSERT_EQ(bar.GetValue(), 1u);
    ASSERT_NE(bar.GetForwardTimerId(), 0u);
    for (int i = 0; i < 12; ++i) {
        TestEvent tick(DeviceTimer, TimerFired, arrowX, arrowY, ButtonLeft);
        tick.ID = bar.GetForwardTimerId();
        EXPECT_EQ(table.HandleEvent(tick), &table);
    }
    EXPECT_EQ(bar.GetValue(), 13u);
    EXPECT_EQ(table.GetColumn(1)->GetFirstVisible(), 14u);
    TestEvent release(DeviceMouse, PointerUp, arrowX, arrowY, ButtonLeft);
    table.HandleEvent(release);
    EXPECT_TRUE(Selected().empty());

    // The track just above the down arrow: pages down until the thumb is
    // there, then stays.
    const int32_t trackY = arrowY - 16 - 2;
    TestEvent trackPress(DeviceMouse, PointerDown, arrowX, trackY, ButtonLeft);
    table.HandleEvent(trackPress);
    const uint32_t afterFirstPage = bar.GetValue();
    EXPECT_EQ(afterFirstPage, 13u + bar.GetPartial());
    for (int i = 0; i < 20; ++i) {
        TestEvent tick(DeviceTimer, TimerFired, arrowX, trackY, ButtonLeft);
        tick.ID = bar.GetSlide().GetTimerId();
        table.HandleEvent(tick);
    }
    EXPECT_EQ(bar.GetValue(), bar.GetTotal());
    EXPECT_EQ(table.GetColumn(1)->GetFirstVisible(), bar.GetTotal() + 1);
}

// ---- Headers and border dragging ----

TEST_F(TableInput, HeaderPressIsClaimedBeforeTheHeader)
{
    Build(CTable::MultiRow, 8);
    TestEvent press(DeviceMouse, PointerDown, ColumnX(1), HeaderY(), ButtonLeft);
    table.HandleEvent(press);
    EXPECT_TRUE(press.Claimed);
    EXPECT_TRUE(table.GetHasFocus());
    EXPECT_FALSE(table.GetColumn(1)->IsHeaderPressed());
    EXPECT_FALSE(table.IsResizing());
    TestEvent release(DeviceMouse, PointerUp, ColumnX(1), HeaderY(), ButtonLeft);
    table.HandleEvent(release);
    EXPECT_NE(table.GetLastAction(), CTable::HeaderClicked);
    EXPECT_TRUE(Selected().empty());
}

struct DragCase {
    const char* name;
    int32_t pressX; // from the inner border at x 112
    std::vector<int32_t> moves; // pointer x, each from the border
    bool releaseInside;
    bool resized; // the drag ended with new widths
    int16_t leftWidth, rightWidth;
    uint8_t lastAction;
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class TableBorderDrag : public TableInput, public ::testing::WithParamInterface<DragCase> { };

TEST_P(TableBorderDrag, WidthsAfterTheDrag)
{
    const DragCase& c = GetParam();
    Build(CTable::MultiRow, 8);
    const int32_t border = 112;
    ASSERT_EQ(table.GetColumn(2)->GetX(), border);
    EXPECT_TRUE(table.OnColumnBorder(border + c.pressX, HeaderY()));
    TestEvent press(DeviceMouse, PointerDown, border + c.pressX, HeaderY(), ButtonLeft);
    EXPECT_EQ(table.HandleEvent(press), &table);
    EXPECT_TRUE(table.IsResizing());
    for (int32_t dx : c.moves)
        MoveTo(border + dx, HeaderY());
    if (c.releaseInside) {
        const int32_t last = c.moves.empty() ? c.pressX : c.moves.back();
        TestEvent release(DeviceMouse, PointerUp, border + last, HeaderY(), ButtonLeft);
        EXPECT_EQ(table.HandleEvent(release), &table);
    }
    EXPECT_EQ(table.GetLastAction(), c.lastAction);
    EXPECT_NE(table.IsResizing(), c.resized);
    EXPECT_EQ(table.GetColumn(1)->GetWidth(), c.leftWidth);
    EXPECT_EQ(table.GetColumn(2)->GetWidth(), c.rightWidth);
    // The outer edges stay.
    EXPECT_EQ(table.GetColumn(1)->GetX(), 12);
    EXPECT_EQ(table.GetColumn(2)->GetX() + table.GetColumn(2)->GetWidth(), 212);
    EXPECT_EQ(table.GetColumn(2)->GetHeader()->GetX(), table.GetColumn(2)->GetX());
    EXPECT_EQ(table.GetColumn(1)->GetHeader()->GetWidth(), c.leftWidth);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableBorderDrag,
    ::testing::Values(DragCase { "right", -1, { 10, 30 }, true, true, 130, 70, CTable::ColumnResized },
        DragCase { "left", 1, { -40 }, true, true, 60, 140, CTable::ColumnResized },
        // Never closer than 10 pixels to either outer edge.
        DragCase { "stops-left", 0, { -95 }, true, true, 10, 190, CTable::ColumnResized },
        DragCase { "stops-right", 0, { 95 }, true, true, 190, 10, CTable::ColumnResized },
        // Leaving the table ends the drag where it was last tracked, without
        // an action; the release outside is never seen as one.
        DragCase { "left-the-table", -2, { 20, 400 }, false, true, 120, 80, CTable::ActionNone },
        // Still held: the widths wait for the release.
        DragCase { "held", -3, { 25 }, false, false, 100, 100, CTable::ActionNone }),
    [](const ::testing::TestParamInfo<DragCase>& testInfo) {
        std::string name = testInfo.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

TEST_F(TableInput, BorderGripAndResizableFlag)
{
    Build(CTable::MultiRow, 8);
    // The grip box reaches 6 pixels left of the border, but the walk stops
    // at a column starting 4 or more pixels right of the pointer: 3 pixels
    // left and 2 right, in the header strip only.
    EXPECT_FALSE(table.OnColumnBorder(112 - 4, HeaderY()));
    EXPECT_TRUE(table.OnColumnBorder(112 - 3, HeaderY()));
    EXPECT_TRUE(table.OnColumnBorder(112 + 1, HeaderY()));
    EXPECT_FALSE(table.OnColumnBorder(112 + 2, HeaderY()));
    EXPECT_FALSE(table.OnColumnBorder(112, RowY(1)));
    table.SetResizable(false);
    TestEvent press(DeviceMouse, PointerDown, 112, HeaderY(), ButtonLeft);
    table.HandleEvent(press);
    EXPECT_FALSE(table.IsResizing());
}

// A header is pressed only some other way than by a click: Space while it
// has the focus. The pointer release that ends such a press is reported.
TEST_F(TableInput, HeaderReleasedAfterSpaceIsReported)
{
    Build(CTable::MultiRow, 8);
    TestEvent press(DeviceMouse, PointerDown, ColumnX(2), HeaderY(), ButtonLeft);
    table.HandleEvent(press);
    CButton* header = table.GetColumn(2)->GetHeader();
    ASSERT_TRUE(header->Focus(FocusTake));
    EXPECT_EQ(Key(KeySpace), &table);
    EXPECT_TRUE(table.GetColumn(2)->IsHeaderPressed());
    EXPECT_EQ(table.GetLastAction(), CTable::ActionNone);
    TestEvent release(DeviceMouse, PointerUp, ColumnX(2), HeaderY(), ButtonLeft);
    EXPECT_EQ(table.HandleEvent(release), &table);
    EXPECT_EQ(table.GetLastAction(), CTable::HeaderClicked);
    EXPECT_FALSE(table.GetColumn(2)->IsHeaderPressed());
}

// Headers an owner makes clickable are pressed by the pointer like buttons:
// a release over the pressed one reports it and its column, a release away
// from it reports nothing, and a press on a border still drags the border.
TEST_F(TableInput, ClickableHeadersReportTheirColumn)
{
    Build(CTable::MultiRow, 8);
    table.SetHeadersClickable(true);
    struct Case {
        int32_t pressX, releaseX;
        bool clicked;
        uint32_t column;
    };
    const Case cases[] = {
        { ColumnX(2), ColumnX(2), true, 2 }, { ColumnX(1), ColumnX(1), true, 1 },
        { ColumnX(2), ColumnX(1), false, 1 }, // let go over another header
    };
    for (const Case& c : cases) {
        TestEvent press(DeviceMouse, PointerDown, c.pressX, HeaderY(), ButtonLeft);
        table.HandleEvent(press);
        EXPECT_FALSE(table.IsResizing());
        TestEvent release(DeviceMouse, PointerUp, c.releaseX, HeaderY(), ButtonLeft);
        table.HandleEvent(release);
        EXPECT_EQ(table.GetLastAction() == CTable::HeaderClicked, c.clicked) << c.pressX << " " << c.releaseX;
        EXPECT_EQ(table.GetClickedColumn(), c.column);
    }
    TestEvent onBorder(DeviceMouse, PointerDown, 112, HeaderY(), ButtonLeft);
    table.HandleEvent(onBorder);
    EXPECT_TRUE(table.IsResizing());
    EXPECT_TRUE(Selected().empty());
}

// While dragging, the two headers are outlined as they will be and the
// border line runs down the columns.
TEST_F(TableInput, DragDrawsTheBorderWhereItWillBe)
{
    Build(CTable::MultiRow, 3);
    TestEvent press(DeviceMouse, PointerDown, 112, HeaderY(), ButtonLeft);
    table.HandleEvent(press);
    MoveTo(150, HeaderY());
    ASSERT_EQ(table.GetResizeX(), 150);
    ASSERT_TRUE(table.Draw());
    const uint32_t light = StandardColorValue(CurrentBevel->Light());
    const CSurface& surface = screen.Offscreen();
    auto at = [&](int32_t x, int32_t y) { return surface.GetPixels().Row(y)[x]; };
    for (int32_t y : { RowY(1), RowY(5), 10 + table.GetHeight() - 3 })
        EXPECT_EQ(at(150, y), light) << "y " << y;
    EXPECT_EQ(at(130, 12), light); // top of the left header's box
    EXPECT_EQ(at(180, 12), light); // top of the right one's
    EXPECT_NE(at(130, RowY(5)), light);
}

TEST_F(TableInput, ClearingColumnsEndsADrag)
{
    Build(CTable::MultiRow, 8);
    TestEvent press(DeviceMouse, PointerDown, 112, HeaderY(), ButtonLeft);
    table.HandleEvent(press);
    ASSERT_TRUE(table.IsResizing());
    table.ClearColumns();
    EXPECT_FALSE(table.IsResizing());
    EXPECT_TRUE(table.Draw());
}

} // namespace
