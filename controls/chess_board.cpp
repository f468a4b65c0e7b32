/*
 * Splits a box into rows and columns of cells, each owning at most one object, and passes drawing,
 * events, focus, key searches and descriptions down from the board through the cells to those
 * objects. SetGrid must succeed before there are cells to reach; when a board is read, the row
 * count triggers it and the cell blocks then fill the cells in order. A column drag first moves
 * only a line, held in DragX, and the cells take their new geometry when the drag ends. Changes
 * set NeedsRedraw, and a later Refresh does the painting.
 */
#include "controls/chess_board.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/surface.h"
#include "object/focus_chain.h"
#include "object/registry.h"
#include "window/event.h"
#include "window/screen.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

// Positions are computed in 32 bits and saturate here instead of wrapping: 40000 becomes 32767,
// where a bare cast would typically give a negative coordinate.
int16_t ToCoordinate(int32_t value)
{
    return int16_t(
        std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// A width that is never negative and fits a coordinate.
int16_t ToWidth(int32_t value) { return ToCoordinate(std::max<int32_t>(value, 0)); }

bool IsPointerMove(const CEvent& event) { return event.Device == DeviceMouse && event.Type == PointerMove; }

bool IsPointerLeave(const CEvent& event) { return event.Device == DeviceMouse && event.Type == PointerLeave; }

// Fills the box with the background colour, then the base object's outline.
bool DrawBackground(CObject& object, CSurface& surface, uint16_t color)
{
    surface.SetColor(color);
    surface.FillRect(object.GetX(), object.GetY(), object.GetWidth(), object.GetHeight());
    // The qualified call bypasses the virtual Draw. The cell and the board both call this helper
    // from their own Draw, so a virtual call would recurse without end.
    return object.CObject::Draw();
}

} // namespace

// ---- A cell ----

CChessCell::CChessCell()
    : CellObject(nullptr)
{
    TypeName = StaticTypeName();
    ShowFocus = false;
}

CChessCell::~CChessCell() { delete CellObject; }

void CChessCell::SetCellObject(CObject* object)
{
    // Setting the same object again must stop here, or the delete below would free the object that
    // is about to be kept.
    if (object == CellObject)
        return;
    delete CellObject;
    CellObject = object;
    if (CellObject) {
        CellObject->SetShowFocus(false);
        // It draws where the board draws, on the board's screen, so a board
        // moved onto a surface of its own (a form's slate) takes it along.
        CellObject->SetContainer(this);
    }
    NeedsRedraw = true;
}

bool CChessCell::SetColumnGeometry(int16_t x, int16_t width)
{
    // Both differences are taken before X and Width are overwritten. They carry the object's
    // margins over: a cell going from x 100, width 80 to x 90, width 90 gives -10 and +10, so an
    // object at 105 with width 70 ends up at 95 with width 80.
    const int32_t moveBy = int32_t(x) - X;
    const int32_t growBy = int32_t(width) - Width;
    X = x;
    Width = width;
    NeedsRedraw = true;
    if (!CellObject)
        return true;
    CObject& object = *CellObject;
    const int16_t objectX = ToCoordinate(object.GetX() + moveBy);
    const int16_t objectWidth = ToWidth(object.GetWidth() + growBy);
    // A control that lays itself out on each change sees no state in which
    // it would reach beyond the cell: it shrinks before it moves right and
    // moves left before it grows.
    if (objectWidth <= object.GetWidth()) {
        object.SetWidth(objectWidth);
        object.SetX(objectX);
    } else {
        // In the example of 105 and 70, growing first would make the object end at 185, past the
        // cell's end at 180; moving first keeps it inside at both steps.
        object.SetX(objectX);
        object.SetWidth(objectWidth);
    }
    return object.Attach(Owner);
}

bool CChessCell::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing
    bool drawn = DrawBackground(*this, *surface, BgColor);
    // The object's Draw stands left of the && so that it runs even when the background reported a
    // failure; the result still remembers that failure.
    if (CellObject)
        drawn = CellObject->Draw() && drawn;
    // The ring comes after the object because the background fill would erase it, and it needs the
    // object's present position and focus state.
    DrawFocusRing(*surface);
    NeedsRedraw = false;
    return drawn;
}

