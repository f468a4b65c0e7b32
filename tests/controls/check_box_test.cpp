// The check box: press, release and Space sequences through the real event
// path of a dialog (what LastAction and IsChecked say after every event,
// who holds the focus), the square, its ticks and the title area pixel by
// pixel, placing and attaching, the description and value lines, and the
// example dialogs that let a shell script ask for a yes/no and a choice.

#include "controls/button.h"

#include "controls/dialog.h"
#include "controls/thermometer.h"
#include "describe/desc_file.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

uint32_t Color(uint16_t number) { return StandardColorValue(number); }

void ReadCheckBox(CCheckBox& box, const std::string& lines)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenText(lines.c_str(), true));
    ASSERT_EQ(box.DescribeAll(DescRead, file), DescEnd);
}

// ---- Press, release and Space through a dialog --------------------------------

// Two check boxes, 120 x 20: First at (20, 20), Second at (20, 60), and no
// OK button.
std::string TwoBoxes(const std::string& firstLines)
{
    return "Width 200\nHeight 100\nDlgObjects\n"
           "CObject CheckBox\nX 20\nY 20\nWidth 120\nHeight 20\nTitle First\nKey First\n"
        + firstLines
        + "CObject CheckBox\nX 20\nY 60\nWidth 120\nHeight 20\nTitle Second\nKey Second\n"
          "EndObjectList\n";
}

constexpr int32_t InX = 30, InY = 28, OutX = 170, OutY = 90;

// What the first check box said after one event: LastAction and IsChecked.
struct Seen {
    uint32_t action;
    bool checked;
    bool operator==(const Seen& other) const { return action == other.action && checked == other.checked; }
};

std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << "{" << seen.action << (seen.checked ? ", checked}" : ", unchecked}");
}

// A dialog that notes what the first check box says after each input event.
class CNotingDialog : public CDialog {
public:
    CObject* HandleEvent(CEvent& event) override
    {
        CObject* answer = CDialog::HandleEvent(event);
        auto* first = ObjectAs<CCheckBox>(FindByKey("First"));
        if (first && (event.Device == DeviceMouse || event.Device == DeviceKeyboard))
            seen.push_back({ first->GetLastAction(), first->IsChecked() });
        return answer;
    }
    std::vector<Seen> seen;
};

enum class Input { LeftDown, LeftUp, RightDown, RightUp, Move, Space };

struct Step {
    const char* what;
    Input input;
    int32_t x, y;
    // One entry per event the input makes (Space: its press and release).
    std::vector<Seen> seen;
    // After the input:
    bool armed;
    bool focused;
};

constexpr uint32_t None = CCheckBox::ActionNone, Checked = CCheckBox::ActionChecked,
                   Unchecked = CCheckBox::ActionUnchecked;

Step LeftDown(int32_t x, int32_t y, Seen seen, bool armed, bool focused)
{
    return { "left down", Input::LeftDown, x, y, { seen }, armed, focused };
}
Step LeftUp(int32_t x, int32_t y, Seen seen, bool focused)
{
    return { "left up", Input::LeftUp, x, y, { seen }, false, focused };
}
Step MoveTo(int32_t x, int32_t y, Seen seen, bool armed)
{
    return { "move", Input::Move, x, y, { seen }, armed, true };
}
Step SpacePress(Seen onPress, Seen onRelease, bool focused)
{
    return { "Space", Input::Space, 0, 0, { onPress, onRelease }, false, focused };
}

struct SequenceCase {
    const char* name;
    std::string firstLines; // more description lines of the first check box
    const char* focusedKey; // the check box focused before the first step, or null
    std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& out, const SequenceCase& c) { return out << c.name; }

