// The arrow: each direction's glyph, numbers that are no direction, the
// outline's two forms of the simple arrows, a press, drag and release
// through the real event path of a dialog that closes on an arrow, and a
// description that holds only the base object's keys and the direction.

#include "controls/button.h"

#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/grob.h"
#include "platform/window_system.h"
#include "tests/controls/control_test_support.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

Bytes FaceBytes(const CTitledObject& object)
{
    const Grob& face = object.GetFaceList();
    return Bytes(face.GetList(), face.GetList() + face.GetLength());
}

// The face a plain button gets for the glyph, in the outline's look.
Bytes GlyphFace(int32_t glyph, uint8_t outline)
{
    CButton button;
    button.SetOutline(outline);
    EXPECT_TRUE(button.PlaceGlyph(nullptr, glyph, 0, 0, 30, 30));
    return FaceBytes(button);
}

void ReadArrow(CArrow& arrow, const std::string& lines)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenText(lines.c_str(), true));
    ASSERT_EQ(arrow.DescribeAll(DescRead, file), DescEnd);
}

// ---- Directions -------------------------------------------------------------------

TEST(ArrowDirection, EachDirectionShowsItsGlyph)
{
    const struct {
        uint32_t direction;
        int32_t glyph;
    } cases[] = {
        { CArrow::DirectionUp, CButton::GlyphUp },
        { CArrow::DirectionDown, CButton::GlyphDown },
        { CArrow::DirectionLeft, CButton::GlyphLeft },
        { CArrow::DirectionRight, CButton::GlyphRight },
        { CArrow::DirectionFirst, CButton::GlyphFirst },
        { CArrow::DirectionLast, CButton::GlyphLast },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        for (uint8_t outline : { 1, 5 }) {
            CArrow arrow;
            arrow.SetOutline(outline);
            ASSERT_TRUE(arrow.PlaceArrow(nullptr, c.direction, 2, 3, 30, 30));
            EXPECT_EQ(arrow.GetDirection(), c.direction);
            EXPECT_EQ(FaceBytes(arrow), GlyphFace(c.glyph, outline));
            EXPECT_TRUE(arrow.IsScaled());
            EXPECT_EQ(arrow.GetX(), 2);
        }
    }
}

// A number that is no direction is kept, and nothing is placed.
TEST(ArrowDirection, NumbersThatAreNoDirectionPlaceNothing)
{
    CRecordingWindow window; // never opened
    for (uint32_t direction : { 6u, 7u, 100u, 0xFFFFFFFFu }) {
        SCOPED_TRACE("direction " + std::to_string(direction));
        CArrow arrow;
        ReportError(ErrClear);
        EXPECT_FALSE(arrow.PlaceArrow(&window, direction, 5, 6, 20, 20));
        EXPECT_NE(ReportError(ErrGet), nullptr);
        EXPECT_EQ(arrow.GetDirection(), direction);
        EXPECT_EQ(arrow.GetOwner(), nullptr);
        EXPECT_EQ(arrow.GetX(), 0);
        EXPECT_EQ(arrow.GetWidth(), 0);
        EXPECT_TRUE(arrow.GetFaceList().IsEmpty());
    }
    // Described so, Attach does not place it either.
    CArrow described;
    ReadArrow(described, "X 5\nY 6\nWidth 20\nHeight 20\nArrowDir 7\n");
    EXPECT_FALSE(described.Attach(&window));
    EXPECT_EQ(described.GetOwner(), nullptr);
    EXPECT_TRUE(described.GetFaceList().IsEmpty());
}

