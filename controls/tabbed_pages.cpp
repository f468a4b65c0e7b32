#include "controls/tabbed_pages.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "object/focus_chain.h"
#include "window/event.h"
#include "window/screen.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A tab is its label's width plus this, and the font's line height plus
// TabExtraHeight; it stands TabInsetX right of its offset, TabInsetY down.
constexpr int32_t TabExtraWidth = 16;
constexpr int32_t TabExtraHeight = 6;
constexpr int32_t TabInsetX = 2;
constexpr int32_t TabInsetY = 1;
// The tab button draws neither an outline nor a focus frame.
constexpr uint8_t NoOutline = 7;

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and throw
// the tab far to the left.
int16_t ToCoordinate(int32_t value)
{
    return int16_t(
        std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// The button is not looked at, so any press counts here, while HandleUnfocused reacts to the left
// button only.
bool IsPress(const CEvent& event) { return event.Device == DeviceMouse && event.Type == PointerDown; }

// The Claimed test matters when pages are visited in turn: page 1 can hand the focus to page 2
// during an event, and page 2 must not act on the same key press and move on to page 3.
bool IsUnclaimedKeyPress(const CEvent& event, uint8_t key) { return !event.Claimed && event.IsKeyDown(key); }

// Control+Page Down and Control+Page Up switch pages, as desktop tab bars do.
bool IsPageSwitch(const CEvent& event, uint8_t key)
{
    return IsUnclaimedKeyPress(event, key) && (event.Modifier & ModifierAnyControl) != 0;
}

} // namespace

// ---- A page ----

CTabbedPage::CTabbedPage()
{
    TypeName = StaticTypeName();
    // The tab and the controls show the focus; the page draws no frame of it.
    ShowFocus = false;
}

CTabbedPage::~CTabbedPage() = default;

void CTabbedPage::AddObject(CObject* object) { PageObjects.Insert(object, CObjectList::AtEnd); }

void CTabbedPage::SetOutline(uint8_t outline)
{
    if (outline == Outline)
        return;
    Outline = outline;
    NeedsRedraw = true;
}

// Counts the entries before this one in the list, so a page with two before it is number 3. This
// matches GetPage, which looks up number - 1. The number is worked out on each call and follows
// the page if the list changes.
uint32_t CTabbedPage::PageNumber() const
{
    uint32_t number = 1;
    for (const CObject* before = Prev; before; before = before->GetPrev())
        ++number;
    return number;
}

bool CTabbedPage::PlaceTab(const char* label, int16_t offset)
{
    if (!label)
        label = "";
    CSurface* surface = GetSurface();
    const CFont* font = surface ? surface->CurrentFont() : nullptr;
    // Without a surface or font both measures are 0 and the tab shrinks to its 16 by 6 margins. A
    // label 40 wide in a font 14 high gives a tab of 56 by 20.
    const int32_t labelWidth = font ? font->TextWidth(label, uint32_t(std::strlen(label))) : 0;
    const int32_t lineHeight = font ? font->LineHeight() : 0;
    const bool placed = TabButton.Place(Owner, label, ToCoordinate(int32_t(X) + offset + TabInsetX),
        ToCoordinate(int32_t(Y) + TabInsetY), ToCoordinate(labelWidth + TabExtraWidth),
        ToCoordinate(lineHeight + TabExtraHeight));
    TabButton.SetOutline(NoOutline);
    TabButton.SetShowFocus(false);
    return placed;
}

bool CTabbedPage::PlaceWithChildren(
    CScreen* owner, int16_t offset, int16_t x, int16_t y, int16_t width, int16_t height)
{
    // The page is placed first because PlaceTab works from the page's own X, Y and Owner.
    if (!Place(owner, x, y, width, height) || !PlaceTab(TabLabel.GetText(), offset))
        return false;
    for (CObject* child = PageObjects.GetFirst(); child; child = child->GetNext()) {
        if (!child->Attach(owner))
            return false;
    }
    return true;
}

void CTabbedPage::Select()
{
    Selected = true;
    NeedsRedraw = true;
    // Deselecting takes the focus away as well; otherwise the controls of a page no longer shown
    // would go on receiving keys. Only the tab is marked for drawing, as an unselected page shows
    // nothing else.
    const auto deselect = [](CObject* sibling) {
        CTabbedPage* page = ObjectAs<CTabbedPage>(sibling);
        if (!page)
            return;
        page->Selected = false;
        page->TabButton.Invalidate();
        if (page->HasFocus)
            page->Focus(FocusLose);
    };
    // The siblings are reached through the list links in both directions, so this also works for a
    // page that has no notebook.
    for (CObject* sibling = Prev; sibling; sibling = sibling->GetPrev())
        deselect(sibling);
    for (CObject* sibling = Next; sibling; sibling = sibling->GetNext())
        deselect(sibling);
    if (Notebook)
        Notebook->SetTabActivePage(PageNumber());
}

// ---- Drawing a page ----

bool CTabbedPage::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing
    // The body goes first because its fill would cover the controls, and the tab has to be drawn
    // over the body's top row.
    if (Selected)
        DrawBody(*surface);
    DrawTab();
    if (Selected)
        PageObjects.DrawAll();
    NeedsRedraw = false;
    return true;
}

