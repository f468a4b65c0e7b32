#pragma once

#include "object/titled_object.h"

#include <cstdint>

// The push button: a titled object showing its centred title, or one of six
// arrow glyphs scaled into it. The left pointer button or Space (while the
// button has the focus) presses it; the button captures the pointer while
// it is held, and its pressed look follows the pointer in and out. After
// handing it an event, the owner reads LastAction: ActionReleased is the
// click a dialog acts on.
//
// A momentary button (ButtonType 0) is pressed only while held. A toggle
// (any other ButtonType) flips IsPressed when pressed and keeps that state
// while held, wherever the pointer goes; the release decides: inside (or
// Space) keeps it and reports ActionReleased, a pointer release outside puts
// the state back as it was before the press and reports nothing. So a
// toggle's state changes exactly when ActionReleased is reported.
//
// A button takes the focus (Tab, or a click), unlike a plain titled object.
class CButton : public CTitledObject {
public:
    static constexpr const char* StaticTypeName() { return "Button"; }

    // What the last HandleEvent did (LastAction).
    enum Action : uint32_t {
        ActionNone = 0,
        ActionPressed = 1,
        ActionReleased = 2,
    };

    // The arrow glyphs, each a list drawn in a 100 x 100 unit box.
    enum Glyph : int32_t {
        GlyphLeft = 2,
        GlyphRight = 3,
        GlyphDown = 4,
        GlyphUp = 5,
        GlyphFirst = 6, // left-pointing triangle against a bar
        GlyphLast = 7, // right-pointing triangle against a bar
    };

    // The outline style whose simple glyphs are small dark triangles.
    static constexpr uint8_t PushOutline = 5;

    CButton();
    ~CButton() override;

    // Shadow when pressed, else Face, over the whole box; then the face and
    // the outline (the dark sunken style 3 while pressed, unless Outline is
    // 0) and the focus frame. False without a surface or a bevel.
    bool Draw() override;
    // Press, release and the pointer moves of a press under way; the button
    // when it used the event. Everything else, and every event while the
    // button is disabled or the event is claimed, goes to the base object.
    CObject* HandleEvent(CEvent& event) override;
    // Place with the own title and box, keeping Outline, ButtonType and
    // IsPressed.
    bool Attach(CScreen* owner) override;
    // "ButtonType" and "IsPressed" after the titled object's lines. The
    // button's value is IsPressed, saved under its Key.
    int Describe(int mode, CDescFile& file) override;
    // The base object's focus rules: enabled buttons take the focus.
    bool Focus(int request) override;

    using CObject::Place;
    // Placement, a released momentary button with outline 1 and no press
    // under way, and the title face (the disabled look when the button is
    // disabled); the result of building the face.
    bool Place(CScreen* owner, const char* title, int16_t x, int16_t y, int16_t width, int16_t height);
    // Placement (Outline 0 becomes 1), then SetGlyph.
    bool PlaceGlyph(CScreen* owner, int32_t glyph, int16_t x, int16_t y, int16_t width, int16_t height);
    // A released momentary button with no press under way, whose face is the
    // glyph's list, scaled. The list's form follows Outline now: with
    // PushOutline the simple arrows are small dark triangles, otherwise
    // white triangles with a dark edge; changing Outline later keeps it.
    // False, with the face empty, for a number that is no glyph (with a
    // message) or when the list cannot be stored.
    bool SetGlyph(int32_t glyph);

    // For the controls built around a button, which give it their outline
    // style. A glyph keeps the form it was built in until SetGlyph runs again.
    void SetOutline(uint8_t outline)
    {
        if (outline == Outline)
            return;
        Outline = outline;
        NeedsRedraw = true;
    }

    // Changing the state marks the button for drawing.
    void SetPressed(bool pressed);
    void Toggle();
    bool IsPressed() const { return Pressed != 0; }
    void SetButtonType(uint8_t type) { ButtonType = type; }
    uint8_t GetButtonType() const { return ButtonType; }
    bool IsToggle() const { return ButtonType != 0; }
    uint32_t GetLastAction() const { return LastAction; }
    // Only the flag: callers that arm a button themselves (a menu tracking
    // its items) handle the pointer themselves.
    void SetArmed(bool armed) { Armed = armed ? 1 : 0; }
    bool IsArmed() const { return Armed != 0; }
    // A click gives the button the focus, unless it is a part of a control
    // that holds the focus for it (a bar's arrows, a drop box's button, a
    // table's headers), which switches this off.
    void SetFocusByClick(bool take) { FocusByClick = take; }

    // Rebuilds the title face in the new look (when there is a surface to
    // build it on and a title), takes the value, loses the focus when
    // disabled and ends a press under way without an action. Nothing happens
    // when the value stays; false when the face could not be built.
    bool SetEnabled(bool enabled);

protected:
    uint8_t Pressed; // drawn pressed; a toggle's state
    uint8_t ButtonType; // 0 momentary, any other value toggle
    uint8_t Armed; // a press is under way and the pointer is captured
    uint32_t LastAction;

private:
    bool StartsPress(const CEvent& event, bool inside) const;
    bool EndsPress(const CEvent& event) const;
    void Press();
    // Ends the press: with an action, or (a pointer release outside) as a
    // cancelled press.
    void Release(bool counts);
    // Ends a press under way without an action: the capture goes and the
    // state is what it was before the press.
    void CancelPress();
    void ReleaseCapture();
    void Reinitialize();

