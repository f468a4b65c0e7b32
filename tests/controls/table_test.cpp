// The table's columns, rows and drawing: column fitting (the narrowing of
// the rightmost wide column, a table too narrow for its scroll bar), the
// scroll bar's range, drawing over an off-screen surface (header buttons,
// inverted selected rows, cell texts cut at their boxes, grid lines that
// stop at a column's last row, the scroll bar), rebuilding on attachment,
// and the description: write, read, write gives the same text; value lines.

#include "controls/table.h"

#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/heap.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "object/registry.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Texts = std::vector<std::string>;

void Fill(CStringList& list, const Texts& texts)
{
    list.Clear();
    for (const std::string& text : texts)
        ASSERT_TRUE(list.Append(text.c_str()));
}

Texts Numbered(uint32_t count, const std::string& prefix = "row ")
{
    Texts texts;
    for (uint32_t i = 1; i <= count; ++i)
        texts.push_back(prefix + std::to_string(i));
    return texts;
}

uint32_t Color(uint16_t number) { return StandardColorValue(number); }

// A screen without a window: its off-screen surface is what the table and
// its parts draw into.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.Offscreen().CreateOffscreen(400, 300, 8));
        FillPaper(screen.Offscreen());
        h = screen.Offscreen().CurrentFont()->LineHeight();
        ASSERT_GT(h, 0);
    }
    // A table whose page holds exactly `page` rows.
    int16_t HeightForPage(int32_t page) const { return int16_t(page * (h + 2) + h + 8); }

    bool Add(CTable& table, const char* title, int16_t width, const Texts& texts)
    {
        CStringList rows;
        Fill(rows, texts);
        return table.AddColumn(title, width, rows);
    }

    CScreen screen;
    int32_t h = 0;
};

// ---- Columns and fitting ----

TEST_F(TableTest, EmptyTableHasNoRowsAndNoScrollBar)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(5)));
    EXPECT_EQ(table.GetRowCount(), 0u);
    EXPECT_FALSE(table.IsRowSelected(1));
    EXPECT_FALSE(table.IsScrollBarShown());
    EXPECT_EQ(table.GetScrollBar().GetPartial(), 5u);
}

TEST_F(TableTest, ColumnsOfDifferentLengths)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(8)));
    ASSERT_TRUE(Add(table, "A", 50, Numbered(5)));
    ASSERT_TRUE(Add(table, "B", 50, Numbered(2)));
    EXPECT_EQ(table.GetRowCount(), 5u);
    table.SelectRow(4);
    EXPECT_TRUE(table.GetColumn(1)->IsSelected(4));
    EXPECT_FALSE(table.GetColumn(2)->IsSelected(4)); // beyond its end: untouched
    EXPECT_EQ(table.GetColumn(2)->GetSelectedCount(), 0u);
    EXPECT_EQ(table.GetColumn(2)->GetRowText(3), nullptr);
    EXPECT_STREQ(table.GetColumn(2)->GetRowText(2), "row 2");
}

TEST_F(TableTest, ScrollBarShowsWhenRowsExceedThePage)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(6)));
    ASSERT_TRUE(Add(table, "A", 80, Numbered(6)));
    EXPECT_FALSE(table.IsScrollBarShown());
    EXPECT_EQ(table.GetScrollBar().GetTotal(), 0u);
    table.ClearColumns();
    ASSERT_TRUE(Add(table, "A", 80, Numbered(7)));
    EXPECT_TRUE(table.IsScrollBarShown());
    EXPECT_EQ(table.GetScrollBar().GetTotal(), 1u);
}

TEST_F(TableTest, ColumnWithoutRowsIsNotAnAllocationFailure)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(6)));
    ASSERT_TRUE(Add(table, "Empty", 80, {}));
    EXPECT_EQ(table.GetColumn(1)->GetRowCount(), 0u);
    EXPECT_EQ(table.GetNthSelectedRow(1), 0u);
}

TEST_F(TableTest, ShrinkingRowsWhileScrolledPullsTheViewBack)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(4)));
    ASSERT_TRUE(Add(table, "A", 80, Numbered(20)));
    table.ScrollTo(15);
    EXPECT_EQ(table.GetColumn(1)->GetFirstVisible(), 15u);
    table.ClearColumns();
    ASSERT_TRUE(Add(table, "A", 80, Numbered(3)));
    EXPECT_EQ(table.GetScrollBar().GetValue(), 0u);
    EXPECT_EQ(table.GetColumn(1)->GetFirstVisible(), 1u);
    screen.Offscreen().SetColor(0);
    EXPECT_TRUE(table.Draw());
}

