// The push button: press, drag and release sequences for momentary and
// toggle buttons (what LastAction, IsPressed and the pointer capture say
// after every event), Space on a focused button, disabled and claimed
// events, the pressed and released looks pixel by pixel, the arrow glyphs'
// command bytes and pixels, refused glyph numbers, placing and attaching,
// enabling, and the description and value lines.

#include "controls/button.h"

#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/grob.h"
#include "graphics/surface.h"
#include "object/object_list.h"
#include "object/registry.h"
#include "platform/window_system.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// A button whose outline and focus the tests may set directly.
class CButtonProbe : public CButton {
public:
    // Writes the field and nothing else. The face list is not rebuilt, so a glyph takes the form
    // of the new outline only after another SetGlyph.
    void SetOutline(uint8_t outline) { Outline = outline; }
};

// Copies the list's bytes, so a result can be kept and compared after the button has rebuilt its
// face.
Bytes FaceBytes(const CTitledObject& object)
{
    const Grob& face = object.GetFaceList();
    return Bytes(face.GetList(), face.GetList() + face.GetLength());
}

// Turns a colour number into the pixel value that At returns, so both sides of a comparison are of
// the same kind.
uint32_t Color(uint16_t number) { return StandardColorValue(number); }

// DescEnd means that the reading reached the end of the text; a keyword the button does not know
// would stop it earlier with DescDone. A failed assertion leaves only this helper, not the calling
// test.
void ReadButton(CButton& button, const std::string& lines)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenText(lines.c_str(), true));
    ASSERT_EQ(button.DescribeAll(DescRead, file), DescEnd);
}

// ---- Press, drag and release ------------------------------------------------

// The button stands at (20, 10), 60 x 24, on a window: inside is (40, 20),
// outside (150, 70).
constexpr int32_t BX = 20, BY = 10, BW = 60, BH = 24;
// The box covers x 20 to 79 and y 10 to 33. The outside point misses it but still lies within the
// 200 x 100 window the sequences use.
constexpr int32_t InX = 40, InY = 20, OutX = 150, OutY = 70;

// One event together with the state expected right after it, so a sequence fails at the step that
// went wrong and not just at its end.
struct Step {
    const char* what;
    uint8_t device, type;
    int32_t x, y;
    uint8_t button, key;
    // After the event:
    uint32_t action;
    bool pressed;
    bool captured; // the window holds the pointer capture (and the button is armed)
    bool answered; // HandleEvent answered the button
};

