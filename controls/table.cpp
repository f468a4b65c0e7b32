/*
 * Draws a scrollable table out of side-by-side columns, each with a header button, its own list of
 * rows and one selection flag per row. The table keeps what the columns share, namely the scroll
 * bar, the current row and the selection mode; it passes scrolling and row selection on to each
 * column and takes the first column's flags as the selection of whole rows. Row and column numbers
 * count from 1, with 0 for none, while stored indexes count from 0. Create has to come before
 * AddColumn, which needs the placed box and the page size; Attach rebuilds the table through those
 * two calls and then applies its value text again.
 */
#include "controls/table.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "window/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Every selected row is Dark with Highlight text (the contrast of black and
// white); the cursor row among them has a line of this light blue along its
// top and bottom.
constexpr uint16_t CurrentRowFrameColor = 11;
constexpr uint8_t StyleGivingPushHeaders = 6; // a table in this style gets push-button headers
constexpr uint8_t PushHeaderStyle = 5;

} // namespace

// ---- CTableColumn ----

CTableColumn::CTableColumn()
    : Header(nullptr)
    , FirstVisible(0)
    , Selected(nullptr)
    , SelectedCount(0)
    , LowSelected(0)
    , HighSelected(0)
{
    ShowFocus = false;
}

// The column owns its header button and the flag array, so both go with it.
CTableColumn::~CTableColumn()
{
    delete Header;
    ReleaseSelected();
}

// Drops the flags together with the count and the bounds, since the bounds index into the array.
// With a count of 0 and a null pointer, the selection methods return early and never touch the
// missing array.
void CTableColumn::ReleaseSelected()
{
    HeapRelease(Selected);
    Selected = nullptr;
    SelectedCount = 0;
    LowSelected = 0;
    HighSelected = 0;
}

// The header is a separate object with its own surface pointer, so it has to be told as well.
void CTableColumn::ShareSurface(CSurface* surface)
{
    SetSurface(surface);
    if (Header)
        Header->SetSurface(surface);
}

// Builds the header from the column's current Title, Owner, Y and font, and stores it only once it
// is placed. It doesn't free an earlier header: callers delete that one and set Header to null
// first, so a failure leaves the column without a header.
bool CTableColumn::MakeHeader(int16_t x, int16_t width, uint8_t outline)
{
    CButton* header = new (std::nothrow) CButton;
    if (!header) {
        ReportError(ErrSet, "Insufficient memory in CTableColumn.");
        return false;
    }
    if (Surface)
        header->SetSurface(Surface);
    // Four pixels more than the text line, so 16 for a 12-pixel font. RowIndexAt and the page size
    // in CTable::Create count on this same height.
    const int32_t height = LineHeightOf(GetFont()) + 4;
    if (!header->Place(Owner, Title.GetText(), x, Y, width, NarrowCoordinate(height))) {
        delete header;
        return false;
    }
    header->SetShowFocus(false);
    header->SetFocusByClick(false); // the table takes it
    header->SetOutline(outline);
    header->SetContainer(this);
    Header = header;
    return true;
}

bool CTableColumn::Create(CScreen* owner, const char* title, int16_t x, int16_t y, int16_t width,
    int16_t height, const CStringList& rows)
{
    // Everything tied to the former rows is dropped before anything can fail: flags, dimming,
    // tips, painter and sort mark all refer to row numbers or contents that are about to change.
    delete Header;
    Header = nullptr;
    ReleaseSelected();
    FirstVisible = 0;
    Dimmed.clear();
    Tips.clear();
    Painter = nullptr;
    RightAligned = false;
    Mark = NotSorted;
    if (!Place(owner, x, y, width, height))
        return false;
    if (!Rows.Assign(rows))
        return false;
    // A column without rows has no flags; that is not a failure.
    if (Rows.GetCount() > 0) {
        // One byte per row, zeroed, so that no row starts out selected. The array matches the row
        // list just assigned; changing Rows without releasing it would let the index checks pass
        // for flags that don't exist.
        Selected = static_cast<uint8_t*>(HeapAllocateZeroed(Rows.GetCount()));
        if (!Selected) {
            ReportError(ErrSet, "Insufficient memory in CTableColumn.");
            return false;
        }
    }
    // The title is set first because MakeHeader reads it for the button's text.
    if (!Title.Set(title) || !MakeHeader(x, width, 1))
        return false;
    NeedsRedraw = true;
    return true;
}

// Moves or resizes the column by replacing its header with a new one at the new place, keeping the
// outline. Pointers to the old header are invalid afterwards. Rows, selection and sort mark stay
// as they are.
bool CTableColumn::SetGeometry(int16_t x, int16_t width)
{
    const uint8_t outline = Header ? Header->GetOutline() : 1;
    delete Header;
    Header = nullptr;
    Width = width;
    X = x;
    NeedsRedraw = true;
    return MakeHeader(x, width, outline);
}

const char* CTableColumn::GetRowText(uint32_t row) const
{
    if (row == 0 || row > Rows.GetCount())
        return nullptr;
    return Rows.GetAt(row - 1);
}

bool CTableColumn::IsSelected(uint32_t row) const
{
    return row != 0 && row <= Rows.GetCount() && Selected && Selected[row - 1];
}

