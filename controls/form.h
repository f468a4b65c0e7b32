#pragma once

#include "controls/scroll_bar.h"
#include "graphics/surface.h"
#include "object/focus_chain.h"
#include "object/object.h"
#include "object/object_list.h"

#include <cstdint>

// A scrolling container. Its children live on a slate, an off-screen
// surface of SlateWidth x SlateHeight pixels that may be larger than the
// form, laid out in slate coordinates and drawing into it. The form shows a
// view of the slate at its own box and adds a horizontal and a vertical
// scroll bar (FormScrollDim thick) when the slate does not fit; a vertical
// bar takes room from the width, which can make a horizontal one necessary,
// and the other way round.
//
// Slate point (FormX, FormY) lies at the form's top left corner, so a
// pointer event at form point (x, y) reaches the children at slate point
// (FormX + x, FormY + y); the view's outline covers the slate's pixels
// beneath it. Scrolling copies the slate again without redrawing it. The
// children reach their screen's services through the form, at the origin
// where the slate is shown.
//
// The wheel over the form scrolls it by WheelLines lines of its font a
// notch, unless a child under the pointer (a list box, say) takes it. Tab
// enters the form at its first child that takes the focus and walks the
// children, scrolling each into the view; past the last it leaves the form.
// Its value lines are its children's.
class CForm : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Form"; }

    static constexpr uint16_t DefaultScrollDim = 12;
    static constexpr uint16_t SlateDepth = 8;
    // Outline whose bars get the flat push look.
    static constexpr uint8_t FieldOutline = 6;
    static constexpr uint8_t FlatBarOutline = 5;
    // Lines of the form's font a notch of the mouse wheel scrolls.
    static constexpr int32_t WheelLines = 3;
    // Pixels around a child that scrolling it into the view shows as well:
    // its focus ring.
    static constexpr int32_t FocusRingRoom = 3;

    CForm();
    ~CForm() override;

    // The children into the slate, then the view and the bars.
    bool Draw() override;
    // The children in slate coordinates, then the bars.
    CObject* HandleEvent(CEvent& event) override;
    // The own Key, else the first child (searching inside containers) that
    // has it.
    CObject* FindByKey(const char* key) override;
    // Creates the slate and bars again, attaches every child and moves it
    // onto the slate; the scroll position is kept within the range.
    bool Attach(CScreen* owner) override;
    int Describe(int mode, CDescFile& file) override;
    // Everything when marked; the view alone when it scrolled or a child
    // redrew into the slate; the bars when they changed.
    bool Refresh() override;
    // The focus goes to the children (CFocusChain); the form holds it while
    // a child does. A child reached by Tab is scrolled into the view.
    bool Focus(int request) override;
    // Over the form: the children track the pointer in slate coordinates.
    void TrackPointer(int32_t x, int32_t y) override;

    bool Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, uint16_t slateWidth,
        uint16_t slateHeight, uint16_t scrollDim);
    // The outline; with FieldOutline both bars look flat.
    void SetFormOutline(uint8_t outline);
    // Copies the visible part of the slate into the form's surface.
    bool ShowView();
    // Shows the slate from that point on (kept within the range).
    void ScrollTo(int32_t formX, int32_t formY);

    bool NeedsHScroll() const;
    bool NeedsVScroll() const;
    int32_t ViewWidth() const;
    int32_t ViewHeight() const;

    uint16_t GetFormX() const { return FormX; }
    uint16_t GetFormY() const { return FormY; }
    uint16_t GetSlateWidth() const { return SlateWidth; }
    uint16_t GetSlateHeight() const { return SlateHeight; }
    uint16_t GetScrollDim() const { return FormScrollDim; }
    CSurface& GetSlate() { return Slate; }
    CObjectList& GetObjects() { return FormObjects; }
    const CScrollBar& GetHScroll() const { return HScroll; }
    const CScrollBar& GetVScroll() const { return VScroll; }

private:
    // Places the slate on the form's screen for the children.
    class SlateHost final : public CSurfaceHost {
    public:
        explicit SlateHost(const CForm& form)
            : Form(form)
        {
        }
        CScreen* HostScreen() const override { return Form.GetScreen(); }
        void HostOrigin(int32_t& x, int32_t& y) const override;

    private:
        const CForm& Form;
    };

    // The largest FormX and FormY that keep the view inside the slate.
    int32_t MaxFormX() const;
    int32_t MaxFormY() const;
    void ClampPosition();
    // A copy of an event moved into slate coordinates, for the children.
    void ToSlate(CEvent& copy) const;
    bool IsInView(int32_t x, int32_t y) const;
    CObject* HandleBars(CEvent& event);
    // The children: the Tab order.
    CFocusChain ChildChain();
    void ShowFocusedChild();
    // The wheel over the form that no child took.
    CObject* HandleWheel(CEvent& event);

    CSurface Slate;
    CObjectList FormObjects;
    CScrollBar HScroll;
    CScrollBar VScroll;
    uint16_t FormX;
    uint16_t FormY;
    uint16_t SlateWidth;
    uint16_t SlateHeight;
    uint16_t FormScrollDim;
    SlateHost Host;
    bool ViewMoved; // scrolled since the view was last shown
    bool PressOnBars; // the left button went down outside the view and is still down
};
