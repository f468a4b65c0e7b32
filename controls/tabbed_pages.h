#pragma once

#include "controls/button.h"
#include "foundation/cstring.h"
#include "object/focus_chain.h"
#include "object/object.h"
#include "object/object_list.h"

#include <cstdint>

class CTabbedPages;

// One page of a notebook: a tab (a button in the notebook's tab row) and
// the controls shown while the page is the selected one. Clicking the tab
// gives it the focus and selects the page; Tab walks from the tab into the
// page's controls and on past the last of them (Shift+Tab the other way);
// Left and Right on a focused tab, and Control+Page Down / Page Up anywhere
// on the page, move to the next or previous page's tab, wrapping around.
//
// Only the selected page draws its body and controls, hands its controls
// events (the wheel only over its body), and holds the focus: a page that
// is deselected loses it, so the controls of a hidden page take no keys. A page reads and writes only its
// own keys (its label, then its controls); its value lines are those of
// its controls.
class CTabbedPage : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "TabbedPage"; }

    // The tab's outline style with which the page draws the tab's frame
    // itself; with any other style the tab is its title alone.
    static constexpr uint8_t TabFrameOutline = 5;

    CTabbedPage();
    ~CTabbedPage() override;

    // Selected: the body, the tab, then the controls. Otherwise the tab only.
    bool Draw() override;
    CObject* HandleEvent(CEvent& event) override;
    // The own Key, else the page's controls.
    CObject* FindByKey(const char* key) override;
    int Describe(int mode, CDescFile& file) override;
    // A marked page draws in full; otherwise the selected page refreshes its
    // controls and any page redraws a tab marked for drawing. True when
    // anything drew.
    bool Refresh() override;
    bool Focus(int request) override;
    // The page's controls shape the pointer.
    void TrackPointer(int32_t x, int32_t y) override;

    // Appends the object to the page's controls, which own it.
    void AddObject(CObject* object);
    // Places the tab `offset` pixels right of the page's left edge, sized to
    // the label in the surface's current font; the tab draws no outline or
    // focus frame of its own. The result is that of the button's Place.
    bool PlaceTab(const char* label, int16_t offset);
    // Places the page and its tab, then attaches every control to the owner
    // in order, stopping at the first that fails (false). The controls stay
    // on the page whatever happens.
    bool PlaceWithChildren(
        CScreen* owner, int16_t offset, int16_t x, int16_t y, int16_t width, int16_t height);
    int16_t GetTabWidth() const { return TabButton.GetWidth(); }
    int16_t GetTabHeight() const { return TabButton.GetHeight(); }
    // Makes this the selected page: every other page of the same list is
    // deselected (and loses the focus; its tab is redrawn), and the notebook
    // holding the page makes it its active page.
    void Select();
    // The tab: its frame (with the frame outline), then its title. False
    // without a surface or a bevel.
    bool DrawTab();

    bool IsSelected() const { return Selected; }
    const char* GetTabLabel() const { return TabLabel.GetText(); }
    bool SetTabLabel(const char* label) { return TabLabel.Set(label); }
    const CButton& GetTabButton() const { return TabButton; }
    CObjectList& GetPageObjects() { return PageObjects; }
    // For the notebook, which gives its pages its outline style and tells
    // them where they live (not owned).
    void SetOutline(uint8_t outline);
    void SetNotebook(CTabbedPages* notebook) { Notebook = notebook; }
    // Number of the page in its list, counting from 1.
    uint32_t PageNumber() const;

protected:
    CButton TabButton;
    CObjectList PageObjects;
    CString TabLabel;
    bool Selected = false;
    CTabbedPages* Notebook = nullptr;

    // The tab takes the focus and the page is selected; false when the tab
    // refuses it.
    bool FocusTab();

private:
    // The tab, then the controls: the Tab order.
    CFocusChain PartChain();
    // The tab of the next (or previous) page that takes the focus, wrapping
    // around.
    void SwitchPage(bool forward);
    bool HandlePageSwitch(CEvent& event);
    bool InsideTab(const CEvent& event) const;
    bool InsideBody(const CEvent& event) const;
    void DrawBody(CSurface& surface) const;
    void DrawTabEdges(CSurface& surface) const;
};

// A notebook: pages laid over one another in the same box, their tabs in a
// row along the top edge (5 pixels from the left and 5 apart). The active
// page is drawn in full with its controls; the others show their tabs only.
// The first page is selected when the notebook is attached, and the page
// selected later by pointer or keyboard becomes the active page.
//
// Tab enters the notebook at the selected page's tab (Shift+Tab at its last
// control) and leaves it past the page's last control (or its tab); the
// other pages are reached by their tabs. Losing the focus unfocuses every
// page. Its description reads the base keys, "TabActivePage" and
// "TabbedPageList", whose entries must all be pages, and writes them in
// that order. Its value lines are those of its pages' controls.
class CTabbedPages : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "TabbedPages"; }

    // The first tab's offset from the left edge and the gap between tabs.
    static constexpr int16_t TabSpacing = 5;

    CTabbedPages();
    ~CTabbedPages() override;

    // The tabs of the other pages, then the active page in full; a page
    // number that names no page draws no page in full.
    bool Draw() override;
    // Every page in order; the last page that took the event, or null.
    CObject* HandleEvent(CEvent& event) override;
    CObject* FindByKey(const char* key) override;
    // Places the notebook and its pages one over another, with their tabs
    // side by side, gives the pages its outline and selects the first one.
    bool Attach(CScreen* owner) override;
    int Describe(int mode, CDescFile& file) override;
    bool Refresh() override;
    // The selected page takes the focus (CFocusChain); losing it unfocuses
    // every page.
    bool Focus(int request) override;
    // The active page's controls shape the pointer.
    void TrackPointer(int32_t x, int32_t y) override;

    CObjectList& GetPages() { return Pages; }
    // The page with that number (from 1), or null.
    CTabbedPage* GetPage(uint32_t number) const;
    uint32_t GetTabActivePage() const { return TabActivePage; }
    void SetTabActivePage(uint32_t number);

protected:
    CObjectList Pages;
    uint32_t TabActivePage = 1;

private:
    // The selected page: the Tab order.
    CFocusChain PageChain();
    // The "TabbedPageList" block: every entry must be a page.
    int ReadPages(CDescFile& file);
};
