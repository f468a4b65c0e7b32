#pragma once

#include "controls/button.h"
#include "controls/scroll_bar.h"
#include "foundation/cstring.h"
#include "object/object.h"
#include "object/object_list.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSurface;

// One column of a table: a title shown on a header button, one cell text per
// row and one selection flag per row. Rows are numbered from 1; row 0 is no
// row. Only a table makes columns; one read from a description has neither
// header nor flags until its table rebuilds it.
class CTableColumn : public CObject {
public:
    CTableColumn();
    ~CTableColumn() override;

    // The header, then the body without a current row.
    bool Draw() override;
    // Passed to the header button; null without one.
    CObject* HandleEvent(CEvent& event) override;
    // "ColTitle", "ColRows" and "ColWidth" besides the base keys.
    int Describe(int mode, CDescFile& file) override;
    // The rows from FirstVisible down to the last one that shows, selected
    // rows inverted (the selected current row lined in colour 11 above and
    // below), every text cut to fit ending in an ellipsis, grid lines down
    // to the column's last row only.
    virtual bool DrawBody(uint32_t currentRow);

    // Places the column, copies the rows, gives every row a clear flag and
    // makes the header (font height + 4 high). False when memory runs out.
    bool Create(CScreen* owner, const char* title, int16_t x, int16_t y, int16_t width, int16_t height,
        const CStringList& rows);
    // A new header at x with the width, in the old header's outline style;
    // cells and flags stay.
    bool SetGeometry(int16_t x, int16_t width);

    uint32_t GetRowCount() const { return Rows.GetCount(); }
    // Null for row 0 or above the count.
    const char* GetRowText(uint32_t row) const;
    bool IsSelected(uint32_t row) const;
    // Ignored for rows that do not exist and before Create; redraw only
    // when the flag changes.
    void Select(uint32_t row);
    void Deselect(uint32_t row);
    void DeselectAll();
    // The n-th selected row from the top (n from 1); 0 when there is none.
    uint32_t GetNthSelected(uint32_t n) const;
    uint32_t GetSelectedCount() const { return SelectedCount; }
    // The first row shown, counted from 1 both ways (0 sets row 1).
    void SetFirstVisible(uint32_t row);
    uint32_t GetFirstVisible() const { return FirstVisible + 1; }

    uint16_t GetHeaderHeight() const;
    bool IsHeaderPressed() const;
    void SetHeaderOutline(uint8_t style);
    const CButton* GetHeader() const { return Header; }
    CButton* GetHeader() { return Header; }
    // The 8-pixel band centred on the right edge, header height tall.
    bool OnRightBorder(int32_t x, int32_t y) const;
    bool CopyRows(CStringList& out) const { return out.Assign(Rows); }
    bool GetTitle(CString& out) const { return out.Set(Title.GetText()); }
    // The header's Refresh, then the body when the column needs drawing.
    bool UpdateBody(uint32_t currentRow);
    // The column and its header draw into the surface.
    void ShareSurface(CSurface* surface);

    // How the rows look, for owners that show more than plain text; a new
    // Create forgets it all. A dimmed row's text is grey. Right-aligned
    // text ends at the column's right edge. A row's tip is the tooltip over
    // its cell. A painter draws every cell in place of its text (the box is
    // the cell's, the paper already drawn).
    using CellPainter = std::function<void(
        CSurface& surface, uint32_t row, int32_t x, int32_t y, int32_t w, int32_t h, bool selected)>;
    void SetRowDimmed(uint32_t row, bool dimmed);
    bool IsRowDimmed(uint32_t row) const;
    void SetRightAligned(bool rightAligned);
    bool IsRightAligned() const { return RightAligned; }
    void SetRowTips(std::vector<std::string> tips);
    // Null when the row has no tip.
    const char* GetRowTip(uint32_t row) const;
    void SetCellPainter(CellPainter painter);

    // The arrow at the header's right end that says how the rows are sorted.
    enum SortMark : int8_t { NotSorted = 0, SortedUp = 1, SortedDown = -1 };
    void SetSortMark(int8_t mark);
    int8_t GetSortMark() const { return Mark; }
    // Draws the arrow over the header (nothing when not sorted).
    void DrawSortMark();

private:
    bool MakeHeader(int16_t x, int16_t width, uint8_t outline);
    void DrawCellText(CSurface& surface, const char* text, int32_t top, int32_t height) const;
    void ReleaseSelected();