// Pass false for answered where the button must leave the press to others, as with a press outside
// its box.
Step Down(int32_t x, int32_t y, uint32_t action, bool pressed, bool captured, bool answered = true)
{
    return { "left down", DeviceMouse, PointerDown, x, y, ButtonLeft, 0, action, pressed, captured,
        answered };
}
Step Up(int32_t x, int32_t y, uint32_t action, bool pressed, bool captured, bool answered = true)
{
    return { "left up", DeviceMouse, PointerUp, x, y, ButtonLeft, 0, action, pressed, captured, answered };
}
// A move is never expected to be answered by the button, not even while it is armed and changes
// its look.
Step Move(int32_t x, int32_t y, uint32_t action, bool pressed, bool captured)
{
    return { "move", DeviceMouse, PointerMove, x, y, 0, 0, action, pressed, captured, false };
}
// The pointer position is outside the box on purpose: a press that still works shows that Space
// does not depend on where the pointer is.
Step SpaceDown(uint32_t action, bool pressed, bool captured, bool answered = true)
{
    return { "Space down", DeviceKeyboard, KeyPressed, OutX, OutY, 0, KeySpace, action, pressed, captured,
        answered };
}
Step SpaceUp(uint32_t action, bool pressed, bool captured, bool answered = true)
{
    return { "Space up", DeviceKeyboard, KeyReleased, OutX, OutY, 0, KeySpace, action, pressed, captured,
        answered };
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
struct SequenceCase {
    const char* name;
    bool toggle;
    bool startPressed;
    bool focused;
    std::vector<Step> steps;
};

// Lets GoogleTest print a failing case by its name instead of dumping the bytes of the structure.
std::ostream& operator<<(std::ostream& out, const SequenceCase& c) { return out << c.name; }

constexpr uint32_t None = CButton::ActionNone, Pressed = CButton::ActionPressed,
                   Released = CButton::ActionReleased;

// An armed momentary button is pressed exactly while the pointer is inside. A toggle flips on the
// press and goes back only if the release is outside. ToggleOnClickedOff starts on, turns off at
// the press and stays off after the release inside; ToggleOnReleasedOutsideStaysOn turns off too,
// but the release outside turns it on again.
const SequenceCase SequenceCases[] = {
    { "MomentaryClick", false, false, false,
        { Down(InX, InY, Pressed, true, true), Up(InX, InY, Released, false, false) } },
    { "MomentaryDragOffAndReleaseOutside", false, false, false,
        { Down(InX, InY, Pressed, true, true), Move(OutX, OutY, None, false, true),
            Up(OutX, OutY, None, false, false) } },
    { "MomentaryDragOffAndBack", false, false, false,
        { Down(InX, InY, Pressed, true, true), Move(OutX, OutY, None, false, true),
            Move(InX + 5, InY, None, true, true), Up(InX + 5, InY, Released, false, false) } },
    // No move between: the release outside still leaves the button unpressed.
    { "MomentaryReleaseOutsideWithoutAMove", false, false, false,
        { Down(InX, InY, Pressed, true, true), Up(OutX, OutY, None, false, false) } },
    // The box's last column and row are inside, the next ones are not.
    { "MomentaryEdgesOfTheBox", false, false, false,
        { Down(BX + BW - 1, BY + BH - 1, Pressed, true, true), Move(BX + BW, BY, None, false, true),
            Move(BX, BY + BH - 1, None, true, true), Up(BX - 1, BY, None, false, false) } },
    { "ToggleOffClickedOn", true, false, false,
        { Down(InX, InY, Pressed, true, true), Up(InX, InY, Released, true, false) } },
    { "ToggleOnClickedOff", true, true, false,
        { Down(InX, InY, Pressed, false, true), Up(InX, InY, Released, false, false) } },
    // A toggle keeps the state of its press while the pointer wanders.
    { "ToggleDragOffAndBack", true, false, false,
        { Down(InX, InY, Pressed, true, true), Move(OutX, OutY, None, true, true),
            Move(InX, InY, None, true, true), Up(InX, InY, Released, true, false) } },
    { "ToggleSwitchedOffKeepsOffOverMoves", true, true, false,
        { Down(InX, InY, Pressed, false, true), Move(InX + 1, InY, None, false, true),
            Move(OutX, OutY, None, false, true), Move(InX, InY, None, false, true),
            Up(InX, InY, Released, false, false) } },
    // Released outside: no action, and the state is what it was.
    { "ToggleReleasedOutsideGoesBack", true, false, false,
        { Down(InX, InY, Pressed, true, true), Move(OutX, OutY, None, true, true),
            Up(OutX, OutY, None, false, false) } },
    { "ToggleOnReleasedOutsideStaysOn", true, true, false,
        { Down(InX, InY, Pressed, false, true), Up(OutX, OutY, None, true, false) } },
    { "PressOutsideDoesNothing", false, false, false,
        { Down(OutX, OutY, None, false, false, false), Up(OutX, OutY, None, false, false, false),
            Up(InX, InY, None, false, false, false) } },
    { "RightButtonDoesNothing", false, false, false,
        { { "right down", DeviceMouse, PointerDown, InX, InY, ButtonRight, 0, None, false, false, false },
            { "right up", DeviceMouse, PointerUp, InX, InY, ButtonRight, 0, None, false, false, false } } },
    // Moves without a press change nothing.
    { "MovesAloneDoNothing", false, false, false,
        { Move(InX, InY, None, false, false), Move(OutX, OutY, None, false, false) } },
    // Space releases wherever the pointer is.
    { "SpaceOnAFocusedButton", false, false, true,
        { SpaceDown(Pressed, true, true), SpaceUp(Released, false, false),
            SpaceUp(None, false, false, false) } },
    // Key repeat while Space is held presses once: the toggle flips once.
    { "SpaceHeldOnAToggleFlipsOnce", true, false, true,
        { SpaceDown(Pressed, true, true), SpaceDown(None, true, true), SpaceDown(None, true, true),
            SpaceUp(Released, true, false) } },
    { "SpaceOnAnUnfocusedButtonDoesNothing", false, false, false,
        { SpaceDown(None, false, false, false), SpaceUp(None, false, false, false) } },
    // A pointer press ends with Space, and a Space press with the pointer.
    { "PointerPressEndsWithSpace", false, false, true,
        { Down(InX, InY, Pressed, true, true), SpaceUp(Released, false, false) } },
    { "SpacePressEndsWithAPointerReleaseInside", false, false, true,
        { SpaceDown(Pressed, true, true), Down(InX, InY, None, true, true),
            Up(InX, InY, Released, false, false) } },
};

class ButtonSequence : public ScreenTest, public ::testing::WithParamInterface<SequenceCase> { };

TEST_P(ButtonSequence, LastActionPressedStateAndCaptureFollowEveryEvent)
{
    const SequenceCase& c = GetParam();
    CRecordingWindow window;
    ASSERT_TRUE(window.Open(200, 100, 8));
    // Lets the events of the opening be handled before the button exists, so that they do not mix
    // with the steps.
    Pump();
    CButton button;
    ASSERT_TRUE(button.Place(&window, "OK", BX, BY, BW, BH));
    // Type and pressed state are set after Place, because Place puts both back to their defaults.
    if (c.toggle)
        button.SetButtonType(1);
    button.SetPressed(c.startPressed);
    // Without the focus the button leaves Space alone, which SpaceOnAnUnfocusedButtonDoesNothing
    // relies on.
    if (c.focused) {
        ASSERT_TRUE(button.Focus(FocusTake));
    }

    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + s.what);
        // Each step gets an event of its own. An answered event stays claimed, and a button
        // ignores a claimed event.
        TestEvent event(s.device, s.type, s.x, s.y, s.button, s.key);
        CObject* taker = button.HandleEvent(event);
        EXPECT_EQ(button.GetLastAction(), s.action);
        EXPECT_EQ(button.IsPressed(), s.pressed);
        EXPECT_EQ(button.IsArmed(), s.captured);
        // Comparing two truth values checks both directions: the capture must be held while it is
        // expected and be gone as soon as it is not.
        EXPECT_EQ(GetPointerCapture() == window.Handle(), s.captured);
        if (s.answered) {
            EXPECT_EQ(taker, &button);
            EXPECT_EQ(event.Claimed, 1);
        } else {
            // Only the button itself is ruled out as the answer. The step does not say whether
            // another object or none takes the event.
            EXPECT_NE(taker, &button);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonSequence, ::testing::ValuesIn(SequenceCases),
    [](const ::testing::TestParamInfo<SequenceCase>& testInfo) { return std::string(testInfo.param.name); });

// The events come through the window procedure: a drag that leaves the
// window still reaches the button, which holds the capture.
class ButtonOnWindow : public ScreenTest { };

TEST_F(ButtonOnWindow, DragOffTheWindowAndBackThroughThePump)
{
    CRecordingWindow window;
    CButton button;
    std::vector<uint32_t> actions;
    // The button sees all events the window gets, but only mouse events are recorded. Others, such
    // as those of painting, would add entries of ActionNone at unpredictable places.
    window.onEvent = [&](CEvent& event) {
        button.HandleEvent(event);
        if (event.Device == DeviceMouse)
            actions.push_back(button.GetLastAction());
    };
    ASSERT_TRUE(window.Open(200, 100, 8));
    Pump();
    ASSERT_TRUE(button.Place(&window, "OK", BX, BY, BW, BH));

    PushButton(window, true, InX, InY);
    Pump();
    EXPECT_TRUE(button.IsPressed());
    EXPECT_EQ(GetPointerCapture(), window.Handle());
    // The point (400, 300) is beyond the 200 x 100 window, so the move arrives here only because
    // the press took the pointer capture.
    PushMotion(window, 400, 300);
    Pump();
    EXPECT_FALSE(button.IsPressed());
    PushMotion(window, InX, InY);
    Pump();
    EXPECT_TRUE(button.IsPressed());
    PushButton(window, false, InX, InY);
    Pump();
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(GetPointerCapture(), nullptr);
    // One entry for each of the four mouse events: the press, the move away, the move back and the
    // release. The moves change the look but are no actions.
    EXPECT_EQ(actions, (std::vector<uint32_t> { Pressed, None, None, Released }));
}

TEST_F(ButtonOnWindow, DisablingDuringAPressLetsGoOfThePointer)
{
    CRecordingWindow window;
    ASSERT_TRUE(window.Open(200, 100, 8));
    Pump();
    // Both types must let go, and each gets a new button so that no state carries over from the
    // first round.
    for (bool toggle : { false, true }) {
        SCOPED_TRACE(toggle ? "toggle" : "momentary");
        CButton button;
        ASSERT_TRUE(button.Place(&window, "OK", BX, BY, BW, BH));
        button.SetButtonType(toggle ? 1 : 0);
        TestEvent down(DeviceMouse, PointerDown, InX, InY, ButtonLeft);
        button.HandleEvent(down);
        // Must hold before going on: without a capture in the first place, the check that it is
        // gone would prove nothing.
        ASSERT_EQ(GetPointerCapture(), window.Handle());
        EXPECT_TRUE(button.SetEnabled(false));
        EXPECT_EQ(GetPointerCapture(), nullptr);
        EXPECT_FALSE(button.IsArmed());
        EXPECT_FALSE(button.IsPressed()); // the toggle was off before the press
        // The release that belongs to the cancelled press still arrives. It must not complete the
        // click, so the action stays ActionNone.
        TestEvent up(DeviceMouse, PointerUp, InX, InY, ButtonLeft);
        button.HandleEvent(up);
        EXPECT_EQ(button.GetLastAction(), None);
    }
}

TEST_F(ButtonOnWindow, PlacingAgainDuringAPressLetsGoOfThePointer)
{
    CRecordingWindow window;
    ASSERT_TRUE(window.Open(200, 100, 8));
    Pump();
    CButton button;
    ASSERT_TRUE(button.Place(&window, "OK", BX, BY, BW, BH));
    TestEvent down(DeviceMouse, PointerDown, InX, InY, ButtonLeft);
    button.HandleEvent(down);
    ASSERT_EQ(GetPointerCapture(), window.Handle());
    // Placing again replaces the box and face under a running press. The press is dropped as a
    // whole: capture, armed flag and pressed look.
    ASSERT_TRUE(button.PlaceGlyph(&window, CButton::GlyphUp, BX, BY, BW, BH));
    EXPECT_EQ(GetPointerCapture(), nullptr);
    EXPECT_FALSE(button.IsArmed());
    EXPECT_FALSE(button.IsPressed());
}

// Without a screen (a button drawing into a surface of its own) the press
// works the same; there is just no capture to take.
TEST(ButtonInput, PressWithoutAScreen)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 100, 50));
    CButton button;
    // With a surface of its own the button needs no owner, so Place can be given a null one.
    button.SetSurface(&surface);
    ASSERT_TRUE(button.Place(nullptr, "OK", BX, BY, BW, BH));
    TestEvent down(DeviceMouse, PointerDown, InX, InY, ButtonLeft);
    EXPECT_EQ(button.HandleEvent(down), &button);
    // The armed flag belongs to the button and does not depend on the window system's capture, so
    // the release inside still counts as a click.
    EXPECT_TRUE(button.IsArmed());
    TestEvent up(DeviceMouse, PointerUp, InX, InY, ButtonLeft);
    EXPECT_EQ(button.HandleEvent(up), &button);
    EXPECT_EQ(button.GetLastAction(), Released);
}