    uint8_t PressedBeforePress; // the state a cancelled press goes back to
    bool FocusByClick = true;
};

// A button that always shows an arrow glyph, chosen by its direction. It is
// pressed and released as a momentary button and reports LastAction as any
// button does, so a dialog may close on it. Its description holds only the
// base object's keys and the direction: a button's title, type and state
// are not written or read.
class CArrow : public CButton {
public:
    static constexpr const char* StaticTypeName() { return "Arrow"; }

    // Directions and the glyphs that show them.
    enum DirectionNumber : uint32_t {
        DirectionUp = 0,
        DirectionDown = 1,
        DirectionLeft = 2,
        DirectionRight = 3,
        DirectionFirst = 4,
        DirectionLast = 5,
    };
    static constexpr uint32_t DefaultDirection = DirectionLeft;

    CArrow();
    ~CArrow() override;

    // PlaceArrow with the own direction and box.
    bool Attach(CScreen* owner) override;
    // The base object's lines and "ArrowDir"; no value.
    int Describe(int mode, CDescFile& file) override;

    // Stores the direction, then places the button with its glyph. A number
    // that is no direction is stored and nothing is placed (false, with a
    // message).
    bool PlaceArrow(CScreen* owner, uint32_t direction, int16_t x, int16_t y, int16_t width, int16_t height);
    // Sets the outline and builds the simple arrows (up, down, left, right)
    // again in its look; the bar arrows look the same for every outline.
    void SetArrowOutline(uint8_t outline);

    uint32_t GetDirection() const { return Direction; }
    // The glyph of a direction; 0 for a number that is no direction.
    static int32_t GlyphOf(uint32_t direction);

protected:
    uint32_t Direction;
};

// A two-state control: a small white square of its own outline style, with
// a tick in the bevel's Dark colour when checked, and its title to the
// right. A pointer press inside (any button) arms it and takes the focus;
// the release of a pointer button inside then toggles it, a release outside
// only ends the press. Space released while it has the focus toggles it too.
// After handing it an event, the owner reads LastAction: ActionChecked or
// ActionUnchecked when that event toggled it. Claimed events count like any
// other; a disabled check box toggles on nothing.
//
// The square is BoxSize pixels wide, centred vertically in the title's
// height (in the check box's own height when there is no title); ticks
// exist for the sizes 7 and 12 only. The title stands in the title area,
// TitleOffset pixels right of the check box's left edge.
class CCheckBox : public CTitledObject {
public:
    static constexpr const char* StaticTypeName() { return "CheckBox"; }

    // What the last HandleEvent did (LastAction).
    enum Action : uint32_t {
        ActionNone = 0,
        ActionChecked = 1,
        ActionUnchecked = 2,
    };

    static constexpr uint8_t DefaultBoxSize = 7;
    static constexpr uint8_t DefaultBoxOutline = 2; // sunken
    // The title area is (X + TitleOffset, Y, Width - TitleOffset - 1, Height).
    static constexpr int16_t TitleOffset = 12;
    // No outline around the whole control.
    static constexpr uint8_t NoOutline = 7;

    CCheckBox();
    ~CCheckBox() override;

    // The square's strip in BgColor, the square and its tick; then the title
    // area in BgColor, its focus frame and the title. False without a
    // surface or a bevel.
    bool Draw() override;
    // Press, release and Space as the class comment says; the check box
    // when it toggled (and for the release that ends its press inside),
    // else what the base object answers.
    CObject* HandleEvent(CEvent& event) override;
    // Place with the own title and box, keeping IsChecked.
    bool Attach(CScreen* owner) override;
    // "CheckBoxSize", "CheckBoxOutline" and "IsChecked" after the titled
    // object's lines. The value is IsChecked, saved under the Key.
    int Describe(int mode, CDescFile& file) override;
    // The base object's focus rules: enabled check boxes take the focus.
    bool Focus(int request) override;

    using CObject::Place;
    // Placement, unchecked and not armed, and the title face in the Dark
    // colour from the title area's corner, cut to what fits into it.
    bool Place(CScreen* owner, const char* title, int16_t x, int16_t y, int16_t width, int16_t height);

    // Flips the state and reports it in LastAction.
    void Toggle();
    // Changing the state marks the check box for drawing.
    void SetChecked(bool checked);
    bool IsChecked() const { return Checked != 0; }
    uint32_t GetLastAction() const { return LastAction; }
    // Only the flag: a menu tracking its items arms the one under the
    // pointer, so that the coming release toggles it.
    void SetArmed(bool armed) { Armed = armed ? 1 : 0; }
    bool IsArmed() const { return Armed != 0; }
    uint8_t GetBoxSize() const { return BoxSize; }
    uint8_t GetBoxOutline() const { return BoxOutline; }

protected:
    uint8_t Checked; // read and written as "IsChecked"
    uint8_t Armed; // a pointer press began inside
    uint32_t LastAction;
    uint8_t BoxSize; // side of the square in pixels
    uint8_t BoxOutline; // outline style of the square

private:
    // The square's top: centred in the title's height, or the own height.
    int32_t SquareTop(CSurface& surface);
    void DrawTick(CSurface& surface, int32_t x, int32_t squareTop) const;
    // The focus frame of the title area and the title inside it.
    bool DrawTitleArea(CSurface& surface);
};
