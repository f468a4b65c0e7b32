// The chess board: the cells' equal geometry inside the outline, grids that
// are refused (no columns or rows, too many cells, in the wrong order) and
// grids read again, descriptions that fail (an extra cell block, an unknown
// held type), a border dragged to both limits and released through a
// dialog's real event path, events, values and the focus reaching the held
// objects, pointer tracking, and a written board read back as the same text.

#include "controls/chess_board.h"

#include "controls/button.h"
#include "controls/dialog.h"
#include "controls/field.h"
#include "controls/form.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/event.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

// Reads "CObject ChessBoard" and the given lines; `code` is the reader's
// result. Null when the registry made no board.
std::unique_ptr<CChessBoard> ReadBoard(const std::string& lines, int& code)
{
    const std::string text = "CObject ChessBoard\n" + lines;
    CDescFile file;
    if (!file.OpenText(text.c_str(), true) || !file.NextLine())
        return nullptr;
    ReportError(ErrClear);
    CObject* made = nullptr;
    code = CreateFromLine(file, made);
    std::unique_ptr<CObject> owned(made);
    if (!ObjectAs<CChessBoard>(made))
        return nullptr;
    owned.release();
    return std::unique_ptr<CChessBoard>(static_cast<CChessBoard*>(made));
}

std::string StoredText()
{
    const char* stored = ReportError(ErrGet);
    return stored ? stored : "";
}

// A button of the given key in a cell block.
std::string ButtonCell(const std::string& key)
{
    return "ChessCell\n CellObject Button\n  Width 40\n  Height 20\n  Key " + key + "\n  Title " + key + "\n";
}

std::string Repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// ---- Geometry ----

TEST(ChessBoardGrid, CellsShareTheInsideOfTheOutlineRowByRow)
{
    int code = 0;
    auto board = ReadBoard("X 10\nY 20\nWidth 200\nHeight 100\nOutline 2\nNumColumns 3\nNumRows 2\n", code);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(code, DescEnd);
    ASSERT_EQ(board->GetColumnCount(), 3);
    ASSERT_EQ(board->GetRowCount(), 2);
    const int16_t xOffsets[] = { 1, 67, 133 };
    const int16_t yOffsets[] = { 1, 50 };
    for (uint16_t r = 0; r < 2; ++r) {
        for (uint16_t c = 0; c < 3; ++c) {
            SCOPED_TRACE("cell " + std::to_string(c) + "," + std::to_string(r));
            const CChessCell* cell = board->CellAt(c, r);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->GetX(), 10 + xOffsets[c]);
            EXPECT_EQ(cell->GetY(), 20 + yOffsets[r]);
            EXPECT_EQ(cell->GetWidth(), 66);
            EXPECT_EQ(cell->GetHeight(), 49);
            EXPECT_EQ(cell->GetCellObject(), nullptr);
        }
    }
    EXPECT_EQ(board->CellAt(3, 0), nullptr);
    EXPECT_EQ(board->CellAt(0, 2), nullptr);
}

// The grid keeps the counts it was made with: a later "NumColumns" changes
// no index, and a second "NumRows" makes a new grid that the following
// blocks fill from its first cell.
TEST(ChessBoardGrid, GridsReadAgainKeepTheirOwnCounts)
{
    int code = 0;
    auto board = ReadBoard("Width 100\nHeight 100\nNumColumns 2\nNumRows 2\nNumColumns 5\n" + ButtonCell("a")
            + ButtonCell("b") + ButtonCell("c") + ButtonCell("d"),
        code);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(code, DescEnd) << StoredText();
    EXPECT_EQ(board->GetColumnCount(), 2);
    EXPECT_EQ(board->GetNumColumns(), 5);
    ASSERT_NE(board->CellAt(1, 1)->GetCellObject(), nullptr);
    EXPECT_STREQ(board->CellAt(1, 1)->GetCellObject()->GetKey(), "d");
    EXPECT_EQ(board->CellAt(2, 0), nullptr);

    board = ReadBoard("Width 100\nHeight 100\nNumColumns 2\nNumRows 1\n" + ButtonCell("gone") + "NumRows 2\n"
            + ButtonCell("a") + ButtonCell("b") + ButtonCell("c") + ButtonCell("d"),
        code);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(code, DescEnd) << StoredText();
    EXPECT_EQ(board->GetRowCount(), 2);
    EXPECT_EQ(board->FindByKey("gone"), nullptr);
    EXPECT_STREQ(board->CellAt(0, 0)->GetCellObject()->GetKey(), "a");
    EXPECT_STREQ(board->CellAt(1, 1)->GetCellObject()->GetKey(), "d");

    // The largest grid there may be.
    board = ReadBoard("NumColumns 64\nNumRows 64\n", code);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(code, DescEnd);
    EXPECT_NE(board->CellAt(63, 63), nullptr);
}