// Two pixels around the held object while it has the focus, as a focus
// frame lies, but kept inside the cell's outline.
void CChessCell::DrawFocusRing(CSurface& surface)
{
    // Recorded at each full draw, so that Refresh can compare it with the object's present focus
    // and notice when the ring has to appear or vanish.
    FocusShown = CellObject && CellObject->GetHasFocus();
    if (!FocusShown)
        return;
    const CObject& object = *CellObject;
    const int32_t b = GetBorderWidth();
    // An object at x 20 with width 50 covers 20 to 69. In a cell at x 10 with width 100 and a
    // border of 1 the ring runs from 18 to 71, leaving one free pixel on either side. An object
    // close to the cell's edge gets the ring clipped to the inner side of the outline instead.
    const int32_t left = std::max<int32_t>(int32_t(object.GetX()) - 2, int32_t(X) + b);
    const int32_t top = std::max<int32_t>(int32_t(object.GetY()) - 2, int32_t(Y) + b);
    const int32_t right
        = std::min<int32_t>(int32_t(object.GetX()) + object.GetWidth() + 1, int32_t(X) + Width - 1 - b);
    const int32_t bottom
        = std::min<int32_t>(int32_t(object.GetY()) + object.GetHeight() + 1, int32_t(Y) + Height - 1 - b);
    // A cell with no room inside its outline gets no ring, yet FocusShown stays true, so Refresh
    // does not mark the cell again every time.
    if (right < left || bottom < top)
        return;
    surface.SetColor(CurrentBevel->Dark());
    surface.DrawRect(left, top, right - left + 1, bottom - top + 1);
}

bool CChessCell::Refresh()
{
    // The ring is the cell's: a change of the object's focus draws it anew.
    if (CellObject && CellObject->GetHasFocus() != FocusShown)
        NeedsRedraw = true;
    if (CObject::Refresh()) // marked: drawn whole
        return true;
    // With the cell unmarked, only the object repaints what it needs; background and ring stay as
    // they are.
    return CellObject ? CellObject->Refresh() : false;
}

CObject* CChessCell::HandleEvent(CEvent& event)
{
    return CellObject ? CellObject->HandleEvent(event) : nullptr;
}

CObject* CChessCell::FindByKey(const char* key)
{
    if (KeyIs(key))
        return this;
    return CellObject ? CellObject->FindByKey(key) : nullptr;
}

bool CChessCell::Attach(CScreen* owner)
{
    const bool placed = CObject::Attach(owner);
    if (!CellObject)
        return placed;
    // The object is attached even if the cell's own placement failed, and either failure makes the
    // answer false.
    return CellObject->Attach(owner) && placed;
}

void CChessCell::TrackPointer(int32_t x, int32_t y)
{
    if (!Contains(x, y))
        return;
    // An object without a pointer shape of its own leaves the choice to the cell, even when the
    // pointer is right over it.
    if (CellObject && CellObject->Contains(x, y) && CellObject->GetHasCursor())
        CellObject->TrackPointer(x, y);
    else
        CObject::TrackPointer(x, y);
}

int CChessCell::ReadCellObject(CDescFile& file)
{
    // The level stays in scope until the function returns, so it also spans the object's own
    // lines, which may hold further boards and cells.
    const CDescNesting level(file);
    if (!level.IsAllowed())
        return DescFailed;
    CObject* object = ClassRegistry().Create(file.GetValue());
    if (!object) {
        ReportError(ErrSet, "CellObject names no type that can be made: ");
        ReportError(ErrAppend, file.GetValue());
        return DescFailed;
    }
    // Ownership passes to the cell before the object's lines are read. If that reading fails, the
    // half-read object still belongs to the cell and is deleted with it. A second "CellObject"
    // line replaces the first object.
    SetCellObject(object);
    return object->DescribeAll(DescRead, file);
}

