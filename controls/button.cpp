#include "controls/button.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/grob.h"
#include "graphics/surface.h"
#include "window/event.h"
#include "window/screen.h"

#include <cstdio>

namespace {

constexpr uint8_t DarkSunkenOutline = 3;

// The value line of a button-family control, "Key n" with n its one-byte
// state; none without a key. A changed state redraws the control.
int DescribeStateValue(CObject& object, int mode, CDescFile& file, uint8_t& state)
{
    if (mode == DescWriteValue)
        return object.GetKey()[0] != '\0' ? WriteDescValue(file, object.GetKey(), state) : DescDone;
    if (!object.IsOwnValueLine(file))
        return DescNotMine;
    // The line is read into a copy, so a failed read leaves the state as it was, and an equal
    // value causes no redraw.
    uint8_t value = state;
    const int result = ReadDescValue(file, value);
    if (result != DescFailed && value != state) {
        state = value;
        object.Invalidate();
    }
    return result;
}

// A corner in the 100 x 100 unit box; the values 0 to 99 fit the single bytes of the command list.
struct Point {
    uint8_t x;
    uint8_t y;
};

// One arrow form. The table below is indexed by glyph number minus FirstGlyph, so its rows must
// keep the order of CButton::Glyph: GlyphLeft (2) is row 0 and GlyphLast (7) is row 5.
struct GlyphShape {
    Point triangle[3];
    bool hasBar; // two lines beside the triangle's flat side
    Point barTop[2];
    Point barBottom[2];
};

// Glyphs 2 to 7, in a 100 x 100 unit box.
constexpr GlyphShape GlyphShapes[] = {
    { { { 99, 0 }, { 99, 99 }, { 0, 44 } }, false, {}, {} }, // GlyphLeft
    { { { 0, 0 }, { 0, 99 }, { 99, 44 } }, false, {}, {} }, // GlyphRight
    { { { 0, 0 }, { 99, 0 }, { 44, 99 } }, false, {}, {} }, // GlyphDown
    { { { 0, 99 }, { 99, 99 }, { 44, 0 } }, false, {}, {} }, // GlyphUp
    { { { 16, 45 }, { 82, 16 }, { 82, 82 } }, true, { { 16, 16 }, { 17, 16 } },
        { { 16, 82 }, { 17, 82 } } }, // GlyphFirst
    { { { 82, 45 }, { 16, 16 }, { 16, 82 } }, true, { { 82, 16 }, { 81, 16 } },
        { { 82, 82 }, { 81, 82 } } }, // GlyphLast
};

constexpr int32_t FirstGlyph = CButton::GlyphLeft;
constexpr int32_t LastGlyph = CButton::GlyphLast;

// The triangle of a push-outline arrow: shrunk into 16 .. 82.
constexpr uint8_t Shrunk(uint8_t v) { return uint8_t(16 + (2 * v) / 3); }

// Narrows the colour index to the one byte a colour command has room for.
uint8_t ColorByte(uint16_t colorNumber) { return uint8_t(StandardColorIndex(colorNumber)); }

// Writes 8 bytes: the command, the point count 3 and three x, y pairs. Like the other Put helpers
// it returns the next free position, so calls chain; none of them checks for the end of the
// buffer.
uint8_t* PutTriangle(uint8_t* at, uint8_t code, const Point (&points)[3], bool shrink)
{
    *at++ = code;
    *at++ = 3;
    for (const Point& p : points) {
        *at++ = shrink ? Shrunk(p.x) : p.x;
        *at++ = shrink ? Shrunk(p.y) : p.y;
    }
    return at;
}

// States the full 99 x 99 extent, for lists whose shapes do not reach the edges themselves: the
// shrunken and the bar triangles span only 16 to 82.
uint8_t* PutExtent(uint8_t* at)
{
    *at++ = GrobExtent;
    *at++ = 99;
    *at++ = 99;
    return at;
}

uint8_t* PutColor(uint8_t* at, uint16_t colorNumber)
{
    *at++ = GrobColor;
    *at++ = ColorByte(colorNumber);
    return at;
}

// The command bytes of a glyph's face; their count.
uint32_t BuildGlyphList(const GlyphShape& shape, bool pushOutline, uint8_t (&list)[32])
{
    // Without a current bevel a default one supplies the colours, so a list can be built before
    // any bevel is set. The colours are fixed in the list now; a later change of bevel shows only
    // once the glyph is built again.
    const CBevel bevel = CurrentBevel ? *CurrentBevel : CBevel();
    uint8_t* at = list;
    // The bar is tested before the outline style, which is why the bar arrows come out the same
    // for every outline. Their coordinates are already in the shrunken range, so they are written
    // without shrinking.
    if (shape.hasBar) {
        at = PutExtent(at);
        at = PutColor(at, bevel.Dark());
        at = PutTriangle(at, GrobPolygon, shape.triangle, false);
        for (int i = 0; i < 2; ++i) {
            *at++ = GrobLine;
            *at++ = shape.barTop[i].x;
            *at++ = shape.barTop[i].y;
            *at++ = shape.barBottom[i].x;
            *at++ = shape.barBottom[i].y;
        }
    } else if (pushOutline) {
        at = PutExtent(at);
        at = PutColor(at, bevel.Dark());
        // With shrinking, GlyphLeft's corner (0, 44) becomes (16, 45), since 16 + 88 / 3 is 45,
        // and (99, 99) becomes (82, 82).
        at = PutTriangle(at, GrobPolygon, shape.triangle, true);
    } else {
        // A white triangle; its dark outline is closed by the replay.
        at = PutColor(at, bevel.Highlight());
        at = PutTriangle(at, GrobPolygon, shape.triangle, false);
        at = PutColor(at, bevel.Dark());
        at = PutTriangle(at, GrobOutline, shape.triangle, false);
    }
    *at++ = GrobEnd;
    // The longest list is the bar form with 24 bytes: 3 extent, 2 colour, 8 triangle, 10 for the
    // two lines and 1 end. New commands must still fit the 32 bytes of the buffer.
    return uint32_t(at - list);
}

} // namespace