// Sets the flag and widens the bounds that later searches run between. Selecting row 5 and then
// row 3 gives bounds 4 to 4 and then 2 to 4, as indexes. A row out of range or already selected
// changes nothing, so the count stays equal to the number of set flags.
void CTableColumn::Select(uint32_t row)
{
    if (row == 0 || row > Rows.GetCount() || !Selected || Selected[row - 1])
        return;
    Selected[row - 1] = 1;
    if (SelectedCount++ == 0) {
        LowSelected = row - 1;
        HighSelected = row - 1;
    } else {
        LowSelected = std::min(LowSelected, row - 1);
        HighSelected = std::max(HighSelected, row - 1);
    }
    NeedsRedraw = true;
}

// Leaves LowSelected and HighSelected alone, so they may be wider than the rows still selected but
// never narrower. Searches therefore test each flag between them.
void CTableColumn::Deselect(uint32_t row)
{
    if (row == 0 || row > Rows.GetCount() || !Selected || !Selected[row - 1])
        return;
    Selected[row - 1] = 0;
    --SelectedCount;
    NeedsRedraw = true;
}

void CTableColumn::DeselectAll()
{
    // Deselect lowers SelectedCount, which ends the loop as soon as the last flag is cleared. The
    // old bounds can stay behind, because the next Select sees a count of 0 and starts them
    // afresh.
    for (uint32_t index = LowSelected; SelectedCount > 0 && index <= HighSelected; ++index)
        Deselect(index + 1);
}

// Counts in row order, not in the order of selecting: with rows 3 and 5 selected, n = 2 passes
// index 2 as the first and returns 5 for index 4. Returns 0 when fewer than n rows are selected.
uint32_t CTableColumn::GetNthSelected(uint32_t n) const
{
    if (n == 0 || n > Rows.GetCount() || n > SelectedCount)
        return 0;
    uint32_t seen = 0;
    for (uint32_t index = LowSelected; index <= HighSelected; ++index) {
        if (Selected[index] && ++seen == n)
            return index + 1;
    }
    return 0;
}

void CTableColumn::SetFirstVisible(uint32_t row)
{
    // Takes a row number but stores an index, so 0 and 1 both mean the top of the list. The value
    // isn't limited to the row count here; DrawBody copes with one past the end.
    const uint32_t first = row > 0 ? row - 1 : 0;
    if (first == FirstVisible)
        return;
    FirstVisible = first;
    NeedsRedraw = true;
}

uint16_t CTableColumn::GetHeaderHeight() const { return Header ? uint16_t(Header->GetHeight()) : 0; }

bool CTableColumn::IsHeaderPressed() const { return Header && Header->IsPressed(); }

void CTableColumn::SetHeaderOutline(uint8_t style)
{
    if (Header)
        Header->SetOutline(style);
}

bool CTableColumn::OnRightBorder(int32_t x, int32_t y) const
{
    // The grab area reaches over both sides of the border: for X = 100 and Width = 50 it starts at
    // 146 and is 8 pixels wide. It is as high as the header, so a column without one has no area
    // to grab.
    return PointInRect(x, y, int32_t(X) + Width - 4, Y, 8, GetHeaderHeight());
}

bool CTableColumn::UpdateBody(uint32_t currentRow)
{
    // A redrawn header covers the sort mark, so the mark is painted again after it. The rows are
    // drawn only when marked, which lets a header change its look without repainting them.
    bool drew = Header && Header->Refresh();
    if (drew)
        DrawSortMark();
    if (NeedsRedraw) {
        DrawBody(currentRow);
        drew = true;
    }
    return drew;
}

bool CTableColumn::Draw()
{
    if (Header)
        Header->Draw();
    DrawSortMark();
    // Rows count from 1, so 0 matches none and no row gets the current row's lines. The table
    // calls DrawBody itself with its own current row.
    return DrawBody(0);
}

void CTableColumn::SetRowDimmed(uint32_t row, bool dimmed)
{
    if (row == 0 || row > Rows.GetCount() || IsRowDimmed(row) == dimmed)
        return;
    // The flags stay empty until the first row is dimmed, and IsRowDimmed takes a row past their
    // end as not dimmed. Growing them to the row count fills the new entries with 0.
    Dimmed.resize(Rows.GetCount());
    Dimmed[row - 1] = dimmed ? 1 : 0;
    NeedsRedraw = true;
}

bool CTableColumn::IsRowDimmed(uint32_t row) const
{
    return row != 0 && row <= Dimmed.size() && Dimmed[row - 1];
}

void CTableColumn::SetRightAligned(bool rightAligned)
{
    if (RightAligned == rightAligned)
        return;
    RightAligned = rightAligned;
    NeedsRedraw = true;
}

void CTableColumn::SetRowTips(std::vector<std::string> tips) { Tips = std::move(tips); }

// Gives null for an empty tip as well as for a row without one, so callers have a single case to
// test.
const char* CTableColumn::GetRowTip(uint32_t row) const
{
    if (row == 0 || row > Tips.size() || Tips[row - 1].empty())
        return nullptr;
    return Tips[row - 1].c_str();
}