TEST(ArrowDirection, AttachPlacesANewArrowPointingLeft)
{
    CRecordingWindow window;
    CArrow arrow;
    EXPECT_STREQ(arrow.GetTypeName(), "Arrow");
    ReadArrow(arrow, "X 5\nY 6\nWidth 20\nHeight 22\n");
    ASSERT_TRUE(arrow.Attach(&window));
    EXPECT_EQ(arrow.GetOwner(), &window);
    EXPECT_EQ(arrow.GetDirection(), CArrow::DirectionLeft);
    EXPECT_EQ(FaceBytes(arrow), GlyphFace(CButton::GlyphLeft, 1));
    EXPECT_EQ(arrow.GetHeight(), 22);
    EXPECT_FALSE(arrow.IsPressed());
}

// The simple arrows take the form of the outline they are given; the bar
// arrows look the same for every outline.
TEST(ArrowDirection, SetArrowOutlineRebuildsTheSimpleArrows)
{
    const uint8_t white = uint8_t(CurrentBevel->Highlight());
    const uint8_t dark = uint8_t(CurrentBevel->Dark());
    CRecordingWindow window;
    CArrow up;
    ReadArrow(up, "Width 20\nHeight 20\nOutline 5\nArrowDir 0\n");
    ASSERT_TRUE(up.Attach(&window));
    // The small dark triangle of a push-outline button.
    Bytes face = FaceBytes(up);
    ASSERT_EQ(face.size(), 14u);
    EXPECT_EQ(face[4], dark);
    up.SetArrowOutline(1);
    EXPECT_EQ(up.GetOutline(), 1);
    // The white triangle with the dark edge.
    face = FaceBytes(up);
    ASSERT_EQ(face.size(), 21u);
    EXPECT_EQ(face[1], white);
    EXPECT_EQ(face, GlyphFace(CButton::GlyphUp, 1));
    up.SetArrowOutline(5);
    EXPECT_EQ(FaceBytes(up), GlyphFace(CButton::GlyphUp, 5));

    CArrow last;
    ASSERT_TRUE(last.PlaceArrow(&window, CArrow::DirectionLast, 0, 0, 20, 20));
    const Bytes bar = FaceBytes(last);
    last.SetArrowOutline(5);
    EXPECT_EQ(last.GetOutline(), 5);
    EXPECT_EQ(FaceBytes(last), bar);
}

// ---- Pressed and released in a dialog -------------------------------------------------

// An arrow as the dialog's OK object, and another one beside it.
const std::string ArrowDialog = "Width 200\nHeight 100\nDlgOK Next\nDlgObjects\n"
                                "CObject Arrow\nX 20\nY 20\nWidth 24\nHeight 24\nKey Next\nArrowDir 3\n"
                                "CObject Arrow\nX 60\nY 20\nWidth 24\nHeight 24\nKey Back\nArrowDir 2\n"
                                "EndObjectList\n";

// A dialog that notes the Back arrow's LastAction after each pointer event.
class CNotingDialog : public CDialog {
public:
    CObject* HandleEvent(CEvent& event) override
    {
        CObject* answer = CDialog::HandleEvent(event);
        if (auto* back = ObjectAs<CArrow>(FindByKey("Back")); back && event.Device == DeviceMouse)
            actions.push_back(back->GetLastAction());
        return answer;
    }
    std::vector<uint32_t> actions;
};

class ArrowOnWindow : public ScreenTest {
protected:
    void Open(CDialog& dialog)
    {
        CDescFile file;
        ASSERT_TRUE(file.OpenText(ArrowDialog.c_str(), true));
        ASSERT_EQ(dialog.LoadDescription(file), DescEnd);
        ASSERT_TRUE(dialog.OpenModal(nullptr));
        Pump();
    }
};

