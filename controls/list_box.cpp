/*
 * Shows a scrolling list of texts and lets the user choose one by mouse, arrow keys or typed
 * letters. The texts come either from the owned Items or from an external array, and GetItemCount
 * and GetItemText hide which. Items are numbered from 1, with 0 for no choice, while the scroll
 * position counts from 0, so position p has item p + 1 in its top row. HandleEvent resets
 * LastAction and the handlers it calls set it again, so the owner has to read it before the next
 * event. Changes to the items or the page size must be followed by UpdateScrollRange.
 */
#include "controls/list_box.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/report_error.h"
#include "foundation/utf8.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/window_system.h"
#include "window/event.h"
#include "window/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Typed letters add to the search for this long after the last one; the
// next letter then starts a new search.
constexpr uint64_t TypeAheadPauseMs = 1000;

// Whether the text ends in the first bytes of a character whose rest is
// still to come: each byte of a typed character arrives as its own event.
bool EndsInPartialCharacter(const char* text, std::size_t length)
{
    // Steps back over at most three continuation bytes to the lead byte and compares the length it
    // announces with the bytes present. For a two-byte character the first byte alone gives 2 > 1,
    // still partial, and with the second 2 > 2 fails, complete.
    std::size_t start = length;
    while (start > 0 && length - start < 3 && (uint8_t(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return false;
    const std::size_t lead = start - 1;
    return Utf8SequenceLength(uint8_t(text[lead])) > length - lead;
}

// The outline drawn as a field's double sunken edge; every other outline
// gets the plain sunken edge.
constexpr uint8_t FieldOutline = 5;
constexpr uint16_t FieldEdgeStyle = 6;
// Items start inside the 2-pixel edge.
constexpr int32_t Inset = 2;

// Letters compared without case on unsigned byte values: only ASCII letters
// fold, so the bytes of other UTF-8 characters compare exactly.
unsigned char Folded(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// An empty prefix matches every text, so an empty search finds the first item. The test for the
// end of the text keeps a prefix longer than the text from reading past it.
bool BeginsWithFolded(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (*text == '\0' || Folded(*text) != Folded(*prefix))
            return false;
    }
    return true;
}

// Bytes that type ahead: printable ASCII and the bytes of other UTF-8
// characters (which arrive one character event per byte).
bool TypesAhead(uint8_t key) { return (key >= 32 && key <= 126) || key >= 128; }

} // namespace

CListBox::CListBox()
{
    TypeName = StaticTypeName();
    ExternalItems = nullptr;
    ExternalCount = 0;
    ResetChoice();
    ScrollBar.SetContainer(this);
}

CListBox::~CListBox() = default;

// Leaves the items, the scroll position and the outline alone; it clears only the choice, the
// mouse state and the search.
void CListBox::ResetChoice()
{
    SelectedItem = 0;
    LastAction = ActionNone;
    ListMode = Selectable;
    ClickX = 0;
    ClickY = 0;
    ClickPending = 0;
    ButtonHeld = 0;
    SearchText.Clear();
}

// ---- Placing ----

int32_t CListBox::RowHeight() const { return LineHeightOf(GetFont()); }

bool CListBox::PlaceParts(
    CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t scrollBarWidth)
{
    if (!Place(owner, x, y, width, height))
        return false;
    if (!ScrollBar.Create(
            owner, NarrowCoordinate(x + width - scrollBarWidth), y, scrollBarWidth, height, true))
        return false;
    // Checked before the page size is worked out, since RowHeight is taken from the font.
    if (!GetFont()) {
        ReportError(ErrSet, "CListBox has no font.");
        return false;
    }
    // Counts whole rows inside the edge, the 4 being the 2-pixel inset at top and bottom. A height
    // of 100 with 12-pixel rows gives 96 / 12 = 8.
    const int32_t page = (int32_t(height) - 4) / RowHeight();
    ScrollBar.SetPartial(page > 0 ? uint32_t(page) : 0);
    return true;
}

// Keeps the items and the choice the box already has, while the two overloads below replace both.
bool CListBox::Create(
    CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t scrollBarWidth)
{
    if (!PlaceParts(owner, x, y, width, height, scrollBarWidth))
        return false;
    // The range depends on the page size, which PlaceParts has just set.
    UpdateScrollRange();
    return true;
}

bool CListBox::Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height,
    int16_t scrollBarWidth, const CStringList& items)
{
    ResetChoice();
    ExternalItems = nullptr;
    ExternalCount = 0;
    return PlaceParts(owner, x, y, width, height, scrollBarWidth) && SetItems(&items);
}

// Ends in SetExternalItems, so the array is used in place and has to outlive its use by the box.
bool CListBox::Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height,
    int16_t scrollBarWidth, const char* const* texts, uint32_t count)
{
    ResetChoice();
    ExternalItems = nullptr;
    ExternalCount = 0;
    return PlaceParts(owner, x, y, width, height, scrollBarWidth) && SetExternalItems(texts, count);
}