CButton::CButton()
{
    TypeName = StaticTypeName();
    Pressed = 0;
    ButtonType = 0;
    Armed = 0;
    LastAction = ActionNone;
    PressedBeforePress = 0;
}

CButton::~CButton() = default;

// ---- Placing ----

void CButton::Reinitialize()
{
    // A press under way on the former placement lets go of its capture.
    ReleaseCapture();
    Pressed = 0;
    ButtonType = 0;
    Armed = 0;
    PressedBeforePress = 0;
}

bool CButton::Place(CScreen* owner, const char* title, int16_t x, int16_t y, int16_t width, int16_t height)
{
    // Must come before the base placement: the capture has to be released on the screen that holds
    // it, and GetScreen may answer the new one afterwards.
    Reinitialize();
    if (!CObject::Place(owner, x, y, width, height))
        return false;
    SetScaled(false);
    Outline = 1;
    return IsEnabled() ? SetTitle(title) : SetTitleDisabled(title);
}

bool CButton::PlaceGlyph(CScreen* owner, int32_t glyph, int16_t x, int16_t y, int16_t width, int16_t height)
{
    Reinitialize(); // while the former screen is still the one
    if (!CObject::Place(owner, x, y, width, height))
        return false;
    // Settled before SetGlyph runs, because the form of the list depends on Outline at that
    // moment.
    if (Outline == 0)
        Outline = 1;
    return SetGlyph(glyph);
}

bool CButton::SetGlyph(int32_t glyph)
{
    Reinitialize();
    // The list is drawn in unit coordinates, so it has to be scaled to the button's box; Place
    // turns this off again for titles.
    SetScaled(true);
    NeedsRedraw = true;
    // The range check guards the index into GlyphShapes below. The old face is dropped too, so a
    // wrong number leaves no outdated arrow showing.
    if (glyph < FirstGlyph || glyph > LastGlyph) {
        FaceList.Clear();
        char message[48];
        std::snprintf(message, sizeof message, "No glyph %ld in CButton.", long(glyph));
        ReportError(ErrSet, message);
        return false;
    }
    uint8_t list[32];
    const uint32_t size = BuildGlyphList(GlyphShapes[glyph - FirstGlyph], Outline == PushOutline, list);
    return SetFaceList(list, size);
}