// A momentary button: pressed while held inside, the look following the
// pointer, the pointer captured; released inside, it reports the click.
TEST_F(ArrowOnWindow, PressDragAndReleaseStepByStep)
{
    CNotingDialog dialog;
    Open(dialog);
    auto* back = ObjectAs<CArrow>(dialog.FindByKey("Back"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(FaceBytes(*back), GlyphFace(CButton::GlyphLeft, 1)) << "attached by the dialog";
    const struct {
        const char* what;
        bool down, up;
        int32_t x, y;
        uint32_t action;
        bool pressed, captured;
    } steps[] = {
        { "down inside", true, false, 70, 30, CButton::ActionPressed, true, true },
        { "moved off", false, false, 150, 80, CButton::ActionNone, false, true },
        { "moved back", false, false, 72, 32, CButton::ActionNone, true, true },
        { "up inside", false, true, 72, 32, CButton::ActionReleased, false, false },
        { "down inside again", true, false, 70, 30, CButton::ActionPressed, true, true },
        { "up outside", false, true, 150, 80, CButton::ActionNone, false, false },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        dialog.actions.clear();
        if (s.down || s.up)
            PushButton(dialog, s.down, s.x, s.y);
        else
            PushMotion(dialog, s.x, s.y);
        Pump();
        EXPECT_EQ(dialog.actions, std::vector<uint32_t> { s.action });
        EXPECT_EQ(back->IsPressed(), s.pressed);
        EXPECT_EQ(GetPointerCapture() == dialog.Handle(), s.captured);
    }
    EXPECT_TRUE(dialog.HasWindow()) << "only the OK arrow closes the dialog";
}

TEST_F(ArrowOnWindow, TheOkArrowClosesTheDialogByClickOrSpace)
{
    for (bool bySpace : { false, true }) {
        SCOPED_TRACE(bySpace ? "Space" : "click");
        CDialog dialog;
        Open(dialog);
        auto* next = ObjectAs<CArrow>(dialog.FindByKey("Next"));
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->GetHasFocus()) << "an arrow takes the focus as a button does";
        if (bySpace) {
            Activate(dialog);
            PushSpacePress(dialog);
        } else {
            PushButton(dialog, true, 30, 30);
            PushButton(dialog, false, 30, 30);
        }
        Pump();
        EXPECT_FALSE(dialog.HasWindow());
        EXPECT_EQ(dialog.GetResult(), 1);
    }
}

// ---- Description -----------------------------------------------------------------------

TEST(ArrowDescribe, WritesTheBaseLinesAndTheDirectionOnly)
{
    CArrow arrow;
    ReadArrow(arrow, "X 3\nWidth 20\nHeight 20\nKey Back\nArrowDir 4\n");
    ASSERT_TRUE(arrow.PlaceArrow(nullptr, arrow.GetDirection(), 3, 0, 20, 20));
    int result = -1;
    const Lines lines
        = WrittenLines("arrow-write", [&](CDescFile& out) { result = arrow.Describe(DescWrite, out); });
    EXPECT_EQ(result, DescDone);
    const std::string face = std::to_string(CBevel::DefaultFace);
    EXPECT_EQ(lines,
        (Lines { "X 3", "Y 0", "Width 20", "Height 20", "Outline 1", "Enabled 1", "Description ",
            "BgColor " + face, "Key Back", "ArrowDir 4" }));
    // No value line, even with a key.
    const Lines values = WrittenLines(
        "arrow-value", [&](CDescFile& out) { EXPECT_EQ(arrow.Describe(DescWriteValue, out), DescDone); });
    EXPECT_TRUE(values.empty());
    CDescFile file;
    ASSERT_TRUE(file.OpenText("Back 1\n", true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(arrow.Describe(DescReadValue, file), DescNotMine);
}

// A button's keys are not an arrow's: reading stops at them.
TEST(ArrowDescribe, ButtonKeysAreNotRead)
{
    for (const char* line : { "Title Next\n", "ButtonType 1\n", "IsPressed 1\n" }) {
        SCOPED_TRACE(line);
        CArrow arrow;
        CDescFile file;
        const std::string text = std::string("Width 20\n") + line;
        ASSERT_TRUE(file.OpenText(text.c_str(), true));
        EXPECT_EQ(arrow.DescribeAll(DescRead, file), DescDone);
        EXPECT_EQ(arrow.GetWidth(), 20);
    }
}

} // namespace
