#include "controls/clock.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "object/focus_chain.h"
#include "window/event.h"
#include "window/event_codes.h"
#include "window/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

// Each part is as wide as "MM" and as high as a line, plus this, and the
// parts stand this far apart.
constexpr int32_t PartPadding = 8;
constexpr int32_t PartGap = 8;
constexpr int32_t PartCount = 3;
// Between the face and the row of parts.
constexpr int32_t FaceGap = 4;
// Without any font, parts are measured as an unmade font measures.
constexpr int32_t FallbackTextWidth = 2 * CFont::UnmadeSize;
constexpr int32_t FallbackLineHeight = CFont::UnmadeSize;

constexpr uint32_t FieldMaxLength = 2;
constexpr uint32_t ClockCursorShape = CursorHand;

// The marks run from this fraction of the radius to the next; the hands
// are as long as these fractions of it.
constexpr double MarkInner = 0.875;
constexpr double MarkOuter = 0.96875;
constexpr double HourHandLength = 0.5;
constexpr double MinuteHandLength = 0.75;
constexpr int32_t MarkCount = 12;

// The hands' angles: a twelfth of a turn per hour, a 720th per minute of
// the hour hand's way, a 60th of a turn per minute.
constexpr double RadiansPerHour = std::numbers::pi / 6;
constexpr double HourRadiansPerMinute = std::numbers::pi / 360;
constexpr double RadiansPerMinute = std::numbers::pi / 30;

// A dragged hand's angle back to the time. These exact values (6 / pi and
// 30 / pi, a full turn a little short of 2 pi) decide the truncation at the
// marks: a pointer level with the centre on its left gives hour 8 and
// minute 44.
constexpr double FullTurn = 6.28318530717946;
constexpr double HoursPerRadian = 1.9098593171027824;
constexpr double MinutesPerRadian = 9.549296585513913;

constexpr const char* AmTitle = "AM";
constexpr const char* PmTitle = "PM";
// "12:59 PM" and the end zero, with room to spare.
constexpr std::size_t ValueTextSize = 16;
constexpr std::size_t NumberTextSize = 8;