// One AddColumn after columns of the given widths.
struct FitCase {
    const char* name;
    int16_t tableWidth;
    int16_t scrollBarWidth;
    std::vector<int16_t> existing; // widths, each asked for with 3 rows
    int16_t requested;
    uint32_t rows; // of the new column
    bool accepted;
    std::vector<std::pair<int16_t, int16_t>> layout; // offset, width of every column afterwards
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class TableFit : public TableTest, public ::testing::WithParamInterface<FitCase> { };

TEST_P(TableFit, OffsetsAndWidths)
{
    const FitCase& c = GetParam();
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 20, 10, c.tableWidth, HeightForPage(10), c.scrollBarWidth));
    for (int16_t width : c.existing)
        ASSERT_TRUE(Add(table, "old", width, Numbered(3)));
    EXPECT_EQ(Add(table, "new", c.requested, Numbered(c.rows)), c.accepted);
    ASSERT_EQ(table.GetColumnCount(), c.layout.size());
    for (uint32_t i = 0; i < c.layout.size(); ++i) {
        const CTableColumn* column = table.GetColumn(i + 1);
        EXPECT_EQ(column->GetX() - 20, c.layout[i].first) << "column " << i + 1;
        EXPECT_EQ(column->GetWidth(), c.layout[i].second) << "column " << i + 1;
        // The header follows the column.
        ASSERT_NE(column->GetHeader(), nullptr);
        EXPECT_EQ(column->GetHeader()->GetX(), column->GetX());
        EXPECT_EQ(column->GetHeader()->GetWidth(), column->GetWidth());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TableFit,
    ::testing::Values(
        // The extractor's table: "Size" gets what is left, less the scroll
        // bar when the names do not fit the page.
        FitCase { "size-beside-names", 290, 16, { 210 }, 80, 3, true, { { 2, 210 }, { 212, 76 } } },
        FitCase { "size-with-scroll-bar", 290, 16, { 210 }, 80, 11, true, { { 2, 210 }, { 212, 60 } } },
        FitCase { "first-column", 290, 16, {}, 210, 3, true, { { 2, 210 } } },
        // 6 pixels left: the rightmost column wider than 20 gives 10.
        FitCase { "borrows-from-rightmost-wide", 260, 16, { 100, 150 }, 30, 3, true,
            { { 2, 100 }, { 102, 140 }, { 242, 16 } } },
        FitCase { "borrows-past-a-narrow-column", 260, 16, { 100, 135, 15 }, 30, 3, true,
            { { 2, 100 }, { 102, 125 }, { 227, 15 }, { 242, 16 } } },
        // 6 pixels left but the scroll bar needs 16: nothing is left, and
        // the borrowed 10 pixels are the column.
        FitCase { "negative-room-counts-as-none", 260, 16, { 100, 150 }, 30, 11, true,
            { { 2, 100 }, { 102, 140 }, { 242, 10 } } },
        FitCase { "nothing-wider-than-20", 40, 12, { 15, 15 }, 30, 3, false, { { 2, 15 }, { 17, 15 } } },
        // The first column takes all there is; the second borrows.
        FitCase { "full-row-borrows", 100, 12, { 98 }, 30, 3, true, { { 2, 86 }, { 88, 10 } } },
        FitCase { "negative-request", 290, 16, { 100 }, -30, 3, false, { { 2, 100 } } }),
    [](const ::testing::TestParamInfo<FitCase>& testInfo) {
        std::string name = testInfo.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

// ---- Selection operations and value texts ----

TEST_F(TableTest, SelectCellInSingleCellModeKeepsOneCell)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(8)));
    ASSERT_TRUE(Add(table, "A", 50, Numbered(4, "a")));
    ASSERT_TRUE(Add(table, "B", 50, Numbered(4, "b")));
    table.SetSelectionMode(CTable::SingleCell);
    EXPECT_TRUE(table.SelectCell(1, 2));
    EXPECT_TRUE(table.SelectCell(2, 3));
    EXPECT_FALSE(table.GetColumn(1)->IsSelected(2));
    EXPECT_STREQ(table.GetSelectedCellText(), "b3");
    EXPECT_EQ(table.GetSelectedCellText(2), nullptr);
    EXPECT_EQ(table.GetCurrentRow(), 3u);
    EXPECT_FALSE(table.SelectCell(3, 1));
    EXPECT_FALSE(table.SelectCell(1, 0));
    EXPECT_FALSE(table.SelectCell(1, 5));

    table.SetSelectionMode(CTable::MultiCell);
    EXPECT_TRUE(table.SelectCell(1, 4));
    EXPECT_STREQ(table.GetSelectedCellText(1), "a4");
    EXPECT_STREQ(table.GetSelectedCellText(2), "b3");
}