int CChessCell::Describe(int mode, CDescFile& file)
{
    // The object goes last: every line after "CellObject" is the object's.
    static constexpr CDescKey<CChessCell> Keys[] = {
        { "CellObject", [](CChessCell& cell, CDescFile& reader) { return cell.ReadCellObject(reader); },
            [](CChessCell& cell, CDescFile& writer, const char* keyword) -> int {
                // An empty cell writes no line, and so reads back empty.
                if (!cell.CellObject)
                    return DescDone;
                return WriteObject(writer, keyword, cell.CellObject);
            } },
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescWriteValue:
        return CellObject ? CellObject->Describe(DescWriteValue, file) : DescDone;
    case DescReadValue:
        return DescNotMine;
    default:
        return DescDone;
    }
}

// ---- The board ----

CChessBoard::CChessBoard()
    : NumColumns(0)
    , NumRows(0)
    , Cells(nullptr)
    , GridColumns(0)
    , GridRows(0)
    , ReadPosition(0)
    , Dragging(0)
    , DragColumn(0)
    , DragX(0)
{
    TypeName = StaticTypeName();
    HasCursor = true;
    ShowFocus = false;
}

CChessBoard::~CChessBoard() { DeleteCells(); }

// Deleting the array destroys each cell and with it the held object. The counts go to zero
// together with the pointer, so loops over CellCount do nothing and CellAt answers null. The drag
// state is dropped too, because DragColumn names a column of the grid that is gone.
void CChessBoard::DeleteCells()
{
    delete[] Cells;
    Cells = nullptr;
    NumColumns = 0;
    NumRows = 0;
    GridColumns = 0;
    GridRows = 0;
    ReadPosition = 0;
    Dragging = 0;
    DragColumn = 0;
    DragX = 0;
}

bool CChessBoard::SetGrid(uint16_t columns, uint16_t rows)
{
    // The product is formed in 32 bits, where even 65535 x 65535 = 4294836225 fits, so an
    // oversized grid cannot wrap around to a small count and pass the limit. Both checks stand
    // before DeleteCells, which lets a refused size leave the old grid intact.
    const uint32_t count = uint32_t(columns) * rows;
    if (count == 0) {
        ReportError(ErrSet, "A ChessBoard needs at least one column and one row.");
        return false;
    }
    if (count > MaxCells) {
        ReportError(ErrSet, "A ChessBoard holds at most 4096 cells.");
        return false;
    }
    DeleteCells();
    NeedsRedraw = true;
    Cells = new (std::nothrow) CChessCell[count];
    // The grid counts are still zero from DeleteCells, so a failed allocation leaves a consistent
    // board without cells.
    if (!Cells) {
        ReportError(ErrSet, "Insufficient memory in CChessBoard.");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        Cells[i].SetContainer(this);
    // ReadNumRows passes NumColumns and NumRows themselves as arguments. They arrive as copies, so
    // the values survive DeleteCells zeroing the members and are put back here.
    NumColumns = GridColumns = columns;
    NumRows = GridRows = rows;
    // Equal cells inside the outline; what the division leaves over stays
    // at the right and bottom edges.
    const int32_t b = GetBorderWidth();
    // A board 203 wide with a border of 1 and 4 columns gives (203 - 2) / 4 = 50 per cell, with 1
    // pixel left over. A board smaller than its outline gets cells of width 0, not negative ones.
    const int32_t cellWidth = std::max<int32_t>(0, (int32_t(Width) - 2 * b) / columns);
    const int32_t cellHeight = std::max<int32_t>(0, (int32_t(Height) - 2 * b) / rows);
    for (uint16_t r = 0; r < rows; ++r) {
        for (uint16_t c = 0; c < columns; ++c) {
            CellAt(c, r)->Place(Owner, ToCoordinate(X + b + int32_t(c) * cellWidth),
                ToCoordinate(Y + b + int32_t(r) * cellHeight), ToWidth(cellWidth), ToWidth(cellHeight));
        }
    }
    return true;
}

CChessCell* CChessBoard::CellAt(uint16_t column, uint16_t row) const
{
    // The test and the index use the grid's own counts, the ones the array was allocated with, and
    // not NumColumns, which a description can change later. In a grid of 4 columns, column 2 of
    // row 1 is cell 1 * 4 + 2 = 6.
    if (column >= GridColumns || row >= GridRows)
        return nullptr;
    return &Cells[uint32_t(row) * GridColumns + column];
}

// ---- Drawing ----

bool CChessBoard::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing
    bool drawn = DrawBackground(*this, *surface, BgColor);
    for (uint32_t i = 0; i < CellCount(); ++i)
        drawn = Cells[i].Draw() && drawn;
    // The line is drawn over the finished cells, which would otherwise cover it. Nothing erases it
    // singly, so each move of the line marks the whole board.
    if (Dragging) {
        const int32_t b = GetBorderWidth();
        surface->SetColor(CurrentBevel->Light());
        surface->DrawLine(DragX, Y + b, DragX, int32_t(Y) + Height - 1 - 2 * b);
    }
    NeedsRedraw = false;
    return drawn;
}

