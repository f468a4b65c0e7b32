// How a table reacts to input: pointer presses, drags and releases, the
// keyboard while it has the focus, double clicks and the dragging of the
// border between two column headers; and the selection steps they use.

#include "controls/table.h"

#include "graphics/font.h"
#include "window/event.h"
#include "window/input.h"
#include "window/screen.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t ClickSlop = 4; // a pointer this far (|dx| + |dy|) from a click keeps it pending
constexpr int32_t MinimumColumnWidth = 10; // a border drag leaves both columns this wide

bool HasShift(const CEvent& event) { return (event.Modifier & ModifierAnyShift) != 0; }

bool HasControl(const CEvent& event) { return (event.Modifier & ModifierAnyControl) != 0; }

bool IsKeyPress(const CEvent& event) { return event.Device == DeviceKeyboard && event.Type == KeyPressed; }

} // namespace

// ---- Keyboard cursor and selection steps ----

bool CTable::MoveCurrent(uint8_t key)
{
    const uint32_t page = ScrollBar.GetPartial();
    const uint32_t rows = GetRowCount();
    switch (key) {
    case KeyArrowDown:
        if (CurrentRow >= rows)
            return false;
        ++CurrentRow;
        EnsureVisible();
        break;
    case KeyArrowUp:
        if (CurrentRow <= 1)
            return false;
        --CurrentRow;
        EnsureVisible();
        break;
    case KeyPageDown:
        CurrentRow = uint32_t(std::min<uint64_t>(uint64_t(CurrentRow) + page, rows));
        EnsureVisible();
        break;
    case KeyPageUp:
        // Never below the first row, and no row at all in an empty table.
        CurrentRow = CurrentRow > page ? CurrentRow - page : std::min<uint32_t>(1, rows);
        EnsureVisible();
        break;
    case KeyHome:
        CurrentRow = std::min<uint32_t>(1, rows);
        ScrollTo(1);
        break;
    case KeyEnd:
        CurrentRow = rows;
        ScrollTo(rows); // the scroll bar stops at its total: the last page shows
        NeedsRedraw = true;
        break;
    default:
        return false;
    }
    LastAction = RowChosen;
    return true;
}

void CTable::EnsureVisible()
{
    if (CurrentRow == 0)
        return;
    const uint32_t first = ScrollBar.GetValue();
    const uint32_t page = ScrollBar.GetPartial();
    if (uint64_t(CurrentRow) > uint64_t(first) + page) {
        ScrollBar.SetValue(CurrentRow - page); // the current row becomes the last one shown
        SyncScroll();
    } else if (CurrentRow - 1 < first) {
        ScrollBar.SetValue(CurrentRow - 1); // ... or the first one
        SyncScroll();
    }
}

void CTable::ExtendSelection(uint32_t row)
{
    const uint32_t rows = GetRowCount();
    if (AnchorRow == 0) {
        SelectRow(row);
        CurrentRow = row;
    }
    if (rows == 0) {
        CurrentRow = 0;
        return;
    }
    const uint32_t target = std::clamp<uint32_t>(row, 1, rows);
    // Without an anchor the range runs from the first row.
    AnchorRow = std::clamp<uint32_t>(AnchorRow, 1, rows);
    const uint32_t low = std::min(target, AnchorRow);
    const uint32_t high = std::max(target, AnchorRow);
    for (uint32_t each = low; each <= high; ++each)
        SelectRow(each);
    CurrentRow = target;
    NeedsRedraw = true;
}

void CTable::ToggleRow(uint32_t row)
{
    if (IsRowSelected(row))
        DeselectRow(row);
    else
        SelectRow(row);
    // The cursor goes where the click was, selected or not.
    CurrentRow = row;
    AnchorRow = row;
}

// ---- Pointer ----

bool CTable::InHeaderRow(int32_t x, int32_t y) const
{
    const CTableColumn* first = GetColumn(1);
    return first
        && PointInRect(x, y, int32_t(X) + 2, int32_t(Y) + 2, int32_t(Width) - 4, first->GetHeaderHeight());
}

// The selection follows the range between the anchor and the pointer's row.
void CTable::DragSelection(uint32_t row)
{
    if (row == CurrentRow)
        return;
    const int32_t fromCurrent = row > CurrentRow ? 1 : -1;
    for (uint32_t each = CurrentRow; each != row; each += uint32_t(fromCurrent))
        DeselectRow(each);
    const int32_t fromAnchor = row > AnchorRow ? 1 : -1;
    for (uint32_t each = AnchorRow; each != row; each += uint32_t(fromAnchor))
        SelectRow(each);
    CurrentRow = row;
    SelectRow(row);
    LastAction = RowsDragged;
}