const SequenceCase SequenceCases[] = {
    { "ClickChecksAndASecondClickUnchecks", "", nullptr,
        { LeftDown(InX, InY, { None, false }, true, true), LeftUp(InX, InY, { Checked, true }, true),
            LeftDown(InX, InY, { None, true }, true, true), LeftUp(InX, InY, { Unchecked, false }, true) } },
    { "ClickOnACheckedBoxUnchecks", "IsChecked 1\n", nullptr,
        { LeftDown(InX, InY, { None, true }, true, true), LeftUp(InX, InY, { Unchecked, false }, true) } },
    { "ReleaseOutsideChangesNothing", "", nullptr,
        { LeftDown(InX, InY, { None, false }, true, true), LeftUp(OutX, OutY, { None, false }, true),
            // The press is over: a release inside now does nothing either.
            LeftUp(InX, InY, { None, false }, true) } },
    // The check box does not follow the pointer: only the release counts.
    { "DraggedOffAndBackStillToggles", "", nullptr,
        { LeftDown(InX, InY, { None, false }, true, true), MoveTo(OutX, OutY, { None, false }, true),
            MoveTo(InX + 50, InY, { None, false }, true), LeftUp(InX + 50, InY, { Checked, true }, true) } },
    { "PressOutsideAndReleaseInsideChangesNothing", "", nullptr,
        { LeftDown(OutX, OutY, { None, false }, false, false), LeftUp(InX, InY, { None, false }, false) } },
    // Any pointer button toggles it.
    { "RightClickToggles", "", nullptr,
        { { "right down", Input::RightDown, InX, InY, { { None, false } }, true, true },
            { "right up", Input::RightUp, InX, InY, { { Checked, true } }, false, true } } },
    // Space pressed does nothing; Space released toggles.
    { "SpaceWhileFocusedToggles", "", "First",
        { SpacePress({ None, false }, { Checked, true }, true),
            SpacePress({ None, true }, { Unchecked, false }, true) } },
    { "SpaceWithoutTheFocusDoesNothing", "", "Second",
        { SpacePress({ None, false }, { None, false }, false) } },
    // A disabled check box takes neither the focus nor a click nor Space.
    { "DisabledIgnoresClicksAndSpace", "Enabled 0\n", "First",
        { LeftDown(InX, InY, { None, false }, false, false), LeftUp(InX, InY, { None, false }, false),
            SpacePress({ None, false }, { None, false }, false) } },
};

class CheckBoxSequence : public ScreenTest, public ::testing::WithParamInterface<SequenceCase> {
protected:
    void Do(CScreen& screen, const Step& step)
    {
        switch (step.input) {
        case Input::LeftDown:
        case Input::LeftUp:
            PushButton(screen, step.input == Input::LeftDown, step.x, step.y, SDL_BUTTON_LEFT);
            break;
        case Input::RightDown:
        case Input::RightUp:
            PushButton(screen, step.input == Input::RightDown, step.x, step.y, SDL_BUTTON_RIGHT);
            break;
        case Input::Move:
            PushMotion(screen, step.x, step.y);
            break;
        case Input::Space:
            PushSpacePress(screen);
            break;
        }
        Pump();
    }
};

TEST_P(CheckBoxSequence, LastActionStateAndFocusFollowEveryEvent)
{
    const SequenceCase& c = GetParam();
    CNotingDialog dialog;
    ASSERT_EQ(ReadDialog(dialog, TwoBoxes(c.firstLines)), DescEnd);
    ASSERT_TRUE(dialog.OpenModal(nullptr));
    Pump();
    Activate(dialog);
    auto* first = ObjectAs<CCheckBox>(dialog.FindByKey("First"));
    auto* second = ObjectAs<CCheckBox>(dialog.FindByKey("Second"));
    ASSERT_TRUE(first && second);
    // The focus where the case puts it, whichever child the dialog focused.
    dialog.GetObjects().UnfocusAll();
    if (c.focusedKey)
        dialog.FindByKey(c.focusedKey)->Focus(FocusTake);
    const bool secondChecked = second->IsChecked();

    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + s.what);
        dialog.seen.clear();
        Do(dialog, s);
        EXPECT_EQ(dialog.seen, s.seen);
        EXPECT_EQ(first->IsArmed(), s.armed);
        EXPECT_EQ(first->GetHasFocus(), s.focused);
    }
    // Space went to the focused check box only.
    const bool spaceForSecond = c.focusedKey && std::string(c.focusedKey) == "Second";
    EXPECT_EQ(second->IsChecked(), spaceForSecond ? !secondChecked : secondChecked);
    // The dialog drew what changed.
    EXPECT_FALSE(first->GetNeedsRedraw());
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckBoxSequence, ::testing::ValuesIn(SequenceCases),
    [](const ::testing::TestParamInfo<SequenceCase>& testInfo) { return std::string(testInfo.param.name); });

class CheckBoxOnWindow : public ScreenTest { };