// Creates the box again from what it holds. Create resets the choice and the mode, so these are
// saved first and put back afterwards. The items pass through a copy, so a box that showed an
// external array owns its texts from then on.
bool CListBox::Attach(CScreen* owner)
{
    const int32_t mode = ListMode;
    const uint32_t selected = SelectedItem;
    const uint8_t outline = Outline;
    CStringList copy;
    if (!CopyItems(copy))
        return false;
    // A bar without a width gets the default one.
    const int16_t width = ScrollBar.GetWidth() != 0 ? ScrollBar.GetWidth() : DefaultScrollBarWidth;
    if (!Create(owner, X, Y, Width, Height, width, copy))
        return false;
    SelectedItem = selected;
    ListMode = mode;
    SetOutline(outline);
    return true;
}

void CListBox::SetOutline(uint8_t outline)
{
    Outline = outline;
    ScrollBar.SetOutline(outline);
    NeedsRedraw = true;
}

// ---- Items ----

void CListBox::UpdateScrollRange()
{
    // The last position is the one that fills the page with the final items. With 20 items and a
    // page of 8 the total is 12, and position 12 shows items 13 to 20.
    const uint32_t page = GetPageSize();
    const uint32_t count = GetItemCount();
    ScrollBar.SetTotal(count <= page ? 0 : count - page);
}

// Null empties the list. The range is updated and a redraw requested even when the copy fails, and
// the result then tells the caller.
bool CListBox::SetItems(const CStringList* items)
{
    ExternalItems = nullptr;
    ExternalCount = 0;
    bool copied = true;
    if (items)
        copied = Items.Assign(*items);
    else
        Items.Clear();
    UpdateScrollRange();
    NeedsRedraw = true;
    return copied;
}

// The scroll range follows the array too: without it a list shown from an
// array could never scroll to its later items.
bool CListBox::SetExternalItems(const char* const* texts, uint32_t count)
{
    Items.Clear();
    // Only the pointer is kept: the array and its strings must stay valid while the box shows
    // them. A null array counts as an empty list.
    ExternalItems = texts;
    ExternalCount = texts ? count : 0;
    UpdateScrollRange();
    NeedsRedraw = true;
    return true;
}

uint32_t CListBox::GetItemCount() const { return ExternalItems ? ExternalCount : Items.GetCount(); }

// Does not return null: item 0, a number past the end and a null entry in an external array all
// give the empty string.
const char* CListBox::GetItemText(uint32_t item) const
{
    if (item == 0 || item > GetItemCount())
        return "";
    const char* text = ExternalItems ? ExternalItems[item - 1] : Items.GetAt(item - 1);
    return text ? text : "";
}

// Compares exactly, case included, unlike FindPrefix. The first of several equal texts wins, 0
// means no match, and null is looked up as an empty text.
uint32_t CListBox::FindItem(const char* text) const
{
    const char* wanted = text ? text : "";
    const uint32_t count = GetItemCount();
    for (uint32_t item = 1; item <= count; ++item) {
        if (std::strcmp(GetItemText(item), wanted) == 0)
            return item;
    }
    return 0;
}

bool CListBox::CopyItems(CStringList& list) const
{
    if (!ExternalItems)
        return list.Assign(Items);
    // Collected in a local list first, so that running out of memory halfway leaves the caller's
    // list untouched.
    CStringList copy;
    for (uint32_t item = 1; item <= ExternalCount; ++item) {
        if (!copy.Append(GetItemText(item)))
            return false;
    }
    return list.Assign(copy);
}

