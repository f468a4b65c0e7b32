/*
 * Runs a scrolling container whose children draw into an off-screen slate, part of which is copied
 * to the form's box. FormX and FormY are the shared state: the bars and ScrollTo change them and
 * set ViewMoved, and the next Refresh copies the slate again. Whether a bar is needed is worked
 * out from the sizes at each call, so geometry, drawing and input agree without a stored flag.
 * Events inside the view go to the children in slate coordinates first, then to the wheel or bar
 * handling. Create, or Attach for a form that already has its sizes, must make the slate before
 * drawing.
 */
#include "controls/form.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "object/focus_chain.h"
#include "window/event.h"
#include "window/screen.h"

#include <algorithm>

namespace {

} // namespace

CForm::CForm()
    : FormX(0)
    , FormY(0)
    , SlateWidth(0)
    , SlateHeight(0)
    , FormScrollDim(DefaultScrollDim)
    , Host(*this)
    , ViewMoved(false)
    , PressOnBars(false)
{
    TypeName = StaticTypeName();
    BgColor = CurrentBevel ? CurrentBevel->Highlight() : CBevel::DefaultHighlight;
    // Tracked by its container, so that the children shape the pointer.
    HasCursor = true;
    // The focused child shows the focus; the form draws no frame of it.
    ShowFocus = false;
    // The bars are members outside FormObjects, so the form itself has to draw them, refresh them
    // and pass them events.
    HScroll.SetContainer(this);
    VScroll.SetContainer(this);
}

// The children go before the slate they draw into.
CForm::~CForm() { FormObjects.DeleteAll(); }

void CForm::SlateHost::HostOrigin(int32_t& x, int32_t& y) const
{
    // Gives the screen position of slate point (0, 0), which lies outside the form once it has
    // scrolled. With X = 20 and FormX = 30 it is 10 pixels left of the form's coordinate origin,
    // so slate column 30 lands on column 20.
    Form.ScreenOrigin(x, y);
    x += int32_t(Form.X) - Form.FormX;
    y += int32_t(Form.Y) - Form.FormY;
}

// ---- Geometry ----

bool CForm::NeedsHScroll() const
{
    const int32_t d = FormScrollDim;
    // The second test covers the room a vertical bar takes. A 95 x 150 slate in a 100 x 100 form
    // with 12-pixel bars needs the vertical bar for its height, which leaves 88 columns for 95, so
    // it needs the horizontal bar too.
    return SlateWidth > Width || (SlateHeight > Height && SlateWidth > Width - d);
}

// Mirrors NeedsHScroll with the axes exchanged. Both test the raw sizes instead of calling each
// other, which would recurse without end.
bool CForm::NeedsVScroll() const
{
    const int32_t d = FormScrollDim;
    return SlateHeight > Height || (SlateWidth > Width && SlateHeight > Height - d);
}

// Zero or negative when the form is no wider than the bar, so callers that need a real size have
// to check the result.
int32_t CForm::ViewWidth() const { return NeedsVScroll() ? int32_t(Width) - FormScrollDim : Width; }

int32_t CForm::ViewHeight() const { return NeedsHScroll() ? int32_t(Height) - FormScrollDim : Height; }

// Zero when the slate fits, which pins the position to the slate's edge. A 300-pixel slate in an
// 88-pixel view can scroll up to 212.
int32_t CForm::MaxFormX() const { return std::max(0, int32_t(SlateWidth) - ViewWidth()); }

int32_t CForm::MaxFormY() const { return std::max(0, int32_t(SlateHeight) - ViewHeight()); }

// Only the upper end needs a check, as the fields are unsigned.
void CForm::ClampPosition()
{
    FormX = uint16_t(std::min<int32_t>(FormX, MaxFormX()));
    FormY = uint16_t(std::min<int32_t>(FormY, MaxFormY()));
}

// Leaves out the strips the bars occupy and the corner between them, unlike a test against the
// form's whole box.
bool CForm::IsInView(int32_t x, int32_t y) const
{
    return PointInRect(x, y, X, Y, ViewWidth(), ViewHeight());
}