TEST(ButtonInput, DisabledButtonIgnoresClicksAndSpace)
{
    CButton button;
    ASSERT_TRUE(button.Place(nullptr, "OK", BX, BY, BW, BH));
    ASSERT_TRUE(button.Focus(FocusTake));
    ASSERT_TRUE(button.SetEnabled(false));
    // Disabling takes the focus away, which alone would keep Space from reaching the button; the
    // press below is refused although the pointer is inside.
    EXPECT_FALSE(button.GetHasFocus());
    TestEvent down(DeviceMouse, PointerDown, InX, InY, ButtonLeft);
    // The base object answers: a disabled object refuses the click's focus.
    EXPECT_EQ(button.HandleEvent(down), nullptr);
    // The event stays unclaimed, so it remains open to other objects.
    EXPECT_EQ(down.Claimed, 0);
    TestEvent up(DeviceMouse, PointerUp, InX, InY, ButtonLeft);
    button.HandleEvent(up);
    TestEvent space(DeviceKeyboard, KeyPressed, 0, 0, 0, KeySpace);
    button.HandleEvent(space);
    EXPECT_EQ(button.GetLastAction(), None);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.IsArmed());
}

TEST(ButtonInput, ClaimedEventNeverPresses)
{
    CButton button;
    ASSERT_TRUE(button.Place(nullptr, "OK", BX, BY, BW, BH));
    TestEvent down(DeviceMouse, PointerDown, InX, InY, ButtonLeft);
    // Stands for an event another object has already taken. The point is inside the box, so the
    // claim alone keeps the button from arming.
    down.Claimed = 1;
    button.HandleEvent(down);
    EXPECT_EQ(button.GetLastAction(), None);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.IsArmed());
}

// LastAction describes the last event only: an unrelated event clears it.
TEST(ButtonInput, LastActionIsClearedByTheNextEvent)
{
    CButton button;
    ASSERT_TRUE(button.Place(nullptr, "OK", BX, BY, BW, BH));
    TestEvent down(DeviceMouse, PointerDown, InX, InY, ButtonLeft);
    TestEvent up(DeviceMouse, PointerUp, InX, InY, ButtonLeft);
    button.HandleEvent(down);
    button.HandleEvent(up);
    // Makes sure there is an action to clear; otherwise the last check would pass on a button that
    // had never been clicked.
    ASSERT_EQ(button.GetLastAction(), Released);
    TestEvent timer(DeviceTimer, TimerFired);
    button.HandleEvent(timer);
    EXPECT_EQ(button.GetLastAction(), None);
}

// Tab reaches buttons, unlike plain titled objects; disabled ones refuse.
TEST(ButtonInput, TabMovesTheFocusBetweenButtons)
{
    CObjectList list;
    auto* first = new CButton;
    auto* second = new CButton;
    auto* third = new CButton;
    // Adding at the end fixes the order first, second, third, which is the order Tab follows.
    list.Insert(first, CObjectList::AtEnd);
    list.Insert(second, CObjectList::AtEnd);
    list.Insert(third, CObjectList::AtEnd);
    // The disabled button stands between the other two, so the focus has to pass over it to reach
    // the third.
    ASSERT_TRUE(second->SetEnabled(false));
    ASSERT_TRUE(first->Focus(FocusTake));
    // Tab moves the focus when the key is released, unlike Space, which presses a button when the
    // key goes down.
    TestEvent tab(DeviceKeyboard, KeyReleased, 0, 0, 0, KeyTab);
    first->HandleEvent(tab);
    EXPECT_FALSE(first->GetHasFocus());
    EXPECT_FALSE(second->GetHasFocus());
    EXPECT_TRUE(third->GetHasFocus());
}

// ---- Drawing ----------------------------------------------------------------

// The button at (10, 8), 40 x 20, on a 60 x 36 paper surface, without a
// title, so that only fill, outline and focus frame show.
struct LookCase {
    const char* name;
    uint8_t outline;
    bool pressed;
    bool focused;
    uint16_t topLeft; // colour of the box's top-left pixel
    uint16_t bottomRight; // ... of its bottom-right pixel
    uint16_t inside; // ... of the middle
    uint16_t frame; // ... of the focus frame's top-left pixel
};

std::ostream& operator<<(std::ostream& out, const LookCase& c) { return out << c.name; }

