#include "controls/slide.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "graphics/bevel.h"
#include "graphics/surface.h"
#include "window/event.h"
#include "window/screen.h"

#include <algorithm>

namespace {

// Outline 5 is the flat style: the thumb spans the slide's whole depth and
// the track is the whole box. Every other outline insets the track.
constexpr uint8_t FlatOutline = 5;
constexpr int32_t TrackInset = 3;
constexpr int32_t ShortestThumb = 2;

uint32_t Limited(uint64_t value, uint32_t limit) { return value > limit ? limit : uint32_t(value); }

} // namespace

CSlide::CSlide()
{
    TypeName = StaticTypeName();
    ShowFocus = false;
    Value = 0;
    Partial = 0;
    Total = 0;
    Orient = Horizontal;
    TimerId = 0;
    ClearMotion();
}

CSlide::~CSlide() = default;

void CSlide::ClearMotion()
{
    Dragging = 0;
    DragX = 0;
    DragY = 0;
    DragValue = 0;
    RepeatState = 0;
    RepeatPos = 0;
}

bool CSlide::Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int32_t orientation)
{
    // A repeat running on the former screen must not outlive the slide's
    // interest in it; a new screen hands out its own timer ids.
    if (RepeatState != 0)
        StopRepeatTimer();
    if (owner != Owner)
        TimerId = 0;
    if (!Place(owner, x, y, std::max(width, MinimumSide), std::max(height, MinimumSide)))
        return false;
    Orient = orientation;
    Partial = 1;
    Value = 0;
    Total = 0;
    ClearMotion();
    return true;
}

bool CSlide::Attach(CScreen* owner)
{
    const uint32_t total = Total;
    const uint32_t partial = Partial;
    const uint32_t value = Value;
    if (!Create(owner, X, Y, Width, Height, Orient))
        return false;
    SetTotal(total);
    SetPartial(partial);
    SetValue(value);
    return true;
}

void CSlide::SetValue(uint32_t value)
{
    Value = std::min(value, Total);
    NeedsRedraw = true;
}

void CSlide::SetPartial(uint32_t partial)
{
    Partial = partial;
    NeedsRedraw = true;
}

void CSlide::SetTotal(uint32_t total)
{
    Total = total;
    if (Value > total)
        Value = total;
    NeedsRedraw = true;
}

void CSlide::SetOutline(uint8_t outline)
{
    if (outline == Outline)
        return;
    Outline = outline;
    NeedsRedraw = true;
}

// ---- Geometry ----

CSlide::Box CSlide::ThumbBox() const
{
    const bool flat = Outline == FlatOutline;
    const int32_t inset = flat ? 0 : TrackInset;
    // The thumb may start no later than this far before the box's far end.
    const int32_t lastStartBack = flat ? 2 : 8;
    const bool vertical = IsVertical();
    const int32_t along = vertical ? Y : X;
    const int32_t alongSize = vertical ? Height : Width;
    const int32_t across = vertical ? X : Y;
    const int32_t acrossSize = vertical ? Width : Height;

    const int64_t track = std::max<int64_t>(0, int64_t(alongSize) - 2 * inset);
    const uint64_t extent = Extent();
    int64_t start = along + inset;
    int64_t length = track; // an empty range: the thumb fills the track
    if (extent != 0) {
        start += int64_t(uint64_t(track) * Value / extent);
        start = std::min<int64_t>(start, int64_t(along) + alongSize - lastStartBack);
        length = int64_t(uint64_t(track) * Partial / extent);
    }
    length = std::max<int64_t>(length, ShortestThumb);
    const int32_t depth = std::max<int32_t>(acrossSize - 2 * inset, ShortestThumb);

    Box box;
    if (vertical)
        box = { across + inset, int32_t(start), depth, int32_t(length) };
    else
        box = { int32_t(start), across + inset, int32_t(length), depth };
    return box;
}

int32_t CSlide::TrackLength() const
{
    const int32_t size = IsVertical() ? Height : Width;
    return Outline == FlatOutline ? size : size - 2 * TrackInset;
}

bool CSlide::PageAt(int32_t x, int32_t y)
{
    if (Extent() == 0)
        return false;
    const Box thumb = ThumbBox();
    const int64_t p = IsVertical() ? y : x;
    const int64_t start = IsVertical() ? thumb.y : thumb.x;
    const int64_t end = start + (IsVertical() ? thumb.h : thumb.w);
    if (p > end) {
        SetValue(Limited(uint64_t(Value) + Partial, Total));
        return true;
    }
    if (p > start)
        return false; // on the thumb
    SetValue(Value < Partial ? 0 : Value - Partial);
    return true;
}

// ---- Drawing ----