// ---- Placing ----

bool CForm::Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, uint16_t slateWidth,
    uint16_t slateHeight, uint16_t scrollDim)
{
    if (!Place(owner, x, y, width, height) || !Slate.CreateOffscreen(slateWidth, slateHeight, SlateDepth))
        return false;
    // NeedsHScroll, NeedsVScroll and the view sizes read these fields, so they are set before the
    // bars are created.
    SlateWidth = slateWidth;
    SlateHeight = slateHeight;
    FormScrollDim = scrollDim;
    const int16_t d = int16_t(scrollDim);
    const int32_t viewWidth = ViewWidth();
    const int32_t viewHeight = ViewHeight();
    if (NeedsHScroll()) {
        if (!HScroll.Create(
                owner, x, NarrowCoordinate(y + height - d), NarrowCoordinate(viewWidth), d, false))
            return false;
        // The range counts scroll positions, not slate pixels: its end is the same value as
        // MaxFormX, and the partial size is the width of the view.
        HScroll.SetTotal(uint32_t(std::max(0, int32_t(slateWidth) - viewWidth)));
        HScroll.SetPartial(uint32_t(std::max(0, viewWidth)));
        HScroll.SetValue(0);
    }
    if (NeedsVScroll()) {
        if (!VScroll.Create(owner, NarrowCoordinate(x + width - d), y, d, NarrowCoordinate(viewHeight), true))
            return false;
        VScroll.SetTotal(uint32_t(std::max(0, int32_t(slateHeight) - viewHeight)));
        VScroll.SetPartial(uint32_t(std::max(0, viewHeight)));
        VScroll.SetValue(0);
    }
    NeedsRedraw = true;
    return true;
}

void CForm::SetFormOutline(uint8_t outline)
{
    Outline = outline;
    // Other outlines leave the bars' look as it was.
    if (outline == FieldOutline) {
        HScroll.SetOutline(FlatBarOutline);
        VScroll.SetOutline(FlatBarOutline);
    }
    NeedsRedraw = true;
}

bool CForm::Attach(CScreen* owner)
{
    // Kept across Create and applied again afterwards, so that the newly created bars get the look
    // that goes with it.
    const uint8_t outline = Outline;
    if (!Create(owner, X, Y, Width, Height, SlateWidth, SlateHeight, FormScrollDim))
        return false;
    SetFormOutline(outline);
    bool attached = true;
    for (CObject* child = FormObjects.GetFirst(); child; child = child->GetNext()) {
        // Attach stands before the && so that a child that failed does not keep the later ones
        // from being attached. The surface is set after it, which leaves the child drawing into
        // the slate.
        attached = child->Attach(owner) && attached;
        child->SetSurface(&Slate, &Host);
    }
    // A described position may lie beyond the slate.
    ClampPosition();
    // Create put both bars at 0, so they are moved to the clamped position here.
    if (NeedsVScroll())
        VScroll.SetValue(FormY);
    if (NeedsHScroll())
        HScroll.SetValue(FormX);
    return attached;
}

void CForm::ScrollTo(int32_t formX, int32_t formY)
{
    // Clamped while still signed: a wheel step or a focus ring at the slate's edge can ask for a
    // negative position, which would wrap in uint16_t.
    FormX = uint16_t(std::clamp(formX, 0, MaxFormX()));
    FormY = uint16_t(std::clamp(formY, 0, MaxFormY()));
    if (NeedsHScroll())
        HScroll.SetValue(FormX);
    if (NeedsVScroll())
        VScroll.SetValue(FormY);
    ViewMoved = true;
}

// ---- Drawing ----