struct FailureCase {
    const char* name;
    std::string lines;
    const char* message; // part of the stored message
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ChessBoardFailures : public ::testing::TestWithParam<FailureCase> { };

TEST_P(ChessBoardFailures, ReadFails)
{
    const FailureCase& c = GetParam();
    int code = -1;
    auto board = ReadBoard(c.lines, code);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(code, DescFailed);
    EXPECT_NE(StoredText().find(c.message), std::string::npos) << StoredText();
}

INSTANTIATE_TEST_SUITE_P(Cases, ChessBoardFailures,
    ::testing::Values(
        FailureCase { "more_cell_blocks_than_cells",
            "NumColumns 2\nNumRows 1\n" + Repeated(ButtonCell("x"), 3), "More ChessCell blocks" },
        FailureCase {
            "unknown_held_type", "NumColumns 1\nNumRows 1\nChessCell\nCellObject Bishop\n", "Bishop" },
        FailureCase { "a_cell_is_not_a_held_type",
            "NumColumns 1\nNumRows 1\nChessCell\nCellObject ChessCell\n", "ChessCell" },
        FailureCase { "no_columns", "NumColumns 0\nNumRows 2\n", "NumColumns comes first" },
        FailureCase { "no_rows", "NumColumns 3\nNumRows 0\n", "at least one column and one row" },
        FailureCase { "rows_before_columns", "NumRows 2\nNumColumns 3\n", "NumColumns comes first" },
        FailureCase { "cell_before_the_grid", "NumColumns 3\nChessCell\nNumRows 1\n", "without a grid" },
        // 65535 x 65535 overflows a 32-bit int; 65536 keeps the low bits, 0.
        FailureCase { "largest_counts", "NumColumns 65535\nNumRows 65535\n", "at most 4096 cells" },
        FailureCase { "one_cell_too_many", "NumColumns 4097\nNumRows 1\n", "at most 4096 cells" },
        FailureCase { "count_wrapping_to_zero", "NumColumns 65536\nNumRows 1\n", "NumColumns comes first" }),
    [](const ::testing::TestParamInfo<FailureCase>& caseInfo) { return std::string(caseInfo.param.name); });

// ---- Borders, headless ----

TEST(ChessBoardBorders, OneColumnHasNoBorder)
{
    CChessBoard board;
    board.Place(nullptr, 0, 0, 100, 60);
    ASSERT_TRUE(board.SetGrid(1, 3));
    for (int32_t x = -2; x < 102; ++x)
        ASSERT_EQ(board.BorderAt(x, 30), 0) << x;
    for (int32_t x : { 0, 1, 98, 99 }) {
        TestEvent press(DeviceMouse, PointerDown, x, 30, ButtonLeft);
        board.HandleEvent(press);
        EXPECT_FALSE(board.IsDragging()) << x;
    }
}

TEST(ChessBoardBorders, ColumnsTooNarrowForBothMarginsNeverGetANegativeWidth)
{
    // Outline 1 takes a pixel on every side: two columns of 4 pixels from x 1.
    CChessBoard board;
    board.Place(nullptr, 0, 0, 10, 20);
    ASSERT_TRUE(board.SetGrid(2, 1));
    const CChessCell& left = *board.CellAt(0, 0);
    const CChessCell& right = *board.CellAt(1, 0);
    ASSERT_EQ(right.GetX(), 5);
    TestEvent press(DeviceMouse, PointerDown, 5, 10, ButtonLeft);
    TestEvent release(DeviceMouse, PointerUp, 2, 10, ButtonLeft);
    EXPECT_EQ(board.HandleEvent(press), &board);
    ASSERT_TRUE(board.IsDragging());
    EXPECT_EQ(board.HandleEvent(release), &board);
    EXPECT_FALSE(board.IsDragging());
    EXPECT_EQ(left.GetX(), 1);
    EXPECT_EQ(left.GetWidth(), 0);
    EXPECT_EQ(right.GetX(), 1);
    EXPECT_EQ(right.GetWidth(), 8);
}

TEST(ChessBoardBorders, TheHeldObjectUnderThePointerShapesItAwayFromTheBorders)
{
    TestFactoryScope factory;
    CChessBoard board;
    board.Place(nullptr, 0, 0, 200, 100);
    ASSERT_TRUE(board.SetGrid(2, 1));
    auto* probe = new CProbe;
    probe->Place(nullptr, 20, 20, 40, 20);
    probe->SetCursor(CursorText);
    board.CellAt(0, 0)->SetCellObject(probe);
    board.TrackPointer(99, 30); // the border at x 100
    EXPECT_EQ(probe->tracks, 0);
    board.TrackPointer(30, 30);
    EXPECT_EQ(probe->tracks, 1);
    board.TrackPointer(70, 60); // in the cell, beside the object
    EXPECT_EQ(probe->tracks, 1);
}

// A board on a form's slate, beyond the view at scroll position 0: its
// cells and the objects they hold draw into the slate and use the form's
// screen at the slate's origin.
TEST(ChessBoardInAForm, CellsAndHeldObjectsDrawIntoTheSlate)
{
    CScreen screen;
    ASSERT_TRUE(MakePaper(screen.Offscreen(), 300, 300));
    const std::string text = "CObject Form\nX 20\nY 30\nWidth 200\nHeight 150\nSlateWidth 400\n"
                             "SlateHeight 600\nFormObjects\nCObject ChessBoard\n X 240\n Y 240\n Width 100\n"
                             " Height 50\n NumColumns 2\n NumRows 1\n ChessCell\n  BgColor 15\n"
                             "  CellObject Button\n   X 245\n   Y 245\n   Width 40\n   Height 20\n"
                             "   Key inside\n   Title In\nEndObjectList\n";
    CDescFile file;
    ASSERT_TRUE(file.OpenText(text.c_str(), true));
    ASSERT_TRUE(file.NextLine());
    CObject* made = nullptr;
    ASSERT_EQ(CreateFromLine(file, made), DescEnd);
    std::unique_ptr<CObject> owned(made);
    auto* form = ObjectAs<CForm>(made);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->Attach(&screen));
    ASSERT_TRUE(form->Draw()) << StoredText();
    auto* button = ObjectAs<CButton>(form->FindByKey("inside"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetSurface(), &form->GetSlate());
    EXPECT_EQ(button->GetScreen(), &screen);
    // The cell's white background beside the button, and the button's face.
    EXPECT_EQ(At(form->GetSlate(), 242, 270), StandardColorValue(15));
    EXPECT_EQ(At(form->GetSlate(), 249, 250), StandardColorValue(CurrentBevel->Face()));
    for (int32_t y = 240; y < 290; ++y)
        ASSERT_EQ(At(screen.Offscreen(), 250, y), Paper) << y;
    form->ScrollTo(15, 100);
    int32_t x = 0;
    int32_t y = 0;
    button->ScreenOrigin(x, y);
    EXPECT_EQ(x, 20 - 15);
    EXPECT_EQ(y, 30 - 100);
}

// ---- Through a dialog's event path ----

// A 200 x 100 board with outline 2 at (10, 10): cells 66 x 49 from x 11,
// 77, 143 and y 11, 60. A toggle button and a field in the top row, two
// buttons in the bottom row, the right column empty.
const std::string BoardDialogText
    = "X 40\nY 50\nWidth 300\nHeight 200\nDlgTitle Board\nDlgObjects\n"
      "CObject ChessBoard\n X 10\n Y 10\n Width 200\n Height 100\n Outline 2\n Key board\n"
      " NumColumns 3\n NumRows 2\n"
      " ChessCell\n  CellObject Button\n   X 15\n   Y 15\n   Width 50\n   Height 24\n   Key toggle\n"
      "   Title On\n   ButtonType 1\n"
      " ChessCell\n  CellObject Field\n   X 81\n   Y 15\n   Width 58\n   Height 24\n   Outline 2\n"
      "   Key name\n"
      " ChessCell\n"
      " ChessCell\n  CellObject Button\n   X 15\n   Y 65\n   Width 50\n   Height 24\n   Key low\n"
      "   Title Low\n"
      " ChessCell\n  CellObject Button\n   X 81\n   Y 65\n   Width 50\n   Height 24\n   Key mid\n"
      "   Title Mid\n"
      " ChessCell\n"
      "EndObjectList\n";

class ChessBoardOnWindow : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        CDescFile file;
        ASSERT_TRUE(file.OpenText(BoardDialogText.c_str(), true));
        ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Activate(dialog);
        board = ObjectAs<CChessBoard>(dialog.FindByKey("board"));
        toggle = ObjectAs<CButton>(dialog.FindByKey("toggle"));
        name = ObjectAs<CField>(dialog.FindByKey("name"));
        low = ObjectAs<CButton>(dialog.FindByKey("low"));
        mid = ObjectAs<CButton>(dialog.FindByKey("mid"));
        ASSERT_TRUE(board && toggle && name && low && mid);
    }
    void TearDown() override
    {
        dialog.Close();
        ScreenTest::TearDown();
    }
    void Click(int32_t x, int32_t y) { ClickAt(dialog, x, y); }
    void Move(int32_t x, int32_t y)
    {
        PushMotion(dialog, x, y);
        Pump();
    }
    uint32_t Pixel(int32_t x, int32_t y) { return At(dialog.Offscreen(), x, y); }

    CDialog dialog;
    CChessBoard* board = nullptr;
    CButton* toggle = nullptr;
    CField* name = nullptr;
    CButton* low = nullptr;
    CButton* mid = nullptr;
};