bool CChessBoard::Refresh()
{
    if (CObject::Refresh()) // marked: drawn whole
        return true;
    bool drew = false;
    // Refresh stands left of the || so that every cell gets its turn; the other way round, the
    // first cell that drew would keep the rest from refreshing.
    for (uint32_t i = 0; i < CellCount(); ++i)
        drew = Cells[i].Refresh() || drew;
    return drew;
}

// ---- Borders ----

uint16_t CChessBoard::BorderAt(int32_t x, int32_t y) const
{
    // Column 0 has no border to its left that could be dragged, which leaves 0 free to mean
    // "none".
    if (GridColumns < 2)
        return 0;
    const int32_t b = GetBorderWidth();
    const int32_t top = int32_t(Y) + b;
    const int32_t height = int32_t(Height) - 2 * b;
    for (uint16_t c = 1; c < GridColumns; ++c) {
        // Row 0 speaks for all rows, since SetGrid and EndDrag give a column the same x in each of
        // them. A column starting at 100 is grabbed from 98 on, over a width of 4. Where narrow
        // columns make the strips overlap, the lowest border wins.
        const int32_t cx = CellAt(c, 0)->GetX();
        const int32_t left = cx < BorderGrip ? 0 : cx - BorderGrip;
        if (PointInRect(x, y, left, top, 2 * BorderGrip, height))
            return c;
    }
    return 0;
}

void CChessBoard::StartDrag(uint16_t border, int32_t x)
{
    DragX = ToCoordinate(x);
    // A border carries the number of the column on its right, so border 1 drags the end of column
    // 0.
    DragColumn = uint16_t(border - 1);
    Dragging = 1;
    NeedsRedraw = true;
}

void CChessBoard::MoveBorder(int32_t x)
{
    const CChessCell& left = *CellAt(DragColumn, 0);
    const CChessCell& right = *CellAt(uint16_t(DragColumn + 1), 0);
    // With columns at 0 and 50, each 50 wide, the line stays within 10 to 90. With two columns 4
    // wide at 0 and 4, an x of 5 is raised to 10, lowered to 8 - 10 = -2, and then raised to 0 by
    // the last limit, which therefore has to come last.
    x = std::max<int32_t>(x, left.GetX() + MinColumnWidth);
    x = std::min<int32_t>(x, int32_t(right.GetX()) + right.GetWidth() - MinColumnWidth);
    // Two columns narrower together than both margins: the line goes no
    // further left than the left column's start, so no width turns negative.
    x = std::max<int32_t>(x, left.GetX());
    DragX = ToCoordinate(x);
    Dragging = 1;
    NeedsRedraw = true;
}