// The body's box reaches one pixel up into the tab row, where a selected
// tab joins it.
void CTabbedPage::DrawBody(CSurface& surface) const
{
    const CBevel& bevel = *CurrentBevel;
    const int32_t tabHeight = GetTabHeight();
    const int32_t x = X;
    // With Y 10, Height 200 and a tab 20 high, the box starts at 29 and is 181 high, so it still
    // ends at 210, the page's bottom edge.
    const int32_t y = int32_t(Y) + tabHeight - 1;
    const int32_t w = Width;
    const int32_t h = int32_t(Height) - tabHeight + 1;
    surface.SetColor(bevel.Face());
    surface.FillRect(x, y, w, h);
    if (Outline == TabFrameOutline) {
        bevel.DrawTopLeft(surface, x, y, w, h, bevel.Highlight());
        bevel.DrawBottomRight(surface, x, y, w, h, bevel.Dark());
        bevel.DrawBottomRight(surface, x + 1, y + 1, w - 2, h - 2, bevel.Shadow());
    } else {
        bevel.DrawRaised(surface, x, y, w, h);
    }
}

bool CTabbedPage::DrawTab()
{
    CSurface* surface = GetSurface();
    // The qualified call goes straight to the title drawing and skips whatever CButton's own Draw
    // would add. A missing surface or bevel also ends up here.
    if (Outline != TabFrameOutline || !CurrentBevel || !surface)
        return TabButton.CTitledObject::Draw();
    const CBevel& bevel = *CurrentBevel;
    const int32_t bx = TabButton.GetX();
    const int32_t by = TabButton.GetY();
    const int32_t bw = TabButton.GetWidth();
    const int32_t bh = TabButton.GetHeight();
    surface->SetColor(bevel.Face());
    // The fill is wider than the button to remove the larger edges of a tab that was selected
    // before. Tabs stand 5 apart, so 2 extra pixels on each side touch no neighbour. With Y 0 and
    // a tab 20 high it covers rows -1 to 18 and stops just above the body, which starts on row 19.
    surface->FillRect(bx - 2, by - 2, bw + 4, bh);
    if (Selected) {
        // A focused tab shows a frame inside its edges.
        surface->SetColor(TabButton.GetHasFocus() ? bevel.Shadow() : bevel.Face());
        surface->DrawRect(bx, by, bw, bh - 1);
    }
    TabButton.CTitledObject::Draw();
    DrawTabEdges(*surface);
    return true;
}