// The table takes its colours from a default bevel, while the drawing tests further down ask
// CurrentBevel. The expected pixels hold as long as the button draws with the default colours.
constexpr CBevel Bevel;

// The last case expects Face at the frame's corner: without the focus the ring is painted over in
// Face, not left as paper. Pressing changes the outline's colours and the fill but not the frame.
const LookCase LookCases[] = {
    // Style 5: Highlight top-left, Dark bottom-right; the focus frame is a
    // solid Dark ring whatever the style.
    { "Outline5Released", 5, false, true, Bevel.Highlight(), Bevel.Dark(), Bevel.Face(), Bevel.Dark() },
    // Pressed: the dark sunken style 3 on Shadow.
    { "Outline5Pressed", 5, true, true, Bevel.Dark(), Bevel.Light(), Bevel.Shadow(), Bevel.Dark() },
    { "Outline1Released", 1, false, true, Bevel.Light(), Bevel.Shadow(), Bevel.Face(), Bevel.Dark() },
    { "Outline1Pressed", 1, true, true, Bevel.Dark(), Bevel.Light(), Bevel.Shadow(), Bevel.Dark() },
    // Outline 0 stays 0 when pressed: the Face rectangle over the Shadow.
    { "Outline0Pressed", 0, true, true, Bevel.Face(), Bevel.Face(), Bevel.Shadow(), Bevel.Dark() },
    { "Outline5PressedUnfocused", 5, true, false, Bevel.Dark(), Bevel.Light(), Bevel.Shadow(), Bevel.Face() },
};

class ButtonLook : public ::testing::TestWithParam<LookCase> { };

TEST_P(ButtonLook, FillOutlineAndFocusFrame)
{
    const LookCase& c = GetParam();
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 60, 36));
    CButtonProbe button;
    button.SetSurface(&surface);
    // Place sets the outline to 1, so the outline of the case has to be set after it.
    ASSERT_TRUE(button.Place(nullptr, "", 10, 8, 40, 20));
    button.SetOutline(c.outline);
    button.SetPressed(c.pressed);
    if (c.focused) {
        ASSERT_TRUE(button.Focus(FocusTake));
    }
    ASSERT_TRUE(button.Draw());
    // A successful Draw clears the redraw flag; the state set before it must not leave the button
    // marked.
    EXPECT_FALSE(button.GetNeedsRedraw());
    EXPECT_EQ(button.GetOutline(), c.outline) << "the outline is put back after drawing";

    EXPECT_EQ(Hex(At(surface, 10, 8)), Hex(Color(c.topLeft)));
    // The last pixel of the box is at 10 + 40 - 1 = 49 and 8 + 20 - 1 = 27. The middle checked
    // next is (30, 18).
    EXPECT_EQ(Hex(At(surface, 49, 27)), Hex(Color(c.bottomRight)));
    EXPECT_EQ(Hex(At(surface, 30, 18)), Hex(Color(c.inside)));
    // The frame runs two pixels outside the box, so its corner is at (10 - 2, 8 - 2).
    EXPECT_EQ(Hex(At(surface, 8, 6)), Hex(Color(c.frame)));
    // Only the frame's ring is drawn around the box: paper stays beyond it.
    EXPECT_EQ(At(surface, 7, 5), Paper);
    // The pixel between the frame and the box is not touched either, so the ring must be one pixel
    // wide.
    EXPECT_EQ(At(surface, 9, 7), Paper);
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonLook, ::testing::ValuesIn(LookCases),
    [](const ::testing::TestParamInfo<LookCase>& testInfo) { return std::string(testInfo.param.name); });

// The box of pixels in the colour, within the rectangle; w = 0 when none.
struct InkBox {
    int32_t x = 0, y = 0, w = 0, h = 0;
    // Number of matching pixels, not the area of the box; zero means that the other members say
    // nothing.
    int32_t count = 0;
};

// Scans from (x0, y0) up to but not including x0 + w and y0 + h. The start values make the first
// match set all four edges, and they never reach the result, since a box is filled in only when
// something was found.
InkBox FindInk(const CSurface& surface, uint32_t color, int32_t x0, int32_t y0, int32_t w, int32_t h)
{
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, count = 0;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x)
            if (At(surface, x, y) == color) {
                // Edges are inclusive, hence the + 1 in the sizes: matches from x 3 to x 5 give a
                // width of 3.
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                ++count;
            }
    InkBox box;
    if (count)
        box = { left, top, right - left + 1, bottom - top + 1, count };
    return box;
}

// Text pixels over a plain background: those at least 30 % darker than it
// (text is blended, so the background decides how dark a pixel comes out).
InkBox FindTextInk(const CSurface& surface, uint32_t background, int32_t x0, int32_t y0, int32_t w, int32_t h)
{
    // Looks at the lowest colour byte only, so it suits grey backgrounds. A background byte of 192
    // gives 192 * 7 / 10 = 134, and pixels below 134 count as text.
    const uint32_t limit = (background & 0xFF) * 7 / 10;
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, count = 0;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x)
            if ((At(surface, x, y) & 0xFF) < limit) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                ++count;
            }
    InkBox box;
    if (count)
        box = { left, top, right - left + 1, bottom - top + 1, count };
    return box;
}

TEST(ButtonDraw, TitleIsCentredAndNotShiftedWhenPressed)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 120, 40));
    CButton button;
    button.SetSurface(&surface);
    ASSERT_TRUE(button.Place(nullptr, "Extract", 10, 5, 80, 26));
    ASSERT_TRUE(button.Draw());
    // Inside the outline only.
    const InkBox released = FindTextInk(surface, Color(CurrentBevel->Face()), 12, 7, 76, 22);
    // The title must have left a fair amount of ink, or the centre measured below would mean
    // nothing.
    ASSERT_GT(released.count, 20);
    // Centred on (10 + 40, 5 + 13), to a pixel or two of rounding.
    EXPECT_NEAR(released.x + released.w / 2.0, 50, 2.0);
    EXPECT_NEAR(released.y + released.h / 2.0, 18, 3.0);

    button.SetPressed(true);
    // Wipes the first drawing, so that the ink found next comes from the pressed look alone.
    FillPaper(surface);
    ASSERT_TRUE(button.Draw());
    // This point is inside the outline and away from the title. It shows that the fill is now
    // Shadow, which is the background the next measurement assumes.
    EXPECT_EQ(At(surface, 14, 8), Color(CurrentBevel->Shadow()));
    const InkBox pressed = FindTextInk(surface, Color(CurrentBevel->Shadow()), 12, 7, 76, 22);
    // One pixel of difference is allowed because the limit for text follows the background: a
    // faint pixel at a letter's edge may count on Face and not on Shadow.
    EXPECT_NEAR(pressed.x, released.x, 1);
    EXPECT_NEAR(pressed.y, released.y, 1);
    EXPECT_NEAR(pressed.x + pressed.w, released.x + released.w, 1);
    EXPECT_NEAR(pressed.y + pressed.h, released.y + released.h, 1);
}