void CTableColumn::SetCellPainter(CellPainter painter)
{
    Painter = std::move(painter);
    NeedsRedraw = true;
}

void CTableColumn::SetSortMark(int8_t mark)
{
    if (Mark == mark)
        return;
    Mark = mark;
    // Only the header is marked. UpdateBody then redraws it and puts the mark on top, and the rows
    // stay untouched.
    if (Header)
        Header->Invalidate();
}

void CTableColumn::DrawSortMark()
{
    // A small filled triangle near the header's right edge, pointing up
    // for rising order and down for falling order.
    constexpr int32_t MarkRows = 4;
    constexpr int32_t RightMargin = 10;
    CSurface* surface = GetSurface();
    // Below 30 pixels of width the mark is left out.
    if (Mark == NotSorted || !Header || !surface || !CurrentBevel || Width < 3 * RightMargin)
        return;
    const int32_t centre = int32_t(X) + Width - RightMargin;
    // Centres the four lines in the header: with a height of 16 they start (16 - 4) / 2 = 6 pixels
    // down.
    const int32_t top = int32_t(Y) + (int32_t(GetHeaderHeight()) - MarkRows) / 2;
    surface->SetColor(CurrentBevel->Dark());
    for (int32_t i = 0; i < MarkRows; ++i) {
        // The half width runs 0, 1, 2, 3 for rising order, with the point on top, and 3, 2, 1, 0
        // for any other mark.
        const int32_t half = Mark == SortedUp ? i : MarkRows - 1 - i;
        surface->DrawLine(centre - half, top + i, centre + half, top + i);
    }
}

void CTableColumn::DrawCellText(CSurface& surface, const char* text, int32_t top, int32_t height) const
{
    // From one pixel in to the column's border; a text cut to that room
    // ends in an ellipsis.
    const CFont* font = GetFont();
    const int32_t room = int32_t(Width) - 2;
    const std::string shown = font ? font->FitWithEllipsis(text, room) : std::string(text ? text : "");
    int32_t left = int32_t(X) + 1;
    if (RightAligned && font) {
        // Ends where the row's line meets the column's border.
        const int32_t width = font->StringWidth(shown.c_str());
        // With X = 100, Width = 80 and a text 30 wide, the text starts at 100 + 80 - 3 - 30 = 147.
        // The maximum keeps a text that fills the cell from starting left of the usual margin.
        left = std::max(left, int32_t(X) + Width - 3 - width);
    }
    // The text starts a pixel below the row's top and stays inside the row
    // (a partly shown last row ends at the column's bottom).
    surface.DrawStringClipped(left, top + 1, int32_t(X) + Width - 1 - left, height - 1, shown.c_str());
}

// Paints in layers: the background, then the border and row lines, then the selection bands and
// the cells. Each band is one pixel smaller than its row both ways, so the lines painted before it
// stay visible.
bool CTableColumn::DrawBody(uint32_t currentRow)
{
    CSurface* surface = GetSurface();
    if (!surface || !CurrentBevel)
        return CObject::Draw(); // reports what is missing
    if (Font)
        surface->SetFont(Font);

    // The two extra pixels are the gap above the text and the line below it. CTable uses the same
    // row height for its page size and for finding the row under the pointer, so the three have to
    // change together.
    const int32_t rowHeight = LineHeightOf(GetFont()) + 2;
    const int32_t headerHeight = GetHeaderHeight();
    const int32_t top = int32_t(Y) + headerHeight;
    const int32_t bottomEdge = int32_t(Y) + Height; // first y below the column
    const uint32_t rowCount = Rows.GetCount();
    // Signed: the rows may have shrunk below the first visible one.
    const int64_t rowsShown = int64_t(rowCount) - int64_t(FirstVisible);
    // The lower end of the right border: with top = 118, rows of 14 and three rows left, it is 3 *
    // 14 + 118 - 1 = 159, or the column's last pixel if that comes first. With no rows left it
    // lies above top and no border is drawn.
    const int64_t lastLine = std::min<int64_t>(rowsShown * rowHeight + top - 1, bottomEdge - 1);
    const int32_t right = int32_t(X) + Width - 1;

    surface->SetColor(CurrentBevel->Highlight());
    surface->FillRect(X, top, Width, int32_t(Height) - headerHeight);

    // The right border and the line under each row reach the last row only.
    surface->SetColor(CurrentBevel->Face());
    if (lastLine >= top)
        surface->DrawLine(right, top, right, int32_t(lastLine));
    for (uint32_t index = FirstVisible, y = 0; index < rowCount; ++index) {
        const int32_t rowTop = top + int32_t(y);
        if (rowTop >= bottomEdge)
            break;
        const int32_t line = rowTop + rowHeight - 1;
        // A row cut off by the column's bottom has no room for its line.
        if (line < bottomEdge)
            surface->DrawLine(X, line, right, line);
        y += uint32_t(rowHeight);
    }

    surface->SetColor(CurrentBevel->Dark());
    for (uint32_t index = FirstVisible; index < rowCount; ++index) {
        const int32_t rowTop = top + int32_t(index - FirstVisible) * rowHeight;
        if (rowTop >= bottomEdge)
            break;
        // The last row may be cut: with 9 pixels left of a 14-pixel row, the band and the text are
        // kept within those 9.
        const int32_t height = std::min(rowHeight, bottomEdge - rowTop);
        const uint32_t row = index + 1;
        const char* text = Rows.GetAt(index);
        const bool selected = Selected && Selected[index];
        const bool dimmed = IsRowDimmed(row);
        if (selected) {
            surface->FillRect(X, rowTop, int32_t(Width) - 1, height - 1);
            if (row == currentRow) {
                // A line along the row's top and bottom: one band across
                // every column.
                surface->SetColor(CurrentRowFrameColor);
                surface->DrawLine(X, rowTop, int32_t(X) + Width - 2, rowTop);
                // The band is height - 1 pixels high from rowTop on, so its last line is at rowTop
                // + height - 2.
                surface->DrawLine(X, rowTop + height - 2, int32_t(X) + Width - 2, rowTop + height - 2);
            }
            // Text on the dark band needs a light colour, and a dimmed row gets a different one
            // here than on the plain background, so it can be told apart in both states.
            surface->SetColor(dimmed ? CurrentBevel->Light() : CurrentBevel->Highlight());
        } else if (dimmed) {
            surface->SetColor(CurrentBevel->Shadow());
        }
        // A painter replaces the text altogether. It gets the cell without its border and line,
        // with the row's text colour already set on the surface.
        if (Painter)
            Painter(*surface, row, X, rowTop, int32_t(Width) - 1, height - 1, selected);
        else
            DrawCellText(*surface, text, rowTop, height);
        // The next row starts from this colour for its band and plain text, whatever this row or
        // its painter left behind.
        surface->SetColor(CurrentBevel->Dark());
    }
    NeedsRedraw = false;
    return true;
}

