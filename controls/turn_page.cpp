#include "controls/turn_page.h"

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
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr const char* NextTitle = "Next";
// ShowPage compares the title of Next with this text to learn whether the button already stands
// for the last page.
constexpr const char* FinishTitle = "Finish";
constexpr const char* PreviousTitle = "Previous";
constexpr const char* CancelTitle = "Cancel";

// The buttons' widths are at most this.
constexpr int32_t MaxButtonWidth = 80;
// Margins along the row of buttons: left of Previous, between Previous and
// Next, two between Next and Cancel and two right of Cancel.
constexpr int32_t ButtonMargins = 6;
constexpr int16_t DividerHeight = 3;

// Holds a computed position at the nearest end of the 16-bit range: 40000 becomes 32767, where a
// bare cast would wrap to -25536.
int16_t ToCoordinate(int32_t value)
{
    return int16_t(
        std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

bool Released(const CButton& button) { return button.GetLastAction() == CButton::ActionReleased; }

} // namespace

CTurnPage::CTurnPage()
{
    TypeName = StaticTypeName();
    // The shown page's controls shape the pointer through the control.
    HasCursor = true;
}

CTurnPage::~CTurnPage()
{
    // The buttons and the groove are members: the list only links them.
    OwnControls.RemoveAll();
    delete[] PageLists;
}

CObjectList* CTurnPage::GetPage(uint32_t number) const
{
    // Current() relies on this check: CurrentPage is 0 before there are pages, and can lie past
    // the end after the page lists are read or the count is cut to 0.
    if (number == 0 || number > PageCount)
        return nullptr;
    return &PageLists[number - 1];
}

// ---- Pages ----

bool CTurnPage::SetPageCount(uint32_t count)
{
    if (count > MaxPages) {
        ReportError(ErrSet, "Too many pages in CTurnPage.");
        return false;
    }
    CObjectList* lists = nullptr;
    if (count != 0) {
        // The new set is allocated while the old one is still whole, so running out of memory
        // leaves the pages as they were.
        lists = new (std::nothrow) CObjectList[count];
        if (!lists) {
            ReportError(ErrSet, "Insufficient memory in CTurnPage.");
            return false;
        }
    }
    // Going from 5 pages to 3 moves the lists of pages 1 to 3 across; pages 4 and 5 stay in the
    // old set and go with it.
    const uint32_t kept = std::min(count, PageCount);
    for (uint32_t i = 0; i < kept; ++i)
        PageLists[i].MoveAllTo(lists[i]);
    delete[] PageLists; // with the controls of the pages above the new count
    PageLists = lists;
    PageCount = count;
    // Page 4 of 5 becomes page 3 when the count drops to 3. With a count of 0, ShowPage refuses
    // and Current() answers null.
    ShowPage(CurrentPage == 0 ? 1 : std::min(count, CurrentPage));
    return true;
}

void CTurnPage::ShowPage(uint32_t number)
{
    if (number == 0 || number > PageCount)
        return;
    if (number != CurrentPage)
        NeedsRedraw = true;
    const bool focused = HasFocus;
    if (CObjectList* page = Current())
        page->UnfocusAll();
    OwnControls.UnfocusAll();
    CurrentPage = number;
    // The buttons follow the page shown, whatever page was shown before (the
    // page count may have changed under it). A label of the application's
    // own on Next stays until the last page needs "Finish".
    PrevButton.SetEnabled(number > 1);
    const bool last = number == PageCount;
    const bool saysFinish = std::strcmp(NextButton.GetTitle(), FinishTitle) == 0;
    if (last && !saysFinish)
        NextButton.SetTitle(FinishTitle);
    else if (!last && saysFinish)
        NextButton.SetTitle(NextTitle);
    // The focus follows the page turned by the user; a page shown while
    // another control has the focus takes nothing from it.
    if (focused)
        Focus(FocusForward);
    else
        HoldFocus(false);
}

// ---- Placing ----

bool CTurnPage::Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height)
{
    const int32_t m = Margin;
    // The three buttons share what the margins leave (two between Next and
    // Cancel and on the right, one elsewhere), so that Previous keeps a
    // margin from the control's left edge and never reaches over its frame.
    const int32_t buttonWidth = std::clamp((int32_t(width) - ButtonMargins * m) / 3, 0, MaxButtonWidth);
    const int32_t buttonY = int32_t(y) + height - ButtonHeight - m;
    const int32_t cancelX = int32_t(x) + width - buttonWidth - 2 * m;
    const int32_t nextX = cancelX - buttonWidth - 2 * m;
    const int32_t previousX = nextX - buttonWidth - m;
    const int16_t bw = ToCoordinate(buttonWidth);
    const int16_t by = ToCoordinate(buttonY);
    const int16_t bh = ToCoordinate(ButtonHeight);

    bool placed = Place(owner, x, y, width, height);
    placed = NextButton.Place(owner, NextTitle, ToCoordinate(nextX), by, bw, bh) && placed;
    placed = PrevButton.Place(owner, PreviousTitle, ToCoordinate(previousX), by, bw, bh) && placed;
    placed = CancelButton.Place(owner, CancelTitle, ToCoordinate(cancelX), by, bw, bh) && placed;
    placed = Divider.Place(owner, "", ToCoordinate(int32_t(x) + 2 * m), ToCoordinate(buttonY - m),
                 ToCoordinate(int32_t(width) - 4 * m), DividerHeight)
        && placed;
    if (!placed)
        return false;

    OwnControls.RemoveAll();
    OwnControls.Insert(&PrevButton, CObjectList::AtEnd);
    OwnControls.Insert(&NextButton, CObjectList::AtEnd);
    OwnControls.Insert(&CancelButton, CObjectList::AtEnd);
    OwnControls.Insert(&Divider, CObjectList::AtEnd);
    ShowPage(1);
    return true;
}