bool CButton::Attach(CScreen* owner)
{
    // Place sets the outline to 1, the type to momentary and the state to released, so the three
    // values are saved first. They are put back even when placing fails.
    const uint8_t outline = Outline;
    const uint8_t type = ButtonType;
    const uint8_t pressed = Pressed;
    const bool placed = Place(owner, Title.GetText(), X, Y, Width, Height);
    Outline = outline;
    ButtonType = type;
    Pressed = pressed;
    return placed;
}

// ---- State ----

void CButton::SetPressed(bool pressed)
{
    // Comparing first avoids a redraw for each pointer move that does not cross the button's edge.
    if ((Pressed != 0) == pressed)
        return;
    Pressed = pressed ? 1 : 0;
    NeedsRedraw = true;
}

void CButton::Toggle()
{
    Pressed = Pressed ? 0 : 1;
    NeedsRedraw = true;
}

bool CButton::SetEnabled(bool enabled)
{
    if (IsEnabled() == enabled)
        return true;
    bool built = true;
    // Without a surface or a title no face is built and the result stays true. The new value is
    // taken below even when building fails; the result tells only about the face.
    if (GetSurface() && Title.GetLength() != 0)
        built = enabled ? SetTitle(Title.GetText()) : SetTitleDisabled(Title.GetText());
    Enabled = enabled ? 1 : 0;
    if (!enabled) {
        // Disabled buttons hear no release, so a press may not outlive this.
        CancelPress();
        Focus(FocusLose);
    }
    NeedsRedraw = true;
    return built;
}

bool CButton::Focus(int request) { return CObject::Focus(request); }

// ---- Drawing ----

bool CButton::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing
    surface->SetColor(Pressed ? CurrentBevel->Shadow() : CurrentBevel->Face());
    surface->FillRect(X, Y, Width, Height);

    // The base drawing reads Outline, so the pressed style is lent to it for one call: a button
    // with outline 1 is drawn with 3 and has 1 again afterwards. An outline of 0 stays 0.
    const uint8_t outline = Outline;
    if (Pressed && Outline != 0)
        Outline = DarkSunkenOutline;
    const bool drawn = CTitledObject::Draw();
    Outline = outline;
    NeedsRedraw = false;
    return drawn;
}

// ---- Input ----

void CButton::ReleaseCapture()
{
    // Armed stands for holding the capture, so callers must clear it only after this call; cleared
    // earlier, the pointer would stay captured.
    if (!Armed)
        return;
    if (CScreen* screen = GetScreen())
        screen->CapturePointer(false);
}

bool CButton::StartsPress(const CEvent& event, bool inside) const
{
    // The position matters only for the pointer. Keys count by focus alone, wherever the pointer
    // is.
    return (event.IsMouseDown(ButtonLeft) && inside)
        || (HasFocus && (event.IsKeyDown(KeySpace) || event.IsKeyDown(KeyEnter)));
}

bool CButton::EndsPress(const CEvent& event) const
{
    return event.IsMouseUp(ButtonLeft) || (HasFocus && (event.IsKeyUp(KeySpace) || event.IsKeyUp(KeyEnter)));
}

void CButton::Press()
{
    LastAction = ActionPressed;
    // Saved before the state changes, as CancelPress needs the old value. A toggle at 0 goes to 1
    // here; a release that counts keeps 1, a cancelled one brings back 0.
    PressedBeforePress = Pressed;
    if (IsToggle())
        Toggle();
    else
        SetPressed(true);
    Armed = 1;
    if (CScreen* screen = GetScreen())
        screen->CapturePointer(true);
}

void CButton::Release(bool counts)
{
    if (counts) {
        LastAction = ActionReleased;
        // A toggle has already taken its new state in Press, so only a momentary button springs
        // back here.
        if (!IsToggle())
            SetPressed(false);
        ReleaseCapture();
        Armed = 0;
    } else {
        // LastAction stays ActionNone, as HandleEvent set it, so the owner sees no click.
        CancelPress();
    }
}

void CButton::CancelPress()
{
    // SetEnabled calls this whether or not a press is under way; without one the state must stay,
    // or disabling a toggle that is on would switch it off.
    if (!Armed)
        return;
    ReleaseCapture();
    Armed = 0;
    if (IsToggle()) {
        if (Pressed != PressedBeforePress) {
            Pressed = PressedBeforePress;
            NeedsRedraw = true;
        }
    } else {
        SetPressed(false);
    }
}