struct ValueCase {
    const char* name;
    uint32_t mode;
    const char* text;
    bool accepted;
    std::vector<std::pair<uint32_t, uint32_t>> cells; // selected (column, row), in scan order
    const char* written; // the value line written back; null: none
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }

class TableValue : public TableTest, public ::testing::WithParamInterface<ValueCase> { };

TEST_P(TableValue, ApplyAndWriteBack)
{
    const ValueCase& c = GetParam();
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(8)));
    ASSERT_TRUE(Add(table, "A", 50, Numbered(6)));
    ASSERT_TRUE(Add(table, "B", 50, Numbered(6)));
    ASSERT_TRUE(table.SetKey("Pick"));
    table.SetSelectionMode(c.mode);
    EXPECT_EQ(table.ApplyValueText(c.text), c.accepted);
    std::vector<std::pair<uint32_t, uint32_t>> cells;
    uint32_t column = 0, row = 0;
    for (uint32_t n = 1; table.GetNthSelectedCell(n, column, row); ++n)
        cells.emplace_back(column, row);
    EXPECT_EQ(cells, c.cells);
    const auto lines = WrittenLines(
        "table-value", [&](CDescFile& file) { EXPECT_NE(table.Describe(DescWriteValue, file), DescFailed); });
    if (c.written) {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], std::string("Pick ") + c.written);
    } else {
        EXPECT_TRUE(lines.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TableValue,
    ::testing::Values(ValueCase { "rows", CTable::MultiRow, "Rows 2 5", true,
                          { { 1, 2 }, { 1, 5 }, { 2, 2 }, { 2, 5 } }, "Rows 2 5" },
        ValueCase { "rows-none", CTable::MultiRow, "Rows", true, {}, "Rows" },
        ValueCase { "row", CTable::SingleRow, "Row 3", true, { { 1, 3 }, { 2, 3 } }, "Row 3" },
        // Written with nothing selected, read back: nothing.
        ValueCase { "row-zero", CTable::SingleRow, "Row 0", true, {}, "Row 0" },
        ValueCase {
            "rows-beyond-the-end", CTable::MultiRow, "Rows 9 x 1", true, { { 1, 1 }, { 2, 1 } }, "Rows 1" },
        ValueCase { "cell", CTable::SingleCell, "Cell 2,3", true, { { 2, 3 } }, "Cell 2,3" },
        ValueCase { "cell-none", CTable::SingleCell, "Nothing", true, {}, nullptr },
        ValueCase { "cells", CTable::MultiCell, "Cells 2,1 1,4 2,6", true, { { 1, 4 }, { 2, 1 }, { 2, 6 } },
            "Cells 1,4 2,1 2,6" },
        ValueCase { "cells-missing-column", CTable::MultiCell, "Cells 9,1", false, {}, "Cells" },
        // The walk stops at the first refusal; the cells before it stay.
        ValueCase { "cells-stop-at-refusal", CTable::MultiCell, "Cells 1,1 1,0 2,2", false, { { 1, 1 } },
            "Cells 1,1" },
        ValueCase { "no-selection", CTable::NoSelection, "Rows 1", true, { { 1, 1 }, { 2, 1 } }, nullptr }),
    [](const ::testing::TestParamInfo<ValueCase>& testInfo) {
        std::string name = testInfo.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

// ---- Drawing ----

class TableDraw : public TableTest {
protected:
    CSurface& Surface() { return screen.Offscreen(); }
    bool IsPaperWhite(int32_t x, int32_t y)
    {
        return At(Surface(), x, y) == Color(CurrentBevel->Highlight());
    }
    // Top of row k (from 1) when the view starts at row 1.
    int32_t RowTop(const CTable& table, uint32_t k) const
    {
        return table.GetY() + 2 + (h + 4) + int32_t(k - 1) * (h + 2);
    }
};

TEST_F(TableDraw, GridLinesAndBorderStopAtTheLastRow)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(8)));
    ASSERT_TRUE(Add(table, "Name", 80, { "", "", "" })); // empty texts: only lines and paper
    ASSERT_TRUE(table.Draw());
    const int32_t left = 12, right = 12 + 80 - 1;
    const int32_t top = RowTop(table, 1);
    const int32_t lastLine = RowTop(table, 4) - 1;
    const uint32_t face = Color(CurrentBevel->Face());
    for (int32_t y = top; y < table.GetY() + table.GetHeight() - 2; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            const bool underRow = y <= lastLine && (y - top) % (h + 2) == h + 1;
            const bool border = x == right && y <= lastLine;
            const uint32_t want = (underRow || border) ? face : Color(CurrentBevel->Highlight());
            ASSERT_EQ(At(Surface(), x, y), want) << "at " << x << "," << y;
        }
    }
}

