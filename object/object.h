#pragma once

#include "foundation/cstring.h"

#include <cstdint>

class CDescFile;
class CEvent;
class CFont;
class CScreen;
class CSurface;

// What places a surface of its own on a screen: a container whose children
// draw into an off-screen surface it owns (a form's slate). The children
// use the host's screen for its services, and their coordinates lie at the
// host's origin in that screen's client area.
class CSurfaceHost {
public:
    virtual CScreen* HostScreen() const = 0;
    // Where the surface's (0, 0) lies in the screen's client area now.
    virtual void HostOrigin(int32_t& x, int32_t& y) const = 0;

protected:
    ~CSurfaceHost() = default;
};

// What a container asks of an object's Focus.
enum FocusRequest : int {
    FocusLose = 0,
    FocusTake = 1, // a click on the object, or a container focusing its first or last child
    FocusForward = 2, // Tab
    FocusBackward = 3, // Shift+Tab
    FocusQuery = 4, // can the object take the focus now? (changes nothing)
    FocusPastLast = 5, // Tab released on the last focusable child while it has the focus
    FocusPastFirst = 6, // Shift+Tab released on the first focusable child while it has the focus
};

// Side-mask outlines: 16 plus any of these draws just those edges in the
// bevel's Light colour.
enum OutlineSide : uint8_t {
    OutlineSides = 16,
    OutlineLeft = 1,
    OutlineRight = 2,
    OutlineTop = 4,
    OutlineBottom = 8,
};

// A 32-bit sum of coordinates stored in a 16-bit field: it wraps, as the
// 16-bit sums of positions do.
inline int16_t NarrowCoordinate(int32_t value) { return int16_t(value); }

// The base of everything shown in a dialog, the screens included. It holds
// what all of them share (box, outline style, background colour, enabled
// flag, tooltip text, lookup key, focus, pointer shape, sibling links) and
// defines the nine operations through which containers draw, feed events to,
// search, attach, describe, refresh, focus and track their children. The
// order of the virtual operations is fixed; subclasses append after it.
//
// An object draws into the surface set with SetSurface, else into the
// off-screen surface of the screen it is attached to. A part that a control
// holds (a scroll bar's arrows, a list box's bar) names that control as its
// container and always draws where the control draws and uses its screen,
// so a control moved onto a surface of its own takes its parts along.
class CObject {
public:
    CObject();
    virtual ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // ---- The nine virtual operations, in slot order ----

    // Outline and focus frame; subclasses draw their content first and then
    // call this. False (with a message) without a bevel or a surface.
    virtual bool Draw();
    // The tooltip event, a left click (focus) and Tab / Shift+Tab. Answers
    // the object that took the event, else null. A click outside the object
    // changes nothing here: its container moves the focus (CFocusChain).
    virtual CObject* HandleEvent(CEvent& event);
    virtual CObject* FindByKey(const char* key);
    virtual bool Attach(CScreen* owner);
    // One line of a description (DescRead), all of the object's lines
    // (DescWrite), or its value line (DescWriteValue / DescReadValue).
    virtual int Describe(int mode, CDescFile& file);
    // Draws only when something changed; true when it drew.
    virtual bool Refresh();
    virtual bool Focus(int request);
    // The pointer is over the object: shows the object's pointer shape.
    virtual void TrackPointer(int32_t x, int32_t y);

    // ---- Geometry ----
    int16_t GetX() const { return X; }
    int16_t GetY() const { return Y; }
    int16_t GetWidth() const { return Width; }
    int16_t GetHeight() const { return Height; }
    bool SetX(int16_t value);
    bool SetY(int16_t value);
    bool SetWidth(int16_t value);
    bool SetHeight(int16_t value);
    bool Place(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height);
    // X <= x < X + Width and Y <= y < Y + Height.
    bool Contains(int32_t x, int32_t y) const;

    // ---- Drawing target ----
    // From now on the object draws only into this surface (it has no owner
    // until the next Attach or Place); the host, when given, places that
    // surface on a screen.
    void SetSurface(CSurface* surface, const CSurfaceHost* host = nullptr);
    CSurface* GetSurface() const;
    // For the parts a control holds: they draw where it draws.
    void SetContainer(const CObject* container) { Container = container; }
    // The object's own font, else the current font of its surface; null
    // without a surface.
    CFont* GetFont() const;
    // The screen whose services (tooltip, pointer capture, timers, caret)
    // the object uses: its container's, else its owner, else its surface
    // host's. Null for an object drawing into a surface nobody shows; every
    // caller treats a null screen as "do nothing".
    CScreen* GetScreen() const;
    CScreen* GetOwner() const { return Owner; }
    // Where the object's coordinates have their origin in the client area
    // of GetScreen(): (0, 0) unless it draws into a hosted surface. The
    // screen's pointer and caret positions are the object's plus this.
    void ScreenOrigin(int32_t& x, int32_t& y) const;