void CTable::ClickRow(const CEvent& event, uint32_t row)
{
    if (ClickPending) {
        if (IsRowSelected(row))
            LastAction = RowActivated;
    } else {
        LastAction = RowChosen;
        ClickPending = 1;
        ClickX = uint16_t(event.X);
        ClickY = uint16_t(event.Y);
    }
    if (SelectionMode == SingleRow) {
        ClearSelection();
        SetCurrentRow(row);
        return;
    }
    if (SelectionMode != MultiRow)
        return;
    const bool shift = HasShift(event);
    const bool control = HasControl(event);
    if (!shift && !control) {
        ClearSelection();
        SelectRow(row);
        CurrentRow = row;
        AnchorRow = row;
    } else if (control && !shift) {
        ToggleRow(row);
    } else if (shift && !control) {
        ClearSelection();
        ExtendSelection(row);
    } else {
        ExtendSelection(row); // the range is added to the selection
    }
}

void CTable::ClickBelowRows()
{
    ClickPending = 0;
    ClearSelection();
    CurrentRow = 0;
    AnchorRow = 0;
    LastAction = RowChosen;
    NeedsRedraw = true;
}

void CTable::ClickCell(const CEvent& event, uint32_t row)
{
    CTableColumn* found = nullptr;
    for (CObject* column = Columns.GetFirst(); column && !found; column = column->GetNext()) {
        if (column->Contains(event.X, event.Y))
            found = static_cast<CTableColumn*>(column);
    }
    if (found) {
        if (ClickPending) {
            LastAction = found->IsSelected(row) ? CellActivated : CellChosen;
        } else {
            LastAction = CellChosen;
            ClickPending = 1;
            ClickX = uint16_t(event.X);
            ClickY = uint16_t(event.Y);
        }
    }
    // Shift+click in MultiCell adds; cells are never deselected by a click.
    if (SelectionMode == SingleCell || !HasShift(event))
        ClearSelection();
    if (found && row <= GetRowCount()) {
        CurrentRow = row;
        found->Select(row);
    }
}

CObject* CTable::PassToColumns(CEvent& event)
{
    CObject* answer = nullptr;
    uint32_t number = 1;
    uint32_t answered = 0;
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext(), ++number) {
        if (CObject* taker = column->HandleEvent(event)) {
            answer = taker;
            answered = number;
        }
    }
    if (answer) {
        // A clickable header's press let go away from it is no click.
        const CButton* header = answered ? GetColumn(answered)->GetHeader() : nullptr;
        const bool overHeader = header && header->Contains(event.X, event.Y);
        if (event.IsMouseUp(ButtonLeft) && (!HeadersClickable || overHeader)) {
            LastAction = HeaderClicked;
            ClickedColumn = answered;
        }
        return this;
    }
    return HasFocus ? HandleKey(event) : nullptr;
}