TEST(ButtonDraw, WithoutASurfaceReportsAndFails)
{
    CButton button;
    // Placing works without a surface; the lack of one shows only when the button is drawn.
    ASSERT_TRUE(button.Place(nullptr, "OK", 0, 0, 40, 20));
    // Removes any older message, so that the one read below must come from Draw.
    ReportError(ErrClear);
    EXPECT_FALSE(button.Draw());
    ASSERT_NE(ReportError(ErrGet), nullptr);
    EXPECT_STREQ(ReportError(ErrGet), "CObject not attached to CScreen.");
}

// ---- Glyphs -----------------------------------------------------------------

TEST(ButtonGlyph, CommandBytesOfTheThreeForms)
{
    // A colour takes a single byte in the list, so the number is cut to that size for the
    // comparison.
    const uint8_t white = uint8_t(CurrentBevel->Highlight());
    const uint8_t dark = uint8_t(CurrentBevel->Dark());
    CButtonProbe button;

    // Outline 1: a white triangle with a dark outline through the same points.
    ASSERT_TRUE(button.PlaceGlyph(nullptr, CButton::GlyphLeft, 0, 0, 20, 20));
    // The three points (99, 0), (99, 99) and (0, 44) on a grid from 0 to 99 are written twice,
    // once for the filled triangle and once for its edge.
    EXPECT_EQ(FaceBytes(button),
        (Bytes { GrobColor, white, GrobPolygon, 3, 99, 0, 99, 99, 0, 44, GrobColor, dark, GrobOutline, 3, 99,
            0, 99, 99, 0, 44, GrobEnd }));
    // A glyph's face is stretched to the size of the button, while a title's is not.
    EXPECT_TRUE(button.IsScaled());

    // Outline 5: the small dark triangle, 0 -> 16, 44 -> 45, 99 -> 82.
    button.SetOutline(5);
    // SetOutline left the old list standing, so the glyph is set again to get the form for outline
    // 5.
    ASSERT_TRUE(button.SetGlyph(CButton::GlyphDown));
    // The plain points (0, 0), (99, 0) and (44, 99) become (16, 16), (82, 16) and (45, 82). The
    // list opens with an extent of 99 by 99, and the figure keeps its margin instead of filling
    // the box.
    EXPECT_EQ(FaceBytes(button),
        (Bytes { GrobExtent, 99, 99, GrobColor, dark, GrobPolygon, 3, 16, 16, 82, 16, 45, 82, GrobEnd }));

    // The bar glyphs are the same for every outline.
    const Bytes first { GrobExtent, 99, 99, GrobColor, dark, GrobPolygon, 3, 16, 45, 82, 16, 82, 82, GrobLine,
        16, 16, 16, 82, GrobLine, 17, 16, 17, 82, GrobEnd };
    // The two lines at 16 and 17 make a bar two units wide that touches the tip of the triangle.
    // GlyphLast mirrors this with its bar at 82 and 81.
    ASSERT_TRUE(button.SetGlyph(CButton::GlyphFirst));
    EXPECT_EQ(FaceBytes(button), first);
    button.SetOutline(1);
    ASSERT_TRUE(button.SetGlyph(CButton::GlyphFirst));
    EXPECT_EQ(FaceBytes(button), first);
    ASSERT_TRUE(button.SetGlyph(CButton::GlyphLast));
    EXPECT_EQ(FaceBytes(button),
        (Bytes { GrobExtent, 99, 99, GrobColor, dark, GrobPolygon, 3, 82, 45, 16, 16, 16, 82, GrobLine, 82,
            16, 82, 82, GrobLine, 81, 16, 81, 82, GrobEnd }));
}

// Every arrow is a solid triangle: on each row and each column inside the
// button, the pixels between the first and the last of the triangle's
// colours are all the triangle's, whatever the size and outline.
TEST(ButtonGlyph, ArrowTrianglesHaveNoHoles)
{
    const uint32_t dark = Color(CurrentBevel->Dark());
    const uint32_t white = Color(CurrentBevel->Highlight());
    for (uint8_t outline : { uint8_t(1), CButton::PushOutline }) {
        // Relies on the arrow numbers following one another. The bar glyphs stay out, because most
        // of their rows have a real gap between the bar and the triangle.
        for (int32_t glyph = CButton::GlyphLeft; glyph <= CButton::GlyphUp; ++glyph) {
            for (int16_t side = 8; side <= 40; ++side) {
                SCOPED_TRACE("outline " + std::to_string(outline) + " glyph " + std::to_string(glyph)
                    + " side " + std::to_string(side));
                CSurface surface;
                // Leaves two pixels of paper around the button on each side.
                ASSERT_TRUE(MakePaper(surface, uint16_t(side + 4), uint16_t(side + 4)));
                CButtonProbe button;
                button.SetSurface(&surface);
                button.SetOutline(outline);
                ASSERT_TRUE(button.PlaceGlyph(nullptr, glyph, 2, 2, side, side));
                button.SetSurface(&surface);
                ASSERT_TRUE(button.Draw());
                // White belongs to the triangle only in the plain form, where it is the fill. The
                // push form has dark as its single colour.
                auto isFigure = [&](int32_t x, int32_t y) {
                    const uint32_t pixel = At(surface, x, y);
                    return pixel == dark || (outline != CButton::PushOutline && pixel == white);
                };
                // Inside the bevel and its one-pixel edge.
                const int32_t low = 2 + 3;
                // The button covers pixels 2 to side + 1, and this leaves out three at either end.
                // For the smallest side, 8, the range is 5 to 6, a square of two by two pixels.
                const int32_t high = 2 + side - 4;
                int holes = 0;
                // The first pass walks the rows and the second the columns, with the same code and
                // the two coordinates swapped.
                for (int pass = 0; pass < 2; ++pass) {
                    for (int32_t line = low; line <= high; ++line) {
                        int32_t first = -1, last = -1;
                        for (int32_t along = low; along <= high; ++along) {
                            const bool figure = pass == 0 ? isFigure(along, line) : isFigure(line, along);
                            if (figure) {
                                if (first < 0)
                                    first = along;
                                last = along;
                            }
                        }
                        // On a line without any pixel of the triangle first is still -1, and the
                        // loop does not run. Otherwise it looks again between the two ends and
                        // counts what is not the triangle's.
                        for (int32_t along = first; first >= 0 && along <= last; ++along)
                            holes += (pass == 0 ? isFigure(along, line) : isFigure(line, along)) ? 0 : 1;
                    }
                }
                EXPECT_EQ(holes, 0);
                // A picture is written only for a size that failed, with outline, glyph and side
                // in its name, so that many failures do not overwrite one another.
                if (holes)
                    WritePng(std::string(TOBRIN_BINARY_DIR) + "/glyph-" + std::to_string(outline) + "-"
                            + std::to_string(glyph) + "-" + std::to_string(side) + ".png",
                        surface.GetPixels());
            }
        }
    }
}

