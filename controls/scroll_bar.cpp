#include "controls/scroll_bar.h"

#include "describe/desc_file.h"
#include "window/event.h"
#include "window/input.h"
#include "window/screen.h"

namespace {

} // namespace

CScrollBar::CScrollBar()
{
    TypeName = StaticTypeName();
    ShowFocus = false;
    ForwardRepeat = RepeatOff;
    BackRepeat = RepeatOff;
    ForwardTimerId = 0;
    BackTimerId = 0;
    // The parts draw wherever the bar draws (a form's slate, say).
    Slide.SetContainer(this);
    Forward.SetContainer(this);
    Back.SetContainer(this);
    // The bar never takes the focus, nor do its arrows.
    Forward.SetFocusByClick(false);
    Back.SetFocusByClick(false);
}

// The screen may be gone already: a timer left running is killed when its
// window closes, and its events then match no object.
CScrollBar::~CScrollBar() = default;

// ---- Placing ----

bool CScrollBar::Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, bool vertical)
{
    StopRepeat(ForwardArrow());
    StopRepeat(BackArrow());
    // A new screen hands out its own timer ids.
    if (owner != Owner) {
        ForwardTimerId = 0;
        BackTimerId = 0;
    }
    if (!Place(owner, x, y, width, height))
        return false;
    DescribedBox = { x, y, width, height };

    // The arrows are squares as thick as the bar; the slide fills the rest.
    bool placed;
    if (vertical) {
        const int16_t side = width;
        placed = Back.PlaceGlyph(owner, CButton::GlyphUp, x, y, side, side)
            && Forward.PlaceGlyph(
                owner, CButton::GlyphDown, x, NarrowCoordinate(y + height - side), side, side)
            && Slide.Create(owner, x, NarrowCoordinate(y + side), width, NarrowCoordinate(height - 2 * side),
                CSlide::Vertical);
    } else {
        const int16_t side = height;
        placed = Back.PlaceGlyph(owner, CButton::GlyphLeft, x, y, side, side)
            && Forward.PlaceGlyph(
                owner, CButton::GlyphRight, NarrowCoordinate(x + width - side), y, side, side)
            && Slide.Create(owner, NarrowCoordinate(x + side), y, NarrowCoordinate(width - 2 * side), height,
                CSlide::Horizontal);
    }
    Back.SetShowFocus(false);
    Forward.SetShowFocus(false);
    ForwardRepeat = RepeatOff;
    BackRepeat = RepeatOff;
    return placed;
}

bool CScrollBar::Attach(CScreen* owner)
{
    const uint32_t total = Slide.GetTotal();
    const uint32_t partial = Slide.GetPartial();
    const uint32_t value = Slide.GetValue();
    const uint8_t outline = Slide.GetOutline();
    const bool vertical = Slide.IsVertical();
    // Create keeps the slide's Key, so it is taken afterwards.
    const Box box = DescribedBox;
    if (!Create(owner, box.x, box.y, box.w, box.h, vertical))
        return false;
    SetTotal(total);
    SetPartial(partial);
    SetValue(value);
    SetOutline(outline);
    // Without the Key nobody finds the bar: a failure, with the message.
    return SetKey(Slide.GetKey());
}

void CScrollBar::SetOutline(uint8_t outline)
{
    Back.SetOutline(outline);
    Forward.SetOutline(outline);
    Slide.SetOutline(outline);
    // The glyphs take the form the outline asks for only when built.
    if (Slide.IsVertical()) {
        Back.SetGlyph(CButton::GlyphUp);
        Forward.SetGlyph(CButton::GlyphDown);
    } else {
        Back.SetGlyph(CButton::GlyphLeft);
        Forward.SetGlyph(CButton::GlyphRight);
    }
}

// ---- Drawing ----

bool CScrollBar::Draw()
{
    if (!Back.Draw() || !Slide.Draw() || !Forward.Draw())
        return false;
    NeedsRedraw = false;
    return true;
}

bool CScrollBar::Refresh()
{
    // Every part, whatever the others did.
    const bool slide = Slide.Refresh();
    const bool forward = Forward.Refresh();
    const bool back = Back.Refresh();
    return slide || forward || back;
}

bool CScrollBar::Focus(int) { return false; }

// ---- Input ----

void CScrollBar::StepBy(int64_t by)
{
    const int64_t to = int64_t(Slide.GetValue()) + by;
    if (to < 0)
        Slide.SetValue(0);
    else if (to > int64_t(Slide.GetTotal()))
        Slide.SetValue(Slide.GetTotal());
    else
        Slide.SetValue(uint32_t(to));
}

void CScrollBar::StartRepeatTimer(const Arrow& arrow, uint32_t ms)
{
    CScreen* screen = GetScreen();
    if (!screen)
        return;
    if (arrow.timerId == 0)
        arrow.timerId = screen->AllocateTimerId();
    screen->StartTimer(ms, arrow.timerId);
}

void CScrollBar::StopRepeat(const Arrow& arrow)
{
    if (arrow.repeat == RepeatOff)
        return;
    arrow.repeat = RepeatOff;
    CScreen* screen = GetScreen();
    if (screen && arrow.timerId != 0)
        screen->StopTimer(arrow.timerId);
}