TEST_F(ChessBoardOnWindow, BorderDraggedToBothLimitsAndReleasedResizesBothColumnsInEveryRow)
{
    const uint32_t light = StandardColorValue(CurrentBevel->Light());
    // The border between columns 0 and 1 lies at x 77; y 40 is below the
    // top row's objects.
    PushButton(dialog, true, 77, 40);
    Pump();
    ASSERT_TRUE(board->IsDragging());
    EXPECT_EQ(board->GetDragColumn(), 0);
    EXPECT_FALSE(toggle->IsArmed());

    Move(20, 40);
    EXPECT_EQ(board->GetDragX(), 11 + CChessBoard::MinColumnWidth);
    EXPECT_EQ(Pixel(board->GetDragX(), 40), light);
    Move(205, 40);
    EXPECT_EQ(board->GetDragX(), 77 + 66 - CChessBoard::MinColumnWidth);
    EXPECT_EQ(Pixel(board->GetDragX(), 40), light);
    Move(120, 40);
    EXPECT_EQ(board->GetDragX(), 120);
    EXPECT_EQ(Pixel(120, 40), light);
    EXPECT_NE(Pixel(133, 40), light) << "the line drawn before was not erased";
    // The release moves the line to its own x first.
    PushButton(dialog, false, 100, 40);
    Pump();
    EXPECT_FALSE(board->IsDragging());
    EXPECT_EQ(board->GetDragX(), 100);
    EXPECT_NE(Pixel(120, 40), light) << "the line stays after the drag";

    struct Expected {
        uint16_t column;
        int16_t x, width;
    };
    for (uint16_t r = 0; r < 2; ++r) {
        for (const Expected& e :
            { Expected { 0, 11, 89 }, Expected { 1, 100, 43 }, Expected { 2, 143, 66 } }) {
            SCOPED_TRACE("cell " + std::to_string(e.column) + "," + std::to_string(r));
            EXPECT_EQ(board->CellAt(e.column, r)->GetX(), e.x);
            EXPECT_EQ(board->CellAt(e.column, r)->GetWidth(), e.width);
        }
    }
    // The objects moved and changed size with their cells: 23 pixels.
    EXPECT_EQ(toggle->GetX(), 15);
    EXPECT_EQ(toggle->GetWidth(), 50 + 23);
    EXPECT_EQ(name->GetX(), 81 + 23);
    EXPECT_EQ(name->GetWidth(), 58 - 23);
    EXPECT_EQ(low->GetWidth(), 50 + 23);
    EXPECT_EQ(mid->GetX(), 81 + 23);
    EXPECT_EQ(mid->GetWidth(), 50 - 23);
    // The toggle takes clicks over its new width.
    Click(15 + 60, 25);
    EXPECT_TRUE(toggle->IsPressed());
}