// Only the header takes events here; a column without one takes none.
CObject* CTableColumn::HandleEvent(CEvent& event) { return Header ? Header->HandleEvent(event) : nullptr; }

int CTableColumn::Describe(int mode, CDescFile& file)
{
    // "ColWidth" is read only: the width goes out as the base key "Width".
    static constexpr CDescKey<CTableColumn> Keys[] = {
        DescField<&CTableColumn::Title>("ColTitle"),
        { "ColRows",
            [](CTableColumn& column, CDescFile& reader) {
                column.ReleaseSelected(); // the flags would no longer match the rows
                return DescFieldReader<&CTableColumn::Rows>(column, reader);
            },
            DescFieldWriter<&CTableColumn::Rows> },
        DescReadOnlyField<&CTableColumn::Width, CTableColumn>("ColWidth"),
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    return DescribeKeysWithoutValue(Keys, *this, mode, file, base);
}

// ---- CTable: building and querying ----

CTable::CTable()
    : LastAction(ActionNone)
    , SelectionMode(SingleRow)
    , ClickX(0)
    , ClickY(0)
    , ButtonHeld(0)
    , ClickPending(0)
    , Resizable(1)
    , Resizing(0)
    , ResizeLeft(nullptr)
    , ResizeRight(nullptr)
    , ResizeX(0)
    , ScrollBarShown(0)
    , CurrentRow(0)
    , AnchorRow(0)
{
    TypeName = StaticTypeName();
    CursorId = CursorSizeWE;
    ScrollBar.SetContainer(this);
}

// ClearColumns deletes the columns, which the table owns through its list.
CTable::~CTable() { ClearColumns(); }

// Returns the interaction state to its starting values but leaves ScrollBarShown alone, since
// UpdateScrollBar works that out from the rows.
void CTable::ResetState()
{
    CursorId = CursorSizeWE;
    LastAction = ActionNone;
    SelectionMode = SingleRow;
    ClickX = 0;
    ClickY = 0;
    ButtonHeld = 0;
    ClickPending = 0;
    Resizing = 0;
    ResizeLeft = nullptr;
    ResizeRight = nullptr;
    CurrentRow = 0;
    Resizable = 1;
}

int32_t CTable::FontHeight() const { return LineHeightOf(GetFont()); }

bool CTable::Create(
    CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t scrollBarWidth)
{
    // The old columns go first: they were laid out for the former box, and without them the scroll
    // bar is hidden and its total is 0.
    ClearColumns();
    ResetState();
    if (!Place(owner, x, y, width, height))
        return false;
    if (!ScrollBar.Create(
            owner, NarrowCoordinate(x + width - scrollBarWidth), y, scrollBarWidth, height, true))
        return false;
    if (!GetFont()) {
        ReportError(ErrSet, "CTable has no font.");
        return false;
    }
    // Whole rows that fit below the header, inside the 2-pixel border.
    const int32_t fontHeight = FontHeight();
    // The 8 is the header's 4 extra pixels and the border's 2 at top and bottom. A height of 200
    // with a 12-pixel font gives (200 - 12 - 8) / 14 = 12 rows.
    const int32_t page = (int32_t(height) - fontHeight - 8) / (fontHeight + 2);
    // A table too low for a single row gets a page of 0, so the scroll bar shows as soon as there
    // is any row.
    ScrollBar.SetPartial(page > 0 ? uint32_t(page) : 0);
    HasCursor = true;
    NeedsRedraw = true;
    return true;
}

// Finds the place and width for one more column to the right of the others. In a table 200 wide
// with 150 pixels of columns, left is 152 and 46 remain; a 16-pixel scroll bar leaves 30, so a
// request for 50 is granted 30. When less than 10 can be granted, an existing column is narrowed,
// so this call can change the layout.
bool CTable::FitColumn(int16_t requested, uint32_t rowCount, int32_t& offset, int16_t& width)
{
    int32_t left = 2;
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext())
        left += column->GetWidth();
    if (left >= Width) {
        ReportError(ErrSet, "No room for another column in CTable.");
        return false;
    }
    int32_t available = int32_t(Width) - left - 2;
    // The new column may be the one whose rows make the scroll bar appear, so its width is set
    // aside before the bar is shown.
    if (ScrollBarShown || rowCount > ScrollBar.GetPartial())
        available -= ScrollBar.GetWidth();
    // Less than nothing left (the margin and the scroll bar do not fit):
    // nothing left, so the 10-pixel rule decides.
    available = std::max(available, 0);
    int32_t granted = std::min<int32_t>(requested, available);
    if (granted >= 10) {
        offset = left;
        width = NarrowCoordinate(granted);
        return true;
    }
    // Take 10 pixels, once, from the rightmost column wider than 20.
    CTableColumn* donor = nullptr;
    // Runs from the right and stops at the first match. Wider than 20 means the donor keeps at
    // least 11 pixels.
    for (CObject* column = Columns.GetLast(); column && !donor; column = column->GetPrev()) {
        if (column->GetWidth() > 20)
            donor = static_cast<CTableColumn*>(column);
    }
    // The second test holds only for a negative grant, which can come only from a negative
    // requested width.
    if (!donor || granted + 10 < 10) {
        ReportError(ErrSet, "No room for another column in CTable.");
        return false;
    }
    if (!donor->SetGeometry(donor->GetX(), NarrowCoordinate(donor->GetWidth() - 10)))
        return false;
    // Columns to the right of the donor move 10 pixels left to close the gap. The free room then
    // lies at the end: with 4 pixels granted before, the new column starts at left - 10 and is 14
    // wide.
    for (CObject* column = donor->GetNext(); column; column = column->GetNext()) {
        if (!static_cast<CTableColumn*>(column)->SetGeometry(
                NarrowCoordinate(column->GetX() - 10), column->GetWidth()))
            return false;
    }
    offset = left - 10;
    width = NarrowCoordinate(granted + 10);
    return true;
}