bool CForm::ShowView()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return false;
    ClampPosition();
    const int32_t viewWidth = ViewWidth();
    const int32_t viewHeight = ViewHeight();
    CurrentBevel->DrawOutline(*surface, Outline, X, Y, viewWidth, viewHeight);
    const int32_t b = GetBorderWidth();
    // The smaller of slate and view, less the border on both sides. The copy starts the same
    // border width further in on the slate and on the form, so with a border of 2 slate column
    // FormX + 2 lands on X + 2.
    const int32_t cw = std::min<int32_t>(Slate.GetWidth(), viewWidth) - 2 * b;
    const int32_t ch = std::min<int32_t>(Slate.GetHeight(), viewHeight) - 2 * b;
    // The outline covers the slate's edge, so every slate pixel stays where
    // the pointer translation puts it.
    if (cw > 0 && ch > 0)
        surface->Blit(Slate, FormX + b, FormY + b, X + b, Y + b, cw, ch);
    ViewMoved = false;
    return true;
}

bool CForm::Draw()
{
    if (!CurrentBevel || !GetSurface())
        return CObject::Draw(); // reports what is missing
    Slate.SetColor(BgColor);
    // The background goes first because the children are drawn over it; ShowView can copy the
    // slate only once they are done.
    Slate.FillRect(0, 0, Slate.GetWidth(), Slate.GetHeight());
    FormObjects.DrawAll();
    ShowView();
    if (NeedsHScroll())
        HScroll.Draw();
    if (NeedsVScroll())
        VScroll.Draw();
    NeedsRedraw = false;
    return true;
}

bool CForm::Refresh()
{
    if (CObject::Refresh()) // marked: drawn whole
        return true;
    const bool childDrew = FormObjects.RefreshAll();
    // Read before ShowView, which clears the flag, because the result below still needs it.
    const bool moved = ViewMoved;
    if (childDrew || moved)
        ShowView();
    bool barDrew = false;
    if (NeedsHScroll())
        barDrew = HScroll.Refresh();
    // Refresh is called before the || so that the vertical bar is refreshed even when the
    // horizontal one has drawn.
    if (NeedsVScroll())
        barDrew = VScroll.Refresh() || barDrew;
    return childDrew || moved || barDrew;
}

// ---- Input ----

void CForm::ToSlate(CEvent& copy) const
{
    // With X = 50 and FormX = 30, a pointer at 60 is 10 pixels into the form and reaches slate
    // column 40.
    copy.X = copy.X - X + FormX;
    copy.Y = copy.Y - Y + FormY;
}

// Takes the new position from the bar that handled the event and returns that bar, or null when
// neither did. The slate itself is copied at the next ShowView.
CObject* CForm::HandleBars(CEvent& event)
{
    if (NeedsHScroll() && HScroll.HandleEvent(event)) {
        FormX = uint16_t(HScroll.GetValue());
        ViewMoved = true;
        return &HScroll;
    }
    if (NeedsVScroll() && VScroll.HandleEvent(event)) {
        FormY = uint16_t(VScroll.GetValue());
        ViewMoved = true;
        return &VScroll;
    }
    return nullptr;
}

CObject* CForm::HandleWheel(CEvent& event)
{
    if (event.Claimed || !Contains(event.X, event.Y))
        return nullptr;
    const CFont* font = GetFont();
    const int32_t line = font && font->LineHeight() ? font->LineHeight() : 12;
    // One notch with a 12-pixel line moves the view 36 pixels.
    const int32_t by = WheelNotches(event) * WheelLines * line;
    // The vertical wheel moves the rows, or the columns of a form that only
    // scrolls sideways.
    const bool sideways = event.Button == WheelHorizontal || !NeedsVScroll();
    if (sideways && NeedsHScroll())
        ScrollTo(FormX + by, FormY);
    else if (!sideways)
        ScrollTo(FormX, FormY + by);
    else
        return nullptr;
    // Claimed even when the view was already at its end and could not move further.
    event.Claimed = 1;
    return this;
}