// Changes the choice without scrolling to it, so callers that need the item in view scroll as
// well. A number past the end becomes the last item, which in an empty list is 0, no choice.
void CListBox::SetSelectedItem(uint32_t item)
{
    if (item == 0)
        item = 1;
    else if (item > GetItemCount())
        item = GetItemCount();
    if (item == SelectedItem)
        return;
    SelectedItem = item;
    NeedsRedraw = true;
}

// Item 0 (no choice yet) scrolls to the top like item 1.
void CListBox::ScrollTo(uint32_t item)
{
    ScrollBar.SetValue(item > 0 ? item - 1 : 0);
    NeedsRedraw = true;
}

void CListBox::ScrollBy(int64_t rows)
{
    // Worked out in signed 64 bits so that stepping above the top does not wrap: position 3 and -8
    // rows give -5, clamped to 0.
    const int64_t to = std::clamp<int64_t>(int64_t(GetScrollPosition()) + rows, 0, ScrollBar.GetTotal());
    if (uint32_t(to) == GetScrollPosition())
        return;
    ScrollBar.SetValue(uint32_t(to));
    NeedsRedraw = true;
}

// With Y = 10 and 12-pixel rows, y = 40 is 28 pixels below the inset, row 2, which at scroll
// position 5 is item 8. The result can lie past the last item, so callers either compare it with
// the count or leave it to SetSelectedItem.
uint32_t CListBox::ItemAt(int32_t y) const
{
    const int64_t row = (int64_t(y) - Y - Inset) / RowHeight();
    const int64_t item = int64_t(GetScrollPosition()) + row + 1;
    return item < 1 ? 1 : uint32_t(std::min<int64_t>(item, UINT32_MAX));
}

// Searches from the top, whatever the current item is, and brings the first match to the top of
// the view. Without a match nothing changes, LastAction included.
bool CListBox::FindPrefix(const char* text)
{
    const uint32_t count = GetItemCount();
    for (uint32_t item = 1; item <= count; ++item) {
        if (BeginsWithFolded(GetItemText(item), text)) {
            SetSelectedItem(item);
            ScrollTo(item);
            LastAction = ActionChosen;
            return true;
        }
    }
    return false;
}

// ---- Drawing ----

void CListBox::DrawFrame(CSurface& surface, int32_t width) const
{
    if (Outline == FieldOutline)
        CurrentBevel->DrawOutline(surface, FieldEdgeStyle, X, Y, width, Height);
    else
        CurrentBevel->DrawSunken(surface, X, Y, width, Height);
}

void CListBox::DrawItems(CSurface& surface, int32_t width)
{
    const int32_t h = RowHeight();
    const uint32_t page = GetPageSize();
    const uint32_t first = GetScrollPosition();
    const uint32_t count = GetItemCount();
    surface.SetColor(CurrentBevel->Dark());
    // The sum is taken in 64 bits so that a large scroll position cannot wrap. The loop ends at
    // the page or at the last item, whichever comes first.
    for (uint32_t i = 0; i < page && uint64_t(first) + i < count; ++i) {
        const uint32_t item = first + i + 1;
        const int32_t top = Y + Inset + int32_t(i) * h;
        const char* text = GetItemText(item);
        if (item != SelectedItem) {
            surface.DrawStringClipped(X + Inset, top, width - Inset, h, text);
            continue;
        }
        // Relies on the dark colour being current: the bar is filled with it and the text drawn in
        // the highlight colour. Dark is then set again for the rows that follow.
        surface.FillRect(X + 1, top, width - 2, h);
        surface.SetColor(CurrentBevel->Highlight());
        surface.DrawStringClipped(X + Inset, top, width - Inset, h, text);
        surface.SetColor(CurrentBevel->Dark());
    }
}

bool CListBox::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing
    surface->SetColor(CurrentBevel->Highlight());
    surface->FillRect(X, Y, Width, Height);
    int32_t width = Width;
    if (IsScrollBarShown()) {
        ScrollBar.Draw();
        // The frame and the rows stop where the bar begins; without a bar they use the whole
        // width.
        width -= ScrollBar.GetWidth();
    }
    DrawFrame(*surface, width);

    // The surface may be shared with other objects, so the font found on it is put back after the
    // rows are drawn.
    CFont* before = surface->CurrentFont();
    surface->SetFont(GetFont());
    DrawItems(*surface, width);
    surface->SetFont(before);

    DrawFocusFrame(*surface);
    NeedsRedraw = false;
    return true;
}