// A column shown from beyond its last row draws paper only: no row, no
// grid line, no border (the row count less the first row is negative).
TEST_F(TableDraw, ColumnScrolledPastItsRowsDrawsPaper)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(8)));
    ASSERT_TRUE(Add(table, "Name", 80, Numbered(3)));
    CTableColumn* column = table.GetColumn(1);
    column->Select(2);
    column->SetFirstVisible(6);
    ASSERT_TRUE(column->DrawBody(2));
    for (int32_t y = RowTop(table, 1); y < table.GetY() + table.GetHeight() - 2; ++y)
        for (int32_t x = 12; x < 92; ++x)
            ASSERT_TRUE(IsPaperWhite(x, y)) << "at " << x << "," << y;
}

TEST_F(TableDraw, CellTextIsCutAtItsBox)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(8)));
    const std::string wide(60, 'W');
    ASSERT_TRUE(Add(table, "Name", 40, { wide, wide }));
    table.SelectRow(2);
    ASSERT_TRUE(table.Draw());
    const int32_t columnRight = 12 + 40 - 1;
    bool inked = false;
    for (int32_t y = RowTop(table, 1); y < RowTop(table, 2) - 1; ++y) {
        for (int32_t x = 13; x < columnRight; ++x)
            inked = inked || !IsPaperWhite(x, y);
        // Past the text box: the border, then the table's paper.
        for (int32_t x = columnRight + 1; x < table.GetX() + table.GetWidth() - 1; ++x)
            ASSERT_TRUE(IsPaperWhite(x, y)) << "at " << x << "," << y;
    }
    EXPECT_TRUE(inked);
    // The selected row: dark up to one pixel before the border, white text
    // inside, paper past the column.
    const int32_t row2 = RowTop(table, 2);
    EXPECT_EQ(At(Surface(), 12, row2), Color(CurrentBevel->Dark()));
    EXPECT_EQ(At(Surface(), columnRight - 1, row2), Color(CurrentBevel->Dark()));
    for (int32_t y = row2; y < row2 + h + 1; ++y)
        for (int32_t x = columnRight + 1; x < table.GetX() + table.GetWidth() - 1; ++x)
            ASSERT_TRUE(IsPaperWhite(x, y)) << "at " << x << "," << y;
}

// Every selected row has the one selection colour, Dark, under Highlight
// text; the cursor row among them is told by a light blue line along its
// top and bottom, not by another fill.
TEST_F(TableDraw, OneSelectionColourWithTheCurrentRowLined)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(8)));
    ASSERT_TRUE(Add(table, "Name", 80, { "", "", "", "" }));
    table.SetSelectionMode(CTable::MultiRow);
    table.SelectRow(1);
    table.SetCurrentRow(3); // selects it too
    ASSERT_TRUE(table.Draw());
    const uint32_t dark = Color(CurrentBevel->Dark());
    for (uint32_t row : { 1u, 3u }) {
        SCOPED_TRACE(row);
        for (int32_t y = RowTop(table, row) + 1; y < RowTop(table, row) + h; ++y)
            for (int32_t x = 12; x < 12 + 79; ++x)
                ASSERT_EQ(At(Surface(), x, y), dark) << "at " << x << "," << y;
    }
    EXPECT_EQ(At(Surface(), 12, RowTop(table, 1)), dark);
    for (int32_t x = 12; x < 12 + 79; ++x) {
        EXPECT_EQ(At(Surface(), x, RowTop(table, 3)), Color(11)) << x;
        EXPECT_EQ(At(Surface(), x, RowTop(table, 3) + h), Color(11)) << x;
    }
    EXPECT_TRUE(IsPaperWhite(12, RowTop(table, 2)));
    // An unselected current row looks like any other.
    table.DeselectRow(3);
    ASSERT_TRUE(table.Draw());
    EXPECT_TRUE(IsPaperWhite(12, RowTop(table, 3)));
}