bool CTable::AddColumn(const char* title, int16_t width, const CStringList& rows)
{
    int32_t offset = 0;
    int16_t granted = 0;
    if (!FitColumn(width, rows.GetCount(), offset, granted))
        return false;
    CTableColumn* column = new (std::nothrow) CTableColumn;
    if (!column) {
        ReportError(ErrSet, "Insufficient memory in CTable.");
        return false;
    }
    if (Surface)
        column->SetSurface(Surface);
    column->SetContainer(this);
    // Two pixels are left free above and below for the table's border.
    if (!column->Create(Owner, title, NarrowCoordinate(X + offset), NarrowCoordinate(Y + 2), granted,
            NarrowCoordinate(Height - 4), rows)) {
        delete column;
        return false;
    }
    if (Outline == StyleGivingPushHeaders)
        column->SetHeaderOutline(PushHeaderStyle);
    // The column joins the list only after it was created in full, so a failure above can simply
    // delete it. UpdateScrollBar has to follow, because it counts rows through the list.
    Columns.Insert(column, CObjectList::AtEnd);
    UpdateScrollBar();
    // The new column shows from the same row as the others.
    SyncScroll();
    return true;
}

void CTable::ClearColumns()
{
    // A border drag in progress refers to the columns.
    Resizing = 0;
    ResizeLeft = nullptr;
    ResizeRight = nullptr;
    Columns.DeleteAll();
    UpdateScrollBar();
    NeedsRedraw = true;
}

bool CTable::Attach(CScreen* owner)
{
    const uint8_t outline = Outline;
    const uint32_t mode = SelectionMode;
    CObjectList old;
    // Create begins by deleting the columns in the list, so they are moved out of its reach first.
    // The outline and the selection mode are saved above because the rebuild may reset them.
    Columns.MoveAllTo(old);
    const int16_t scrollBarWidth = ScrollBar.GetWidth() != 0 ? ScrollBar.GetWidth() : DefaultScrollBarWidth;
    if (!Create(owner, X, Y, Width, Height, scrollBarWidth))
        return false;
    // Each old column is copied, taken off the list and freed before its successor is made. The
    // successor goes through AddColumn with the old width as its request, so it gets a header and
    // flags but may come out narrower if room is short.
    while (CObject* first = old.GetFirst()) {
        CTableColumn* column = static_cast<CTableColumn*>(first);
        CStringList rows;
        CString title;
        if (!column->CopyRows(rows) || !column->GetTitle(title))
            return false;
        const int16_t width = column->GetWidth();
        old.Remove(column);
        delete column;
        if (!AddColumn(title.GetText(), width, rows))
            return false;
    }
    SetOutline(outline);
    SelectionMode = mode;
    // The new columns have nothing selected, so the selection comes from the stored value text.
    // SelectionMode has to be restored before this, because SelectCell acts by it.
    ApplyValueText(ValueText.GetText());
    UpdateScrollBar();
    return true;
}