    uint8_t GetOutline() const { return Outline; }
    // Pixels the outline takes on every side; containers inset their
    // content by it.
    int16_t GetBorderWidth() const;
    // Always one of the sixteen colour numbers.
    uint16_t GetBgColor() const { return BgColor; }

    // ---- Identity ----
    const char* GetTypeName() const { return TypeName; }
    bool IsType(const char* typeName) const;
    const char* GetKey() const { return Key.GetText(); }
    // Whether the current line of a values document is this object's own:
    // it has a key, and the line names it.
    bool IsOwnValueLine(const CDescFile& file) const;
    bool SetKey(const char* key);
    bool KeyIs(const char* key) const;
    const char* GetDescription() const { return Description.GetText(); }

    // ---- Flags ----
    bool IsEnabled() const { return Enabled != 0; }
    bool GetHasFocus() const { return HasFocus; }
    bool GetNeedsRedraw() const { return NeedsRedraw; }
    bool GetHasCursor() const { return HasCursor; }
    void Invalidate() { NeedsRedraw = true; }
    void SetShowFocus(bool show) { ShowFocus = show; }
    // For a composite whose part has the focus (CFocusChain): the flag
    // alone, drawn again only when the object draws a focus frame.
    void HoldFocus(bool hold);
    void SetCursor(uint32_t shape);

    // ---- Sibling links: only CObjectList changes them ----
    CObject* GetNext() const { return Next; }
    CObject* GetPrev() const { return Prev; }
    void SetNext(CObject* object) { Next = object; }
    void SetPrev(CObject* object) { Prev = object; }

    // Tab and Shift+Tab among the siblings, wrapping around the list; the
    // object keeps the focus when no other sibling takes it.
    void FocusNext();
    void FocusPrevious();

    // The reading loop around Describe(DescRead): reads until a line the
    // object does not know (DescDone, that line current), the end of input
    // (DescEnd) or a failure. DescWrite: one Describe. Other modes: nothing,
    // DescNextLine.
    int DescribeAll(int mode, CDescFile& file);

    // Deletes the own font and restores the defaults; Description and Key
    // keep their text. The type name and the sibling links stay too: they
    // say what the object is and where it lives, not how it looks.
    void Reset();

protected:
    const char* TypeName;
    int16_t X;
    int16_t Y;
    int16_t Width;
    int16_t Height;
    CScreen* Owner;
    CObject* Next;
    CObject* Prev;
    uint8_t Outline;
    uint16_t BgColor;
    uint32_t CursorId;
    CFont* Font; // owned
    CString Description;
    CSurface* Surface;
    const CSurfaceHost* Host; // places Surface on a screen; not owned
    const CObject* Container; // the control this object is a part of; not owned
    bool NeedsRedraw;
    bool HasFocus;
    bool ShowFocus;
    bool HasCursor;
    uint8_t Enabled;
    CString Key;

    // Two pixels outside the box: a solid ring in the bevel's Dark colour
    // with the focus, else the same ring in Face (erasing a former frame).
    // For controls that draw their own outline.
    void DrawFocusFrame(CSurface& surface) const;

private:
    void SetDefaults();
    void DrawSideMask(CSurface& surface) const;
};

// Creates the object whose type the current line's value names (through the
// class registry) and lets it read its lines. No such type: DescFailed and
// `object` null. Otherwise `object` is the new object, owned by the caller
// whatever the result, and the result is its DescribeAll(DescRead).
int CreateFromLine(CDescFile& file, CObject*& object);

// The line keyword + " " + the object's type name, then the object's own
// lines one level deeper; the object's Describe result, DescFailed when a
// line could not be written.
int WriteObject(CDescFile& file, const char* keyword, CObject* object);

// The object as the class a container expects, or null when it is another
// kind (a description may name any registered type where a specific one is
// wanted).
template <class T> T* ObjectAs(CObject* object) { return dynamic_cast<T*>(object); }