TEST_F(ChessBoardOnWindow, LeavingTheBoardEndsTheDragWhereTheLineWas)
{
    PushButton(dialog, true, 143, 40); // between columns 1 and 2
    Move(160, 40);
    ASSERT_TRUE(board->IsDragging());
    EXPECT_EQ(board->GetDragColumn(), 1);
    Move(250, 40);
    EXPECT_FALSE(board->IsDragging());
    PushButton(dialog, false, 250, 40);
    Pump();
    EXPECT_EQ(board->CellAt(1, 1)->GetWidth(), 160 - 77);
    EXPECT_EQ(board->CellAt(2, 1)->GetX(), 160);
    EXPECT_EQ(board->CellAt(2, 1)->GetWidth(), 143 + 66 - 160);
    // The pointer moving over the board later drags nothing.
    Move(180, 40);
    EXPECT_FALSE(board->IsDragging());
    EXPECT_EQ(board->CellAt(2, 0)->GetX(), 160);
}

TEST_F(ChessBoardOnWindow, HeldObjectsTakeClicksKeysAndGiveTheirValues)
{
    PushButton(dialog, true, 30, 25);
    Pump();
    EXPECT_TRUE(toggle->IsArmed());
    EXPECT_EQ(GetPointerCapture(), dialog.Handle());
    PushButton(dialog, false, 30, 25);
    Pump();
    EXPECT_TRUE(toggle->IsPressed());
    EXPECT_EQ(GetPointerCapture(), nullptr);

    Click(100, 25);
    ASSERT_TRUE(name->IsEditing());
    PushSdlText(IdOf(dialog), "abc");
    Pump();
    EXPECT_STREQ(name->GetText(), "abc");

    const auto lines = WrittenLines(
        "board-values", [&](CDescFile& file) { EXPECT_EQ(dialog.Describe(DescWriteValue, file), DescDone); });
    EXPECT_EQ(lines, (Lines { "toggle 1", "name abc", "low 0", "mid 0" }));

    // The board held the focus while the field did; entered again it is at
    // its first held object, and losing the focus takes it from every one.
    ASSERT_TRUE(name->GetHasFocus());
    EXPECT_TRUE(board->GetHasFocus());
    EXPECT_TRUE(board->Focus(FocusForward));
    EXPECT_TRUE(toggle->GetHasFocus());
    EXPECT_FALSE(name->GetHasFocus());
    EXPECT_TRUE(board->Focus(FocusLose));
    EXPECT_FALSE(toggle->GetHasFocus());
    EXPECT_FALSE(board->GetHasFocus());
}

