/*
 * Shows one chosen text with a drop button, and runs a pop-up list from which the user picks
 * another. The texts are held by the pop-up's list box even while it is closed, so type-ahead,
 * text lookup and drawing all go through it. Current counts items from 1, and 0 means nothing is
 * chosen. A click on the button or an opening key leads to DropDown, which places the list and
 * stays in RunList's message loop until the list closes, then takes over the selection unless it
 * was cancelled. The mapped variant saves and loads a separate value per item instead of the shown
 * text.
 */
#include "controls/drop_box.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/window_system.h"
#include "window/event.h"
#include "window/message_loop.h"
#include "window/screen.h"

#include <algorithm>

namespace {

// The list is as high as its items and this margin, up to MaxHeight.
constexpr int32_t ListMargin = 8;

} // namespace

// ---- The pop-up list ----

CDropList::CDropList()
    : InitialItem(0)
    , Cancelled(false)
{
}

CDropList::~CDropList() = default;

bool CDropList::Draw()
{
    if (!HasWindow())
        return false;
    ListBox.Draw();
    FlushAll();
    return true;
}

// Blocks until the list has closed. True covers both a choice and a cancel, which the caller tells
// apart with WasCancelled; false means the window or its list box could not be made.
bool CDropList::RunList(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, uint32_t initial,
    int16_t scrollBarWidth)
{
    // The same list object is opened again each time, so the outcome of the previous run has to be
    // cleared first.
    InitialItem = initial;
    Cancelled = false;
    if (!OpenPopup(owner, x, y, width, height))
        return false;
    // The pop-up may have been shortened at the display's edge.
    if (!ListBox.Create(this, 0, 0, Width, Height, scrollBarWidth)) {
        // Without this the window would stay open, and DropDown, which takes an open window as a
        // list already running, would do nothing on the next try.
        Close();
        return false;
    }
    ListBox.SetShowFocus(false);
    ListBox.SetSelectedItem(initial);
    ListBox.ScrollTo(initial);
    ListBox.Focus(FocusTake);
    Draw();
    const Watch watch(this);
    // The watch is asked first, so that HasWindow is not called on a list that was deleted while a
    // message was handled.
    while (!watch.IsGone() && HasWindow())
        PumpMessage();
    return true;
}

CObject* CDropList::HandleEvent(CEvent& event)
{
    if (CObject* closed = CPopupWindow::HandleEvent(event)) {
        // The choice is cancelled.
        Cancelled = true;
        // Moving through the list has already changed its selection, so the item shown at opening
        // is put back. With 0 there was no such item.
        if (InitialItem != 0)
            ListBox.SetSelectedItem(InitialItem);
        return closed;
    }
    CObject* taker = ListBox.HandleEvent(event);
    // Keys that the list box's event handling leaves alone get a second chance here.
    if (!taker)
        taker = ListBox.HandleKey(event);
    if (!taker)
        return nullptr;
    const uint8_t action = ListBox.GetLastAction();
    // A key or pointer move that only changes the selection keeps the list open; activating an
    // item, or releasing the left button on a chosen one, ends it.
    if (action == CListBox::ActionActivated
        || (event.IsMouseUp(ButtonLeft) && action == CListBox::ActionChosen)) {
        // Closing makes HasWindow false, which ends the loop in RunList. Cancelled stays false, so
        // DropDown takes the selection.
        Close();
        return this;
    }
    if (ListBox.Refresh())
        FlushAll();
    else
        Draw();
    return this;
}

// ---- The drop box ----

CDropBox::CDropBox()
    : Current(0)
    , MaxHeight(DefaultMaxHeight)
{
    TypeName = StaticTypeName();
    Enabled = 1;
    DropButton.SetContainer(this);
    DropButton.SetFocusByClick(false); // the box takes it
}

CDropBox::~CDropBox() = default;

bool CDropBox::LayoutButton()
{
    int32_t side;
    int32_t x;
    int32_t y;
    if (Outline == FieldOutline) {
        // The square button sits inside the frame, 2 pixels in for a field and 1 otherwise. With X
        // 10, Width 100 and Height 20, a field's button has side 16 and starts at 10 + 100 - 2 -
        // 16 = 92, ending 2 pixels before the right edge at 110.
        side = int32_t(Height) - 4;
        x = int32_t(X) + Width - 2 - side;
        y = int32_t(Y) + 2;
        DropButton.SetOutline(FlatButtonOutline);
    } else {
        side = int32_t(Height) - 2;
        x = int32_t(X) + Width - 1 - side;
        y = int32_t(Y) + 1;
        DropButton.SetOutline(1);
    }
    // The glyph takes the look of the outline set before it is built.
    const bool placed = DropButton.PlaceGlyph(Owner, CButton::GlyphDown, NarrowCoordinate(x),
        NarrowCoordinate(y), NarrowCoordinate(side), NarrowCoordinate(side));
    DropButton.SetShowFocus(false);
    return placed;
}