// Check boxes take the focus by Tab, and a click moves it between them.
TEST_F(CheckBoxOnWindow, TabAndClicksMoveTheFocus)
{
    CDialog dialog;
    ASSERT_EQ(ReadDialog(dialog, TwoBoxes("")), DescEnd);
    ASSERT_TRUE(dialog.OpenModal(nullptr));
    Pump();
    Activate(dialog);
    CObject* first = dialog.FindByKey("First");
    CObject* second = dialog.FindByKey("Second");
    PushButton(dialog, true, InX, InY);
    PushButton(dialog, false, InX, InY);
    Pump();
    EXPECT_TRUE(first->GetHasFocus());
    PushKey(dialog, true, SDL_SCANCODE_TAB, SDLK_TAB);
    PushKey(dialog, false, SDL_SCANCODE_TAB, SDLK_TAB);
    Pump();
    EXPECT_FALSE(first->GetHasFocus());
    EXPECT_TRUE(second->GetHasFocus());
    PushButton(dialog, true, InX, InY);
    Pump();
    EXPECT_TRUE(first->GetHasFocus());
    EXPECT_FALSE(second->GetHasFocus());
}

// A menu arms the item under the pointer itself; the release then toggles.
TEST(CheckBoxInput, ArmedFromOutsideTheReleaseInsideToggles)
{
    CCheckBox box;
    ASSERT_TRUE(box.Place(nullptr, "Item", 0, 0, 100, 20));
    box.SetArmed(true);
    TestEvent up(DeviceMouse, PointerUp, 10, 10, ButtonLeft);
    EXPECT_EQ(box.HandleEvent(up), &box);
    EXPECT_EQ(box.GetLastAction(), Checked);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_FALSE(box.IsArmed());
    // An unrelated event clears LastAction.
    TestEvent move(DeviceMouse, PointerMove, 10, 10);
    box.HandleEvent(move);
    EXPECT_EQ(box.GetLastAction(), None);
}

// ---- Drawing ------------------------------------------------------------------

// Pixels of a 45-degree or straight line, both ends included.
std::set<std::pair<int32_t, int32_t>> LinePixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    std::set<std::pair<int32_t, int32_t>> pixels;
    const int32_t steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    const int32_t dx = (x2 > x1) - (x2 < x1), dy = (y2 > y1) - (y2 < y1);
    for (int32_t i = 0; i <= steps; ++i)
        pixels.insert({ x1 + i * dx, y1 + i * dy });
    return pixels;
}

using Tick = std::vector<std::vector<int32_t>>; // x1, y1, x2, y2 relative to the square

const Tick SmallTick = { { 1, 3, 2, 4 }, { 1, 4, 2, 5 }, { 3, 3, 5, 1 }, { 3, 4, 5, 2 } };
const Tick LargeTick
    = { { 2, 5, 4, 7 }, { 2, 6, 4, 8 }, { 2, 7, 4, 9 }, { 5, 6, 9, 2 }, { 5, 7, 9, 3 }, { 5, 8, 9, 4 } };

struct SquareCase {
    const char* name;
    uint8_t size;
    bool checked;
    uint8_t boxOutline;
    const Tick* tick; // the tick drawn, or null
};

std::ostream& operator<<(std::ostream& out, const SquareCase& c) { return out << c.name; }

const SquareCase SquareCases[] = {
    { "Size7Unchecked", 7, false, 2, nullptr },
    { "Size7Checked", 7, true, 2, &SmallTick },
    { "Size12Checked", 12, true, 2, &LargeTick },
    { "Size12UncheckedRaised", 12, false, 1, nullptr },
    // Only 7 and 12 have ticks.
    { "Size10CheckedHasNoTick", 10, true, 2, nullptr },
};

class CheckBoxSquare : public ::testing::TestWithParam<SquareCase> { };