bool CChessBoard::EndDrag()
{
    for (uint16_t r = 0; r < GridRows; ++r) {
        CChessCell& left = *CellAt(DragColumn, r);
        CChessCell& right = *CellAt(uint16_t(DragColumn + 1), r);
        // The right column's end stays fixed, so the pair keeps its total width: with columns 0 to
        // 50 and 50 to 100 and the line at 70, the left becomes 70 wide and the right starts at 70
        // with width 30.
        const int32_t rightEnd = int32_t(right.GetX()) + right.GetWidth();
        if (!left.SetColumnGeometry(left.GetX(), ToWidth(DragX - left.GetX())))
            return false;
        if (!right.SetColumnGeometry(DragX, ToWidth(rightEnd - DragX)))
            return false;
    }
    Dragging = 0;
    // Redraws the board without the line and with the cells in their new places.
    NeedsRedraw = true;
    return true;
}

// ---- Input ----

// While a border is dragged the pointer moves it; leaving the board (or
// the window) and the release end the drag.
CObject* CChessBoard::HandleDrag(CEvent& event)
{
    if (IsPointerMove(event) && Contains(event.X, event.Y)) {
        MoveBorder(event.X);
        return this;
    }
    // The position outside is not used: the columns take the line where the last move inside the
    // board left it.
    if (IsPointerMove(event) || IsPointerLeave(event)) {
        EndDrag();
        return this;
    }
    if (event.IsMouseUp(ButtonLeft)) {
        // The release may come at a point no move event reported, so the line goes there before
        // the columns are set.
        MoveBorder(event.X);
        EndDrag();
        return this;
    }
    // Other events, such as keys, go on to the Tab handling and the cells even during a drag.
    return nullptr;
}

CObject* CChessBoard::HandleEvent(CEvent& event)
{
    if (Dragging) {
        if (CObject* taker = HandleDrag(event))
            return taker;
    } else if (event.IsMouseDown(ButtonLeft)) {
        // Borders are tested before the cells because the grip strip lies over the edges of both
        // neighbours; an object there does not see the press.
        if (const uint16_t border = BorderAt(event.X, event.Y)) {
            StartDrag(border, event.X);
            return this;
        }
    }
    CFocusChain objects = ObjectChain();
    if (objects.HandleTab(event))
        return this;
    // The same chain object brackets the cells' handling: it is told of the event before any cell
    // sees it and settles once all have.
    objects.NotePress(event);
    CObject* taker = nullptr;
    // A cell that answers does not end the loop, so the later cells still get the event, and the
    // last answer that is not null is returned.
    for (uint32_t i = 0; i < CellCount(); ++i) {
        if (CObject* answer = Cells[i].HandleEvent(event))
            taker = answer;
    }
    objects.SettlePress();
    return taker;
}

CFocusChain CChessBoard::ObjectChain()
{
    // Built anew on each call, so no chain outlives a SetGrid or SetCellObject that deletes the
    // objects it points to.
    CFocusChain chain(this);
    for (uint32_t i = 0; i < CellCount(); ++i)
        chain.Add(Cells[i].GetCellObject());
    return chain;
}

void CChessBoard::TrackPointer(int32_t x, int32_t y)
{
    // During a drag the cells still have their old geometry, so BorderAt would not find the border
    // under the moving line; the Dragging test keeps the resize shape.
    if (Dragging || BorderAt(x, y)) {
        SetCursorShape(CursorSizeWE);
        return;
    }
    for (uint32_t i = 0; i < CellCount(); ++i) {
        if (Cells[i].Contains(x, y)) {
            Cells[i].TrackPointer(x, y);
            return;
        }
    }
    // The outline and what the division of the width left over.
    CObject::TrackPointer(x, y);
}

bool CChessBoard::Focus(int request) { return ObjectChain().Focus(request); }