bool CDropBox::Placed(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height)
{
    if (!Place(owner, x, y, width, height) || !LayoutButton())
        return false;
    if (Outline != FieldOutline) {
        Outline = SunkenOutline;
        if (!LayoutButton())
            return false;
    }
    // Placing starts over at the first item, or at 0 for an empty list; a caller that wants to
    // keep a choice must save it, as Attach does.
    Current = GetItemCount() > 0 ? 1 : 0;
    NeedsRedraw = true;
    return true;
}

bool CDropBox::SetItems(
    CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, const CStringList& items)
{
    return DropList.GetListBox().SetItems(&items) && Placed(owner, x, y, width, height);
}

bool CDropBox::SetItems(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height,
    const char* const* texts, uint32_t count)
{
    return DropList.GetListBox().SetExternalItems(texts, count) && Placed(owner, x, y, width, height);
}

bool CDropBox::Attach(CScreen* owner)
{
    const uint32_t current = Current;
    const uint16_t maxHeight = MaxHeight;
    CStringList copy;
    if (!DropList.GetListBox().CopyItems(copy) || !SetItems(owner, X, Y, Width, Height, copy))
        return false;
    MaxHeight = maxHeight;
    // SetCurrent refuses 0 and numbers beyond the item count, so in those cases the default set by
    // placing remains.
    SetCurrent(current);
    return true;
}

// Numbers outside 1 to the item count are ignored, not clamped, so this cannot clear the choice.
// PickItem is the clamping way in.
void CDropBox::SetCurrent(uint32_t item)
{
    if (item < 1 || item > GetItemCount() || item == Current)
        return;
    Current = item;
    NeedsRedraw = true;
}

void CDropBox::SetOutline(uint8_t outline)
{
    Outline = outline;
    // The outline decides the button's inset, size and look, so the button has to be laid out
    // again.
    LayoutButton();
    NeedsRedraw = true;
}

// ---- Drawing ----

bool CDropBox::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing
    surface->SetColor(IsEnabled() ? CurrentBevel->Highlight() : CurrentBevel->Face());
    surface->FillRect(X, Y, Width, Height);
    CObject::Draw();
    if (Current != 0) {
        // The surface keeps its font between calls, so the one in use before is put back after the
        // text.
        CFont* before = surface->CurrentFont();
        surface->SetFont(GetFont());
        surface->SetColor(CurrentBevel->Dark());
        const int32_t h = LineHeightOf(GetFont());
        // Centres the line: a height of 20 and a line height of 14 leave 3 pixels above the text.
        const int32_t top = int32_t(Y) + (int32_t(Height) - h) / 2;
        if (Outline == FieldOutline)
            surface->DrawStringClipped(X + 3, top, int32_t(Width) - 6, h, GetItemText(Current));
        else
            surface->DrawStringClipped(X + 2, top, int32_t(Width) - 4, h, GetItemText(Current));
        surface->SetFont(before);
    }
    // Drawn after the text, whose clip width reaches under the button; a long text would otherwise
    // run across it.
    DropButton.Draw();
    NeedsRedraw = false;
    return true;
}

bool CDropBox::Refresh()
{
    if (CObject::Refresh()) // marked: drawn whole
        return true;
    return DropButton.Refresh();
}

// ---- Input ----

bool CDropBox::OpensList(const CEvent& event) const
{
    // A space within a name typed ahead is part of the name.
    if (event.IsKeyDown(KeySpace))
        return !DropList.GetListBox().IsSearching();
    if (event.IsKeyDown(KeyEnter))
        return true;
    if (event.IsCharacter() || event.Type != KeyPressed)
        return false;
    const bool alt = (event.Modifier & (ModifierAlt | ModifierAltExtended)) != 0;
    // Alt+F4 is the window manager's.
    return (event.Key == KeyF4 && !alt) || (event.Key == KeyArrowDown && alt);
}