CObject* CButton::HandleEvent(CEvent& event)
{
    LastAction = ActionNone;
    if (event.Claimed || !IsEnabled())
        return CObject::HandleEvent(event);

    const bool inside = Contains(event.X, event.Y);
    if (StartsPress(event, inside)) {
        if (event.Device == DeviceMouse && FocusByClick)
            Focus(FocusTake);
        // Key repeat (or a click during a Space press) must not press again:
        // it would flip a toggle once more.
        if (!Armed)
            Press();
        event.Claimed = 1;
        return this;
    }
    if (Armed) {
        if (EndsPress(event)) {
            // Only a pointer release outside the button takes the press back.
            const bool outsideRelease = event.Device == DeviceMouse && !inside;
            Release(!outsideRelease);
            event.Claimed = 1;
            return this;
        }
        // The pressed look of a momentary button follows the pointer; a
        // toggle shows its new state until the release decides.
        if (event.Device == DeviceMouse && event.Type == PointerMove && !IsToggle())
            SetPressed(inside);
    }
    return CObject::HandleEvent(event);
}

// ---- Description ----

int CButton::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CButton> Keys[] = {
        DescField<&CButton::ButtonType>("ButtonType"),
        DescField<&CButton::Pressed>("IsPressed"),
    };
    const auto base = [&](int baseMode) { return CTitledObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescWriteValue:
    case DescReadValue:
        // The value modes deal with the single line under the object's key and bypass the key
        // table.
        return DescribeStateValue(*this, mode, file, Pressed);
    default:
        return DescDone;
    }
}

// ---- Arrow ----

namespace {

// Indexed by direction.
constexpr int32_t DirectionGlyphs[] = {
    CButton::GlyphUp,
    CButton::GlyphDown,
    CButton::GlyphLeft,
    CButton::GlyphRight,
    CButton::GlyphFirst,
    CButton::GlyphLast,
};

constexpr uint32_t DirectionCount = sizeof(DirectionGlyphs) / sizeof(DirectionGlyphs[0]);

// The simple arrows change their form with the outline; the bar arrows do not.
constexpr bool HasOutlineForm(uint32_t direction) { return direction <= CArrow::DirectionRight; }

} // namespace

CArrow::CArrow()
{
    TypeName = StaticTypeName();
    Direction = DefaultDirection;
}

CArrow::~CArrow() = default;

// Looks the direction up in the table, whose order must match DirectionNumber: 0 gives GlyphUp, 2
// gives GlyphLeft. The 0 for an unknown direction cannot be mistaken for an arrow, as glyph
// numbers start at 2.
int32_t CArrow::GlyphOf(uint32_t direction)
{
    return direction < DirectionCount ? DirectionGlyphs[direction] : 0;
}

bool CArrow::PlaceArrow(
    CScreen* owner, uint32_t direction, int16_t x, int16_t y, int16_t width, int16_t height)
{
    Direction = direction;
    const int32_t glyph = GlyphOf(direction);
    // Returns before PlaceGlyph, so the arrow's former placement and face stay untouched.
    if (glyph == 0) {
        char message[48];
        std::snprintf(
            message, sizeof message, "No direction %lu in CArrow.", static_cast<unsigned long>(direction));
        ReportError(ErrSet, message);
        return false;
    }
    return PlaceGlyph(owner, glyph, x, y, width, height);
}

void CArrow::SetArrowOutline(uint8_t outline)
{
    // The outline has to be set first, since SetGlyph builds the list from it. SetGlyph also ends
    // a press under way and releases the button.
    SetOutline(outline);
    if (HasOutlineForm(Direction))
        SetGlyph(GlyphOf(Direction));
}

bool CArrow::Attach(CScreen* owner) { return PlaceArrow(owner, Direction, X, Y, Width, Height); }