int16_t ToCoordinate(int64_t value)
{
    return int16_t(
        std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

int32_t TruncateToInt(double value)
{
    return int32_t(std::clamp<double>(
        std::trunc(value), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double DistanceSquared(CClock::Point a, CClock::Point b)
{
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    return dx * dx + dy * dy;
}

// A decimal number as a description value gives it, taken as signed so
// that a negative number is below every limit rather than a huge one.
int64_t NumberOf(const char* text) { return int64_t(ParseDescNumber(text ? text : "")); }

} // namespace

CClock::CClock()
    : Hour(DefaultHour)
    , Minute(0)
    , DragHour(0)
    , DragMinute(0)
    , Radius(0)
    , AmPm(0)
    , PartsOutline(0)
{
    TypeName = StaticTypeName();
    ShowFocus = false;
    // The parts draw where the clock draws.
    HourField.SetContainer(this);
    MinuteField.SetContainer(this);
    AmPmButton.SetContainer(this);
}

CClock::~CClock() { Parts.RemoveAll(); }

// ---- Placing and the time ----

bool CClock::Place(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int64_t hour,
    int64_t minute, uint32_t ampm)
{
    if (!CObject::Place(owner, x, y, width, height))
        return false;
    const CFont* font = GetFont();
    const int32_t partWidth = (font ? int32_t(font->StringWidth("MM")) : FallbackTextWidth) + PartPadding;
    const int32_t partHeight = (font ? int32_t(font->LineHeight()) : FallbackLineHeight) + PartPadding;

    const int32_t rowY = int32_t(y) + height - partHeight;
    const int32_t hourX = int32_t(x) + (int32_t(width) - PartCount * partWidth - 2 * PartGap) / 2;
    const int32_t minuteX = hourX + partWidth + PartGap;
    const int32_t buttonX = minuteX + partWidth + PartGap;
    const int16_t pw = ToCoordinate(partWidth);
    const int16_t ph = ToCoordinate(partHeight);
    const int16_t py = ToCoordinate(rowY);
    if (!HourField.Create(owner, "", ToCoordinate(hourX), py, pw, ph)
        || !MinuteField.Create(owner, "", ToCoordinate(minuteX), py, pw, ph)
        || !AmPmButton.Place(owner, "", ToCoordinate(buttonX), py, pw, ph))
        return false;
    HourField.SetMaxLength(FieldMaxLength);
    MinuteField.SetMaxLength(FieldMaxLength);

    if (!SetAmPm(ampm) || !SetHour(hour) || !SetMinute(minute))
        return false;
    Outline = 0;
    NeedsRedraw = true;

    // The face fills the height above the parts, or the width when that is
    // less; a clock too short for its parts has no face at all.
    const int32_t faceHeight = int32_t(height) - FaceGap - partHeight;
    const int32_t diameter = width < faceHeight ? int32_t(width) : faceHeight;
    Radius = uint16_t(std::max(0, diameter / 2));

    SetCursor(ClockCursorShape);
    Parts.RemoveAll();
    Parts.Insert(&HourField, CObjectList::AtEnd);
    Parts.Insert(&MinuteField, CObjectList::AtEnd);
    Parts.Insert(&AmPmButton, CObjectList::AtEnd);
    return true;
}

bool CClock::Attach(CScreen* owner)
{
    // Placing takes the outline away; attaching again (a dialog opened once
    // more) gives the parts the look the description chose the first time.
    const uint8_t described = Outline != 0 ? Outline : PartsOutline;
    PartsOutline = described;
    if (!Place(owner, X, Y, Width, Height, Hour, Minute, AmPm))
        return false;
    Outline = 0;
    if (described == PushOutline) {
        AmPmButton.SetOutline(PushOutline);
        HourField.SetOutline(CField::PlatformCaretOutline);
        MinuteField.SetOutline(CField::PlatformCaretOutline);
    }
    return true;
}

bool CClock::SetHour(int64_t hour)
{
    Hour = uint8_t(std::clamp<int64_t>(hour, MinHour, MaxHour));
    NeedsRedraw = true;
    char text[NumberTextSize];
    std::snprintf(text, sizeof text, "%2d", int(Hour));
    return HourField.SetText(text);
}

bool CClock::SetMinute(int64_t minute)
{
    Minute = uint8_t(std::clamp<int64_t>(minute, 0, MaxMinute));
    NeedsRedraw = true;
    char text[NumberTextSize];
    std::snprintf(text, sizeof text, "%02d", int(Minute));
    return MinuteField.SetText(text);
}

bool CClock::SetAmPm(uint32_t value)
{
    if (!AmPmButton.SetTitle(value != 0 ? PmTitle : AmTitle))
        return false;
    AmPm = value;
    return true;
}

bool CClock::ApplyHourText() { return SetHour(NumberOf(HourField.GetText())); }

bool CClock::ApplyMinuteText() { return SetMinute(NumberOf(MinuteField.GetText())); }

// ---- Geometry ----

CClock::Point CClock::Centre() const { return { int32_t(X) + Width / 2, int32_t(Y) + Radius }; }

CClock::Point CClock::PointAt(double angle, double distance) const
{
    const Point centre = Centre();
    return { TruncateToInt(centre.x + distance * std::sin(angle)),
        TruncateToInt(centre.y - distance * std::cos(angle)) };
}

CClock::Point CClock::HourHandEnd() const
{
    return PointAt(Hour * RadiansPerHour + Minute * HourRadiansPerMinute, HourHandLength * Radius);
}

CClock::Point CClock::MinuteHandEnd() const
{
    return PointAt(Minute * RadiansPerMinute, MinuteHandLength * Radius);
}

bool CClock::FaceContains(int32_t x, int32_t y) const
{
    const Point centre = Centre();
    const int64_t dx = int64_t(x) - centre.x;
    const int64_t dy = int64_t(y) - centre.y;
    return dx * dx + dy * dy <= int64_t(Radius) * Radius;
}

int64_t CClock::SegmentDistanceSquared(Point p, Point a, Point b)
{
    const double abx = double(b.x) - a.x;
    const double aby = double(b.y) - a.y;
    const double apx = double(p.x) - a.x;
    const double apy = double(p.y) - a.y;
    if (apx * abx + apy * aby < 0)
        return int64_t(DistanceSquared(p, a));
    const double bpx = double(p.x) - b.x;
    const double bpy = double(p.y) - b.y;
    const double along = bpx * -abx + bpy * -aby; // (p - b) . (a - b)
    if (along < 0)
        return int64_t(DistanceSquared(p, b));
    const double length = abx * abx + aby * aby;
    const double projected = length == 0 ? 0 : along * along / length;
    return int64_t(DistanceSquared(p, b) - projected);
}

// ---- Drawing ----

void CClock::DrawHand(CSurface& surface, double angle, double length) const
{
    const Point centre = Centre();
    const Point end = PointAt(angle, length);
    surface.DrawLine(centre.x, centre.y, end.x, end.y);
}

void CClock::DrawFace(CSurface& surface) const
{
    const int32_t left = Centre().x - Radius;
    const int32_t diameter = 2 * int32_t(Radius);
    surface.SetColor(CurrentBevel->Highlight());
    surface.FillEllipse(left, Y, diameter, diameter);
    surface.SetColor(CurrentBevel->Dark());
    surface.DrawEllipse(left, Y, diameter, diameter);
    for (int32_t i = 0; i < MarkCount; ++i) {
        const double angle = i * RadiansPerHour;
        const Point inner = PointAt(angle, MarkInner * Radius);
        const Point outer = PointAt(angle, MarkOuter * Radius);
        surface.DrawLine(inner.x, inner.y, outer.x, outer.y);
    }
}

bool CClock::Draw()
{
    CSurface* surface = GetSurface();
    if (!surface || !CurrentBevel)
        return CObject::Draw(); // reports what is missing
    CObject::Draw();
    DrawFace(*surface);
    surface->SetColor(CurrentBevel->Dark());
    DrawHand(*surface, Hour * RadiansPerHour + Minute * HourRadiansPerMinute, HourHandLength * Radius);
    surface->SetColor(CurrentBevel->Shadow());
    DrawHand(*surface, Minute * RadiansPerMinute, MinuteHandLength * Radius);
    HourField.Draw();
    MinuteField.Draw();
    AmPmButton.Draw();
    NeedsRedraw = false;
    return true;
}

bool CClock::Refresh()
{
    if (CObject::Refresh()) // marked: drawn whole
        return true;
    return Parts.RefreshAll();
}

// ---- Dragging a hand ----

bool CClock::StartDrag(int32_t x, int32_t y)
{
    // A clock without a face has no hands to take.
    if (Radius == 0 || !FaceContains(x, y))
        return false;
    const Point p { x, y };
    const Point centre = Centre();
    const int64_t toHour = SegmentDistanceSquared(p, centre, HourHandEnd());
    const int64_t toMinute = SegmentDistanceSquared(p, centre, MinuteHandEnd());
    const int64_t fromCentre = int64_t(DistanceSquared(p, centre));
    const int64_t innerHalf = int64_t(Radius) * Radius / 4;
    const bool hour = toMinute > toHour || (toMinute == toHour && fromCentre <= innerHalf);
    DragHour = hour ? 1 : 0;
    DragMinute = hour ? 0 : 1;
    return UpdateDrag(x, y);
}

bool CClock::UpdateDrag(int32_t x, int32_t y)
{
    const Point centre = Centre();
    const double dx = double(x) - centre.x;
    const double dy = double(y) - centre.y;
    // On the centre itself the pointer gives no direction.
    if (dx == 0 && dy == 0)
        return false;
    double angle = std::acos(std::clamp(-dy / std::sqrt(dx * dx + dy * dy), -1.0, 1.0));
    if (dx < 0)
        angle = FullTurn - angle;
    if (DragHour) {
        int64_t hour = int64_t(angle * HoursPerRadian);
        if (hour == 0)
            hour = MaxHour;
        if (hour == Hour)
            return false;
        SetHour(hour);
        return true;
    }
    if (DragMinute) {
        const int64_t minute = int64_t(angle * MinutesPerRadian);
        if (minute == Minute)
            return false;
        SetMinute(minute);
        return true;
    }
    return false;
}

bool CClock::EndDrag(int32_t x, int32_t y)
{
    const bool changed = UpdateDrag(x, y);
    DragHour = 0;
    DragMinute = 0;
    return changed;
}

// ---- Input ----

CFocusChain CClock::PartChain()
{
    CFocusChain chain(this);
    chain.AddList(Parts);
    return chain;
}

bool CClock::HandlePartEvents(CEvent& event)
{
    bool handled = false;
    if (HourField.HandleEvent(event))
        handled = true;
    if (MinuteField.HandleEvent(event))
        handled = true;
    if (AmPmButton.HandleEvent(event)) {
        handled = true;
        if (AmPmButton.GetLastAction() == CButton::ActionReleased)
            SetAmPm(AmPm == 0 ? 1 : 0);
    }
    // Enter in a field moves on to the next part (when it is released):
    // the clock's, not the dialog's OK button's.
    if ((HourField.GetHasFocus() || MinuteField.GetHasFocus()) && event.IsKeyDown(KeyEnter))
        handled = true;
    return handled;
}

// A number typed into a field counts once the user does anything else with
// the clock: a press beside the field (a hand dragged from there starts
// from it), or the field losing the focus.
void CClock::ApplyTypedTimes(const CEvent& event, bool hourFocused, bool minuteFocused)
{
    const bool press = event.IsMouseDown(ButtonLeft);
    if (hourFocused && (!HourField.GetHasFocus() || (press && !HourField.Contains(event.X, event.Y))))
        ApplyHourText();
    if (minuteFocused && (!MinuteField.GetHasFocus() || (press && !MinuteField.Contains(event.X, event.Y))))
        ApplyMinuteText();
}

CObject* CClock::HandleEvent(CEvent& event)
{
    const bool hourFocused = HourField.GetHasFocus();
    const bool minuteFocused = MinuteField.GetHasFocus();
    CObject* answer = HandleInput(event);
    ApplyTypedTimes(event, hourFocused, minuteFocused);
    return answer;
}

CObject* CClock::HandleInput(CEvent& event)
{
    CFocusChain parts = PartChain();
    if (parts.HandleTab(event))
        return this;
    const bool leftPress = event.IsMouseDown(ButtonLeft);
    parts.NotePress(event);
    bool handled = HandlePartEvents(event);
    parts.SettlePress();
    if (leftPress) {
        // A press on the face keeps the focus in the clock, or brings it to
        // the first part.
        if (Contains(event.X, event.Y))
            Focus(FocusTake);
        handled = StartDrag(event.X, event.Y);
    }
    if (DragHour || DragMinute) {
        if (event.Device == DeviceMouse && event.Type == PointerMove)
            return UpdateDrag(event.X, event.Y) ? this : nullptr;
        if (event.IsMouseUp(ButtonLeft))
            handled = EndDrag(event.X, event.Y);
    }
    return handled ? this : nullptr;
}

// ---- Focus and the pointer ----

bool CClock::Focus(int request)
{
    if (request == FocusLose) {
        // A number typed into a field still being edited counts.
        if (HourField.GetHasFocus())
            ApplyHourText();
        if (MinuteField.GetHasFocus())
            ApplyMinuteText();
    }
    return PartChain().Focus(request);
}

void CClock::TrackPointer(int32_t x, int32_t y)
{
    if (HourField.Contains(x, y))
        HourField.TrackPointer(x, y);
    else if (MinuteField.Contains(x, y))
        MinuteField.TrackPointer(x, y);
    else if (FaceContains(x, y))
        CObject::TrackPointer(x, y);
    else
        SetCursorShape(CursorArrow);
}

// ---- Description ----

int CClock::ReadValueLine(CDescFile& file)
{
    CString text;
    const int code = file.ReadString(text);
    if (code == DescFailed)
        return code;
    const char* value = text.GetText();
    bool set = SetHour(NumberOf(value));
    if (const char* colon = std::strchr(value, ':'))
        set = SetMinute(NumberOf(colon + 1)) && set;
    set = SetAmPm(std::strstr(value, PmTitle) ? 1 : 0) && set;
    return set ? code : DescFailed;
}

int CClock::DescribeValue(int mode, CDescFile& file)
{
    if (mode == DescWriteValue) {
        if (Key.GetLength() == 0)
            return DescDone;
        char text[ValueTextSize];
        std::snprintf(text, sizeof text, "%hu:%hu %s", static_cast<unsigned short>(Hour),
            static_cast<unsigned short>(Minute), IsPm() ? PmTitle : AmTitle);
        return file.WriteString(GetKey(), text);
    }
    if (!IsOwnValueLine(file))
        return DescNotMine;
    return ReadValueLine(file);
}

int CClock::Describe(int mode, CDescFile& file)
{
    // The numbers keep the low bits of a byte, as the format has it, and
    // then pass through the setters' limits.
    static constexpr CDescKey<CClock> Keys[] = {
        { "ClockHour",
            [](CClock& clock, CDescFile& reader) {
                uint8_t hour = 0;
                const int code = ReadDescValue(reader, hour);
                if (code == DescFailed || !clock.SetHour(hour))
                    return int(DescFailed);
                return code;
            },
            DescFieldWriter<&CClock::Hour> },
        { "ClockMinute",
            [](CClock& clock, CDescFile& reader) {
                uint8_t minute = 0;
                const int code = ReadDescValue(reader, minute);
                if (code == DescFailed || !clock.SetMinute(minute))
                    return int(DescFailed);
                return code;
            },
            DescFieldWriter<&CClock::Minute> },
        DescField<&CClock::AmPm>("ClockAmPm"),
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescWriteValue:
    case DescReadValue:
        return DescribeValue(mode, file);
    default:
        return DescDone;
    }
}