void CScrollBar::EndRepeatOnPointer(const Arrow& arrow, const CEvent& event)
{
    if (event.Device != DeviceMouse)
        return;
    if (event.Type == PointerUp || (event.Type == PointerMove && !arrow.button.Contains(event.X, event.Y)))
        StopRepeat(arrow);
}

bool CScrollBar::HandleArrow(const Arrow& arrow, CEvent& event)
{
    if (!arrow.button.HandleEvent(event))
        return false;
    // Only a new press steps: a button also answers its release, a repeated
    // Space key while held and a click that gives it the focus.
    if (arrow.button.GetLastAction() == CButton::ActionPressed) {
        StepBy(arrow.step);
        arrow.repeat = RepeatWaiting;
        StartRepeatTimer(arrow, FirstRepeatMs);
    }
    return true;
}

bool CScrollBar::HandleRepeatTimer(const Arrow& arrow, const CEvent& event)
{
    if (event.Device != DeviceTimer || arrow.timerId == 0 || event.ID != arrow.timerId)
        return false;
    CScreen* screen = GetScreen();
    switch (arrow.repeat) {
    case RepeatOff:
        if (screen)
            screen->StopTimer(arrow.timerId); // a stale one
        return false;
    case RepeatWaiting:
        if (screen)
            screen->StopTimer(arrow.timerId);
        arrow.repeat = RepeatRunning;
        StepBy(arrow.step);
        StartRepeatTimer(arrow, RepeatMs);
        return true;
    default:
        StepBy(arrow.step); // the 50 ms timer keeps running
        return true;
    }
}

bool CScrollBar::HandleWheel(const CEvent& event)
{
    if (event.Device != DeviceMouse || event.Type != PointerWheel)
        return false;
    if (Slide.IsVertical() && event.Button != WheelVertical)
        return false;
    StepBy(int64_t(WheelNotches(event)) * WheelSteps);
    return true;
}

CObject* CScrollBar::HandleEvent(CEvent& event)
{
    // The wheel over any part of the bar.
    if (event.Device == DeviceMouse && event.Type == PointerWheel) {
        const Box& box = DescribedBox;
        if (event.Claimed || !PointInRect(event.X, event.Y, box.x, box.y, box.w, box.h)
            || !HandleWheel(event))
            return nullptr;
        event.Claimed = 1;
        return this;
    }
    // A release ends both repeats; a move off an arrow ends its own, and
    // coming back does not start it again.
    EndRepeatOnPointer(BackArrow(), event);
    EndRepeatOnPointer(ForwardArrow(), event);

    bool handled = HandleArrow(BackArrow(), event);
    handled = HandleArrow(ForwardArrow(), event) || handled;
    handled = HandleRepeatTimer(ForwardArrow(), event) || handled;
    handled = HandleRepeatTimer(BackArrow(), event) || handled;
    handled = Slide.HandleEvent(event) != nullptr || handled;
    return handled ? this : nullptr;
}

bool CScrollBar::HandleKey(CEvent& event)
{
    if (event.Device != DeviceKeyboard || event.Type != KeyPressed)
        return false;
    const uint32_t value = Slide.GetValue();
    const uint32_t partial = Slide.GetPartial();
    switch (event.Key) {
    case KeyArrowDown:
        StepBy(1);
        return true;
    case KeyArrowUp:
        StepBy(-1);
        return true;
    case KeyPageDown:
        StepBy(int64_t(partial));
        return true;
    case KeyPageUp:
        Slide.SetValue(value < partial ? 0 : value - partial);
        return true;
    case KeyHome:
        Slide.SetValue(0);
        return true;
    case KeyEnd:
        Slide.SetValue(Slide.GetTotal());
        return true;
    default:
        return false;
    }
}

// ---- Description ----

void CScrollBar::NoteDescribedBox(CDescFile& file)
{
    if (file.KeywordIs("X"))
        DescribedBox.x = Slide.GetX();
    else if (file.KeywordIs("Y"))
        DescribedBox.y = Slide.GetY();
    else if (file.KeywordIs("Width"))
        DescribedBox.w = Slide.GetWidth();
    else if (file.KeywordIs("Height"))
        DescribedBox.h = Slide.GetHeight();
}

void CScrollBar::PlaceSlideBox(int16_t x, int16_t y, int16_t width, int16_t height)
{
    Slide.SetX(x);
    Slide.SetY(y);
    Slide.SetWidth(width);
    Slide.SetHeight(height);
}

int CScrollBar::WriteDescription(CDescFile& file)
{
    const Box inner = { Slide.GetX(), Slide.GetY(), Slide.GetWidth(), Slide.GetHeight() };
    const Box& whole = DescribedBox;
    if (inner.x == whole.x && inner.y == whole.y && inner.w == whole.w && inner.h == whole.h)
        return Slide.Describe(DescWrite, file);
    // The slide's lines with the whole bar's box in them, which is what a
    // reader must get back to build the same bar.
    PlaceSlideBox(whole.x, whole.y, whole.w, whole.h);
    const int result = Slide.Describe(DescWrite, file);
    PlaceSlideBox(inner.x, inner.y, inner.w, inner.h);
    return result;
}

int CScrollBar::Describe(int mode, CDescFile& file)
{
    if (mode == DescWrite)
        return WriteDescription(file);
    const int result = Slide.Describe(mode, file);
    if (mode == DescRead && result != DescFailed && result != DescNotMine)
        NoteDescribedBox(file);
    return result;
}