uint32_t CDropBox::ListPage() const
{
    // At least 1, because the height is divided by it.
    const int32_t line = std::max(1, LineHeightOf(GetFont()));
    // Whole lines that fit in the list without its margin. With 20 items, a line height of 16 and
    // a MaxHeight of 100, the list is 100 high and a page is (100 - 8) / 16 = 5 items.
    return uint32_t(std::max(1, (ListHeight() - ListMargin) / line));
}

// Takes a signed 64-bit number so that paging past either end can be clamped: from item 2, a page
// of 5 up gives -3, which becomes item 1.
void CDropBox::PickItem(int64_t item)
{
    const uint32_t count = GetItemCount();
    if (count == 0)
        return;
    SetCurrent(uint32_t(std::clamp<int64_t>(item, 1, count)));
}

bool CDropBox::HandleKey(const CEvent& event)
{
    if (!HasFocus || event.Device != DeviceKeyboard || event.Type != KeyPressed)
        return false;
    // Comes before the Alt test below, which would otherwise turn away Alt+Down.
    if (OpensList(event)) {
        DropDown();
        return true;
    }
    // Alt with a key is the window's (menus, the window manager).
    if (event.Modifier & (ModifierAlt | ModifierAltExtended))
        return false;
    // On the first item, or with nothing chosen, Up is not taken and goes on to the base class.
    if (event.IsKeyDown(KeyArrowUp) && Current > 1) {
        Current -= 1;
        NeedsRedraw = true;
        return true;
    }
    if (event.IsKeyDown(KeyArrowDown) && Current < GetItemCount()) {
        Current += 1;
        NeedsRedraw = true;
        return true;
    }
    if (event.IsCharacter()) {
        // The list box searches as it would open: from the shown item.
        CListBox& list = DropList.GetListBox();
        // Without this the search would start from whatever the list box had selected last, since
        // arrow keys change only Current.
        list.SetSelectedItem(Current);
        if (!list.TypeAheadKey(event.Key))
            return false;
        PickItem(list.GetSelectedItem());
        return true;
    }
    switch (event.Key) {
    case KeyHome:
        PickItem(1);
        return true;
    case KeyEnd:
        PickItem(GetItemCount());
        return true;
    case KeyPageUp:
        PickItem(int64_t(Current) - ListPage());
        return true;
    case KeyPageDown:
        PickItem(int64_t(Current) + ListPage());
        return true;
    default:
        return false;
    }
}

CObject* CDropBox::HandleEvent(CEvent& event)
{
    if (!IsEnabled())
        return nullptr;
    // A click on the box or its button gives the box the focus.
    if (event.IsMouseDown(ButtonLeft) && Contains(event.X, event.Y))
        Focus(FocusTake);
    bool handled = false;
    if (DropButton.HandleEvent(event)) {
        // Pressing the button is only taken; the list opens on the release.
        if (event.IsMouseUp(ButtonLeft))
            DropDown();
        handled = true;
    } else if (event.IsMouseUp(ButtonLeft) && Contains(event.X, event.Y)) {
        // A release on the box beside its button is taken, but does not open the list.
        handled = true;
    } else {
        handled = HandleKey(event);
    }
    return handled ? this : CObject::HandleEvent(event);
}

int32_t CDropBox::ListHeight() const
{
    // Computed in 64 bits, because line height times item count can exceed 32 bits; the cap is
    // applied before narrowing.
    const int64_t fitting = int64_t(LineHeightOf(GetFont())) * GetItemCount() + ListMargin;
    return int32_t(std::min<int64_t>(MaxHeight, fitting));
}

PixelRect CDropBox::ListPlacement() const
{
    PixelRect list { 0, 0, Width, ListHeight() };
    CScreen* screen = GetScreen();
    if (!screen)
        return list;
    // Where the box lies on the screen: the window's client origin, then
    // the box in that client area.
    PixelRect window { 0, 0, 0, 0 };
    GetWindowBox(screen->Handle(), window);
    int32_t originX = 0;
    int32_t originY = 0;
    ScreenOrigin(originX, originY);
    const int32_t boxX = window.x + originX + X;
    const int32_t boxY = window.y + originY + Y;
    list.x = boxX;
    list.y = boxY + Height;
    const PixelRect display = GetDisplayBounds(screen->Handle());
    const int32_t displayBottom = display.y + display.h;
    // Opens upwards only when the list would pass the bottom and fits above. On a display 1080
    // high, a box at 1000 with height 20 and a list of 100 would end at 1120, so the list goes to
    // 900. If neither side fits, it stays below.
    if (int64_t(list.y) + list.h > displayBottom && boxY - list.h >= display.y)
        list.y = boxY - list.h;
    const int32_t displayRight = display.x + display.w;
    // Moves the list left until it ends at the display's right edge, but not beyond the left edge.
    if (int64_t(list.x) + list.w > displayRight)
        list.x = std::max(display.x, displayRight - list.w);
    return list;
}