// A selected tab is two pixels larger on the left, right and top and
// reaches down to the body's top edge; an unselected tab stops three pixels
// short of the bottom of its button.
void CTabbedPage::DrawTabEdges(CSurface& surface) const
{
    const CBevel& bevel = *CurrentBevel;
    const int32_t bx = TabButton.GetX();
    const int32_t by = TabButton.GetY();
    const int32_t bw = TabButton.GetWidth();
    const int32_t bh = TabButton.GetHeight();
    // For a button at 7, 1 of size 56 by 20, the selected tab spans x 5 to 64 with its bottom at
    // 19, the body's top row; unselected it spans 7 to 62 with its bottom at 18.
    const int32_t x0 = Selected ? bx - 2 : bx;
    const int32_t y0 = Selected ? by - 2 : by;
    const int32_t w0 = Selected ? bw + 4 : bw;
    const int32_t h0 = Selected ? bh : bh - 3;
    const int32_t bottom = y0 + h0;
    const int32_t right = x0 + w0 - 1;

    struct Line {
        uint16_t color;
        int32_t x1, y1, x2, y2;
    };
    // Each side has an outer and an inner line. The top line starts one pixel in and the sides one
    // row down, which cuts the upper corners.
    const Line lines[] = {
        { bevel.Highlight(), x0, y0 + 1, x0, bottom },
        { bevel.Highlight(), x0, y0 + 1, x0 + 1, y0 + 1 },
        { bevel.Highlight(), x0 + 1, y0, x0 + w0 - 2, y0 },
        { bevel.Light(), x0 + 1, y0 + 2, x0 + 1, bottom },
        { bevel.Light(), x0 + 1, y0 + 2, x0 + 2, y0 + 2 },
        { bevel.Light(), x0 + 2, y0 + 1, x0 + w0 - 3, y0 + 1 },
        { bevel.Dark(), right, y0 + 1, right, bottom },
        { bevel.Dark(), x0 + w0 - 2, y0 + 1, right, y0 + 1 },
        { bevel.Shadow(), x0 + w0 - 2, y0 + 2, x0 + w0 - 2, bottom },
        { bevel.Shadow(), x0 + w0 - 3, y0 + 2, x0 + w0 - 2, y0 + 2 },
    };
    for (const Line& line : lines) {
        surface.SetColor(line.color);
        surface.DrawLine(line.x1, line.y1, line.x2, line.y2);
    }
}

bool CTabbedPage::Refresh()
{
    if (CObject::Refresh()) // marked: drawn whole
        return true;
    // An unselected page must not refresh its controls, as they would appear on top of the page
    // being shown.
    bool drew = Selected && PageObjects.RefreshAll();
    // The tab is redrawn through DrawTab, not by the button itself, because the page supplies the
    // frame and the background.
    if (TabButton.GetNeedsRedraw()) {
        DrawTab();
        drew = true;
    }
    return drew;
}

// ---- Focus and input on a page ----

CFocusChain CTabbedPage::PartChain()
{
    CFocusChain chain(this);
    chain.Add(&TabButton);
    chain.AddList(PageObjects);
    return chain;
}

bool CTabbedPage::Focus(int request)
{
    const bool taken = PartChain().Focus(request);
    if (taken && (request == FocusTake || request == FocusForward || request == FocusBackward))
        Select();
    return taken;
}

bool CTabbedPage::FocusTab()
{
    if (!TabButton.Focus(FocusTake))
        return false;
    PageObjects.UnfocusAll();
    HoldFocus(true);
    Select();
    return true;
}

void CTabbedPage::SwitchPage(bool forward)
{
    CObject* first = this;
    while (first->GetPrev())
        first = first->GetPrev();
    CObject* last = this;
    while (last->GetNext())
        last = last->GetNext();
    for (CObject* other = this;;) {
        other = forward ? (other->GetNext() ? other->GetNext() : first)
                        : (other->GetPrev() ? other->GetPrev() : last);
        if (other == this)
            return;
        CTabbedPage* page = ObjectAs<CTabbedPage>(other);
        if (page && page->FocusTab())
            return;
    }
}

bool CTabbedPage::InsideTab(const CEvent& event) const { return TabButton.Contains(event.X, event.Y); }

// With Y 10 and a tab 20 high the body starts at row 30, which is also the last row of the button
// placed at 11. Callers test InsideTab first, so that row counts as the tab.
bool CTabbedPage::InsideBody(const CEvent& event) const
{
    const int32_t tabHeight = GetTabHeight();
    return PointInRect(event.X, event.Y, X, int32_t(Y) + tabHeight, Width, int32_t(Height) - tabHeight);
}