TEST(ButtonGlyph, ListLengthsAndTheFormChosenWhenSet)
{
    CButtonProbe button;
    for (int32_t glyph = CButton::GlyphLeft; glyph <= CButton::GlyphLast; ++glyph) {
        SCOPED_TRACE("glyph " + std::to_string(glyph));
        // The bar glyphs have the highest numbers, so one comparison separates them from the
        // arrows.
        const bool bar = glyph >= CButton::GlyphFirst;
        button.SetOutline(1);
        ASSERT_TRUE(button.SetGlyph(glyph));
        // A bar list is 3 bytes of extent, 2 of colour, 8 of polygon, two lines of 5 and the end:
        // 24. A plain arrow has colour and figure twice and the end: 2 * (2 + 8) + 1 = 21.
        EXPECT_EQ(button.GetFaceList().GetLength(), bar ? 24u : 21u);
        // Changing the outline later keeps the list.
        button.SetOutline(5);
        EXPECT_EQ(button.GetFaceList().GetLength(), bar ? 24u : 21u);
        // Set again under outline 5, an arrow drops to 3 + 2 + 8 + 1 = 14 bytes, while a bar glyph
        // keeps its 24.
        ASSERT_TRUE(button.SetGlyph(glyph));
        EXPECT_EQ(button.GetFaceList().GetLength(), bar ? 24u : 14u);
    }
}

TEST(ButtonGlyph, PlaceGlyphGivesOutlineZeroAnOutlineAndResetsThePress)
{
    CButtonProbe button;
    button.SetOutline(0);
    button.SetButtonType(1);
    button.SetPressed(true);
    // An outline of 0 is raised to 1 here, and type and pressed state go back to their defaults as
    // they do with Place.
    ASSERT_TRUE(button.PlaceGlyph(nullptr, CButton::GlyphUp, 1, 2, 30, 40));
    EXPECT_EQ(button.GetOutline(), 1);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(button.GetButtonType(), 0);
    EXPECT_EQ(button.GetX(), 1);
    EXPECT_EQ(button.GetHeight(), 40);
    button.SetOutline(5);
    // An outline other than 0 is kept, unlike with Place, which sets it to 1. The list of 14 bytes
    // shows that the form was chosen from the outline kept.
    ASSERT_TRUE(button.PlaceGlyph(nullptr, CButton::GlyphUp, 1, 2, 30, 40));
    EXPECT_EQ(button.GetOutline(), 5);
    EXPECT_EQ(button.GetFaceList().GetLength(), 14u);
}

TEST(ButtonGlyph, NumbersOutsideTwoToSevenAreRefusedWithAnEmptyFace)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 60, 60));
    CButton button;
    button.SetSurface(&surface);
    // The smallest int is written as a subtraction, because the literal 2147483648 does not fit in
    // an int. The ends of the range would catch a check that overflows.
    for (int32_t glyph : { 0, 1, 8, 99, -1, -2147483647 - 1, 2147483647 }) {
        SCOPED_TRACE("glyph " + std::to_string(glyph));
        // Gives the button a valid face first, so that the empty list below is the work of the
        // refusal and not the state it started in.
        ASSERT_TRUE(button.SetGlyph(CButton::GlyphRight));
        ReportError(ErrClear);
        EXPECT_FALSE(button.SetGlyph(glyph));
        EXPECT_TRUE(button.GetFaceList().IsEmpty());
        EXPECT_NE(ReportError(ErrGet), nullptr);
        // The glyph is refused in the same way, yet the button can still be drawn afterwards.
        EXPECT_FALSE(button.PlaceGlyph(nullptr, glyph, 5, 5, 50, 50));
        EXPECT_TRUE(button.GetFaceList().IsEmpty());
        // Drawn, it is a plain Face button.
        FillPaper(surface);
        ASSERT_TRUE(button.Draw());
        // The scan leaves out the two outermost pixels of the 50 x 50 box on each side, since the
        // bevel itself uses Highlight and Dark.
        EXPECT_EQ(FindInk(surface, Color(CurrentBevel->Highlight()), 7, 7, 46, 46).count, 0);
        EXPECT_EQ(FindInk(surface, Color(CurrentBevel->Dark()), 7, 7, 46, 46).count, 0);
    }
}

// Glyph pixels: a 108 x 108 button has an inner box of 99 x 99 units, so
// each list coordinate v lands on pixel 4 + v from the button's corner.
struct GlyphCase {
    const char* name;
    int32_t glyph;
    uint8_t outline;
    // Unit points: each must be inked in the fill colour, or left Face.
    std::vector<std::pair<int, int>> inked;
    std::vector<std::pair<int, int>> clear;
    // The inked units' bounding box, inclusive.
    int left, top, right, bottom;
};

std::ostream& operator<<(std::ostream& out, const GlyphCase& c) { return out << c.name; }

// The points follow from the triangles' corners. In LeftPlain the upper side runs from (0, 44) to
// (99, 0). At x 95 it is near y 2, so (95, 10) is inked; at x 10 it is near y 40, so (10, 10)
// stays clear. Plain arrows fill units 0 to 99, the other forms 16 to 82.
const GlyphCase GlyphCases[] = {
    { "LeftPlain", CButton::GlyphLeft, 1, { { 90, 44 }, { 60, 44 }, { 95, 10 }, { 95, 90 } },
        { { 10, 10 }, { 10, 90 }, { 50, 5 } }, 0, 0, 99, 99 },
    { "RightPlain", CButton::GlyphRight, 1, { { 10, 44 }, { 40, 44 }, { 5, 10 }, { 5, 90 } },
        { { 90, 10 }, { 90, 90 }, { 50, 5 } }, 0, 0, 99, 99 },
    { "DownPlain", CButton::GlyphDown, 1, { { 44, 10 }, { 44, 40 }, { 10, 5 }, { 90, 5 } },
        { { 10, 90 }, { 90, 90 }, { 5, 50 } }, 0, 0, 99, 99 },
    { "UpPlain", CButton::GlyphUp, 1, { { 44, 90 }, { 44, 60 }, { 10, 95 }, { 90, 95 } },
        { { 10, 10 }, { 90, 10 }, { 5, 50 } }, 0, 0, 99, 99 },
    { "LeftPush", CButton::GlyphLeft, 5, { { 75, 45 }, { 55, 45 } },
        { { 5, 5 }, { 90, 45 }, { 10, 45 }, { 40, 20 } }, 16, 16, 82, 82 },
    { "UpPush", CButton::GlyphUp, 5, { { 45, 75 }, { 45, 50 } }, { { 45, 10 }, { 45, 90 }, { 20, 40 } }, 16,
        16, 82, 82 },
    { "FirstBar", CButton::GlyphFirst, 1, { { 16, 20 }, { 17, 80 }, { 60, 45 }, { 30, 45 } },
        { { 10, 45 }, { 50, 20 }, { 90, 45 } }, 16, 16, 82, 82 },
    { "LastBar", CButton::GlyphLast, 5, { { 82, 20 }, { 81, 80 }, { 40, 45 }, { 70, 45 } },
        { { 90, 45 }, { 50, 20 }, { 10, 45 } }, 16, 16, 82, 82 },
};