void CTurnPage::SetPartsOutline(uint8_t style)
{
    Outline = style;
    NeedsRedraw = true;
    PrevButton.SetOutline(style);
    NextButton.SetOutline(style);
    CancelButton.SetOutline(style);
}

bool CTurnPage::Attach(CScreen* owner)
{
    if (!Create(owner, X, Y, Width, Height))
        return false;
    SetPartsOutline(Outline);
    // The controls of every page are attached here, not just those of page 1, so ShowPage has
    // nothing to attach later. A failure stops at once and leaves the controls before it attached.
    for (uint32_t i = 0; i < PageCount; ++i) {
        for (CObject* child = PageLists[i].GetFirst(); child; child = child->GetNext()) {
            if (!child->Attach(owner))
                return false;
        }
    }
    // Create showed page 1 before its controls were attached. Showing it again repeats the focus
    // step now that they are.
    ShowPage(1);
    return true;
}

// ---- Drawing ----

bool CTurnPage::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing
    // The fill wipes out the page shown before, as all pages use the same box. It has to come
    // before the base drawing and the parts, which it would otherwise cover.
    surface->SetColor(CurrentBevel->Face());
    surface->FillRect(X, Y, Width, Height);
    CObject::Draw();
    DrawCounter(*surface);
    OwnControls.DrawAll();
    if (CObjectList* page = Current())
        page->DrawAll();
    // Drops the mark set by ShowPage or SetPartsOutline, now that the whole control has been
    // drawn.
    NeedsRedraw = false;
    return true;
}

void CTurnPage::GetCounterText(char (&text)[CounterSize]) const
{
    // The longest count allowed, as in "1000 of 1000", takes 12 characters, well inside
    // CounterSize.
    std::snprintf(text, CounterSize, "%ld of %ld", long(CurrentPage), long(PageCount));
}

// "n of m" in the top right corner, inside the margin.
void CTurnPage::DrawCounter(CSurface& surface) const
{
    char counter[CounterSize];
    GetCounterText(counter);
    const bool ownFont = Font != nullptr;
    if (ownFont)
        surface.SetFont(Font);
    // Fetched after the control's own font is set, so the width is measured in the font that draws
    // the text. With the right edge at 310 and a text 40 wide, drawing starts at 270.
    const CFont* font = surface.CurrentFont();
    const int32_t right = int32_t(X) + Width - Margin;
    surface.SetColor(CurrentBevel->Dark());
    surface.DrawString(right - font->StringWidth(counter), int32_t(Y) + Margin, counter);
    if (ownFont)
        surface.SetFont(nullptr);
}

bool CTurnPage::Refresh()
{
    if (CObject::Refresh()) // marked: drawn whole
        return true;
    // Refresh is called before the || each time, so one button having drawn does not keep the
    // others or the page from refreshing.
    bool drew = PrevButton.Refresh();
    drew = NextButton.Refresh() || drew;
    drew = CancelButton.Refresh() || drew;
    if (CObjectList* page = Current())
        drew = page->RefreshAll() || drew;
    return drew;
}

// ---- Input ----

CFocusChain CTurnPage::PartChain()
{
    CFocusChain chain(this);
    if (CObjectList* page = Current())
        chain.AddList(*page);
    chain.AddList(OwnControls);
    return chain;
}

CObject* CTurnPage::HandleEvent(CEvent& event)
{
    LastAction = ActionNone;
    CFocusChain parts = PartChain();
    if (parts.HandleTab(event))
        return this;
    parts.NotePress(event);
    CObject* result = HandleParts(event);
    parts.SettlePress();
    return result;
}

