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

struct Point {
    uint8_t x;
    uint8_t y;
};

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

uint8_t ColorByte(uint16_t colorNumber) { return uint8_t(StandardColorIndex(colorNumber)); }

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
    const CBevel bevel = CurrentBevel ? *CurrentBevel : CBevel();
    uint8_t* at = list;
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
        at = PutTriangle(at, GrobPolygon, shape.triangle, true);
    } else {
        // A white triangle; its dark outline is closed by the replay.
        at = PutColor(at, bevel.Highlight());
        at = PutTriangle(at, GrobPolygon, shape.triangle, false);
        at = PutColor(at, bevel.Dark());
        at = PutTriangle(at, GrobOutline, shape.triangle, false);
    }
    *at++ = GrobEnd;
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
    if (Outline == 0)
        Outline = 1;
    return SetGlyph(glyph);
}

bool CButton::SetGlyph(int32_t glyph)
{
    Reinitialize();
    SetScaled(true);
    NeedsRedraw = true;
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
    if (!Armed)
        return;
    if (CScreen* screen = GetScreen())
        screen->CapturePointer(false);
}

bool CButton::StartsPress(const CEvent& event, bool inside) const
{
    return (event.IsMouseDown(ButtonLeft) && inside) || (HasFocus && event.IsKeyDown(KeySpace));
}

bool CButton::EndsPress(const CEvent& event) const
{
    return event.IsMouseUp(ButtonLeft) || (HasFocus && event.IsKeyUp(KeySpace));
}

void CButton::Press()
{
    LastAction = ActionPressed;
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
        if (!IsToggle())
            SetPressed(false);
        ReleaseCapture();
        Armed = 0;
    } else {
        CancelPress();
    }
}

void CButton::CancelPress()
{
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
        if (Key.GetLength() == 0)
            return DescDone;
        return WriteDescValue(file, GetKey(), Pressed);
    case DescReadValue: {
        if (Key.GetLength() == 0 || !file.KeywordIs(GetKey()))
            return DescNotMine;
        uint8_t value = Pressed;
        const int result = ReadDescValue(file, value);
        if (result != DescFailed && value != Pressed) {
            Pressed = value;
            NeedsRedraw = true;
        }
        return result;
    }
    default:
        return DescDone;
    }
}