// Without a title the square is centred in the check box's own height: a
// strip of BgColor as wide as the box and as high as the square, the white
// square with its outline, the tick inside the outline and nothing else.
TEST_P(CheckBoxSquare, StripSquareOutlineAndTick)
{
    const SquareCase& c = GetParam();
    constexpr int32_t X = 4, Y = 3, W = 40, H = 19;
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 50, 26));
    CCheckBox box;
    box.SetSurface(&surface);
    ReadCheckBox(box,
        "X 4\nY 3\nWidth 40\nHeight 19\nBgColor 13\nCheckBoxSize " + std::to_string(c.size)
            + "\nCheckBoxOutline " + std::to_string(c.boxOutline) + "\nIsChecked " + (c.checked ? "1" : "0")
            + "\n");
    ASSERT_TRUE(box.Draw());
    EXPECT_FALSE(box.GetNeedsRedraw());

    const int32_t s = c.size;
    const int32_t top = Y + (H - s) / 2;
    std::set<std::pair<int32_t, int32_t>> tick;
    if (c.tick)
        for (const auto& line : *c.tick)
            for (const auto& p : LinePixels(X + line[0], top + line[1], X + line[2], top + line[3]))
                tick.insert(p);
    // The tick stays inside the square, clear of its outline.
    for (const auto& [x, y] : tick) {
        EXPECT_TRUE(x > X && x < X + s - 1 && y > top && y < top + s - 1) << x << "," << y;
    }
    const bool sunken = c.boxOutline == 2;
    const uint32_t topLeft = Color(sunken ? CBevel::DefaultShadow : CBevel::DefaultLight);
    const uint32_t bottomRight = Color(sunken ? CBevel::DefaultLight : CBevel::DefaultShadow);
    EXPECT_TRUE(PixelsFollow(
        surface,
        [&](int32_t x, int32_t y) -> uint32_t {
            if (tick.count({ x, y }))
                return Color(CBevel::DefaultDark);
            const bool inSquare = x >= X && x < X + s && y >= top && y < top + s;
            if (inSquare) {
                // Top row but its last pixel, and the left column: top-left.
                if (x == X || (y == top && x < X + s - 1))
                    return topLeft;
                if (x == X + s - 1 || y == top + s - 1)
                    return bottomRight;
                return Color(CBevel::DefaultHighlight);
            }
            if (x >= X && x < X + W && y >= top && y < top + s)
                return Color(13);
            return Paper;
        },
        std::string("check-box-") + c.name));
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckBoxSquare, ::testing::ValuesIn(SquareCases),
    [](const ::testing::TestParamInfo<SquareCase>& testInfo) { return std::string(testInfo.param.name); });

// Text pixels over the Face colour: those clearly darker than it.
PixelRect DarkInk(const CSurface& surface, int32_t x0, int32_t y0, int32_t w, int32_t h)
{
    const uint32_t limit = (Color(CBevel::DefaultFace) & 0xFF) * 7 / 10;
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x)
            if (At(surface, x, y) != Paper && (At(surface, x, y) & 0xFF) < limit) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return { 0, 0, 0, 0 };
    return { left, top, right - left + 1, bottom - top + 1 };
}

// With a title the square is centred in the title's line; the title stands
// in the title area, cut so that it never leaves the check box; the focus
// frame is drawn around the title area, raised with the focus and in
// BgColor without it.
TEST(CheckBoxDraw, TitleAreaFocusFrameAndSquareCentredOnTheTitle)
{
    constexpr int32_t X = 4, Y = 3, W = 90, H = 30;
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 120, 40));
    const int32_t lineHeight = surface.CurrentFont()->LineHeight();
    ASSERT_LT(lineHeight, H);
    CCheckBox box;
    box.SetSurface(&surface);
    ASSERT_TRUE(box.Place(nullptr, "Replace the files that are there already", X, Y, W, H));
    ASSERT_TRUE(box.Focus(FocusTake));
    ASSERT_TRUE(box.Draw());

    const int32_t top = Y + (lineHeight - 7) / 2;
    EXPECT_EQ(Hex(At(surface, X, top)), Hex(Color(CBevel::DefaultShadow)));
    EXPECT_EQ(At(surface, X, top - 1), Paper);
    EXPECT_EQ(At(surface, X, top + 7), Paper);
    // The focus frame: (X + 11, Y, W - 11, H), the solid dark ring.
    EXPECT_EQ(Hex(At(surface, X + 11, Y)), Hex(Color(CBevel::DefaultDark)));
    EXPECT_EQ(Hex(At(surface, X + W - 1, Y + H - 1)), Hex(Color(CBevel::DefaultDark)));
    EXPECT_EQ(At(surface, X + W, Y + H - 1), Paper);
    // The title's ink: right of the frame's edge, inside the check box,
    // within the first line.
    const PixelRect ink = DarkInk(surface, X + 12, Y + 1, W - 13, H - 2);
    ASSERT_GT(ink.w, 20);
    EXPECT_GE(ink.x, X + 12);
    EXPECT_LE(ink.x + ink.w, X + W - 1);
    EXPECT_LE(ink.y + ink.h, Y + lineHeight);
    EXPECT_EQ(DarkInk(surface, X + W, 0, 120 - X - W, 40).w, 0) << "nothing drawn right of the check box";

    // Drawn again (every toggle redraws), the blended title does not grow
    // darker.
    CSurface once;
    ASSERT_TRUE(MakePaper(once, 120, 40));
    once.Blit(surface, 0, 0, 0, 0, 120, 40);
    ASSERT_TRUE(box.Draw());
    EXPECT_TRUE(SamePixels(surface, once, "check-box-drawn-twice"));

    // Without the focus the frame is erased in BgColor; with ShowFocus off
    // it is left alone.
    box.Focus(FocusLose);
    ASSERT_TRUE(box.Draw());
    EXPECT_EQ(Hex(At(surface, X + 11, Y)), Hex(Color(CBevel::DefaultFace)));
    FillPaper(surface);
    box.SetShowFocus(false);
    ASSERT_TRUE(box.Draw());
    EXPECT_EQ(At(surface, X + 11, Y), Paper);
    EXPECT_EQ(At(surface, X + W - 1, Y + H - 1), Paper);
}