// A cell text too long for its column shows as the font cuts it with an
// ellipsis, left-aligned and right-aligned alike: the cell's pixels are
// those of that text drawn alone at the cell's place.
TEST_F(TableDraw, CutCellTextEndsInAnEllipsis)
{
    const std::string wide = "report-of-the-year-with-a-long-name.pdf";
    for (bool right : { false, true }) {
        SCOPED_TRACE(right ? "right-aligned" : "left-aligned");
        FillPaper(Surface());
        CTable table;
        ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(8)));
        ASSERT_TRUE(Add(table, "Name", 90, { wide }));
        table.GetColumn(1)->SetRightAligned(right);
        ASSERT_TRUE(table.Draw());
        const CFont* font = Surface().CurrentFont();
        const std::string shown = font->FitWithEllipsis(wide.c_str(), 90 - 2);
        ASSERT_LT(shown.size(), wide.size());
        ASSERT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
        CSurface alone;
        ASSERT_TRUE(MakePaper(alone, 400, 300));
        alone.SetColor(CurrentBevel->Highlight());
        alone.FillRect(12, RowTop(table, 1), 89, h + 1);
        alone.SetColor(CurrentBevel->Dark());
        const int32_t left
            = right ? std::max(13, 12 + 90 - 3 - int32_t(font->StringWidth(shown.c_str()))) : 13;
        alone.DrawStringClipped(left, RowTop(table, 1) + 1, 12 + 90 - 1 - left, h + 1, shown.c_str());
        for (int32_t y = RowTop(table, 1) + 1; y < RowTop(table, 1) + h + 1; ++y)
            for (int32_t x = 13; x < 12 + 89; ++x)
                ASSERT_EQ(At(Surface(), x, y), At(alone, x, y)) << "at " << x << "," << y;
    }
}

// Scrolled step by step with refreshes only (a thumb dragged to the
// bottom), a table whose last row shows in part at some steps ends up
// exactly as a table drawn whole at the last step: no piece of a glyph
// stays below the rows or in the border.
TEST_F(TableDraw, ScrollingByRefreshesLeavesNoGlyphFragments)
{
    Texts rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back("\xC3\x85gypsy \xC3\x89tude " + std::to_string(i));
    const int16_t height = int16_t(HeightForPage(6) + h / 2);
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, height, 16));
    ASSERT_TRUE(Add(table, "Name", 100, rows));
    ASSERT_TRUE(Add(table, "Size", 60, rows));
    ASSERT_TRUE(table.Draw());
    const uint32_t last = table.GetScrollBar().GetTotal() + 1;
    for (uint32_t first = 1; first <= last; ++first) {
        table.ScrollTo(first);
        table.Refresh();
    }

    CScreen other;
    ASSERT_TRUE(other.Offscreen().CreateOffscreen(400, 300, 8));
    FillPaper(other.Offscreen());
    CTable whole;
    ASSERT_TRUE(whole.Create(&other, 10, 10, 200, height, 16));
    CStringList list;
    Fill(list, rows);
    ASSERT_TRUE(whole.AddColumn("Name", 100, list));
    ASSERT_TRUE(whole.AddColumn("Size", 60, list));
    whole.ScrollTo(last);
    ASSERT_TRUE(whole.Draw());
    for (int32_t y = 10; y < 10 + height; ++y)
        for (int32_t x = 10; x < 10 + 200 - 16; ++x)
            ASSERT_EQ(At(Surface(), x, y), At(other.Offscreen(), x, y)) << "at " << x << "," << y;
}