// ---- Pointer ----

void CListBox::MovePointer(int32_t x, int32_t y) const
{
    CScreen* screen = GetScreen();
    if (!screen)
        return;
    int32_t originX = 0;
    int32_t originY = 0;
    // Pointer positions in the box are relative to its surface's origin, which is added here to
    // get screen coordinates.
    ScreenOrigin(originX, originY);
    screen->MovePointer(originX + x, originY + y);
}

CObject* CListBox::HandlePress(CEvent& event)
{
    const uint32_t item = ItemAt(event.Y);
    // The empty space below the items chooses nothing.
    if (item > GetItemCount()) {
        // ButtonHeld stays as it was, so a press here starts no drag. Dropping the pending click
        // keeps the next press on the current item from counting as the second of a pair.
        ClickPending = 0;
        LastAction = ActionNone;
        Focus(FocusTake);
        event.Claimed = 1;
        return this;
    }
    // A second press on the current item activates it, provided the pointer has not strayed since
    // the first. There is no time limit: only movement beyond ClickSlop or a press below the items
    // ends the wait.
    if (item == SelectedItem && ClickPending) {
        LastAction = ActionActivated;
    } else {
        // A choice made by mouse ends the typed search, so the next letter starts a new one.
        SearchText.Clear();
        LastAction = ActionChosen;
        ClickPending = 1;
        ClickX = uint16_t(event.X);
        ClickY = uint16_t(event.Y);
    }
    SetSelectedItem(item);
    // Makes HandleEvent treat the moves that follow as a drag, until the release.
    ButtonHeld = 1;
    NeedsRedraw = true;
    Focus(FocusTake);
    event.Claimed = 1;
    return this;
}

CObject* CListBox::HandleDrag(CEvent& event)
{
    if (Contains(event.X, event.Y)) {
        const uint32_t item = ItemAt(event.Y);
        if (item != SelectedItem)
            SetSelectedItem(item);
        return this;
    }
    // Beside the box a drag does nothing; only leaving it above or below scrolls.
    if (event.X < X || event.X >= int32_t(X) + Width)
        return nullptr;
    const int32_t bottom = int32_t(Y) + Height - 1;
    if (event.Y < Y && GetScrollPosition() > 0) {
        ScrollBy(-1);
        SetSelectedItem(GetScrollPosition() + 1);
        // Puts the pointer back on the edge, so each further move out of the box scrolls one more
        // row.
        MovePointer(event.X, Y);
        return this;
    }
    if (event.Y > bottom && GetScrollPosition() < ScrollBar.GetTotal()) {
        ScrollBy(1);
        SetSelectedItem(ItemAt(bottom));
        MovePointer(event.X, bottom);
        return this;
    }
    return nullptr;
}

CObject* CListBox::HandleEvent(CEvent& event)
{
    LastAction = ActionNone;
    // The wheel over the list scrolls its rows; the current item stays.
    if (event.Device == DeviceMouse && event.Type == PointerWheel) {
        // Null also when the event is claimed, the pointer is elsewhere or no bar is shown, so
        // that a container can use the wheel itself.
        if (event.Claimed || !Contains(event.X, event.Y) || !IsScrollBarShown()
            || !ScrollBar.HandleWheel(event))
            return nullptr;
        event.Claimed = 1;
        NeedsRedraw = true;
        return this;
    }
    // The bar hears events only while it is shown: where it is not drawn
    // the items reach the right edge.
    if (IsScrollBarShown() && ScrollBar.HandleEvent(event)) {
        NeedsRedraw = true;
        return this;
    }
    if (event.Device == DeviceMouse && event.Type == PointerMove && ClickPending) {
        // Adds the horizontal and vertical distance from the press: 2 pixels right and 3 down
        // count as 5.
        const int32_t moved = std::abs(int32_t(ClickX) - event.X) + std::abs(int32_t(ClickY) - event.Y);
        if (moved > ClickSlop)
            ClickPending = 0;
    }
    if (event.IsMouseDown(ButtonLeft) && Contains(event.X, event.Y) && ListMode != ScrollOnly)
        return HandlePress(event);
    if (ButtonHeld && event.Device == DeviceMouse && event.Type == PointerMove) {
        // A drag that HandleDrag does not take falls through to the checks below.
        if (CObject* taker = HandleDrag(event))
            return taker;
    }
    // Taken wherever the pointer is, since the press that set ButtonHeld was made in the box.
    if (ButtonHeld && event.Device == DeviceMouse && event.Type == PointerUp) {
        ButtonHeld = 0;
        LastAction = ActionChosen;
        return this;
    }
    if (HasFocus)
        return HandleKey(event);
    return CObject::HandleEvent(event);
}

