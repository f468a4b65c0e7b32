#include "object/object.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "object/registry.h"
#include "window/event.h"
#include "window/screen.h"

#include <cstring>

namespace {

// The bevel's Face colour, or the standard face without a bevel.
uint16_t FaceColor() { return CurrentBevel ? CurrentBevel->Face() : CBevel::DefaultFace; }

// Null counts as empty text, so an object with an empty key answers true to KeyIs for both "" and
// null.
bool TextEquals(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

} // namespace

CObject::CObject()
{
    TypeName = "Unknown";
    Next = nullptr;
    Prev = nullptr;
    Font = nullptr;
    Container = nullptr;
    SetDefaults();
}

CObject::~CObject() { Reset(); }

// Font, the sibling links, Container, Key and Description are not touched here. The constructor
// therefore sets the pointers itself, and Reset deals with Font before calling this.
void CObject::SetDefaults()
{
    X = 0;
    Y = 0;
    Width = 0;
    Height = 0;
    Owner = nullptr;
    Outline = 1;
    BgColor = FaceColor();
    CursorId = 0;
    Surface = nullptr;
    Host = nullptr;
    NeedsRedraw = false;
    HasFocus = false;
    ShowFocus = true;
    HasCursor = false;
    Enabled = 1;
}

void CObject::Reset()
{
    // The object owns its Font. The pointer is cleared at once because the destructor runs Reset
    // again, and a second delete of the same font must not happen.
    delete Font;
    Font = nullptr;
    SetDefaults();
}

// ---- Geometry ----

bool CObject::SetX(int16_t value)
{
    X = value;
    NeedsRedraw = true;
    return true;
}

bool CObject::SetY(int16_t value)
{
    Y = value;
    NeedsRedraw = true;
    return true;
}

bool CObject::SetWidth(int16_t value)
{
    Width = value;
    NeedsRedraw = true;
    return true;
}

bool CObject::SetHeight(int16_t value)
{
    Height = value;
    NeedsRedraw = true;
    return true;
}

// Going through the setters marks the object for redrawing even when the box stays the same;
// Attach relies on this when it passes the object's own box back in.
bool CObject::Place(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height)
{
    Owner = owner;
    SetX(x);
    SetY(y);
    SetWidth(width);
    SetHeight(height);
    return true;
}

bool CObject::Contains(int32_t x, int32_t y) const { return PointInRect(x, y, X, Y, Width, Height); }

// ---- Drawing target ----

void CObject::SetSurface(CSurface* surface, const CSurfaceHost* host)
{
    Surface = surface;
    Host = host;
    // GetScreen asks Owner before Host, and ScreenOrigin uses Host only without an Owner, so a
    // leftover Owner would hide the new host.
    Owner = nullptr;
}

// The object's own surface wins, then the container's answer, found the same way up the chain,
// then the owner's off-screen surface. Null means the object is not attached, and callers have to
// test for it.
CSurface* CObject::GetSurface() const
{
    if (Surface)
        return Surface;
    if (Container)
        return Container->GetSurface();
    return Owner ? &Owner->Offscreen() : nullptr;
}

CScreen* CObject::GetScreen() const
{
    if (Container)
        return Container->GetScreen();
    if (Owner)
        return Owner;
    return Host ? Host->HostScreen() : nullptr;
}

// Stays (0, 0) for an object placed directly on a screen. A contained object takes the answer of
// its outermost container.
void CObject::ScreenOrigin(int32_t& x, int32_t& y) const
{
    x = 0;
    y = 0;
    if (Container)
        Container->ScreenOrigin(x, y);
    else if (!Owner && Host)
        Host->HostOrigin(x, y);
}

CFont* CObject::GetFont() const
{
    if (Font)
        return Font;
    CSurface* surface = GetSurface();
    return surface ? surface->CurrentFont() : nullptr;
}

// Side masks count as one pixel too, whichever sides they name.
int16_t CObject::GetBorderWidth() const
{
    if (Outline == 0)
        return 0;
    return (Outline == 5 || Outline == 6) ? 2 : 1;
}

// ---- Identity and flags ----

bool CObject::IsType(const char* typeName) const { return TextEquals(TypeName, typeName); }

bool CObject::SetKey(const char* key) { return Key.Set(key); }

bool CObject::KeyIs(const char* key) const { return TextEquals(Key.GetText(), key); }

void CObject::SetCursor(uint32_t shape)
{
    CursorId = shape;
    HasCursor = true;
}

// ---- Virtual operations ----

bool CObject::Draw()
{
    // Cleared before the checks, so a Draw that fails is not repeated by each Refresh; the object
    // must be marked again first.
    NeedsRedraw = false;
    if (!CurrentBevel) {
        ReportError(ErrSet, "CBevel undefined.");
        return false;
    }
    CSurface* surface = GetSurface();
    if (!surface) {
        ReportError(ErrSet, "CObject not attached to CScreen.");
        return false;
    }
    if (Outline < OutlineSides)
        CurrentBevel->DrawOutline(*surface, Outline, X, Y, Width, Height);
    else
        DrawSideMask(*surface);
    if (ShowFocus)
        DrawFocusFrame(*surface);
    return true;
}

void CObject::DrawSideMask(CSurface& surface) const
{
    surface.SetColor(CurrentBevel->Light());
    // Edges in 32 bits: a box at the end of the 16-bit range must not wrap.
    const int32_t left = X;
    const int32_t top = Y;
    // For example, X 32760 with Width 100 puts the right edge at 32859, past the 16-bit limit of
    // 32767.
    const int32_t right = int32_t(X) + Width - 1;
    const int32_t bottom = int32_t(Y) + Height - 1;
    // Only values with bit 4 set are side masks (32 + 1 draws nothing).
    if (!(Outline & OutlineSides) || Width <= 0 || Height <= 0)
        return;
    if (Outline & OutlineLeft)
        surface.DrawLine(left, top, left, bottom);
    if (Outline & OutlineRight)
        surface.DrawLine(right, top, right, bottom);
    if (Outline & OutlineTop)
        surface.DrawLine(left, top, right, top);
    if (Outline & OutlineBottom)
        surface.DrawLine(left, bottom, right, bottom);
}

void CObject::DrawFocusFrame(CSurface& surface) const
{
    // The ring lies two pixels outside the box, leaving a gap of one. With X 10 and Width 20 the
    // object covers 10 to 29 and the frame runs from 8 to 31.
    const int32_t x = int32_t(X) - 2;
    const int32_t y = int32_t(Y) - 2;
    const int32_t w = int32_t(Width) + 4;
    const int32_t h = int32_t(Height) + 4;
    if (!HasFocus) {
        // Erases a former focus frame.
        surface.SetColor(CurrentBevel->Face());
        surface.DrawRect(x, y, w, h);
        return;
    }
    // A solid ring in the bevel's darkest colour: the bevel's own raised
    // and sunken edges are too faint on the face to find the focus by.
    surface.SetColor(CurrentBevel->Dark());
    surface.DrawRect(x, y, w, h);
}

CObject* CObject::HandleEvent(CEvent& event)
{
    if (event.Device == DeviceTooltip) {
        CScreen* screen = GetScreen();
        if (screen && Contains(event.X, event.Y) && Description.GetLength() > 0)
            screen->ShowTooltip(Description.GetText());
        return nullptr;
    }
    if (event.IsMouseDown(ButtonLeft)) {
        // Claimed is not consulted: every object sees every click. One
        // outside leaves the focus as it is; the container takes it from
        // this object when the click gave it to another one.
        if (!Contains(event.X, event.Y))
            return nullptr;
        if (!Focus(FocusTake))
            return nullptr;
        event.Claimed = 1;
        return this;
    }
    if (HasFocus && !event.Claimed && event.IsKeyUp(KeyTab)) {
        if (event.Modifier & ModifierAnyShift)
            FocusPrevious();
        else
            FocusNext();
        event.Claimed = 1;
    }
    return nullptr;
}

CObject* CObject::FindByKey(const char* key) { return KeyIs(key) ? this : nullptr; }

bool CObject::Attach(CScreen* owner) { return Place(owner, X, Y, Width, Height); }

bool CObject::Refresh()
{
    if (!NeedsRedraw)
        return false;
    Draw();
    return true;
}

bool CObject::IsOwnValueLine(const CDescFile& file) const
{
    // An object without a key has no value line, so an empty key is ruled out before the keyword
    // is compared.
    return Key.GetLength() > 0 && file.KeywordIs(GetKey());
}

bool CObject::Focus(int request)
{
    // Only a former focus frame needs erasing: every object sees every
    // click, and the ones that had no focus stay as they are.
    if (request == FocusLose && HasFocus) {
        HasFocus = false;
        NeedsRedraw = true;
    }
    // Tested after the loss above, so a disabled object can still give up the focus but never take
    // it.
    if (!Enabled)
        return false;
    if (request == FocusTake || request == FocusForward || request == FocusBackward) {
        HasFocus = true;
        NeedsRedraw = true;
    }
    return true;
}

void CObject::TrackPointer(int32_t, int32_t) { SetCursorShape(CursorId); }

void CObject::HoldFocus(bool hold)
{
    if (HasFocus == hold)
        return;
    HasFocus = hold;
    if (ShowFocus)
        NeedsRedraw = true;
}

// ---- Focus among siblings ----

void CObject::FocusNext()
{
    // The sibling is asked before this object lets go, because a disabled one refuses and the
    // search must go on.
    for (CObject* sibling = Next; sibling; sibling = sibling->Next) {
        if (sibling->Focus(FocusForward)) {
            Focus(FocusLose);
            return;
        }
    }
    // Wrap around: from the first sibling up to this object.
    CObject* first = this;
    while (first->Prev)
        first = first->Prev;
    bool taken = false;
    for (CObject* sibling = first; sibling != this; sibling = sibling->Next) {
        if (sibling->Focus(FocusForward)) {
            taken = true;
            break;
        }
    }
    // The loss comes first, since in the other order it would undo the focus being kept. If this
    // object is disabled, the request below fails and it ends up without focus.
    Focus(FocusLose);
    if (!taken)
        Focus(FocusForward); // nobody else can take it: keep it (and redraw)
}

void CObject::FocusPrevious()
{
    for (CObject* sibling = Prev; sibling; sibling = sibling->Prev) {
        if (sibling->Focus(FocusBackward)) {
            Focus(FocusLose);
            return;
        }
    }
    // Mirrors FocusNext: the wrap starts at the last sibling and walks back to this object. In a
    // list A, B, C, going back from A tries C, then B.
    CObject* last = this;
    while (last->Next)
        last = last->Next;
    bool taken = false;
    for (CObject* sibling = last; sibling != this; sibling = sibling->Prev) {
        if (sibling->Focus(FocusBackward)) {
            taken = true;
            break;
        }
    }
    Focus(FocusLose);
    if (!taken)
        Focus(FocusBackward);
}

// ---- Description ----

int CObject::Describe(int mode, CDescFile& file)
{
    // Written in this order; the colour number names one of the sixteen
    // standard colours.
    static constexpr CDescKey<CObject> Keys[] = {
        DescField<&CObject::X>("X"),
        DescField<&CObject::Y>("Y"),
        DescField<&CObject::Width>("Width"),
        DescField<&CObject::Height>("Height"),
        DescField<&CObject::Outline>("Outline"),
        DescField<&CObject::Enabled>("Enabled"),
        DescField<&CObject::Description>("Description"),
        { "BgColor",
            [](CObject& object, CDescFile& reader) {
                const int code = DescFieldReader<&CObject::BgColor>(object, reader);
                // Brings the number into the sixteen colours by keeping its low four bits, so 17
                // in the file is stored as 1.
                object.BgColor = StandardColorIndex(object.BgColor);
                return code;
            },
            DescFieldWriter<&CObject::BgColor> },
        DescField<&CObject::Key>("Key"),
    };
    switch (mode) {
    case DescRead:
    case DescWrite:
        // The base object stands on nothing: no other key, no other line.
        return DescribeKeys(Keys, *this, mode, file,
            [](int baseMode) { return baseMode == DescRead ? DescNotMine : DescDone; });
    case DescReadValue:
        return DescNotMine; // the base object has no value
    default:
        return DescDone;
    }
}

int CObject::DescribeAll(int mode, CDescFile& file)
{
    if (mode == DescWrite)
        return Describe(DescWrite, file);
    if (mode != DescRead)
        return DescNextLine;
    // Starting with this code makes the first pass fetch a line. Later, a line is fetched only
    // after Describe asks for the next one; an answer not handled below offers the current line
    // again.
    int code = DescNextLine;
    for (;;) {
        if (code == DescNextLine && !file.NextLine())
            return DescEnd;
        code = Describe(DescRead, file);
        if (code == DescFailed || code == DescEnd)
            return code;
        // The unclaimed line is still the reader's current one, so the caller must handle it
        // before moving on. DescEnd, in contrast, leaves no line waiting.
        if (code == DescNotMine)
            return DescDone; // the object is complete; the line is the caller's
    }
}

// ---- Free functions ----

int CreateFromLine(CDescFile& file, CObject*& object)
{
    object = nullptr;
    // The named local lasts until the function returns, so the nesting level is still held while
    // DescribeAll reads the object's lines.
    const CDescNesting level(file);
    if (!level.IsAllowed())
        return DescFailed;
    object = ClassRegistry().Create(file.GetValue());
    if (!object)
        return DescFailed;
    // A failure here leaves the new object in the reference and nothing deletes it, so the caller
    // must look at the pointer as well as the code.
    return object->DescribeAll(DescRead, file);
}

int WriteObject(CDescFile& file, const char* keyword, CObject* object)
{
    if (!object || file.WriteString(keyword, object->GetTypeName()) == DescFailed)
        return DescFailed;
    file.Indent();
    const int result = object->Describe(DescWrite, file);
    // Runs whatever Describe answered, so the indentation is back in balance even after a failed
    // write.
    file.Outdent();
    return result;
}