TEST_F(TableDraw, HeaderIsAButtonWithTheTitle)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(8)));
    ASSERT_TRUE(Add(table, "Name", 80, Numbered(2)));
    ASSERT_TRUE(table.Draw());
    CSurface other;
    ASSERT_TRUE(MakePaper(other, 400, 300));
    CButton button;
    button.SetSurface(&other);
    ASSERT_TRUE(button.Place(nullptr, "Name", 12, 12, 80, int16_t(h + 4)));
    button.SetShowFocus(false);
    ASSERT_TRUE(button.Draw());
    EXPECT_EQ(table.GetColumn(1)->GetHeaderHeight(), h + 4);
    for (int32_t y = 12; y < 12 + h + 4; ++y)
        for (int32_t x = 12; x < 92; ++x)
            ASSERT_EQ(At(Surface(), x, y), At(other, x, y)) << "at " << x << "," << y;
}

TEST_F(TableDraw, ScrollBarAtTheRightEdgeAndTheOutlineBesideIt)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(5), 16));
    ASSERT_TRUE(Add(table, "Name", 100, Numbered(9)));
    ASSERT_TRUE(table.IsScrollBarShown());
    table.ScrollTo(3);
    ASSERT_TRUE(table.Draw());

    // The same bar drawn on its own, on a second screen.
    CScreen alone;
    ASSERT_TRUE(alone.Offscreen().CreateOffscreen(400, 300, 8));
    FillPaper(alone.Offscreen());
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(&alone, 10 + 200 - 16, 10, 16, table.GetHeight(), true));
    bar.SetPartial(5);
    bar.SetTotal(4);
    bar.SetValue(2);
    ASSERT_TRUE(bar.Draw());
    for (int32_t y = 10; y < 10 + table.GetHeight(); ++y)
        for (int32_t x = 194; x < 210; ++x)
            ASSERT_EQ(At(Surface(), x, y), At(alone.Offscreen(), x, y)) << "at " << x << "," << y;
    // The table's outline (style 1, raised) ends just left of the bar.
    EXPECT_EQ(At(Surface(), 193, 40), Color(CurrentBevel->Shadow()));
    // The view starts at row 3.
    EXPECT_EQ(table.GetColumn(1)->GetFirstVisible(), 3u);
}

TEST_F(TableDraw, NoScrollBarLeavesPaperAndOutline)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(5), 16));
    ASSERT_TRUE(Add(table, "Name", 100, Numbered(5)));
    ASSERT_TRUE(table.Draw());
    for (int32_t y = 12; y < 10 + table.GetHeight() - 2; ++y)
        for (int32_t x = 194; x < 208; ++x)
            ASSERT_TRUE(IsPaperWhite(x, y)) << "at " << x << "," << y;
    EXPECT_EQ(At(Surface(), 209, 40), Color(CurrentBevel->Shadow()));
}

TEST_F(TableDraw, RowsStopAtTheTableBottom)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, int16_t(HeightForPage(3) + h / 2), 16));
    ASSERT_TRUE(Add(table, "Name", 100, { "", "", "", "", "" }));
    table.SelectRow(4); // half shown
    FillPaper(Surface());
    ASSERT_TRUE(table.Draw());
    // Nothing is drawn below the table and its focus frame.
    const int32_t bottom = 10 + table.GetHeight() + 2;
    for (int32_t y = bottom; y < bottom + 3 * (h + 2); ++y)
        for (int32_t x = 0; x < 400; ++x)
            ASSERT_EQ(At(Surface(), x, y), Paper) << "at " << x << "," << y;
    // The selected partial row is cut at the column's bottom.
    EXPECT_EQ(At(Surface(), 12, RowTop(table, 4)), Color(CurrentBevel->Dark()));
}

TEST_F(TableDraw, RefreshDrawsOnlyWhatChanged)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(5)));
    ASSERT_TRUE(Add(table, "Name", 100, { "", "" }));
    EXPECT_TRUE(table.Refresh());
    EXPECT_FALSE(table.Refresh());
    table.SelectRow(2);
    EXPECT_TRUE(table.Refresh());
    EXPECT_EQ(At(Surface(), 12, RowTop(table, 2)), Color(CurrentBevel->Dark()));
    EXPECT_FALSE(table.Refresh());
}