// ---- Keys ----

void CListBox::ChooseFirst()
{
    SetSelectedItem(1);
    ScrollTo(1);
}

// Has to run before the search text is changed, because it decides whether the new key continues
// the old search. It also restarts the pause from now.
void CListBox::ForgetPausedSearch()
{
    const uint64_t now = CurrentMilliseconds();
    if (now - LastTypedAt > TypeAheadPauseMs)
        SearchText.Clear();
    LastTypedAt = now;
}

void CListBox::TypeAhead(char c)
{
    ForgetPausedSearch();
    const char typed[2] = { c, '\0' };
    // An unfinished character stays in the search text and is looked up once its last byte has
    // arrived.
    if (!SearchText.Append(typed) || EndsInPartialCharacter(SearchText.GetText(), SearchText.GetLength()))
        return;
    // A character that matches nothing leaves the current item, and the
    // search as it was before it.
    if (!FindPrefix(SearchText.GetText()))
        EraseSearchCharacter();
}

bool CListBox::IsSearching() const
{
    // Uses the same limit as ForgetPausedSearch, so the text counts as a live search exactly as
    // long as another letter would extend it.
    return SearchText.GetLength() > 0 && CurrentMilliseconds() - LastTypedAt <= TypeAheadPauseMs;
}

// Tells whether the byte was one that types ahead, not whether an item matched it.
bool CListBox::TypeAheadKey(uint8_t key)
{
    if (!TypesAhead(key))
        return false;
    TypeAhead(char(key));
    return true;
}

void CListBox::EraseSearchCharacter()
{
    const uint32_t length = SearchText.GetLength();
    if (length == 0)
        return;
    // A whole character goes, however many bytes it took.
    const std::size_t start = Utf8Boundary(SearchText.GetText(), length, length - 1);
    CString rest;
    // The shortened text is built in a second string, because its source is SearchText's own
    // buffer. If that fails the search stays as it was.
    if (rest.Set(SearchText.GetText(), uint32_t(start)))
        SearchText.Swap(rest);
}

CObject* CListBox::HandleSelectableKey(CEvent& event)
{
    const uint32_t count = GetItemCount();
    const uint32_t page = GetPageSize();
    // The position before the key takes effect; the arrow cases measure against it.
    const uint32_t first = GetScrollPosition();
    const uint8_t key = event.Key;
    if (TypesAhead(key)) {
        TypeAhead(char(key));
        return this;
    }
    if (key == KeyBackspace) {
        ForgetPausedSearch();
        EraseSearchCharacter();
        // Once the search is empty the prefix matches the first item, so erasing the last letter
        // returns to the top.
        if (!FindPrefix(SearchText.GetText()))
            ChooseFirst();
        LastAction = ActionChosen;
        return this;
    }
    // An arrow that cannot move further, at either end of the list, is not taken here and goes to
    // the base class. The same holds for keys not named.
    const bool moves = (key == KeyArrowDown && SelectedItem < count)
        || (key == KeyArrowUp && SelectedItem > 1) || key == KeyEnter || key == KeyPageDown
        || key == KeyPageUp || key == KeyHome || key == KeyEnd || key == KeyDelete;
    if (!moves)
        return CObject::HandleEvent(event);
    // Keys that move the choice end the typed search.
    SearchText.Clear();
    LastAction = ActionChosen;
    switch (key) {
    case KeyArrowDown:
        SetSelectedItem(SelectedItem + 1);
        // The item stays in view: past the last row shown, the view follows.
        if (SelectedItem > uint64_t(first) + page)
            ScrollBy(int64_t(SelectedItem) - page - first);
        break;
    case KeyArrowUp:
        SetSelectedItem(SelectedItem - 1);
        // The top row shows item first + 1, so an item before it is brought to the top of the
        // view.
        if (SelectedItem < first + 1)
            ScrollTo(SelectedItem);
        break;
    case KeyEnter:
        LastAction = ActionActivated;
        break;
    case KeyPageDown:
        // View and choice move by a page separately, each stopping at its own end: with 20 items
        // and a page of 8, item 15 goes to 20, not 23.
        ScrollBy(page);
        SetSelectedItem(uint32_t(std::min<uint64_t>(uint64_t(SelectedItem) + page, count)));
        break;
    case KeyPageUp:
        // Compared before subtracting, as the numbers are unsigned: item 5 with a page of 8 goes
        // to 1.
        SetSelectedItem(SelectedItem > page ? SelectedItem - page : 1);
        ScrollBy(-int64_t(page));
        break;
    case KeyHome:
        ChooseFirst();
        break;
    case KeyEnd:
        SetSelectedItem(count);
        ScrollTo(count);
        break;
    default: // KeyDelete
        // Goes back to the first item without reporting a choice.
        LastAction = ActionNone;
        ChooseFirst();
        break;
    }
    return this;
}