CObject* CForm::HandleEvent(CEvent& event)
{
    const bool isPointer = event.Device == DeviceMouse;
    const bool isWheel = isPointer && event.Type == PointerWheel;
    // A press or a wheel outside the view is no child's: those beyond the
    // view must not be hit where the translation would put them. A press
    // there moves no focus, and the moves and the release that follow it
    // are the bars' alone (a thumb dragged over the view drags nothing
    // there).
    if (isPointer && (event.Type == PointerDown || isWheel) && !IsInView(event.X, event.Y)) {
        if (isWheel)
            return HandleWheel(event);
        PressOnBars = true;
        return HandleBars(event);
    }
    CFocusChain children = ChildChain();
    if (children.HandleTab(event)) {
        ShowFocusedChild();
        return this;
    }
    if (PressOnBars && isPointer && (event.Type == PointerMove || event.Type == PointerUp)) {
        // The release is still handed to the bars below; only the events after it go back to the
        // children.
        PressOnBars = event.Type != PointerUp;
        return HandleBars(event);
    }
    CEvent copy;
    // The children get a translated copy, because the wheel and bar handling below needs the event
    // in the form's own coordinates.
    if (copy.Assign(event)) {
        ToSlate(copy);
        children.NotePress(copy);
        CObject* taker = FormObjects.DispatchEvent(copy);
        children.SettlePress();
        // Carried back so that HandleWheel leaves alone a wheel event that a child has claimed.
        event.Claimed = copy.Claimed;
        if (taker)
            return taker;
    }
    if (isWheel)
        return HandleWheel(event);
    return HandleBars(event);
}

void CForm::TrackPointer(int32_t x, int32_t y)
{
    if (Contains(x, y))
        FormObjects.TrackPointer(GetScreen(), x - X + FormX, y - Y + FormY);
}

// Built anew at each call from the current list, so children added or removed since the last call
// are taken into account.
CFocusChain CForm::ChildChain()
{
    CFocusChain chain(this);
    chain.AddList(FormObjects);
    return chain;
}

bool CForm::Focus(int request)
{
    const bool taken = ChildChain().Focus(request);
    // Only focus that arrives by stepping scrolls the view; other requests leave it where it is.
    if (taken && (request == FocusForward || request == FocusBackward))
        ShowFocusedChild();
    return taken;
}

// Scrolls as little as brings the focused child, with its focus ring, into
// the view (its top left corner when it is larger than the view).
void CForm::ShowFocusedChild()
{
    const CObject* child = ChildChain().Focused();
    if (!child)
        return;
    // With a view of 100 at 0, a child at 90 of length 20 ends at 113 with its ring, so the view
    // moves to 13. The final min lets the start win: a child at 50 of length 200 gives 47, not
    // 153.
    const auto shown = [](int32_t from, int32_t view, int32_t start, int32_t length) {
        const int32_t first = start - FocusRingRoom;
        const int32_t last = start + length + FocusRingRoom;
        if (last > from + view)
            from = last - view;
        return std::min(from, first);
    };
    const int32_t x = shown(FormX, ViewWidth(), child->GetX(), child->GetWidth());
    const int32_t y = shown(FormY, ViewHeight(), child->GetY(), child->GetHeight());
    if (x != FormX || y != FormY)
        ScrollTo(x, y);
}

CObject* CForm::FindByKey(const char* key)
{
    if (KeyIs(key))
        return this;
    return FormObjects.FindByKey(key);
}

// ---- Description ----

int CForm::Describe(int mode, CDescFile& file)
{
    // The children go last, as a nested block, so that a written form reads
    // back as the same form.
    static constexpr CDescKey<CForm> Keys[] = {
        DescField<&CForm::FormX>("FormX"),
        DescField<&CForm::FormY>("FormY"),
        DescField<&CForm::SlateWidth>("SlateWidth"),
        DescField<&CForm::SlateHeight>("SlateHeight"),
        DescField<&CForm::FormScrollDim>("FormScrollDim"),
        DescObjectList<&CForm::FormObjects>("FormObjects"),
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    if (mode == DescRead || mode == DescWrite)
        return DescribeKeys(Keys, *this, mode, file, base);
    // The value modes involve no field of the form, so they go straight to the children.
    return FormObjects.DescribeValues(mode, file);
}