int CArrow::Describe(int mode, CDescFile& file)
{
    // Over the button's and the titled object's keys: the base object's
    // lines and the direction only.
    static constexpr CDescKey<CArrow> Keys[] = {
        DescField<&CArrow::Direction>("ArrowDir"),
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    return DescribeKeysWithoutValue(Keys, *this, mode, file, base);
}

// ---- Check box ----

namespace {

// One stroke of a tick, from (x1, y1) to (x2, y2), in pixels and not scaled; each square size
// therefore needs a table of its own.
struct TickLine {
    uint8_t x1, y1, x2, y2;
};

// The ticks, relative to the square's corner: two strokes inside the
// square's one-pixel outline, so that the tick stays within its box.
constexpr TickLine SmallTick[] = {
    { 1, 3, 2, 4 },
    { 1, 4, 2, 5 },
    { 3, 3, 5, 1 },
    { 3, 4, 5, 2 },
};
constexpr TickLine LargeTick[] = {
    { 2, 5, 4, 7 },
    { 2, 6, 4, 8 },
    { 2, 7, 4, 9 },
    { 5, 6, 9, 2 },
    { 5, 7, 9, 3 },
    { 5, 8, 9, 4 },
};
constexpr uint8_t SmallTickSize = 7;
constexpr uint8_t LargeTickSize = 12;

// The focus frame's box starts one pixel left of the title area.
constexpr int16_t FocusFrameOffset = CCheckBox::TitleOffset - 1;

// Leaves one column free at the right for the focus frame. For a width of 100 the area is 87 wide,
// from X + 12 to X + 98, while the frame box starts at X + 11 and is 89 wide.
int16_t TitleAreaWidth(int16_t width) { return int16_t(width - CCheckBox::TitleOffset - 1); }

} // namespace

CCheckBox::CCheckBox()
{
    TypeName = StaticTypeName();
    Checked = 0;
    Armed = 0;
    LastAction = ActionNone;
    BoxSize = DefaultBoxSize;
    BoxOutline = DefaultBoxOutline;
    Outline = NoOutline;
    // Taken once, at construction; a bevel set later does not change the background.
    BgColor = CurrentBevel ? CurrentBevel->Face() : CBevel::DefaultFace;
}

CCheckBox::~CCheckBox() = default;

bool CCheckBox::Place(CScreen* owner, const char* title, int16_t x, int16_t y, int16_t width, int16_t height)
{
    if (!CObject::Place(owner, x, y, width, height))
        return false;
    Checked = 0;
    Armed = 0;
    SetScaled(false);
    // The title is cut to the title area, not to the whole box, so that it
    // never runs past the check box's right edge.
    Width = TitleAreaWidth(width);
    const bool built = SetTitleLeft(title);
    Width = width;
    return built;
}

bool CCheckBox::Attach(CScreen* owner)
{
    // Place unchecks the box, so the state is carried across it.
    const uint8_t checked = Checked; // as it was read, whatever non-zero value
    const bool placed = Place(owner, Title.GetText(), X, Y, Width, Height);
    Checked = checked;
    NeedsRedraw = true;
    return placed;
}

void CCheckBox::Toggle()
{
    Checked = Checked ? 0 : 1;
    NeedsRedraw = true;
    // Only this way of changing the state reports an action; SetChecked leaves LastAction alone,
    // so a change made by the program does not look like a click.
    LastAction = Checked ? ActionChecked : ActionUnchecked;
}

void CCheckBox::SetChecked(bool checked)
{
    if (IsChecked() == checked)
        return;
    Checked = checked ? 1 : 0;
    NeedsRedraw = true;
}

bool CCheckBox::Focus(int request) { return CObject::Focus(request); }

// ---- Check box: drawing ----

int32_t CCheckBox::SquareTop(CSurface& surface)
{
    // With Y 10, a title 13 high and a square of 7, the top is 10 + 6 / 2 = 13. A title lower than
    // the square moves the square above Y.
    const int32_t height = Title.GetLength() != 0 ? FaceList.GetHeight(&surface) : Height;
    return int32_t(Y) + (height - int32_t(BoxSize)) / 2;
}

void CCheckBox::DrawTick(CSurface& surface, int32_t x, int32_t squareTop) const
{
    const TickLine* lines = nullptr;
    // For any other size the count stays 0 and the loop draws nothing, so the null table is never
    // read.
    std::size_t count = 0;
    if (BoxSize == SmallTickSize) {
        lines = SmallTick;
        count = sizeof SmallTick / sizeof SmallTick[0];
    } else if (BoxSize == LargeTickSize) {
        lines = LargeTick;
        count = sizeof LargeTick / sizeof LargeTick[0];
    }
    surface.SetColor(CurrentBevel->Dark());
    for (std::size_t i = 0; i < count; ++i)
        surface.DrawLine(x + lines[i].x1, squareTop + lines[i].y1, x + lines[i].x2, squareTop + lines[i].y2);
}

bool CCheckBox::DrawTitleArea(CSurface& surface)
{
    const int32_t frameX = int32_t(X) + FocusFrameOffset;
    const int32_t frameWidth = int32_t(Width) - FocusFrameOffset;
    // Text is blended with what lies below it: drawn again over itself (every
    // toggle redraws), it would grow darker.
    surface.SetColor(BgColor);
    // Filled before the frame is drawn: the area has the full height, so filling later would wipe
    // out the frame's top and bottom rows.
    surface.FillRect(int32_t(X) + TitleOffset, Y, TitleAreaWidth(Width), Height);
    if (ShowFocus) {
        if (HasFocus) {
            // The same solid ring as every other control's focus frame.
            surface.SetColor(CurrentBevel->Dark());
            surface.DrawRect(frameX, Y, frameWidth, Height);
        } else {
            // Paints over a ring left from when the box had the focus; its side columns lie
            // outside the area filled above.
            surface.SetColor(BgColor);
            surface.DrawRect(frameX, Y, frameWidth, Height);
        }
    }
    // The titled object draws its face (and Outline) in the title area; its
    // own focus frame would be a second one.
    const int16_t x = X;
    const int16_t width = Width;
    const bool showFocus = ShowFocus;
    // The base class draws into the object's own box, so the box is narrowed to the title area for
    // this one call. All three members must be restored before returning, as hit testing and the
    // next drawing use them.
    X = int16_t(x + TitleOffset);
    Width = TitleAreaWidth(width);
    ShowFocus = false;
    const bool drawn = CTitledObject::Draw();
    X = x;
    Width = width;
    ShowFocus = showFocus;
    return drawn;
}

bool CCheckBox::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing
    const int32_t x = X;
    const int32_t squareTop = SquareTop(*surface);
    surface->SetColor(BgColor);
    // The strip runs over the full width to clear an old tick, whose strokes reach past the
    // square. It crosses the title area, so the title has to be drawn after it.
    surface->FillRect(x, squareTop, Width, BoxSize);
    surface->SetColor(CurrentBevel->Highlight());
    surface->FillRect(x, squareTop, BoxSize, BoxSize);
    CurrentBevel->DrawOutline(*surface, BoxOutline, x, squareTop, BoxSize, BoxSize);
    if (Checked)
        DrawTick(*surface, x, squareTop);
    bool drawn = true;
    if (Title.GetLength() != 0)
        drawn = DrawTitleArea(*surface);
    NeedsRedraw = false;
    return drawn;
}