    CString Title;
    CButton* Header; // owned
    CStringList Rows;
    uint32_t FirstVisible; // 0-based
    uint8_t* Selected; // owned, one flag per row; null before Create and for no rows
    uint32_t SelectedCount; // flags set, so that a clear table answers at once
    // Every set flag lies in LowSelected .. HighSelected (0-based), so that
    // clearing a selection costs what it covered, not the row count.
    uint32_t LowSelected;
    uint32_t HighSelected;
    std::vector<uint8_t> Dimmed; // one flag per row, or empty
    std::vector<std::string> Tips; // one per row, or empty
    CellPainter Painter;
    bool RightAligned = false;
    int8_t Mark = NotSorted;
};

// Text in columns under header buttons, with a vertical scroll bar at the
// right edge when there are more rows than fit. Depending on the selection
// mode it selects whole rows (one or many), single cells (one or many) or
// nothing; the keyboard cursor row moves with the cursor keys and the view
// follows it; Enter activates the cursor row. Control+click selects or
// deselects a row and moves the cursor there; a click on the empty space
// below the rows selects nothing. The borders between header buttons can be
// dragged. After handing it an event the owner reads GetLastAction.
//
// Headers cannot be clicked unless the owner makes them clickable: the
// table claims a left press in the header strip before its header buttons
// see it, and a button ignores claimed presses. A header still reports
// HeaderClicked when it is released after being pressed some other way
// (Space while focused). Clickable headers are pressed and released like
// buttons (a press on a border still drags it); GetClickedColumn names the
// column of the last HeaderClicked.
class CTable : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Table"; }

    enum SelectionModes : uint32_t {
        SingleRow = 0,
        MultiRow = 1,
        SingleCell = 2,
        MultiCell = 3,
        NoSelection = 4,
    };

    // What the last HandleEvent did (GetLastAction).
    enum Action : uint8_t {
        ActionNone = 0,
        RowChosen = 1,
        RowActivated = 2,
        CellChosen = 3,
        CellActivated = 4,
        HeaderClicked = 5,
        ColumnResized = 6,
        RowsDragged = 7,
    };

    static constexpr int16_t DefaultScrollBarWidth = 12;

    CTable();
    ~CTable() override;

    // Paper, the scroll bar when shown, the outline around the rows, every
    // column, and while a border is dragged the two headers as they will be.
    bool Draw() override;
    // Pointer, keyboard (while focused) and window events; see table.cpp.
    CObject* HandleEvent(CEvent& event) override;
    // Rebuilds scroll bar and columns for the owner, keeping outline,
    // selection mode and (through the value text) the selection.
    bool Attach(CScreen* owner) override;
    // "TableCol", "TableScrollW", "TableSelMode" and the base keys; the
    // value is the selection as text under the Key.
    int Describe(int mode, CDescFile& file) override;
    bool Refresh() override;
    // The resize pointer over a header border or while dragging one.
    void TrackPointer(int32_t x, int32_t y) override;
    // The keyboard rules of the selection mode; reached only while focused.
    virtual CObject* HandleKey(CEvent& event);

    bool Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height,
        int16_t scrollBarWidth = DefaultScrollBarWidth);
    // A column right of the others; its width may be reduced to fit, and
    // 10 pixels may be taken from the rightmost column wider than 20. False,
    // with the table unchanged, when it cannot be given 10 pixels.
    bool AddColumn(const char* title, int16_t width, const CStringList& rows);
    void ClearColumns();

    // The longest column's row count.
    uint32_t GetRowCount() const;
    bool IsRowSelected(uint32_t row) const;
    uint32_t GetCurrentRow() const { return CurrentRow; }
    uint32_t GetAnchorRow() const { return AnchorRow; }
    uint8_t GetLastAction() const { return LastAction; }
    uint32_t GetSelectionMode() const { return SelectionMode; }
    void SetSelectionMode(uint32_t mode) { SelectionMode = mode; }
    void SetResizable(bool resizable) { Resizable = resizable ? 1 : 0; }
    void SetHeadersClickable(bool clickable) { HeadersClickable = clickable; }
    bool AreHeadersClickable() const { return HeadersClickable; }
    // From 1; 0 before any header was clicked.
    uint32_t GetClickedColumn() const { return ClickedColumn; }
    // Headers and scroll bar take the style too, except that 6 gives them 5.
    void SetOutline(uint8_t style);

    void SelectRow(uint32_t row);
    void DeselectRow(uint32_t row);
    void ClearSelection();
    // Column from 1. In SingleCell mode the selection becomes that one cell
    // and the current row its row.
    bool SelectCell(uint32_t column, uint32_t row);
    // Limited to the row count; also the anchor; selected unless 0.
    void SetCurrentRow(uint32_t row);
    uint32_t GetNthSelectedRow(uint32_t n) const;
    // Columns left to right, rows top to bottom; column from 1.
    bool GetNthSelectedCell(uint32_t n, uint32_t& column, uint32_t& row) const;
    const char* GetSelectedCellText(uint32_t n = 1) const;
    // "Row"/"Rows" then row numbers, or "Cell"/"Cells" then column,row
    // items; false at the first cell that does not exist.
    bool ApplyValueText(const char* text);

    void UpdateScrollBar();
    // The columns show from the scroll position on.
    void SyncScroll();
    void ScrollTo(uint32_t row);
    // The row under a pointer y, limited to 0 .. row count.
    uint32_t RowAt(int32_t y) const;
    // Whether a pointer y lies below the last row.
    bool IsBelowLastRow(int32_t y) const;
    // A click below the rows: no row selected, no cursor row.
    void ClickBelowRows();

    // Keyboard cursor and selection steps.
    bool MoveCurrent(uint8_t key);
    void EnsureVisible();
    void ExtendSelection(uint32_t row);
    void ToggleRow(uint32_t row);

    // Border dragging between two header buttons.
    bool OnColumnBorder(int32_t x, int32_t y) const;
    // The whole text of the cell under the point when its column cuts it;
    // null otherwise.
    const char* CutCellTextAt(int32_t x, int32_t y) const;
    // The tooltip over the point: the cell's tip when its row has one, else
    // its cut text; null for none.
    const char* CellTipAt(int32_t x, int32_t y) const;
    void StartResize(int32_t x, int32_t y);
    void TrackResize(int32_t x);
    bool FinishResize();

    uint32_t GetColumnCount() const;
    // From 1; null when there is no such column.
    CTableColumn* GetColumn(uint32_t column) const;
    const CScrollBar& GetScrollBar() const { return ScrollBar; }
    CScrollBar& GetScrollBar() { return ScrollBar; }
    bool IsScrollBarShown() const { return ScrollBarShown != 0; }
    bool IsResizing() const { return Resizing != 0; }
    uint16_t GetResizeX() const { return ResizeX; }
    bool IsButtonHeld() const { return ButtonHeld != 0; }
    bool IsClickPending() const { return ClickPending != 0; }
    const char* GetValueText() const { return ValueText.GetText(); }