CObject* CListBox::HandleKey(CEvent& event)
{
    if (event.Device != DeviceKeyboard || event.Type != KeyPressed)
        return CObject::HandleEvent(event);
    if (ListMode == Selectable)
        return HandleSelectableKey(event);
    // In this mode keys move the bar alone and the current item stays.
    if (ListMode == ScrollOnly && ScrollBar.HandleKey(event)) {
        NeedsRedraw = true;
        return this;
    }
    return CObject::HandleEvent(event);
}

// ---- Description ----

int CListBox::ReadScrollBarWidth(CDescFile& file)
{
    // Read through a local because the width is kept by the bar, not by a field that a key could
    // name directly.
    int16_t width = ScrollBar.GetWidth();
    const int result = ReadDescValue(file, width);
    ScrollBar.SetWidth(width);
    return result;
}

// The items shown, whichever list they come from.
int CListBox::WriteItems(CDescFile& file, const char* keyword) const
{
    if (!ExternalItems)
        return WriteDescValue(file, keyword, Items);
    // An external array is turned into a string list first, so both sources are written in the
    // same form.
    CStringList copy;
    if (!CopyItems(copy)) {
        ReportError(ErrSet, "Insufficient memory in CListBox.");
        return DescFailed;
    }
    return WriteDescValue(file, keyword, copy);
}

int CListBox::ReadValue(CDescFile& file)
{
    CString text;
    const int result = ReadDescValue(file, text);
    if (result == DescFailed)
        return result;
    // The value is the item's text, not its number, so it still finds its item when the order of
    // the list has changed.
    const uint32_t item = FindItem(text.GetText());
    if (item != SelectedItem) {
        // Set directly, because SetSelectedItem would turn 0, the result for an unknown text, into
        // item 1.
        SelectedItem = item;
        NeedsRedraw = true;
    }
    return result;
}

int CListBox::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CListBox> Keys[] = {
        { "ListItems", DescFieldReader<&CListBox::Items>,
            [](CListBox& box, CDescFile& writer, const char* keyword) {
                return box.WriteItems(writer, keyword);
            } },
        DescField<&CListBox::SelectedItem>("ListSelected"),
        DescField<&CListBox::ListMode>("ListMode"),
        { "ListScrollW", [](CListBox& box, CDescFile& reader) { return box.ReadScrollBarWidth(reader); },
            [](CListBox& box, CDescFile& writer, const char* keyword) {
                return WriteDescValue(writer, keyword, box.ScrollBar.GetWidth());
            } },
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescWriteValue:
        // Without a key the value line could not be assigned to this box again, so none is
        // written.
        if (Key.GetLength() == 0)
            return DescDone;
        return file.WriteString(GetKey(), GetItemText(SelectedItem));
    case DescReadValue:
        // The line belongs to another object; the result says so before the value is read.
        if (!IsOwnValueLine(file))
            return DescNotMine;
        return ReadValue(file);
    default:
        return DescDone;
    }
}
