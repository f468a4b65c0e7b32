#pragma once

#include "object/focus_chain.h"
#include "object/object.h"

#include <cstdint>

// One place of a chess board's grid: a box that may hold one object of any
// registered type, which it owns. The cell draws its background and
// outline under the object and hands it events, key searches, attaching and
// pointer tracking. The cell and its object draw where their board draws
// and use its screen. Neither the cell nor the object it holds draws a
// focus frame, which could reach into the neighbouring cells: the cell
// shows the object's focus by a ring around it kept inside the cell. A
// cell is made only by its board.
class CChessCell : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "ChessCell"; }

    CChessCell();
    // Deletes the held object.
    ~CChessCell() override;

    // Background, outline, then the held object.
    bool Draw() override;
    // The held object's answer; null without one.
    CObject* HandleEvent(CEvent& event) override;
    // The own Key, else the held object's answer.
    CObject* FindByKey(const char* key) override;
    // Placement with the own box, then the held object's Attach.
    bool Attach(CScreen* owner) override;
    // The base lines, then "CellObject" with the held object's type and its
    // lines one level deeper. The value lines are the held object's.
    int Describe(int mode, CDescFile& file) override;
    // Everything when marked, else the held object's Refresh.
    bool Refresh() override;
    // Inside the cell: the held object shapes the pointer where it lies and
    // shapes its own; elsewhere in the cell the pointer is the cell's.
    void TrackPointer(int32_t x, int32_t y) override;

    // Moves the cell to x and gives it the width; the held object moves and
    // grows or shrinks by the same amounts (never narrower than 0) and is
    // attached again, whose result is the answer. Without an object: true.
    bool SetColumnGeometry(int16_t x, int16_t width);

    CObject* GetCellObject() const { return CellObject; }
    // The cell owns the object from now on; a former one is deleted. The
    // object's focus frame is switched off, and it draws where the cell
    // draws.
    void SetCellObject(CObject* object);

private:
    // The "CellObject" line: the named type made through the registry, then
    // its lines.
    int ReadCellObject(CDescFile& file);

    void DrawFocusRing(CSurface& surface);

    CObject* CellObject; // owned; null when the cell is empty
    bool FocusShown = false; // the ring around the held object is drawn
};

// A grid container: columns x rows cells of equal size laid out row by row
// inside the board's outline, each able to hold one object. The borders
// between columns can be dragged with the left pointer button: a light line
// follows the pointer, kept MinColumnWidth pixels inside the two columns it
// separates, and the release (or the pointer leaving the board) makes the
// left column end and the right one begin at the line in every row, moving
// and resizing the held objects with their cells.
//
// The grid keeps its own counts: "NumColumns" and "NumRows" are what the
// description said, and only SetGrid (run when "NumRows" is read) makes a
// grid of them, so a later "NumColumns" cannot change how the existing cells
// are found. A grid holds at most MaxCells cells.
//
// A board is described by its base lines, then "NumColumns" and "NumRows",
// then one "ChessCell" block per cell in row order, each holding the cell's
// own lines and "CellObject" with a type name followed by that object's
// lines; a board written this way reads back as the same board. A block's
// lines are not closed by an end line, so a board held in a cell must be in
// the last cell of its board. Tab enters the board at its first held
// object that takes the focus and walks them row by row (Shift+Tab from the
// last one back); a press on a border moves no focus. Its value lines are
// those of the objects in its cells.
class CChessBoard : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "ChessBoard"; }

    // The most cells a grid may have.
    static constexpr uint32_t MaxCells = 4096;
    // A dragged border stays this far from the far edges of both columns.
    static constexpr int32_t MinColumnWidth = 10;
    // A border is grabbed within this many pixels left of a column's edge
    // and BorderGrip - 1 right of it.
    static constexpr int32_t BorderGrip = 2;

    CChessBoard();
    // Deletes the cells and their objects.
    ~CChessBoard() override;

    // Background and outline, the cells row by row, then the line of a
    // border being dragged.
    bool Draw() override;
    // A border's drag, else every cell in row order; the last cell answer
    // that was not null. The board claims no event itself.
    CObject* HandleEvent(CEvent& event) override;
    // The own Key, else the first cell in row order that answers.
    CObject* FindByKey(const char* key) override;
    // Placement with the own box, then every cell; false when any failed.
    bool Attach(CScreen* owner) override;
    int Describe(int mode, CDescFile& file) override;
    // Everything when marked, else every cell; true when anything drew.
    bool Refresh() override;
    // The focus goes to the held objects (CFocusChain); the board holds it
    // while one of them does.
    bool Focus(int request) override;
    // The horizontal resize pointer over a border and while dragging;
    // elsewhere the cell under the pointer shapes it.
    void TrackPointer(int32_t x, int32_t y) override;

    // Deletes the cells with their objects and makes columns x rows empty
    // cells of equal size inside the outline, placed with the board's owner.
    // False (with a message, the board unchanged) for 0 columns or rows or
    // more than MaxCells cells; false with an empty board when memory ran
    // out.
    bool SetGrid(uint16_t columns, uint16_t rows);
    // Null outside the grid.
    CChessCell* CellAt(uint16_t column, uint16_t row) const;
    uint16_t GetColumnCount() const { return GridColumns; }
    uint16_t GetRowCount() const { return GridRows; }
    uint16_t GetNumColumns() const { return NumColumns; }
    uint16_t GetNumRows() const { return NumRows; }

    // The border under the point, numbered by the column right of it (1 to
    // the column count - 1); 0 when there is none.
    uint16_t BorderAt(int32_t x, int32_t y) const;
    bool IsDragging() const { return Dragging != 0; }
    uint16_t GetDragColumn() const { return DragColumn; }
    int16_t GetDragX() const { return DragX; }

private:
    uint32_t CellCount() const { return uint32_t(GridColumns) * GridRows; }
    // The held objects row by row: the Tab order.
    CFocusChain ObjectChain();
    void DeleteCells();
    void StartDrag(uint16_t border, int32_t x);
    CObject* HandleDrag(CEvent& event);
    // The dragged border to x, kept within the two columns.
    void MoveBorder(int32_t x);
    // Both columns of the dragged border end and begin at DragX in every
    // row; false (still dragging) when a held object cannot follow.
    bool EndDrag();

    int ReadNumRows(CDescFile& file);
    // A "ChessCell" line: the next cell reads the block.
    int ReadCell(CDescFile& file);
    int WriteCells(CDescFile& file);

    uint16_t NumColumns;
    uint16_t NumRows;
    CChessCell* Cells; // owned; GridColumns x GridRows, row by row
    uint16_t GridColumns;
    uint16_t GridRows;
    uint32_t ReadPosition; // the cell the next "ChessCell" block fills
    uint8_t Dragging;
    uint16_t DragColumn; // the column left of the dragged border
    int16_t DragX;
};