TEST(CheckBoxDraw, WithoutASurfaceFails)
{
    CCheckBox box;
    ASSERT_TRUE(box.Place(nullptr, "Yes", 0, 0, 50, 20));
    EXPECT_FALSE(box.Draw());
}

// ---- Placing and attaching ------------------------------------------------------

TEST(CheckBoxPlace, PlaceClearsTheStateAttachKeepsIt)
{
    CRecordingWindow window; // never opened: a screen without a window
    CCheckBox box;
    ReadCheckBox(box, "X 5\nY 6\nWidth 100\nHeight 20\nTitle Yes\nIsChecked 1\nCheckBoxSize 12\n");
    EXPECT_EQ(box.GetOutline(), CCheckBox::NoOutline);
    EXPECT_EQ(box.GetBgColor(), CBevel::DefaultFace);
    EXPECT_TRUE(box.GetFaceList().IsEmpty()) << "a title read is only stored until Attach";
    ASSERT_TRUE(box.Attach(&window));
    EXPECT_EQ(box.GetOwner(), &window);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(box.GetBoxSize(), 12);
    EXPECT_EQ(box.GetWidth(), 100);
    EXPECT_FALSE(box.GetFaceList().IsEmpty());
    EXPECT_TRUE(box.GetNeedsRedraw());

    box.SetArmed(true);
    ASSERT_TRUE(box.Place(&window, "No", 5, 6, 100, 20));
    EXPECT_FALSE(box.IsChecked());
    EXPECT_FALSE(box.IsArmed());
    EXPECT_STREQ(box.GetTitle(), "No");
    // The face is the title in Dark from the corner.
    const Grob& face = box.GetFaceList();
    ASSERT_GE(face.GetLength(), 3u);
    EXPECT_EQ(face.GetList()[0], GrobColor);
    EXPECT_EQ(face.GetList()[1], uint8_t(CBevel::DefaultDark));
    EXPECT_EQ(face.GetList()[2], GrobText);
}

// ---- Description ------------------------------------------------------------------

TEST(CheckBoxDescribe, WritesTitledLinesThenSizeOutlineAndState)
{
    CCheckBox box;
    ReadCheckBox(box, "Title Replace\nIsChecked 1\nCheckBoxSize 12\nCheckBoxOutline 6\nKey Replace\n");
    int result = -1;
    const Lines lines
        = WrittenLines("check-box-write", [&](CDescFile& out) { result = box.Describe(DescWrite, out); });
    EXPECT_EQ(result, DescDone);
    const std::string face = std::to_string(CBevel::DefaultFace);
    EXPECT_EQ(lines,
        (Lines { "X 0", "Y 0", "Width 0", "Height 0", "Outline 7", "Enabled 1", "Description ",
            "BgColor " + face, "Key Replace", "Title Replace", "CheckBoxSize 12", "CheckBoxOutline 6",
            "IsChecked 1" }));
}