// Tab moves the focus among the held objects row by row, over the empty
// cells, and Shift+Tab back.
TEST_F(ChessBoardOnWindow, TabMovesAmongTheHeldObjects)
{
    const auto tab = [&](bool shift) {
        if (shift)
            PressShifted(dialog, SDL_SCANCODE_TAB, SDLK_TAB);
        else
            PressKey(dialog, SDL_SCANCODE_TAB, SDLK_TAB);
    };
    Click(100, 25);
    ASSERT_TRUE(name->GetHasFocus());
    tab(false);
    EXPECT_FALSE(name->GetHasFocus());
    EXPECT_TRUE(low->GetHasFocus());
    tab(false);
    EXPECT_TRUE(mid->GetHasFocus());
    tab(true);
    EXPECT_TRUE(low->GetHasFocus());
    tab(true);
    EXPECT_TRUE(name->GetHasFocus());
    EXPECT_FALSE(low->GetHasFocus());
    EXPECT_FALSE(mid->GetHasFocus());
}

// Neither the cells nor their objects draw a focus frame: the cell rings the
// focused object inside itself, and the ring goes with the focus.
TEST_F(ChessBoardOnWindow, TheCellRingsTheFocusedObject)
{
    const uint32_t dark = StandardColorValue(CurrentBevel->Dark());
    const int32_t ringX = name->GetX() - 2;
    const int32_t ringY = name->GetY() + name->GetHeight() / 2;
    Click(100, 25);
    ASSERT_TRUE(name->GetHasFocus());
    EXPECT_EQ(Hex(Pixel(ringX, ringY)), Hex(dark));
    PressKey(dialog, SDL_SCANCODE_TAB, SDLK_TAB);
    ASSERT_FALSE(name->GetHasFocus());
    EXPECT_EQ(Hex(Pixel(ringX, ringY)), Hex(StandardColorValue(board->CellAt(1, 0)->GetBgColor())));
    EXPECT_EQ(Hex(Pixel(low->GetX() - 2, low->GetY() + low->GetHeight() / 2)), Hex(dark));
}