// ---- Check box: input ----

CObject* CCheckBox::HandleEvent(CEvent& event)
{
    LastAction = ActionNone;
    if (!IsEnabled())
        return CObject::HandleEvent(event);
    const bool inside = Contains(event.X, event.Y);
    if (event.Device == DeviceMouse) {
        // Only a release that follows a press inside can toggle; one whose press began elsewhere
        // finds Armed at 0 and goes to the base object. Armed is cleared for a release outside as
        // well, which ends the press without a toggle.
        if (Armed && event.Type == PointerUp) {
            Armed = 0;
            if (inside) {
                event.Claimed = 1;
                Focus(FocusTake);
                Toggle();
                return this;
            }
        } else if (event.Type == PointerDown && inside) {
            Armed = 1;
            // Claimed here, but the event still goes on to the base object below, whose answer is
            // returned.
            event.Claimed = 1;
            Focus(FocusTake);
        }
    } else if (HasFocus && event.IsKeyUp(KeySpace)) {
        event.Claimed = 1;
        Toggle();
        return this;
    }
    return CObject::HandleEvent(event);
}

// ---- Check box: description ----

int CCheckBox::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CCheckBox> Keys[] = {
        DescField<&CCheckBox::BoxSize>("CheckBoxSize"),
        DescField<&CCheckBox::BoxOutline>("CheckBoxOutline"),
        DescField<&CCheckBox::Checked>("IsChecked"),
    };
    const auto base = [&](int baseMode) { return CTitledObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescWriteValue:
    case DescReadValue:
        // The check box shares the button's value line, with Checked as the state; a value read
        // this way does not set LastAction.
        return DescribeStateValue(*this, mode, file, Checked);
    default:
        return DescDone;
    }
}