TEST(TableDrawAlone, NoSurfaceReports)
{
    CTable table;
    EXPECT_FALSE(table.Draw());
}

// ---- Rebuilding and description ----

const char* const DescribedTable = "X 10\n"
                                   "Y 20\n"
                                   "Width 290\n"
                                   "Height 120\n"
                                   "Key Files\n"
                                   "TableScrollW 16\n"
                                   "TableSelMode 1\n"
                                   "TableCol\n"
                                   "  ColTitle Name\n"
                                   "  ColWidth 210\n"
                                   "  ColRows\n"
                                   "  0 a.txt\n"
                                   "  1 b.txt\n"
                                   "TableCol\n"
                                   "  ColTitle Size\n"
                                   "  ColWidth 80\n"
                                   "  ColRows\n"
                                   "  0 12\n"
                                   "  1 3400\n";

void ReadTable(CTable& table, const char* text)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenText(text, true));
    ASSERT_EQ(table.DescribeAll(DescRead, file), DescEnd);
}

TEST_F(TableTest, DescribedTableIsBuiltOnAttach)
{
    CTable table;
    ReadTable(table, DescribedTable);
    ASSERT_EQ(table.GetColumnCount(), 2u);
    EXPECT_EQ(table.GetColumn(1)->GetHeader(), nullptr);
    EXPECT_EQ(table.GetSelectionMode(), CTable::MultiRow);
    EXPECT_STREQ(table.GetKey(), "Files");

    // The value line is kept and survives the rebuild.
    CDescFile values;
    ASSERT_TRUE(values.OpenText("Files Rows 2\n", true));
    ASSERT_TRUE(values.NextLine());
    EXPECT_EQ(table.Describe(DescReadValue, values), DescNextLine);
    EXPECT_STREQ(table.GetValueText(), "Rows 2");

    ASSERT_TRUE(table.Attach(&screen));
    ASSERT_EQ(table.GetColumnCount(), 2u);
    EXPECT_EQ(table.GetScrollBar().GetWidth(), 16);
    EXPECT_EQ(table.GetScrollBar().GetX(), 10 + 290 - 16);
    EXPECT_EQ(table.GetSelectionMode(), CTable::MultiRow);
    EXPECT_EQ(table.GetColumn(1)->GetWidth(), 210);
    EXPECT_EQ(table.GetColumn(2)->GetWidth(), 76);
    EXPECT_EQ(table.GetColumn(2)->GetX(), 10 + 212);
    EXPECT_STREQ(table.GetColumn(2)->GetRowText(2), "3400");
    ASSERT_NE(table.GetColumn(2)->GetHeader(), nullptr);
    EXPECT_FALSE(table.IsRowSelected(1));
    EXPECT_TRUE(table.IsRowSelected(2));
    EXPECT_EQ(table.GetCurrentRow(), 0u);
    // Attaching again keeps everything.
    ASSERT_TRUE(table.Attach(&screen));
    EXPECT_EQ(table.GetColumn(2)->GetWidth(), 76);
    EXPECT_TRUE(table.IsRowSelected(2));
}

// Attached (columns built, rows selected), the table still writes what it
// was read from, and the text read back gives the same table.
TEST_F(TableTest, AttachedTableWritesWhatItWasReadFrom)
{
    CTable table;
    ReadTable(table, DescribedTable);
    ASSERT_TRUE(table.Attach(&screen));
    table.SetOutline(6);
    const auto first = WrittenLines(
        "table-first", [&](CDescFile& file) { EXPECT_EQ(WriteObject(file, "CObject", &table), DescDone); });
    ASSERT_GT(first.size(), 10u);
    EXPECT_EQ(first[0], "CObject Table");

    CObject* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadBackObject(first, made));
    ASSERT_NE(made, nullptr);
    CTable* again = ObjectAs<CTable>(made);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetColumnCount(), 2u);
    const auto second = WrittenLines(
        "table-second", [&](CDescFile& out) { EXPECT_EQ(WriteObject(out, "CObject", again), DescDone); });
    EXPECT_EQ(second, first);
    // And once attached, the same table as before.
    ASSERT_TRUE(again->Attach(&screen));
    EXPECT_EQ(again->GetOutline(), 6);
    EXPECT_EQ(again->GetColumn(1)->GetHeader()->GetOutline(), 5);
    EXPECT_EQ(again->GetColumn(2)->GetWidth(), 76);
    delete made;
}