// ---- Description round trip ----

// A board of mixed controls, a board of its own in the last cell.
const std::string MixedBoardText
    = "X 5\nY 6\nWidth 300\nHeight 120\nOutline 2\nKey mixed\nNumColumns 3\nNumRows 2\n"
      "ChessCell\nCellObject Button\nX 10\nY 10\nWidth 60\nHeight 24\nKey go\nTitle Go\n"
      "ChessCell\nCellObject Field\nX 110\nY 10\nWidth 80\nHeight 24\nKey text\nFieldValue some text\n"
      "ChessCell\nCellObject CheckBox\nX 210\nY 10\nWidth 80\nHeight 20\nKey tick\nTitle Tick\nIsChecked 1\n"
      "ChessCell\nBgColor 15\n"
      "ChessCell\nCellObject DropBox\nX 110\nY 70\nWidth 80\nHeight 22\nKey pick\nDropList\n0 one\n1 two\n"
      "DropSelected 1\n"
      "ChessCell\nCellObject ChessBoard\nX 205\nY 65\nWidth 90\nHeight 50\nNumColumns 2\nNumRows 1\n"
      "ChessCell\nCellObject Slide\nX 210\nY 70\nWidth 30\nHeight 16\nKey inner\nSlideTotal 100\n"
      "SlideValue 40\n";

TEST(ChessBoardDescription, AWrittenBoardReadsBackAsTheSameText)
{
    int code = 0;
    auto board = ReadBoard(MixedBoardText, code);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(code, DescEnd) << StoredText();
    // A border moved first: the cells keep their new widths in the text.
    TestEvent press(DeviceMouse, PointerDown, board->CellAt(1, 0)->GetX(), 40, ButtonLeft);
    TestEvent release(DeviceMouse, PointerUp, 120, 40, ButtonLeft);
    board->HandleEvent(press);
    board->HandleEvent(release);
    ASSERT_EQ(board->CellAt(1, 1)->GetX(), 120);

    const Lines first = WrittenObject("board-1", board.get());
    CObject* copy = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadBackObject(first, copy));
    std::unique_ptr<CObject> owned(copy);
    auto* read = ObjectAs<CChessBoard>(copy);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(WrittenObject("board-2", read), first);

    EXPECT_EQ(read->CellAt(1, 1)->GetX(), 120);
    EXPECT_EQ(read->CellAt(1, 1)->GetBgColor(), board->CellAt(1, 1)->GetBgColor());
    auto* inner = ObjectAs<CChessBoard>(read->CellAt(2, 1)->GetCellObject());
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->FindByKey("inner"), nullptr);
    EXPECT_NE(read->FindByKey("pick"), nullptr);
    // The layout in the order it is read: the grid, then the cell blocks.
    const auto at = [&](const std::string& line) {
        for (std::size_t i = 0; i < first.size(); ++i) {
            if (first[i].find_first_not_of(' ') != std::string::npos
                && first[i].substr(first[i].find_first_not_of(' ')) == line)
                return int(i);
        }
        return -1;
    };
    ASSERT_NE(at("NumColumns 3"), -1);
    EXPECT_LT(at("NumColumns 3"), at("NumRows 2"));
    EXPECT_LT(at("NumRows 2"), at("ChessCell"));
    EXPECT_LT(at("ChessCell"), at("CellObject Button"));
}

TEST(ChessBoardDescription, ABoardWithoutAGridWritesNoCounts)
{
    CChessBoard board;
    for (const std::string& line : WrittenObject("empty-board", &board)) {
        EXPECT_EQ(line.find("NumColumns"), std::string::npos);
        EXPECT_EQ(line.find("NumRows"), std::string::npos);
        EXPECT_EQ(line.find("ChessCell"), std::string::npos);
    }
}

} // namespace