class ButtonGlyphPixels : public ::testing::TestWithParam<GlyphCase> { };

TEST_P(ButtonGlyphPixels, InkLiesInsideTheGlyphBox)
{
    const GlyphCase& c = GetParam();
    constexpr int32_t X = 6, Y = 6, Side = 108;
    // With 4 pixels off at either side, 108 leaves 100 pixels for the units 0 to 99: one pixel for
    // each unit, so no rounding blurs the checks.
    constexpr int32_t Inner = 4; // units start this far inside the button
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 120, 120));
    CButtonProbe button;
    button.SetSurface(&surface);
    // Set before placing, since PlaceGlyph keeps an outline other than 0 and chooses the glyph's
    // form by it.
    button.SetOutline(c.outline);
    ASSERT_TRUE(button.PlaceGlyph(nullptr, c.glyph, X, Y, Side, Side));
    ASSERT_TRUE(button.Draw());

    // Plain arrows are white with a dark edge; the others are dark.
    const uint32_t fill = Color(
        c.glyph <= CButton::GlyphUp && c.outline != 5 ? CurrentBevel->Highlight() : CurrentBevel->Dark());
    const uint32_t face = Color(CurrentBevel->Face());
    // Unit (90, 44) of LeftPlain is looked up at pixel (6 + 4 + 90, 6 + 4 + 44) = (100, 54).
    for (const auto& [ux, uy] : c.inked)
        EXPECT_EQ(Hex(At(surface, X + Inner + ux, Y + Inner + uy)), Hex(fill))
            << "unit (" << ux << "," << uy << ")";
    for (const auto& [ux, uy] : c.clear)
        EXPECT_EQ(Hex(At(surface, X + Inner + ux, Y + Inner + uy)), Hex(face))
            << "unit (" << ux << "," << uy << ")";

    // Everything that is not Face inside the outline belongs to the glyph and
    // lies within its units' box.
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    // Leaves out the two outermost pixels on each side, where the bevel would count as something
    // other than Face.
    for (int32_t y = Y + 2; y < Y + Side - 2; ++y)
        for (int32_t x = X + 2; x < X + Side - 2; ++x)
            if (At(surface, x, y) != face) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The box must match exactly, not just contain the ink. For the push arrows units 16 and 82
    // come to pixels 26 and 92.
    EXPECT_EQ(left, X + Inner + c.left);
    EXPECT_EQ(top, Y + Inner + c.top);
    EXPECT_EQ(right, X + Inner + c.right);
    EXPECT_EQ(bottom, Y + Inner + c.bottom);
    // Saves the picture when a check of this test has failed, under the name of the case.
    if (::testing::Test::HasFailure())
        DumpPng(surface.GetPixels(), std::string("button-glyph-") + c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonGlyphPixels, ::testing::ValuesIn(GlyphCases),
    [](const ::testing::TestParamInfo<GlyphCase>& testInfo) { return std::string(testInfo.param.name); });

// The plain triangle's dark edge closes back to its first point: all three
// sides are dark.
TEST(ButtonGlyph, PlainTriangleHasADarkEdgeOnAllSides)
{
    constexpr int32_t X = 6, Y = 6, Inner = 4;
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 120, 120));
    CButton button;
    button.SetSurface(&surface);
    // The outline is left at its default of 1, which gives the plain form with an edge.
    ASSERT_TRUE(button.PlaceGlyph(nullptr, CButton::GlyphRight, X, Y, 108, 108));
    ASSERT_TRUE(button.Draw());
    const uint32_t dark = Color(CurrentBevel->Dark());
    // (0,0)-(0,99), (0,99)-(99,44) and the closing side (99,44)-(0,0).
    EXPECT_EQ(Hex(At(surface, X + Inner + 0, Y + Inner + 50)), Hex(dark));
    EXPECT_EQ(Hex(At(surface, X + Inner + 99, Y + Inner + 44)), Hex(dark));
    EXPECT_EQ(Hex(At(surface, X + Inner + 0, Y + Inner + 0)), Hex(dark));
    int darkOnClosingSide = 0;
    for (int u = 10; u < 90; ++u) {
        // The closing side falls 44 units over 99, so at u = 45 the edge is expected at v = 20.
        // One row above and below is accepted too, because the drawn line may round differently.
        const int v = u * 44 / 99;
        for (int d = -1; d <= 1; ++d)
            darkOnClosingSide += At(surface, X + Inner + u, Y + Inner + v + d) == dark;
    }
    // The loop covers 80 columns, so this asks for one dark pixel per column on average.
    EXPECT_GE(darkOnClosingSide, 80);
}

// ---- Placing, attaching, enabling -------------------------------------------

TEST(ButtonPlace, PlaceBuildsTheTitleFaceInTheEnabledLook)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 200, 60));
    CButtonProbe button;
    button.SetSurface(&surface);
    // Outline, type and pressed state are all moved away from their defaults first, so that the
    // checks after Place can show that it resets them.
    button.SetOutline(5);
    button.SetButtonType(1);
    button.SetPressed(true);
    ASSERT_TRUE(button.Place(nullptr, "Close", 10, 5, 80, 26));
    EXPECT_EQ(button.GetOutline(), 1);
    EXPECT_EQ(button.GetButtonType(), 0);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.IsScaled());
    Bytes face = FaceBytes(button);
    // Makes sure the bytes read next exist before they are indexed.
    ASSERT_GE(face.size(), 5u);
    EXPECT_EQ(face[0], GrobColor);
    EXPECT_EQ(face[1], 0);
    EXPECT_EQ(face[2], GrobCenteredText);

    // Disabled: the embossed look, two texts.
    ASSERT_TRUE(button.SetEnabled(false));
    ASSERT_TRUE(button.Place(nullptr, "Close", 10, 5, 80, 26));
    face = FaceBytes(button);
    EXPECT_EQ(face[1], uint8_t(CurrentBevel->Highlight()));
    // Counts every byte of that value, letters and operands included, so it holds only for a title
    // and box whose own bytes do not contain it.
    EXPECT_EQ(std::count(face.begin(), face.end(), uint8_t(GrobCenteredText)), 2);
}