// Left and Right on the focused tab, and Control+Page Down / Page Up
// anywhere on the page, move to the next or previous page's tab.
bool CTabbedPage::HandlePageSwitch(CEvent& event)
{
    if (!HasFocus)
        return false;
    const bool onTab = TabButton.GetHasFocus();
    const bool previous
        = (onTab && IsUnclaimedKeyPress(event, KeyArrowLeft)) || IsPageSwitch(event, KeyPageUp);
    const bool next
        = (onTab && IsUnclaimedKeyPress(event, KeyArrowRight)) || IsPageSwitch(event, KeyPageDown);
    if (!previous && !next)
        return false;
    SwitchPage(next);
    event.Claimed = 1;
    return true;
}

CObject* CTabbedPage::HandleEvent(CEvent& event)
{
    // Another page's controls are hidden: only a press on its tab counts.
    const bool tabPress = IsPress(event) && event.Button == ButtonLeft && InsideTab(event);
    if (!Selected) {
        if (!tabPress || !FocusTab())
            return nullptr;
        event.Claimed = 1;
        return this;
    }
    // The wheel is the controls' only over the body.
    if (event.Device == DeviceMouse && event.Type == PointerWheel && !InsideBody(event))
        return nullptr;
    CFocusChain parts = PartChain();
    if (parts.HandleTab(event) || HandlePageSwitch(event))
        return this;
    parts.NotePress(event);
    CObject* taker = nullptr;
    if (tabPress && TabButton.Focus(FocusTake)) {
        event.Claimed = 1;
        taker = this;
    } else {
        taker = PageObjects.DispatchEvent(event);
    }
    parts.SettlePress();
    return taker;
}

CObject* CTabbedPage::FindByKey(const char* key)
{
    if (CObject* self = CObject::FindByKey(key))
        return self;
    return PageObjects.FindByKey(key);
}

void CTabbedPage::TrackPointer(int32_t x, int32_t y) { PageObjects.TrackPointer(Owner, x, y); }

// ---- A page's description ----

int CTabbedPage::Describe(int mode, CDescFile& file)
{
    // A page takes no base keys; it writes its label, then its controls.
    static constexpr CDescKey<CTabbedPage> Keys[] = {
        DescField<&CTabbedPage::TabLabel>("TabLabel"),
        DescObjectList<&CTabbedPage::PageObjects>("TabbedPageObjects"),
    };
    // The handler for base keys refuses them on reading and writes nothing, which keeps position
    // and size out of a page's description; the notebook supplies those in Attach.
    if (mode == DescRead || mode == DescWrite)
        return DescribeKeys(Keys, *this, mode, file,
            [](int baseMode) { return baseMode == DescRead ? DescNotMine : DescDone; });
    return PageObjects.DescribeValues(mode, file);
}

// ---- The notebook ----

CTabbedPages::CTabbedPages()
{
    TypeName = StaticTypeName();
    ShowFocus = false;
    // The pages' controls shape the pointer through the notebook.
    HasCursor = true;
}

CTabbedPages::~CTabbedPages() = default;

CTabbedPage* CTabbedPages::GetPage(uint32_t number) const
{
    // Numbers start at 1. Without this test, 0 - 1 would wrap to the largest unsigned value.
    if (number == 0)
        return nullptr;
    return ObjectAs<CTabbedPage>(Pages.GetAt(number - 1));
}

// Stores the number only and leaves the Selected flags as they are. To switch pages, call the
// page's Select, which ends up here.
void CTabbedPages::SetTabActivePage(uint32_t number) { TabActivePage = number; }

bool CTabbedPages::Attach(CScreen* owner)
{
    if (!Place(owner, X, Y, Width, Height))
        return false;
    // With tabs 56 and 40 wide the offsets are 5, then 5 + 56 + 5 = 66, then 66 + 40 + 5 = 111.
    // The widths are known only after placing, so each page must be placed before the next offset
    // is computed.
    int32_t offset = TabSpacing;
    for (CObject* entry = Pages.GetFirst(); entry; entry = entry->GetNext()) {
        CTabbedPage* page = ObjectAs<CTabbedPage>(entry);
        if (!page)
            continue; // only pages are read into the list
        page->SetNotebook(this);
        if (!page->PlaceWithChildren(owner, ToCoordinate(offset), X, Y, Width, Height))
            return false;
        offset += page->GetTabWidth() + TabSpacing;
    }
    for (CObject* entry = Pages.GetFirst(); entry; entry = entry->GetNext()) {
        if (CTabbedPage* page = ObjectAs<CTabbedPage>(entry))
            page->SetOutline(Outline);
    }
    // Attaching starts on page 1 whatever number was stored before. An empty notebook keeps its
    // number, and no page is selected.
    if (CTabbedPage* first = GetPage(1)) {
        TabActivePage = 1;
        first->Select();
    }
    return true;
}