CObject* CTurnPage::HandleParts(CEvent& event)
{
    // The buttons: a release turns the page or ends the sequence.
    CObject* result = nullptr;
    if (NextButton.HandleEvent(event)) {
        if (Released(NextButton)) {
            if (CurrentPage < PageCount) {
                LastAction = ActionNext;
                ShowPage(CurrentPage + 1);
            } else {
                LastAction = ActionFinish;
            }
            return this;
        }
        result = this;
    }
    if (PrevButton.HandleEvent(event)) {
        if (Released(PrevButton)) {
            LastAction = ActionPrevious;
            if (CurrentPage > 1)
                ShowPage(CurrentPage - 1);
            return this;
        }
        result = this;
    }
    if (CancelButton.HandleEvent(event)) {
        if (Released(CancelButton)) {
            LastAction = ActionCancel;
            return this;
        }
        result = this;
    }

    // The shown page's controls.
    if (CObjectList* page = Current()) {
        if (CObject* taker = page->DispatchEvent(event))
            result = taker;
    }
    return result;
}

bool CTurnPage::Focus(int request) { return PartChain().Focus(request); }

void CTurnPage::TrackPointer(int32_t x, int32_t y)
{
    CObjectList* page = Current();
    if (page && Contains(x, y))
        page->TrackPointer(Owner, x, y);
}

CObject* CTurnPage::FindByKey(const char* key)
{
    if (CObject* self = CObject::FindByKey(key))
        return self;
    // Pages that are not shown are searched as well. If a key occurs twice, the lowest page wins.
    for (uint32_t i = 0; i < PageCount; ++i) {
        if (CObject* found = PageLists[i].FindByKey(key))
            return found;
    }
    return nullptr;
}

// ---- Description ----

int CTurnPage::ReadNumberOfPages(CDescFile& file)
{
    uint32_t count = 0;
    const int code = file.ReadULong(count);
    // A count above MaxPages fails the read. On a new control an accepted count makes page 1
    // current, ready for the first list.
    if (code == DescFailed || !SetPageCount(count))
        return DescFailed;
    return code;
}

// Each list fills the current page and moves on to the next one.
int CTurnPage::ReadPageObjects(CDescFile& file)
{
    CObjectList* page = Current();
    if (!page) {
        ReportError(ErrSet, "TurnPageObjects without a page: NumTurnPages comes first.");
        return DescFailed;
    }
    const int code = page->ReadFrom(file);
    // With 3 pages, the lists read move CurrentPage from 1 to 4. Page 4 does not exist, so a
    // fourth list is refused above, and the number stays there until a page is shown again.
    ++CurrentPage;
    return code;
}

int CTurnPage::WritePages(const char* keyword, CDescFile& file)
{
    // Empty pages are not skipped: reading matches lists to pages by order alone, so a gap would
    // shift every later page.
    for (uint32_t i = 0; i < PageCount; ++i) {
        if (!PageLists[i].WriteTo(keyword, file))
            return DescFailed;
    }
    return DescDone;
}

// Attaching gives the buttons their standard titles again.
int CTurnPage::ReadButtonLabel(CButton& button, CDescFile& file)
{
    CString label;
    const int code = file.ReadString(label);
    // Without a surface the label is read, so the file moves on, but it is not applied.
    if (code != DescFailed && GetSurface())
        button.SetTitle(label.GetText());
    return code;
}

int CTurnPage::Describe(int mode, CDescFile& file)
{
    // The base lines, the number of pages, then each page's controls.
    static constexpr CDescKey<CTurnPage> Keys[] = {
        { "NumTurnPages", [](CTurnPage& turn, CDescFile& reader) { return turn.ReadNumberOfPages(reader); },
            [](CTurnPage& turn, CDescFile& writer, const char* keyword) {
                return writer.WriteULong(keyword, turn.PageCount);
            } },
        { "TurnPageObjects", [](CTurnPage& turn, CDescFile& reader) { return turn.ReadPageObjects(reader); },
            [](CTurnPage& turn, CDescFile& writer, const char* keyword) {
                return turn.WritePages(keyword, writer);
            } },
        { "TurnNextLabel",
            [](CTurnPage& turn, CDescFile& reader) { return turn.ReadButtonLabel(turn.NextButton, reader); },
            nullptr },
        { "TurnPrevLabel",
            [](CTurnPage& turn, CDescFile& reader) { return turn.ReadButtonLabel(turn.PrevButton, reader); },
            nullptr },
    };
    // Hands the lines of the base class to DescribeKeys as a callback working on the same file.
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescWriteValue:
        for (uint32_t i = 0; i < PageCount; ++i) {
            if (PageLists[i].WriteValues(file) == DescFailed)
                return DescFailed;
        }
        return DescDone;
    case DescReadValue:
        // The pages are offered the value line in turn. The first answer other than DescNotMine, a
        // failure included, ends the search.
        for (uint32_t i = 0; i < PageCount; ++i) {
            const int code = PageLists[i].ReadValue(file);
            if (code != DescNotMine)
                return code;
        }
        return DescNotMine;
    default:
        return DescDone;
    }
}