TEST(ButtonPlace, AttachKeepsOutlineTypeAndStateAndRebuildsTheFace)
{
    CRecordingWindow window; // never opened: a screen without a window
    CButton button;
    ReadButton(
        button, "X 4\nY 6\nWidth 80\nHeight 26\nOutline 5\nTitle Extract\nButtonType 1\nIsPressed 1\n");
    EXPECT_TRUE(button.GetFaceList().IsEmpty()) << "a title read is only stored until Attach";
    // Attach takes what was read as it stands, where Place would reset outline, type and pressed
    // state. It also builds the face from the stored title.
    ASSERT_TRUE(button.Attach(&window));
    EXPECT_EQ(button.GetOwner(), &window);
    EXPECT_EQ(button.GetOutline(), 5);
    EXPECT_EQ(button.GetButtonType(), 1);
    EXPECT_TRUE(button.IsPressed());
    EXPECT_STREQ(button.GetTitle(), "Extract");
    EXPECT_FALSE(button.GetFaceList().IsEmpty());
    // The newly attached button has not been drawn yet and has to ask for it.
    EXPECT_TRUE(button.GetNeedsRedraw());
}

TEST(ButtonPlace, SetEnabledRebuildsTheLookAndRedraws)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 200, 60));
    CButton button;
    button.SetSurface(&surface);
    ASSERT_TRUE(button.Place(nullptr, "About", 10, 5, 80, 26));
    const Bytes normal = FaceBytes(button);
    // Drawing clears the redraw flag, so that the flag seen after SetEnabled must have been raised
    // by it.
    ASSERT_TRUE(button.Draw());
    ASSERT_TRUE(button.SetEnabled(false));
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_TRUE(button.GetNeedsRedraw());
    const Bytes disabled = FaceBytes(button);
    EXPECT_EQ(std::count(disabled.begin(), disabled.end(), uint8_t(GrobCenteredText)), 2);
    // The same value again changes nothing.
    ASSERT_TRUE(button.Draw());
    ASSERT_TRUE(button.SetEnabled(false));
    EXPECT_FALSE(button.GetNeedsRedraw());
    ASSERT_TRUE(button.SetEnabled(true));
    // Enabling again must give the very bytes of the first face, with nothing left over from the
    // disabled look.
    EXPECT_EQ(FaceBytes(button), normal);
}

TEST(ButtonPlace, SetEnabledWithoutASurfaceOnlyChangesTheFlag)
{
    CButton button;
    ReadButton(button, "Width 80\nHeight 26\nTitle About\n");
    // The call succeeds, but without a surface no face is built from the title; the flag is kept
    // for later.
    ASSERT_TRUE(button.SetEnabled(false));
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_TRUE(button.GetFaceList().IsEmpty());
    // Attached later, it shows the disabled look.
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 100, 40));
    button.SetSurface(&surface);
    // A null owner is enough here, because the button already has a surface to build its face for.
    ASSERT_TRUE(button.Attach(nullptr));
    const Bytes face = FaceBytes(button);
    EXPECT_EQ(std::count(face.begin(), face.end(), uint8_t(GrobCenteredText)), 2);
}

// ---- Description ------------------------------------------------------------

TEST(ButtonDescribe, WritesTitledLinesThenTypeAndState)
{
    CButton button;
    // The title has a space in it and must be read to the end of its line, not just to the first
    // word.
    ReadButton(button, "Title Extract As\nButtonType 1\nIsPressed 1\nKey ExtractAs\n");
    // Starts with a value that is not the expected one, so the check below also shows that the
    // writing took place.
    int result = -1;
    const Lines lines
        = WrittenLines("button-write", [&](CDescFile& out) { result = button.Describe(DescWrite, out); });
    EXPECT_EQ(result, DescDone);
    // The background line follows the current bevel, so its number is worked out here rather than
    // fixed in the expected text.
    const std::string face = std::to_string(CurrentBevel->Face());
    // The order is part of the result: the common lines first, then the title, then the button's
    // two. An empty description is still written, with the space after its keyword.
    EXPECT_EQ(lines,
        (Lines { "X 0", "Y 0", "Width 0", "Height 0", "Outline 1", "Enabled 1", "Description ",
            "BgColor " + face, "Key ExtractAs", "Title Extract As", "ButtonType 1", "IsPressed 1" }));
}

TEST(ButtonDescribe, ValueIsThePressedStateUnderTheKey)
{
    CButton button;
    // No key: nothing is written, nothing matches.
    CDescFile file;
    // The first line has an empty keyword, which an empty key could match by mistake. The second
    // has another key, and the third is the button's own.
    ASSERT_TRUE(file.OpenText(" 1\nother 1\nToggle 1\n", true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(button.Describe(DescReadValue, file), DescNotMine);
    ASSERT_TRUE(button.SetKey("Toggle"));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(button.Describe(DescReadValue, file), DescNotMine);
    ASSERT_TRUE(file.NextLine());
    // DescNextLine tells the caller that the line was used, while DescNotMine leaves it for
    // another object to try.
    EXPECT_EQ(button.Describe(DescReadValue, file), DescNextLine);
    EXPECT_TRUE(button.IsPressed());
    // A state read from a file changes the look, so the button must ask to be drawn.
    EXPECT_TRUE(button.GetNeedsRedraw());

    const Lines lines = WrittenLines("button-value", [&](CDescFile& out) {
        EXPECT_EQ(button.Describe(DescWriteValue, out), DescNextLine);
        // An operation the button does not handle ends with DescDone and writes nothing, so the
        // value stays the single line.
        EXPECT_EQ(button.Describe(7, out), DescDone);
    });
    EXPECT_EQ(lines, (Lines { "Toggle 1" }));

    CButton unkeyed;
    // Without a key there is no keyword to write the state under, so the answer is DescDone
    // instead of DescNextLine.
    const Lines none = WrittenLines("button-value-none",
        [&](CDescFile& out) { EXPECT_EQ(unkeyed.Describe(DescWriteValue, out), DescDone); });
    EXPECT_TRUE(none.empty());
}

TEST(ButtonDescribe, UnknownKeywordsGoToTheBase)
{
    CButton button;
    CDescFile file;
    ASSERT_TRUE(file.OpenText("Width 33\nSomethingElse 1\n", true));
    // Reading stops at the first keyword that is unknown to the button and its bases. Width has
    // been stored by then.
    EXPECT_EQ(button.DescribeAll(DescRead, file), DescDone);
    EXPECT_EQ(button.GetWidth(), 33);
    // The unknown line is still the current one, so a caller can go on reading from it.
    EXPECT_EQ(CurrentKeyword(file), "SomethingElse");
}

} // namespace