bool CTabbedPages::Draw()
{
    CTabbedPage* active = GetPage(TabActivePage);
    // The other tabs are drawn first, so the active page's body and larger tab end up on top.
    for (CObject* entry = Pages.GetFirst(); entry; entry = entry->GetNext()) {
        CTabbedPage* page = ObjectAs<CTabbedPage>(entry);
        if (page && page != active)
            page->DrawTab();
    }
    // A described page number beyond the pages shows no page in full.
    if (active)
        active->Draw();
    NeedsRedraw = false;
    return true;
}

bool CTabbedPages::Refresh()
{
    if (CObject::Refresh()) // marked: drawn whole
        return true;
    return Pages.RefreshAll();
}

CFocusChain CTabbedPages::PageChain()
{
    CFocusChain chain(this);
    for (CObject* entry = Pages.GetFirst(); entry; entry = entry->GetNext()) {
        CTabbedPage* page = ObjectAs<CTabbedPage>(entry);
        if (page && page->IsSelected())
            chain.Add(page);
    }
    return chain;
}

CObject* CTabbedPages::HandleEvent(CEvent& event)
{
    if (PageChain().HandleTab(event))
        return this;
    // A press may select another page: the pages settle it among them.
    CFocusChain pages(this);
    pages.AddList(Pages);
    pages.NotePress(event);
    CObject* taker = Pages.DispatchEvent(event);
    pages.SettlePress();
    return taker;
}

CObject* CTabbedPages::FindByKey(const char* key)
{
    if (CObject* self = CObject::FindByKey(key))
        return self;
    return Pages.FindByKey(key);
}

bool CTabbedPages::Focus(int request)
{
    if (request == FocusLose) {
        // Every page: one deselected since it was focused included.
        CFocusChain pages(this);
        pages.AddList(Pages);
        return pages.Focus(FocusLose);
    }
    return PageChain().Focus(request);
}

void CTabbedPages::TrackPointer(int32_t x, int32_t y)
{
    // All pages cover the same box, so only the active one may answer; a hidden control could
    // otherwise change the pointer.
    if (CTabbedPage* active = GetPage(TabActivePage))
        active->TrackPointer(x, y);
}

int CTabbedPages::ReadPages(CDescFile& file)
{
    // Entries are collected in a local list and checked there, so a wrong one leaves Pages as it
    // was.
    CObjectList read;
    const int code = read.ReadFrom(file);
    for (CObject* entry = read.GetFirst(); entry; entry = entry->GetNext()) {
        if (!ObjectAs<CTabbedPage>(entry)) {
            ReportError(ErrSet, "A TabbedPageList entry is not a TabbedPage.");
            return DescFailed; // what was read goes with the list
        }
    }
    read.MoveAllTo(Pages);
    // The link back lets Select update TabActivePage even before Attach. Attach sets it again,
    // which covers pages added through GetPages.
    for (CObject* entry = Pages.GetFirst(); entry; entry = entry->GetNext())
        ObjectAs<CTabbedPage>(entry)->SetNotebook(this);
    return code;
}

int CTabbedPages::Describe(int mode, CDescFile& file)
{
    // The base lines, the page shown first, then the pages themselves.
    static constexpr CDescKey<CTabbedPages> Keys[] = {
        DescField<&CTabbedPages::TabActivePage>("TabActivePage"),
        { "TabbedPageList", [](CTabbedPages& pages, CDescFile& reader) { return pages.ReadPages(reader); },
            &DescObjectListWriter<&CTabbedPages::Pages> },
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    if (mode == DescRead || mode == DescWrite)
        return DescribeKeys(Keys, *this, mode, file, base);
    // The remaining modes concern values, which belong to the controls, so they pass through the
    // pages, hidden ones included.
    return Pages.DescribeValues(mode, file);
}