// A column reads up to the first line it does not know, which is the
// table's caller's again.
TEST_F(TableTest, UnknownKeyEndsAColumn)
{
    CTable table;
    CDescFile file;
    ASSERT_TRUE(file.OpenText("TableCol\nColTitle A\nOther 1\n", true));
    EXPECT_EQ(table.DescribeAll(DescRead, file), DescDone);
    EXPECT_EQ(table.GetColumnCount(), 1u);
    EXPECT_EQ(CurrentKeyword(file), "Other");
}

// Columns read from a description fill the width before any rebuild.
TEST_F(TableTest, ColumnsAlreadyFillingTheWidthRefuseAnother)
{
    CTable table;
    ASSERT_TRUE(table.Create(&screen, 10, 10, 100, HeightForPage(4)));
    ReadTable(table, "TableCol\nColWidth 98\n");
    EXPECT_FALSE(Add(table, "new", 30, Numbered(2)));
    EXPECT_EQ(table.GetColumnCount(), 1u);
}

// The example description shipped with the dialog viewer.
TEST_F(TableTest, ExampleDescriptionHoldsATable)
{
    const std::string path = std::string(TOBRIN_SOURCE_DIR) + "/packaging/examples/table.desc";
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    CDialog dialog;
    EXPECT_EQ(dialog.LoadDescription(file), DescEnd);
    CTable* table = ObjectAs<CTable>(dialog.FindByKey("Files"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->Attach(&screen));
    EXPECT_EQ(table->GetSelectionMode(), CTable::MultiRow);
    EXPECT_EQ(table->GetRowCount(), 9u);
    ASSERT_EQ(table->GetColumnCount(), 2u);
    EXPECT_EQ(table->GetColumn(1)->GetWidth(), 200);
    // 96 pixels are left; the rows do not fit, so the scroll bar takes 16.
    EXPECT_EQ(table->GetColumn(2)->GetWidth(), 80);
    EXPECT_TRUE(table->IsScrollBarShown());
    EXPECT_TRUE(table->Draw());
}

// Memory running out at each allocation in turn while adding a column and
// while rebuilding: every failure answers false and leaves a table that
// still draws; nothing leaks (the sanitizer build checks that). Some
// failures are absorbed by the allocators below (the segment pool tries
// again), so the operation may succeed at any countdown.
TEST_F(TableTest, RunningOutOfMemoryFailsCleanly)
{
    bool sawFailure = false;
    bool sawSuccess = false;
    for (unsigned countdown = 1; countdown < 200; ++countdown) {
        CTable table;
        ASSERT_TRUE(table.Create(&screen, 10, 10, 200, HeightForPage(4)));
        ASSERT_TRUE(Add(table, "A", 60, Numbered(6)));
        CStringList rows;
        Fill(rows, Numbered(6));
        HeapFailAfter(countdown);
        const bool added = table.AddColumn("B", 60, rows);
        HeapFailAfter(0);
        if (added) {
            sawSuccess = true;
            EXPECT_EQ(table.GetColumnCount(), 2u);
        } else {
            sawFailure = true;
            EXPECT_EQ(table.GetColumnCount(), 1u) << "countdown " << countdown;
        }
        EXPECT_TRUE(table.Draw());
    }
    EXPECT_TRUE(sawFailure);
    EXPECT_TRUE(sawSuccess);

    sawFailure = sawSuccess = false;
    for (unsigned countdown = 1; countdown < 300; ++countdown) {
        CTable table;
        ReadTable(table, DescribedTable);
        HeapFailAfter(countdown);
        const bool attached = table.Attach(&screen);
        HeapFailAfter(0);
        if (attached) {
            sawSuccess = true;
            EXPECT_EQ(table.GetColumnCount(), 2u);
        } else {
            sawFailure = true;
            EXPECT_LE(table.GetColumnCount(), 2u);
        }
    }
    EXPECT_TRUE(sawFailure);
    EXPECT_TRUE(sawSuccess);
}

TEST(TableRegistry, MadeByTypeName)
{
    CObject* object = ClassRegistry().Create("Table");
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetTypeName(), "Table");
    EXPECT_NE(ObjectAs<CTable>(object), nullptr);
    delete object;
}

} // namespace