private:
    void ResetState();
    // The font height that rows and pages are measured in (12 without one).
    int32_t FontHeight() const;
    bool FitColumn(int16_t requested, uint32_t rowCount, int32_t& offset, int16_t& width);
    bool InHeaderRow(int32_t x, int32_t y) const;
    CObject* HandlePointer(CEvent& event, bool& handled);
    void DragSelection(uint32_t row);
    void ClickRow(const CEvent& event, uint32_t row);
    void ClickCell(const CEvent& event, uint32_t row);
    CObject* PassToColumns(CEvent& event);
    CObject* HandleMultiRowKey(const CEvent& event);
    int WriteColumns(CDescFile& file, const char* keyword);
    int WriteValue(CDescFile& file) const;
    int ReadColumn(CDescFile& file);

    CScrollBar ScrollBar;
    uint8_t LastAction;
    uint32_t SelectionMode;
    uint16_t ClickX;
    uint16_t ClickY;
    uint8_t ButtonHeld;
    uint8_t ClickPending;
    CObjectList Columns; // of CTableColumn
    uint8_t Resizable;
    uint8_t Resizing;
    CTableColumn* ResizeLeft; // not owned
    CTableColumn* ResizeRight; // not owned
    uint16_t ResizeX;
    uint8_t ScrollBarShown;
    uint32_t CurrentRow;
    CString ValueText;
    uint32_t AnchorRow;
    bool HeadersClickable = false;
    uint32_t ClickedColumn = 0;
};