uint32_t CTable::GetColumnCount() const
{
    uint32_t count = 0;
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext())
        ++count;
    return count;
}

// Walks the list from its start, giving null for 0 and for a number past the last column.
CTableColumn* CTable::GetColumn(uint32_t number) const
{
    if (number == 0)
        return nullptr;
    CObject* column = Columns.GetFirst();
    for (uint32_t i = 1; column && i < number; ++i)
        column = column->GetNext();
    return static_cast<CTableColumn*>(column);
}

// Columns may differ in length, and the longest one decides. In shorter columns the rows beyond
// their end are simply blank and can't be selected.
uint32_t CTable::GetRowCount() const
{
    uint32_t rows = 0;
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext())
        rows = std::max(rows, static_cast<CTableColumn*>(column)->GetRowCount());
    return rows;
}

// Row selection sets the flag in each column, so the first can answer for the row. A cell selected
// only in a later column doesn't count as a selected row.
bool CTable::IsRowSelected(uint32_t row) const
{
    const CTableColumn* first = GetColumn(1);
    return first && first->IsSelected(row);
}

void CTable::SetOutline(uint8_t style)
{
    Outline = style;
    const uint8_t parts = style == StyleGivingPushHeaders ? PushHeaderStyle : style;
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext())
        static_cast<CTableColumn*>(column)->SetHeaderOutline(parts);
    ScrollBar.SetOutline(parts);
    NeedsRedraw = true;
}

void CTable::SelectRow(uint32_t row)
{
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext())
        static_cast<CTableColumn*>(column)->Select(row);
}

void CTable::DeselectRow(uint32_t row)
{
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext())
        static_cast<CTableColumn*>(column)->Deselect(row);
}

void CTable::ClearSelection()
{
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext())
        static_cast<CTableColumn*>(column)->DeselectAll();
}

// Only the single-cell mode clears the former selection and moves the current row; in the other
// modes the cell is added to what is selected. A cell that doesn't exist gives false and changes
// nothing.
bool CTable::SelectCell(uint32_t columnNumber, uint32_t row)
{
    CTableColumn* column = GetColumn(columnNumber);
    if (!column || row == 0 || row > column->GetRowCount())
        return false;
    if (SelectionMode == SingleCell) {
        ClearSelection();
        column->Select(row);
        CurrentRow = row;
    } else {
        column->Select(row);
    }
    return true;
}

// Limits the row to the last one and selects it on top of the present selection, so a caller that
// wants it alone clears first. Row 0 leaves the table without a current row and selects nothing.
void CTable::SetCurrentRow(uint32_t row)
{
    row = std::min(row, GetRowCount());
    CurrentRow = row;
    AnchorRow = row;
    if (row != 0)
        SelectRow(row);
}

uint32_t CTable::GetNthSelectedRow(uint32_t n) const
{
    const CTableColumn* first = GetColumn(1);
    return first ? first->GetNthSelected(n) : 0;
}

// Counts column by column, from the top down within each. With two cells selected in the first
// column and three in the second, n = 4 skips the first two and asks the second column for its
// second selected row.
bool CTable::GetNthSelectedCell(uint32_t n, uint32_t& columnNumber, uint32_t& row) const
{
    if (n == 0)
        return false;
    uint32_t seen = 0;
    uint32_t number = 1;
    for (CObject* object = Columns.GetFirst(); object; object = object->GetNext(), ++number) {
        const CTableColumn* column = static_cast<CTableColumn*>(object);
        if (seen + column->GetSelectedCount() < n) {
            seen += column->GetSelectedCount();
            continue;
        }
        columnNumber = number;
        row = column->GetNthSelected(n - seen);
        return row != 0;
    }
    return false;
}

const char* CTable::GetSelectedCellText(uint32_t n) const
{
    uint32_t column = 0;
    uint32_t row = 0;
    if (!GetNthSelectedCell(n, column, row))
        return nullptr;
    return GetColumn(column)->GetRowText(row);
}

namespace {

// The next space-separated word from `cursor` on, or an empty string at the end.
std::string NextWord(const char*& cursor)
{
    while (*cursor == ' ')
        ++cursor;
    const char* start = cursor;
    while (*cursor && *cursor != ' ')
        ++cursor;
    return std::string(start, cursor);
}

// Reading stops at the first character that is no digit, so "3,7" gives 3. Text without a number
// gives 0, which names no row or column.
uint32_t DecimalOf(const char* text) { return uint32_t(std::strtoul(text, nullptr, 10)); }

} // namespace