CObject* CTable::HandleEvent(CEvent& event)
{
    LastAction = ActionNone;
    // A timer is one of the scroll bar's repeat steps: a held arrow or a
    // held press on the track goes on scrolling.
    if (event.Device == DeviceTimer) {
        if (!ScrollBarShown || !ScrollBar.HandleEvent(event))
            return nullptr;
        SyncScroll();
        return this;
    }
    // The wheel over the table scrolls its rows; the selection and the
    // keyboard cursor stay where they are.
    if (event.Device == DeviceMouse && event.Type == PointerWheel) {
        if (event.Claimed || !Contains(event.X, event.Y) || !ScrollBarShown || !ScrollBar.HandleWheel(event))
            return nullptr;
        event.Claimed = 1;
        SyncScroll();
        NeedsRedraw = true;
        return this;
    }
    // Over a cell whose text is cut, the tooltip shows it whole.
    if (event.Device == DeviceTooltip) {
        const char* whole = CellTipAt(event.X, event.Y);
        if (CScreen* screen = GetScreen(); screen && whole)
            screen->ShowTooltip(whole);
        return nullptr;
    }
    // Commands, tooltips and tray icons are not the table's.
    if (event.Device != DeviceKeyboard && event.Device != DeviceMouse && event.Device != DeviceWindow)
        return nullptr;
    const int32_t x = event.X;
    const int32_t y = event.Y;
    const bool pointerMove = event.Device == DeviceMouse && event.Type == PointerMove;

    if (pointerMove) {
        if (ClickPending && std::abs(int32_t(ClickX) - x) + std::abs(int32_t(ClickY) - y) > ClickSlop)
            ClickPending = 0;
        if (ButtonHeld && SelectionMode == MultiRow)
            DragSelection(RowAt(y));
    }

    if (Resizing) {
        if (pointerMove) {
            // Leaving the table ends the drag where it was last tracked.
            if (Contains(x, y))
                TrackResize(x);
            else
                FinishResize();
            return this;
        }
        if (event.IsMouseUp(ButtonLeft)) {
            TrackResize(x);
            FinishResize();
            LastAction = ColumnResized;
            return this;
        }
        return PassToColumns(event);
    }

    if (ScrollBarShown && ScrollBar.HandleEvent(event)) {
        SyncScroll();
        return this;
    }

    if (event.Device == DeviceMouse) {
        if (event.IsMouseUp(ButtonLeft)) {
            ButtonHeld = 0;
            return PassToColumns(event);
        }
        if (event.IsMouseDown(ButtonLeft)) {
            if (InHeaderRow(x, y)) {
                // Claimed before the header buttons see it: a header is not
                // pressed by a click (unless clickable), it only gets the focus.
                const bool onBorder = Resizable && OnColumnBorder(x, y);
                if (!HeadersClickable || onBorder)
                    event.Claimed = 1;
                if (!HasFocus)
                    Focus(FocusTake);
                if (onBorder) {
                    StartResize(x, y);
                    return this;
                }
                return PassToColumns(event);
            }
            if (SelectionMode != NoSelection && Contains(x, y)) {
                event.Claimed = 1;
                if (!HasFocus)
                    Focus(FocusTake);
                if ((SelectionMode == SingleRow || SelectionMode == MultiRow) && IsBelowLastRow(y)) {
                    ClickBelowRows();
                    return this;
                }
                const uint32_t row = RowAt(y);
                ButtonHeld = 1;
                if (SelectionMode == SingleCell || SelectionMode == MultiCell)
                    ClickCell(event, row);
                else
                    ClickRow(event, row);
                return this;
            }
        }
        return PassToColumns(event);
    }

    if (event.Device == DeviceWindow && event.Type == WindowFocusLost)
        ButtonHeld = 0;
    return PassToColumns(event);
}

void CTable::TrackPointer(int32_t x, int32_t y)
{
    const bool onBorder = Resizing || (Resizable && OnColumnBorder(x, y));
    SetCursorShape(onBorder ? CursorSizeWE : CursorArrow);
}

// ---- Keyboard ----

namespace {

bool IsNavigationKey(uint8_t key, uint32_t currentRow, uint32_t rows)
{
    switch (key) {
    case KeyHome:
    case KeyEnd:
    case KeyPageUp:
    case KeyPageDown:
        return true;
    case KeyArrowUp:
        return currentRow > 1;
    case KeyArrowDown:
        return currentRow < rows;
    default:
        return false;
    }
}

} // namespace

CObject* CTable::HandleMultiRowKey(const CEvent& event)
{
    const uint8_t key = event.Key;
    if (!IsNavigationKey(key, CurrentRow, GetRowCount()))
        return nullptr;
    const bool shift = HasShift(event);
    const bool control = HasControl(event);
    bool moved = false;
    if (!shift && !control) {
        ClearSelection();
        moved = MoveCurrent(key);
        SetCurrentRow(CurrentRow);
    } else if (control && !shift) {
        // The single cursor row moves; other selected rows stay.
        DeselectRow(CurrentRow);
        moved = MoveCurrent(key);
        AnchorRow = CurrentRow;
        SetCurrentRow(CurrentRow);
    } else if (shift && !control) {
        ClearSelection();
        moved = MoveCurrent(key);
        ExtendSelection(CurrentRow);
    } else {
        moved = MoveCurrent(key);
        ExtendSelection(CurrentRow);
    }
    return moved ? this : nullptr;
}