bool CDropBox::DropDown()
{
    // The box can get further events while RunList pumps messages, so a second request finds the
    // list already open.
    if (DropList.HasWindow())
        return true;
    CScreen* screen = GetScreen();
    if (!screen)
        return false;
    if (Outline == FieldOutline)
        DropList.GetListBox().SetOutline(FlatButtonOutline);
    const PixelRect list = ListPlacement();
    if (!DropList.RunList(screen, NarrowCoordinate(list.x), NarrowCoordinate(list.y),
            NarrowCoordinate(list.w), NarrowCoordinate(list.h), Current, DropButton.GetWidth()))
        return false;
    if (!DropList.WasCancelled())
        Current = DropList.GetListBox().GetSelectedItem();
    NeedsRedraw = true;
    return true;
}

// ---- Description ----

int CDropBox::ReadItems(CDescFile& file)
{
    // Current is left alone, so "DropSelected" may stand before or after "DropList".
    CStringList items;
    const int result = ReadDescValue(file, items);
    if (result == DescFailed || !DropList.GetListBox().SetItems(&items))
        return DescFailed;
    return result;
}

int CDropBox::WriteItems(CDescFile& file, const char* keyword) const
{
    CStringList items;
    if (!DropList.GetListBox().CopyItems(items)) {
        ReportError(ErrSet, "Insufficient memory in CDropBox.");
        return DescFailed;
    }
    return WriteDescValue(file, keyword, items);
}

int CDropBox::DescribeValue(int mode, CDescFile& file)
{
    if (mode == DescWriteValue) {
        if (Key.GetLength() == 0)
            return DescDone;
        // The value is the item's text, not its number, so it still finds its item when the list
        // has been reordered.
        return file.WriteString(GetKey(), GetItemText(Current));
    }
    if (!IsOwnValueLine(file))
        return DescNotMine;
    CString text;
    const int result = ReadDescValue(file, text);
    if (result != DescFailed) {
        Current = DropList.GetListBox().FindItem(text.GetText());
        NeedsRedraw = true;
    }
    return result;
}

int CDropBox::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CDropBox> Keys[] = {
        DescField<&CDropBox::Current>("DropSelected"),
        DescField<&CDropBox::MaxHeight>("DropMaxHeight"),
        { "DropList", [](CDropBox& box, CDescFile& reader) { return box.ReadItems(reader); },
            [](CDropBox& box, CDescFile& writer, const char* keyword) {
                return box.WriteItems(writer, keyword);
            } },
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

// ---- The mapped drop box ----

CMappedDropBox::CMappedDropBox() { TypeName = StaticTypeName(); }

CMappedDropBox::~CMappedDropBox() = default;

int CMappedDropBox::Describe(int mode, CDescFile& file)
{
    // MapValues runs parallel to the items but counts from 0: item 1 has the value at index 0.
    static constexpr CDescKey<CMappedDropBox> Keys[] = {
        DescField<&CMappedDropBox::MapValues>("MapValues"),
    };
    const auto base = [&](int baseMode) { return CDropBox::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescWriteValue: {
        if (Key.GetLength() == 0)
            return DescDone;
        // Nothing chosen is the empty text, as for a plain drop box.
        const char* value = Current != 0 ? MapValues.GetAt(Current - 1) : nullptr;
        // An item without a mapped value is written as empty text too.
        return file.WriteString(GetKey(), value ? value : "");
    }
    case DescReadValue: {
        if (!IsOwnValueLine(file))
            return DescNotMine;
        CString text;
        const int result = ReadDescValue(file, text);
        if (result != DescFailed) {
            const uint32_t index = MapValues.Find(text.GetText());
            // A value found at index 2 selects item 3; an unknown value leaves nothing chosen.
            Current = index == CStringList::End ? 0 : index + 1;
            NeedsRedraw = true;
        }
        return result;
    }
    default:
        return DescDone;
    }
}