// Selects what a value line such as "Rows 2 4" or "Cells 1,3 2,5" names, adding to the present
// selection except in single-cell mode. Other text is ignored and counts as success.
bool CTable::ApplyValueText(const char* text)
{
    if (!text)
        return true;
    const char* rest = text;
    // Steps over the leading word, which is then tested by its first letters only, so "Row" also
    // covers "Rows" and "Cell" covers "Cells".
    NextWord(rest);
    if (std::strncmp(text, "Row", 3) == 0) {
        for (std::string word = NextWord(rest); !word.empty(); word = NextWord(rest))
            SelectRow(DecimalOf(word.c_str()));
        return true;
    }
    if (std::strncmp(text, "Cell", 4) == 0) {
        for (std::string word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
            const std::size_t comma = word.find(',');
            const uint32_t column = DecimalOf(word.c_str());
            const uint32_t row = comma == std::string::npos ? 0 : DecimalOf(word.c_str() + comma + 1);
            // A word without a comma has row 0 and is refused here like a missing cell. The cells
            // before it stay selected and the rest are not read.
            if (!SelectCell(column, row))
                return false;
        }
        return true;
    }
    return true;
}

// ---- Scrolling ----

void CTable::UpdateScrollBar()
{
    const uint32_t page = ScrollBar.GetPartial();
    const uint32_t rows = GetRowCount();
    const uint8_t shown = rows > page ? 1 : 0;
    if (shown != ScrollBarShown)
        NeedsRedraw = true; // the outline narrows or widens
    ScrollBarShown = shown;
    // The total is the number of scroll steps, not of rows: 30 rows with a page of 12 give 18, and
    // at position 18 rows 19 to 30 fill the page.
    ScrollBar.SetTotal(shown ? rows - page : 0);
    // A smaller total may have pulled the position back.
    SyncScroll();
}

void CTable::SyncScroll()
{
    // The bar's position counts from 0 and SetFirstVisible takes a row number. All columns get the
    // same one, which keeps their rows level with each other.
    const uint32_t first = ScrollBar.GetValue() + 1;
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext())
        static_cast<CTableColumn*>(column)->SetFirstVisible(first);
}

void CTable::ScrollTo(uint32_t row)
{
    ScrollBar.SetValue(row > 0 ? row - 1 : 0);
    // The columns follow the value the bar now holds, not the row asked for.
    SyncScroll();
}

namespace {

// The row under a pointer y, unlimited; rows of fontHeight + 2 start below
// the border and the header's fontHeight + 4.
int64_t RowIndexAt(int32_t y, int32_t top, int32_t fontHeight, uint32_t firstShown)
{
    // With top = 100, a 12-pixel font and y = 150, this is 32 / 14 = 2, which is the third row
    // shown. The division cuts towards zero, so a y up to 13 pixels above the first row still
    // gives that row.
    const int32_t below = (y - top - fontHeight - 6) / (fontHeight + 2);
    return int64_t(firstShown) + below + 1;
}

} // namespace

uint32_t CTable::RowAt(int32_t y) const
{
    const int64_t row = RowIndexAt(y, Y, FontHeight(), ScrollBar.GetValue());
    // Below the last row this gives the last row, and in an empty table 0. IsBelowLastRow tells
    // the first case from a real hit, as it compares the number before it is limited.
    return uint32_t(std::clamp<int64_t>(row, 0, GetRowCount()));
}

bool CTable::IsBelowLastRow(int32_t y) const
{
    return RowIndexAt(y, Y, FontHeight(), ScrollBar.GetValue()) > int64_t(GetRowCount());
}

// ---- Drawing ----

bool CTable::Draw()
{
    CSurface* surface = GetSurface();
    if (!surface || !CurrentBevel)
        return CObject::Draw(); // reports what is missing
    surface->SetColor(CurrentBevel->Highlight());
    surface->FillRect(X, Y, Width, Height);
    if (ScrollBarShown) {
        // The outline and focus frame go round the rows only. The bar is
        // drawn after them: the focus frame, 2 pixels outside, would cross it.
        const int16_t fullWidth = Width;
        Width = NarrowCoordinate(Width - ScrollBar.GetWidth());
        CObject::Draw();
        Width = fullWidth;
        ScrollBar.Draw();
    } else {
        CObject::Draw();
    }
    for (CObject* object = Columns.GetFirst(); object; object = object->GetNext()) {
        CTableColumn* column = static_cast<CTableColumn*>(object);
        if (CButton* header = column->GetHeader())
            header->Draw();
        column->DrawSortMark();
        // Goes to DrawBody directly instead of the column's Draw, so that the current row gets its
        // lines.
        column->DrawBody(CurrentRow);
    }
    if (Resizing && ResizeLeft && ResizeRight) {
        // The two headers as they will be and the border over the full height.
        surface->SetColor(CurrentBevel->Light());
        const int32_t leftX = ResizeLeft->GetX();
        const int32_t rightY = ResizeRight->GetY();
        surface->DrawRect(leftX, ResizeLeft->GetY(), int32_t(ResizeX) - leftX, ResizeLeft->GetHeaderHeight());
        // The right header keeps its right edge while its left one follows the drag: with the
        // column at 150, 60 wide, and the border at 140, the width is 150 - 140 + 60 = 70, which
        // ends at 210 as before.
        surface->DrawRect(ResizeX, rightY, int32_t(ResizeRight->GetX()) - ResizeX + ResizeRight->GetWidth(),
            ResizeRight->GetHeaderHeight());
        surface->DrawLine(ResizeX, rightY, ResizeX, rightY + int32_t(Height) - 4);
    }
    NeedsRedraw = false;
    return true;
}