CObject* CTable::HandleKey(CEvent& event)
{
    switch (SelectionMode) {
    case SingleRow:
        if (IsKeyPress(event) && IsNavigationKey(event.Key, CurrentRow, GetRowCount())) {
            ClearSelection();
            const bool moved = MoveCurrent(event.Key);
            if (CurrentRow != 0)
                SelectRow(CurrentRow);
            return moved ? this : nullptr;
        }
        if (IsKeyPress(event) && event.Key == KeyEnter) {
            LastAction = RowActivated;
            return this;
        }
        return CObject::HandleEvent(event);
    case MultiRow:
        if (IsKeyPress(event)) {
            if (event.Key == KeyEnter) {
                LastAction = RowActivated;
                return this;
            }
            return HandleMultiRowKey(event);
        }
        return CObject::HandleEvent(event);
    case NoSelection:
        if (ScrollBarShown && ScrollBar.HandleKey(event))
            SyncScroll();
        return CObject::HandleEvent(event);
    default: // the cell modes select with the pointer only
        return CObject::HandleEvent(event);
    }
}

// ---- Tooltip ----

const char* CTable::CutCellTextAt(int32_t x, int32_t y) const
{
    if (!Contains(x, y) || InHeaderRow(x, y))
        return nullptr;
    const int32_t fontHeight = FontHeight();
    if (y < int32_t(Y) + fontHeight + 6)
        return nullptr;
    const uint32_t row = RowAt(y);
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext()) {
        if (x < column->GetX() || x >= column->GetX() + column->GetWidth())
            continue;
        const auto* cells = static_cast<const CTableColumn*>(column);
        const char* text = cells->GetRowText(row);
        const CFont* font = GetFont();
        // The cell's text runs from 1 pixel in to 1 pixel before the edge.
        if (text && font && int32_t(font->StringWidth(text)) > column->GetWidth() - 2)
            return text;
        return nullptr;
    }
    return nullptr;
}

const char* CTable::CellTipAt(int32_t x, int32_t y) const
{
    if (!Contains(x, y) || InHeaderRow(x, y) || y < int32_t(Y) + FontHeight() + 6)
        return nullptr;
    for (CObject* column = Columns.GetFirst(); column; column = column->GetNext()) {
        if (x >= column->GetX() && x < column->GetX() + column->GetWidth()) {
            if (const char* tip = static_cast<const CTableColumn*>(column)->GetRowTip(RowAt(y)))
                return tip;
        }
    }
    return CutCellTextAt(x, y);
}

// ---- Border dragging ----

bool CTable::OnColumnBorder(int32_t x, int32_t y) const
{
    const CTableColumn* first = GetColumn(1);
    if (!first)
        return false;
    const int32_t headerHeight = first->GetHeaderHeight();
    for (CObject* column = first->GetNext(); column; column = column->GetNext()) {
        const int32_t left = column->GetX();
        if (left >= x + 4)
            return false;
        // 6 pixels left and 2 right of the inner border.
        const int32_t gripX = left < 4 ? 0 : left - 6;
        if (PointInRect(x, y, gripX, int32_t(Y) + 2, 8, headerHeight))
            return true;
    }
    return false;
}

void CTable::StartResize(int32_t x, int32_t y)
{
    for (CObject* column = Columns.GetFirst(); column && column->GetNext(); column = column->GetNext()) {
        if (static_cast<CTableColumn*>(column)->OnRightBorder(x, y)) {
            ResizeLeft = static_cast<CTableColumn*>(column);
            ResizeRight = static_cast<CTableColumn*>(column->GetNext());
            Resizing = 1;
            ResizeX = uint16_t(x);
        }
    }
}

void CTable::TrackResize(int32_t x)
{
    if (!ResizeLeft || !ResizeRight)
        return;
    x = std::max(x, int32_t(ResizeLeft->GetX()) + MinimumColumnWidth);
    x = std::min(x, int32_t(ResizeRight->GetX()) + ResizeRight->GetWidth() - MinimumColumnWidth);
    ResizeX = uint16_t(x);
    Resizing = 1;
    NeedsRedraw = true;
}

bool CTable::FinishResize()
{
    if (!ResizeLeft || !ResizeRight) {
        Resizing = 0;
        return false;
    }
    const int32_t border = ResizeX;
    const int32_t rightEdge = int32_t(ResizeRight->GetX()) + ResizeRight->GetWidth();
    if (!ResizeLeft->SetGeometry(ResizeLeft->GetX(), int16_t(border - ResizeLeft->GetX()))
        || !ResizeRight->SetGeometry(int16_t(border), int16_t(rightEdge - border)))
        return false; // the drag stays active
    Resizing = 0;
    ResizeLeft = nullptr;
    ResizeRight = nullptr;
    NeedsRedraw = true;
    return true;
}