TEST(CheckBoxDescribe, ValueIsTheStateUnderTheKey)
{
    CCheckBox box;
    CDescFile file;
    ASSERT_TRUE(file.OpenText("Replace 1\nOther 0\nReplace 1\n", true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(box.Describe(DescReadValue, file), DescNotMine) << "no key, no value";
    ASSERT_TRUE(box.SetKey("Replace"));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(box.Describe(DescReadValue, file), DescNotMine);
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(box.Describe(DescReadValue, file), DescNextLine);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_TRUE(box.GetNeedsRedraw());

    const Lines lines = WrittenLines("check-box-value", [&](CDescFile& out) {
        EXPECT_EQ(box.Describe(DescWriteValue, out), DescNextLine);
        EXPECT_EQ(box.Describe(7, out), DescDone);
    });
    EXPECT_EQ(lines, (Lines { "Replace 1" }));
    CCheckBox unkeyed;
    const Lines none = WrittenLines("check-box-value-none",
        [&](CDescFile& out) { EXPECT_EQ(unkeyed.Describe(DescWriteValue, out), DescDone); });
    EXPECT_TRUE(none.empty());
}

// ---- The example dialogs of orvane-dialog -------------------------------------------

std::string Example(const char* name)
{
    return std::string(TOBRIN_SOURCE_DIR) + "/packaging/examples/" + name;
}

class CheckBoxExamples : public ScreenTest {
protected:
    void Open(CDialog& dialog, const char* name)
    {
        CDescFile file;
        ASSERT_TRUE(file.OpenFile(Example(name).c_str(), true));
        ASSERT_EQ(dialog.LoadDescription(file), DescEnd);
        ASSERT_TRUE(dialog.OpenModal(nullptr));
        Pump();
    }
    void Click(CDialog& dialog, const char* key)
    {
        CObject* child = dialog.FindByKey(key);
        ASSERT_NE(child, nullptr) << key;
        ClickAt(dialog, child->GetX() + 3, child->GetY() + 5);
    }
    static Lines Values(CDialog& dialog, const char* name)
    {
        return WrittenLines(
            name, [&](CDescFile& file) { EXPECT_EQ(dialog.Describe(DescWriteValue, file), DescDone); });
    }
};

TEST_F(CheckBoxExamples, YesNoAsksWithACheckBox)
{
    for (bool tick : { false, true }) {
        SCOPED_TRACE(tick ? "ticked" : "left alone");
        CDialog dialog;
        Open(dialog, "yesno.desc");
        if (tick)
            Click(dialog, "Replace");
        Click(dialog, "Okay");
        EXPECT_FALSE(dialog.HasWindow());
        EXPECT_EQ(dialog.GetResult(), 1);
        EXPECT_EQ(Values(dialog, "yesno-values"),
            (Lines { std::string("Replace ") + (tick ? "1" : "0"), "Okay 0", "Cancel 0" }));
    }
}

TEST_F(CheckBoxExamples, ChoiceOffersCheckBoxesInASection)
{
    CDialog dialog;
    Open(dialog, "choice.desc");
    Click(dialog, "Documents"); // ticked at first: now not
    Click(dialog, "Others");
    Click(dialog, "Okay");
    EXPECT_EQ(dialog.GetResult(), 1);
    EXPECT_EQ(Values(dialog, "choice-values"),
        (Lines { "Documents 0", "Pictures 0", "Others 1", "Okay 0", "Cancel 0" }));
}

// A step of a shell script's assistant: a thermometer shows how far it is,
// the right arrow confirms (exit 0), the left arrow goes back (exit 1).
TEST_F(CheckBoxExamples, StepsShowProgressAndArrowsChooseTheWay)
{
    for (const char* key : { "Forward", "Back" }) {
        SCOPED_TRACE(key);
        CDialog dialog;
        Open(dialog, "steps.desc");
        auto* gauge = ObjectAs<CThermometer>(dialog.GetObjects().GetFirst()->GetNext());
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->GetValue(), 2u);
        EXPECT_EQ(gauge->GetTotal(), 4u);
        Click(dialog, key);
        EXPECT_FALSE(dialog.HasWindow());
        EXPECT_EQ(dialog.GetResult(), std::string(key) == "Forward" ? 1 : 0);
    }
}

} // namespace