CObject* CChessBoard::FindByKey(const char* key)
{
    if (KeyIs(key))
        return this;
    for (uint32_t i = 0; i < CellCount(); ++i) {
        if (CObject* found = Cells[i].FindByKey(key))
            return found;
    }
    return nullptr;
}

bool CChessBoard::Attach(CScreen* owner)
{
    bool attached = CObject::Attach(owner);
    for (uint32_t i = 0; i < CellCount(); ++i)
        attached = Cells[i].Attach(owner) && attached;
    return attached;
}

// ---- Description ----

int CChessBoard::ReadNumRows(CDescFile& file)
{
    const int code = file.ReadUShort(NumRows);
    if (code == DescFailed)
        return DescFailed;
    // The grid is made as soon as the row count is read, so the column count must be known by
    // then.
    if (NumColumns == 0) {
        ReportError(ErrSet, "NumRows without columns: NumColumns comes first.");
        return DescFailed;
    }
    return SetGrid(NumColumns, NumRows) ? code : DescFailed;
}

int CChessBoard::ReadCell(CDescFile& file)
{
    // Without a grid both sides are 0, so this one test catches a missing grid as well as a
    // surplus block; the message tells them apart.
    if (ReadPosition >= CellCount()) {
        ReportError(ErrSet,
            CellCount() == 0 ? "ChessCell without a grid: NumColumns and NumRows come first."
                             : "More ChessCell blocks than the ChessBoard has cells.");
        return DescFailed;
    }
    const CDescNesting level(file);
    if (!level.IsAllowed())
        return DescFailed;
    // The position advances before the block is read, so each block uses up one cell, whatever its
    // reading returns.
    const int code = Cells[ReadPosition++].DescribeAll(DescRead, file);
    // The "ChessCell" line itself has been taken, so DescNotMine from the block counts as done;
    // other codes, failure among them, pass through unchanged.
    return code == DescNotMine ? DescDone : code;
}

int CChessBoard::WriteCells(CDescFile& file)
{
    // Empty cells get a block too. Blocks find their cells by order alone, so leaving one out
    // would shift all later objects by one cell.
    for (uint32_t i = 0; i < CellCount(); ++i) {
        CChessCell& cell = Cells[i];
        if (file.WriteNested(CChessCell::StaticTypeName(), [&] { return cell.Describe(DescWrite, file); })
            == DescFailed)
            return DescFailed;
    }
    return DescDone;
}

int CChessBoard::Describe(int mode, CDescFile& file)
{
    // The grid's own counts are written (a "NumColumns" read after the grid
    // was made changed nothing), and only when there is a grid: a board
    // without one reads back without one.
    static constexpr CDescKey<CChessBoard> Keys[] = {
        { "NumColumns", DescFieldReader<&CChessBoard::NumColumns>,
            [](CChessBoard& board, CDescFile& writer, const char* keyword) -> int {
                return board.Cells ? writer.WriteUShort(keyword, board.GridColumns) : DescDone;
            } },
        { "NumRows", [](CChessBoard& board, CDescFile& reader) { return board.ReadNumRows(reader); },
            [](CChessBoard& board, CDescFile& writer, const char* keyword) -> int {
                return board.Cells ? writer.WriteUShort(keyword, board.GridRows) : DescDone;
            } },
        { "ChessCell", [](CChessBoard& board, CDescFile& reader) { return board.ReadCell(reader); },
            [](CChessBoard& board, CDescFile& writer, const char*) { return board.WriteCells(writer); } },
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescWriteValue: {
        int result = DescDone;
        for (uint32_t i = 0; i < CellCount(); ++i) {
            result = Cells[i].Describe(DescWriteValue, file);
            // Failure and DescEnd stop the walk and are returned; otherwise the answer is the last
            // cell's.
            if (result == DescFailed || result == DescEnd)
                break;
        }
        return result;
    }
    case DescReadValue:
        return DescNotMine;
    default:
        return DescDone;
    }
}