bool CTable::Refresh()
{
    if (CObject::Refresh()) // marked: drawn whole
        return true;
    bool drew = false;
    // A hidden bar isn't refreshed, since it would be painted over the columns.
    if (ScrollBarShown && ScrollBar.Refresh())
        drew = true;
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext()) {
        // Each column is visited even after one has drawn, because each keeps its own redraw
        // marks.
        if (static_cast<CTableColumn*>(column)->UpdateBody(CurrentRow))
            drew = true;
    }
    return drew;
}

// ---- Description ----

int CTable::ReadColumn(CDescFile& file)
{
    CTableColumn* column = new (std::nothrow) CTableColumn;
    if (!column) {
        ReportError(ErrSet, "Insufficient memory in CTable.");
        return DescFailed;
    }
    const int code = column->DescribeAll(DescRead, file);
    if (code == DescFailed) {
        delete column;
        return DescFailed;
    }
    // The column goes into the list as read, without fitting, header or flags. Attach supplies
    // those when it rebuilds the columns.
    Columns.Insert(column, CObjectList::AtEnd);
    return code;
}

// Each column as a "TableCol" block.
int CTable::WriteColumns(CDescFile& file, const char* keyword)
{
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext()) {
        if (file.WriteNested(keyword, [&] { return column->Describe(DescWrite, file); }) == DescFailed)
            return DescFailed;
    }
    return DescDone;
}

int CTable::WriteValue(CDescFile& file) const
{
    // A table without a key has no name to write its value under, so it writes nothing and this
    // counts as done.
    if (Key.GetLength() == 0)
        return DescDone;
    std::string text;
    // Room enough for two 32-bit numbers: a space, ten digits, a comma, ten digits and the end
    // mark take 23 characters.
    char item[32];
    const CTableColumn* first = GetColumn(1);
    switch (SelectionMode) {
    case SingleRow:
        // With no row selected this writes "Row 0", which ApplyValueText reads back as no
        // selection.
        std::snprintf(item, sizeof item, " %lu", static_cast<unsigned long>(GetNthSelectedRow(1)));
        text = std::string("Row") + item;
        break;
    case MultiRow:
        text = "Rows";
        for (uint32_t row = 1; first && row <= first->GetRowCount(); ++row) {
            if (first->IsSelected(row)) {
                std::snprintf(item, sizeof item, " %lu", static_cast<unsigned long>(row));
                text += item;
            }
        }
        break;
    case SingleCell:
    case MultiCell: {
        uint32_t column = 0;
        uint32_t row = 0;
        // The single-cell mode has no form for an empty selection, so no line is written.
        if (SelectionMode == SingleCell && !GetNthSelectedCell(1, column, row))
            return DescDone;
        text = SelectionMode == SingleCell ? "Cell" : "Cells";
        uint32_t number = 1;
        for (CObject* object = Columns.GetFirst(); object; object = object->GetNext(), ++number) {
            const CTableColumn* each = static_cast<CTableColumn*>(object);
            for (uint32_t r = 1; each->GetSelectedCount() > 0 && r <= each->GetRowCount(); ++r) {
                if (!each->IsSelected(r))
                    continue;
                std::snprintf(item, sizeof item, " %lu,%lu", static_cast<unsigned long>(number),
                    static_cast<unsigned long>(r));
                text += item;
                // One cell is the whole value in this mode, so the first one found ends the
                // search.
                if (SelectionMode == SingleCell)
                    return file.WriteString(GetKey(), text.c_str());
            }
        }
        break;
    }
    default:
        return DescDone;
    }
    return file.WriteString(GetKey(), text.c_str());
}

int CTable::Describe(int mode, CDescFile& file)
{
    // The base keys, the table's own keys and then the columns, so that a
    // written table reads back as it was (a column reads every line up to
    // the next keyword it does not know, so the columns go last). The
    // scroll bar's width is the next rebuild's.
    static constexpr CDescKey<CTable> Keys[] = {
        { "TableScrollW",
            [](CTable& table, CDescFile& reader) {
                int16_t width = 0;
                const int code = ReadDescValue(reader, width);
                // Only the width is kept here. Attach passes it to Create, and takes a width of 0
                // as the default.
                table.ScrollBar.SetWidth(width);
                return code;
            },
            [](CTable& table, CDescFile& writer, const char* keyword) {
                return WriteDescValue(writer, keyword, table.ScrollBar.GetWidth());
            } },
        DescField<&CTable::SelectionMode>("TableSelMode"),
        { "TableCol", [](CTable& table, CDescFile& reader) { return table.ReadColumn(reader); },
            [](CTable& table, CDescFile& writer, const char* keyword) {
                return table.WriteColumns(writer, keyword);
            } },
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescReadValue: {
        if (!IsOwnValueLine(file))
            return DescNotMine;
        const int code = file.ReadString(ValueText);
        // The selection is applied at once to the columns present, and the text stays in ValueText
        // so that Attach can apply it again to the columns it rebuilds. A cell that doesn't exist
        // doesn't turn the reading into a failure.
        if (code != DescFailed)
            ApplyValueText(ValueText.GetText());
        return code;
    }
    case DescWriteValue:
        return WriteValue(file);
    default:
        return DescDone;
    }
}