bool CSlide::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing
    const CBevel& bevel = *CurrentBevel;
    const Box thumb = ThumbBox();

    if (Outline == FlatOutline) {
        surface->SetColor(bevel.Light());
        surface->FillRect(X, Y, Width, Height);
        surface->SetColor(bevel.Face());
        surface->FillRect(thumb.x, thumb.y, thumb.w, thumb.h);
        bevel.DrawEdges(*surface, thumb.x, thumb.y, thumb.w, thumb.h, bevel.Face(), bevel.Dark());
        bevel.DrawEdges(
            *surface, thumb.x + 1, thumb.y + 1, thumb.w - 2, thumb.h - 2, bevel.Highlight(), bevel.Dark());
        NeedsRedraw = false;
        return true;
    }

    surface->SetColor(bevel.Face());
    surface->FillRect(X, Y, Width, Height);
    bevel.DrawDarkSunken(*surface, int32_t(X) + 2, int32_t(Y) + 2, int32_t(Width) - 4, int32_t(Height) - 4);
    surface->SetColor(bevel.Shadow());
    surface->FillRect(int32_t(X) + TrackInset, int32_t(Y) + TrackInset, int32_t(Width) - 2 * TrackInset,
        int32_t(Height) - 2 * TrackInset);
    surface->SetColor(bevel.Face());
    surface->FillRect(thumb.x, thumb.y, thumb.w, thumb.h);
    bevel.DrawDarkRaised(*surface, thumb.x, thumb.y, thumb.w, thumb.h);
    const bool drawn = CObject::Draw();
    NeedsRedraw = false;
    return drawn;
}

// ---- Input ----

void CSlide::StartRepeatTimer(uint32_t ms)
{
    CScreen* screen = GetScreen();
    if (!screen)
        return;
    if (TimerId == 0)
        TimerId = screen->AllocateTimerId();
    screen->StartTimer(ms, TimerId);
}

void CSlide::StopRepeatTimer()
{
    CScreen* screen = GetScreen();
    if (screen && TimerId != 0)
        screen->StopTimer(TimerId);
}

CObject* CSlide::HandleTimer(const CEvent& event)
{
    if (TimerId == 0 || event.ID != TimerId)
        return nullptr;
    switch (RepeatState) {
    case 0:
        StopRepeatTimer(); // a stale one
        return nullptr;
    case 1:
        StopRepeatTimer();
        RepeatState = 2;
        if (PageAt(RepeatPos, RepeatPos)) {
            StartRepeatTimer(RepeatMs);
            return this;
        }
        StopRepeatTimer();
        return nullptr;
    default:
        if (PageAt(RepeatPos, RepeatPos))
            return this; // the 50 ms timer keeps running
        StopRepeatTimer();
        return nullptr;
    }
}

void CSlide::DragTo(int32_t x, int32_t y)
{
    const int32_t trackLength = TrackLength();
    const uint64_t extent = Extent();
    if (trackLength <= 0 || extent == 0)
        return; // nothing to move along
    const int32_t from = IsVertical() ? DragY : DragX;
    const int32_t to = IsVertical() ? y : x;
    const uint64_t distance = uint64_t(to > from ? int64_t(to) - from : int64_t(from) - to);
    const uint64_t change = extent * distance / uint64_t(trackLength);
    if (to > from)
        SetValue(Limited(uint64_t(DragValue) + change, Total));
    else
        SetValue(change >= DragValue ? 0 : uint32_t(DragValue - change));
}

CObject* CSlide::HandleEvent(CEvent& event)
{
    if (event.Device == DeviceTimer)
        return HandleTimer(event);
    if (event.Device != DeviceMouse)
        return nullptr;

    const int32_t x = event.X;
    const int32_t y = event.Y;
    // A release anywhere over the window ends a drag and a repeat.
    if (event.Type == PointerUp) {
        if (RepeatState != 0) {
            StopRepeatTimer();
            RepeatState = 0;
        }
        const bool wasDragging = Dragging != 0;
        Dragging = 0;
        return wasDragging ? this : nullptr;
    }
    const bool inside = Contains(x, y);
    if (event.Type == PointerMove && RepeatState != 0 && !inside) {
        StopRepeatTimer();
        RepeatState = 0;
    }
    if (!inside)
        return nullptr;

    if (event.Type == PointerDown) {
        const Box thumb = ThumbBox();
        if (PointInRect(x, y, thumb.x, thumb.y, thumb.w, thumb.h)) {
            DragX = uint16_t(x);
            DragY = uint16_t(y);
            DragValue = Value;
            Dragging = 1;
            return this;
        }
        PageAt(x, y);
        RepeatPos = uint16_t(IsVertical() ? y : x);
        RepeatState = 1;
        StartRepeatTimer(FirstRepeatMs);
        return this;
    }
    if (event.Type == PointerMove && Dragging) {
        DragTo(x, y);
        return this;
    }
    return nullptr;
}

bool CSlide::Focus(int) { return false; }

// ---- Description ----

int CSlide::Describe(int mode, CDescFile& file)
{
    // Stored as read: Attach limits Value to Total. The three amounts are
    // unsigned, the orientation a signed 32-bit number.
    static constexpr CDescKey<CSlide> Keys[] = {
        DescField<&CSlide::Partial>("SlidePartial"),
        DescField<&CSlide::Total>("SlideTotal"),
        DescField<&CSlide::Value>("SlideValue"),
        DescField<&CSlide::Orient>("SlideOrient"),
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescWriteValue:
        // The position, for a script to read what the user moved it to.
        if (Key.GetLength() == 0)
            return DescDone;
        return WriteDescValue(file, GetKey(), Value);
    case DescReadValue:
        if (!IsOwnValueLine(file))
            return DescNotMine;
        return ReadValue(file);
    default:
        return DescribeKeys(Keys, *this, mode, file, base);
    }
}

// A value past the end is taken as the end, as SetValue takes it.
int CSlide::ReadValue(CDescFile& file)
{
    uint32_t value = Value;
    const int result = ReadDescValue(file, value);
    if (result != DescFailed)
        SetValue(value);
    return result;
}
