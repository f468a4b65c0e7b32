/*
 * Shows and edits one line of UTF-8 text with a caret, a selection, horizontal scrolling,
 * clipboard shortcuts and undo. HandleEvent passes the event to HandleInput, which sends presses,
 * releases, drags and keys to their handlers, and then offers the selected text as the primary
 * selection. Positions are counted in characters, and PosOf turns them into byte offsets. Edits
 * build a new text in ReplaceChars, after which the caller recomputes VisibleCount and brings
 * Cursor back into view. HandleKey takes a snapshot before the edit and hands it to NoteEdit for
 * the history. Draw paints from FirstChar, ScrollOffset and VisibleCount, so these must fit the
 * text by then.
 */
#include "controls/field.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"
#include "foundation/utf8.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/clipboard.h"
#include "window/event.h"
#include "window/event_codes.h"
#include "window/screen.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The characters of Control and a letter that edit.
constexpr uint8_t SelectAllCode = ControlCharacter('A');
constexpr uint8_t CopyCode = ControlCharacter('C');
constexpr uint8_t PasteCode = ControlCharacter('V');
constexpr uint8_t CutCode = ControlCharacter('X');
constexpr uint8_t RedoCode = ControlCharacter('Y');
constexpr uint8_t UndoCode = ControlCharacter('Z'); // with Shift: redo
constexpr uint8_t DeleteWordBackCode = CharDelete; // Control+Backspace

// Either Alt key. The helpers below test both bits at once, so left and right Alt count the same.
constexpr uint8_t AltBits = ModifierAlt | ModifierAltExtended;

// Layout: the text starts this far right of X (plus ScrollOffset) and keeps
// as much room before the right edge; the caret runs from Y + 5 to
// Y + Height - 6.
constexpr int32_t TextInset = 5;
constexpr int32_t CaretInset = 5;
// Two clicks count as one place when their distances add up to less.
constexpr int64_t SameClickDistance = 4;
// The field's pointer shape: the text I-beam.
constexpr uint32_t FieldCursorShape = CursorText;

const char* ModifyFailed = "Insufficient memory to modify CString.";

// Alt without Control makes the menu commands (Alt+F) and system keys,
// none of them the field's. Control with Alt is how AltGr arrives: what it
// types is text like any other character, whatever the modifiers.
bool IsFieldKey(const CEvent& event)
{
    if (!(event.Modifier & AltBits))
        return true;
    // With Control and Alt together only codes from the space up are the field's; control
    // characters are left to others.
    return (event.Modifier & ModifierAnyControl) != 0 && event.Key >= CharSpace;
}

// Shift extends a selection, Control steps by words; both together select
// by words.
bool IsShiftHeld(uint8_t modifier) { return (modifier & ModifierAnyShift) && !(modifier & AltBits); }

// False while an Alt is down, so a character that arrives with Control and Alt is not taken for a
// shortcut in HandleShortcut and goes on to TypeByte.
bool IsControlHeld(uint8_t modifier) { return (modifier & ModifierAnyControl) && !(modifier & AltBits); }

// Explicit ranges, not the C library's locale tests: printable ASCII, and
// from U+00A0 on everything but the line and paragraph separators and the
// code points Unicode reserves as non-characters.
bool IsPrintable(uint32_t codePoint)
{
    if (codePoint >= 0x20 && codePoint <= 0x7E)
        return true;
    // After the ASCII test this turns away what is left below U+00A0: the control codes under 0x20
    // and the range 0x7F to 0x9F.
    if (codePoint < 0xA0 || codePoint == 0x2028 || codePoint == 0x2029)
        return false;
    // The mask finds the last two code points of each plane: 0x1FFFF & 0xFFFE gives 0xFFFE, and so
    // does 0x1FFFE.
    const bool nonCharacter = (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) || (codePoint & 0xFFFE) == 0xFFFE;
    return !nonCharacter && codePoint <= 0x10FFFF;
}

// Continuation bytes have the form 10xxxxxx, 0x80 to 0xBF. In the pair C3 A9 the second byte is
// one, as A9 & C0 is 80; the first is not.
bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Limits a pixel offset to what int16_t holds, so a very wide character cannot wrap ScrollOffset
// to the other sign.
int16_t ToOffset(int64_t value) { return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

// Sums such as FirstChar + VisibleCount are formed in 64 bits and limited here, so they stop at
// the largest index instead of wrapping to a small one.
uint32_t ToIndex(uint64_t value) { return uint32_t(std::min<uint64_t>(value, UINT32_MAX)); }

// The common part of two rectangles. The edges are added in 64 bits, so x + w cannot overflow.
// Rectangles that merely touch, such as 0 to 10 and 10 to 20, have no common part and give an
// empty one.
PixelRect Intersect(const PixelRect& a, const PixelRect& b)
{
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
    if (right <= left || bottom <= top)
        return {};
    return { int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top) };
}

// The clipboard's text as one line of printable characters: each line end
// (CR LF, CR or LF) and each tab becomes a space, other control characters
// and bytes that form no character are left out. False when the line
// cannot be stored.
bool OneLine(const CString& text, CString& line)
{
    const char* bytes = text.GetText();
    const std::size_t count = text.GetLength();
    // One byte per input byte is enough, since no step writes more bytes than it reads. "a", CR,
    // LF, "b", tab, "c" are 6 bytes and become the 5 of "a b c".
    char* out = static_cast<char*>(HeapAllocate(count + 1));
    if (!out) {
        ReportError(ErrSet, ModifyFailed);
        return false;
    }
    std::size_t length = 0;
    for (std::size_t at = 0; at < count;) {
        const Utf8Char c = Utf8Decode(bytes, count, at);
        if (c.codePoint == '\r' || c.codePoint == '\n' || c.codePoint == '\t') {
            out[length++] = ' ';
            if (c.codePoint == '\r' && at + 1 < count && bytes[at + 1] == '\n')
                ++at; // CR LF is one line end
        } else if (IsPrintable(c.codePoint) && (c.codePoint < 0x80 || c.length > 1)) {
            for (std::size_t i = 0; i < c.length; ++i)
                out[length++] = bytes[at + i];
        }
        at += c.length;
    }
    const bool stored = line.Set(out, uint32_t(length));
    HeapRelease(out);
    return stored;
}

} // namespace

CField::CField()
{
    TypeName = StaticTypeName();
    Outline = 2;
    SetCursor(FieldCursorShape);
    FirstChar = 0;
    Cursor = 0;
    VisibleCount = 0;
    Editing = false;
    // Create does not touch the limit, so one set before Create still holds after it.
    MaxLength = NoLimit;
    Selecting = false;
    SelStart = 0;
    SelEnd = 0;
    SelAnchor = 0;
    ButtonHeld = false;
    ClickCount = 0;
    ClickX = 0;
    ClickY = 0;
    ScrollOffset = 0;
    LastAction = ActionNone;
    PendingCount = 0;
    PendingLength = 0;
    TextBytes = 0;
    TextChars = 0;
}

CField::~CField() = default;

// ---- Creating and the text ----

bool CField::Create(CScreen* owner, const char* text, int16_t x, int16_t y, int16_t width, int16_t height)
{
    Selecting = false;
    Editing = false;
    FirstChar = 0;
    Cursor = 0;
    SelStart = SelEnd = SelAnchor = 0;
    ButtonHeld = false;
    ClickCount = 0;
    ScrollOffset = 0;
    PendingCount = 0;
    SetCursor(FieldCursorShape);
    Text.Set(text); // the field's own text is kept as it is
    NoteTextChanged();
    const bool placed = Place(owner, x, y, width, height);
    // Has to follow both NoteTextChanged and Place, because it measures the new text against the
    // width of the box.
    RecomputeVisible();
    HasCursor = true;
    return placed;
}

// Creates the field again over its own box with its own text; cursor, selection and scrolling
// start afresh.
bool CField::Attach(CScreen* owner) { return Create(owner, Text.GetText(), X, Y, Width, Height); }

// Replaces the whole text from outside. The copy is made first, so when it fails the old text,
// cursor and history stay as they were. On success the history is dropped, and undo cannot bring
// back text from before the call.
bool CField::SetText(const char* text)
{
    NeedsRedraw = true;
    CString fresh;
    if (!fresh.Set(text))
        return false;
    Text.Swap(fresh);
    NoteTextChanged();
    FirstChar = 0;
    Cursor = 0;
    ScrollOffset = 0;
    Selecting = false;
    SelStart = SelEnd = SelAnchor = 0;
    PendingCount = 0;
    ForgetHistory();
    RecomputeVisible();
    return true;
}

// Brings the positions back within a text that was swapped in, for ReadText and Restore. FirstChar
// and Cursor are kept as far as the new length allows, and the selection collapses to the cursor.
// NoteTextChanged must have run before, since the limits come from the new length.
void CField::FitStateToText()
{
    const uint32_t length = GetLength();
    FirstChar = std::min(FirstChar, length);
    if (FirstChar == 0)
        ScrollOffset = 0;
    Cursor = std::min(Cursor, length);
    Selecting = false;
    SelStart = SelEnd = SelAnchor = Cursor;
    PendingCount = 0;
    RecomputeVisible();
    NeedsRedraw = true;
}

// Stores the byte and character counts of Text. It has to follow each change of Text and come
// before any position is worked out, or the walks would stop at the old end.
void CField::NoteTextChanged()
{
    TextBytes = Text.GetLength();
    TextChars = uint32_t(Utf8CharCount(Text.GetText(), TextBytes));
}

// ---- Characters ----

CField::CharPos CField::PosOf(uint64_t index) const
{
    // Walks from the start of the text, so the cost grows with the index. In "aéb" index 2 gives
    // byte 3, as é takes two bytes. An index past the end gives the end itself: 9 becomes index 3,
    // byte 4.
    CharPos pos { 0, 0 };
    while (pos.index < index && pos.byte < ByteLength())
        pos = Next(pos);
    return pos;
}

CField::CharPos CField::Next(CharPos pos) const
{
    // A length of 0 means there is no character here, and the position stays where it is. Loops
    // over Next therefore test the byte offset against ByteLength as well.
    const std::size_t length = Utf8Decode(Text.GetText(), ByteLength(), pos.byte).length;
    if (length == 0)
        return pos;
    return { pos.index + 1, pos.byte + uint32_t(length) };
}

CField::CharPos CField::Prev(CharPos pos) const
{
    if (pos.index == 0 || pos.byte == 0)
        return pos;
    // The byte before pos.byte may be in the middle of a character, so the boundary search goes
    // back to its first byte. In "aéb" the position before byte 3 is byte 1, not 2.
    const std::size_t start = Utf8Boundary(Text.GetText(), ByteLength(), pos.byte - 1);
    return { pos.index - 1, uint32_t(start) };
}

// Width in pixels of the single character at pos, 0 at the end of the text. Scrolling, hit testing
// and drawing all add up these widths, which keeps the caret and the clicks in agreement.
int32_t CField::WidthAt(CharPos pos) const
{
    const std::size_t length = Utf8Decode(Text.GetText(), ByteLength(), pos.byte).length;
    if (length == 0)
        return 0;
    const CFont* font = GetFont();
    if (!font)
        return CFont::UnmadeSize;
    return font->TextWidth(Text.GetText() + pos.byte, uint32_t(length));
}

// Sums the characters from `from` up to but not including `to`. When `to` is not after `from` the
// loop does not run and the width is 0.
int64_t CField::WidthBetween(CharPos from, CharPos to) const
{
    int64_t width = 0;
    for (CharPos pos = from; pos.index < to.index && pos.byte < ByteLength(); pos = Next(pos))
        width += WidthAt(pos);
    return width;
}

// Blanks are the ASCII space and tab, single bytes wherever they stand.
bool CField::IsBlankAt(CharPos pos) const
{
    if (pos.byte >= ByteLength())
        return false;
    const char c = Text.GetText()[pos.byte];
    return c == ' ' || c == '\t';
}

// Puts count bytes in place of the characters from `from` up to `to`; equal indexes insert, a
// count of 0 deletes. In "aéb" replacing 1 to 2 by nothing cuts bytes 1 to 3 and leaves "ab". The
// new text is complete before the swap, so on failure the old one stays. Cursor, selection and
// VisibleCount are left to the caller.
bool CField::ReplaceChars(uint32_t from, uint32_t to, const char* bytes, uint32_t count)
{
    const uint32_t fromByte = PosOf(from).byte;
    const uint32_t toByte = PosOf(std::max(from, to)).byte;
    const char* text = Text.GetText();
    const std::size_t length = std::size_t(ByteLength()) - (toByte - fromByte) + count;
    char* fresh = static_cast<char*>(HeapAllocate(length + 1));
    if (!fresh) {
        ReportError(ErrSet, ModifyFailed);
        return false;
    }
    std::copy(text, text + fromByte, fresh);
    std::copy(bytes, bytes + count, fresh + fromByte);
    std::copy(text + toByte, text + ByteLength(), fresh + fromByte + count);
    CString replaced;
    const bool stored = replaced.Set(fresh, uint32_t(length));
    HeapRelease(fresh);
    if (!stored)
        return false;
    Text.Swap(replaced);
    NoteTextChanged();
    return true;
}

// ---- Scrolling and positions ----

void CField::RecomputeVisible()
{
    VisibleCount = 0;
    CharPos pos = PosOf(FirstChar);
    if (pos.byte >= ByteLength())
        return;
    // The first character counts even when it alone is wider than the box.
    VisibleCount = 1;
    int64_t width = WidthAt(pos);
    // A Width of 100 with no ScrollOffset leaves 90 pixels. Characters of 8 pixels then give a
    // VisibleCount of 11, as 88 fits and 96 does not.
    const int64_t room = int64_t(Width) - ScrollOffset - 2 * TextInset;
    for (pos = Next(pos); pos.byte < ByteLength(); pos = Next(pos)) {
        const int32_t next = WidthAt(pos);
        if (width + next > room)
            break;
        width += next;
        ++VisibleCount;
    }
}

void CField::ClampCursor()
{
    if (Cursor < FirstChar)
        Cursor = FirstChar;
    // One place beyond the shown end is still allowed here. With FirstChar 9 and VisibleCount 11
    // the cursor may be anywhere from 9 to 21, as far as the text reaches.
    Cursor = ToIndex(std::min<uint64_t>(Cursor, uint64_t(FirstChar) + VisibleCount + 1));
    Cursor = std::min(Cursor, GetLength());
}

// Makes the character at index the first one shown, flush with the left margin. It refuses an
// index at or past the end, so in an empty text even ScrollTo(0) changes nothing. ClampCursor may
// move the cursor, so callers set Cursor before the call.
bool CField::ScrollTo(uint32_t index)
{
    if (index >= GetLength())
        return false;
    FirstChar = index;
    ScrollOffset = 0;
    RecomputeVisible();
    ClampCursor();
    return true;
}

// Scrolls so that the character at index is the last one shown and sets Cursor just behind it;
// passing Cursor - 1 thus keeps the cursor where it is. It walks back from index, taking in
// characters while they fit.
bool CField::ScrollToShow(uint32_t index)
{
    if (index >= GetLength())
        return false;
    const int64_t room = int64_t(Width) - 2 * TextInset;
    Cursor = index + 1;
    CharPos pos = PosOf(index);
    int64_t width = WidthAt(pos);
    while (pos.index > 0) {
        const CharPos before = Prev(pos);
        const int32_t extra = WidthAt(before);
        if (width + extra > room)
            break;
        width += extra;
        pos = before;
    }
    // With Width 100, characters of 8 pixels and index 19 the walk stops at character 9: eleven
    // characters take 88 of 90 pixels. FirstChar is 9 and ScrollOffset 2. RecomputeVisible then
    // finds room for exactly 88 pixels and counts the same eleven.
    FirstChar = pos.index;
    // Hidden characters before: the last one shown ends at the right margin.
    ScrollOffset = pos.index > 0 ? ToOffset(room - width) : 0;
    RecomputeVisible();
    ClampCursor();
    return true;
}

void CField::ScrollToEnd()
{
    const uint32_t length = GetLength();
    if (length > 0)
        ScrollToShow(length - 1);
    // ScrollToShow has set this already unless the text is empty, where it is not called and the
    // cursor has to become 0.
    Cursor = length;
}

// The cursor position for a pointer at x. A point inside a character counts as behind it: with
// 8-pixel characters, 1 to 8 pixels past the text's start give FirstChar + 1, and 9 give FirstChar
// + 2. Points at or left of the start give FirstChar, and points past the shown text give its end.
uint32_t CField::CharIndexAt(int32_t x) const
{
    CharPos pos = PosOf(FirstChar);
    const int64_t start = int64_t(X) + ScrollOffset + TextInset;
    if (x >= start) {
        const int64_t target = x - start;
        int64_t sum = 0;
        while (sum < target && pos.byte < ByteLength()) {
            sum += WidthAt(pos);
            pos = Next(pos);
        }
    }
    return ToIndex(std::min<uint64_t>(pos.index, uint64_t(FirstChar) + VisibleCount));
}

// ---- Selection ----

void CField::SwitchCaretOff()
{
    if (CScreen* screen = GetScreen())
        screen->SetCaret(false);
}

// SelAnchor is the end that stays put while the cursor moves the other one. The caret goes off
// because Draw shows either a selection or a caret.
void CField::StartSelection(uint32_t position)
{
    Selecting = true;
    SelStart = SelEnd = SelAnchor = position;
    SwitchCaretOff();
}

void CField::UpdateSelection(uint32_t position)
{
    // Keeps SelStart at or below SelEnd whichever way the cursor went. With the anchor at 5,
    // position 2 selects 2 to 5 and position 8 selects 5 to 8.
    SelStart = std::min(position, SelAnchor);
    SelEnd = std::max(position, SelAnchor);
    if (position == SelStart && position == SelEnd)
        Selecting = false; // back at the anchor: nothing selected
}

// Removes the selected characters and leaves the cursor where they began. Selecting stays set, and
// VisibleCount is recomputed here only when the view has to move back, so callers clear the one
// and refresh the other themselves.
void CField::DeleteSelection()
{
    SelEnd = std::min(SelEnd, GetLength());
    SelStart = std::min(SelStart, SelEnd);
    if (SelStart < SelEnd)
        ReplaceChars(SelStart, SelEnd, "", 0);
    Cursor = SelStart;
    SelEnd = SelStart;
    if (SelStart < FirstChar) {
        FirstChar = SelStart;
        ScrollOffset = 0;
        RecomputeVisible();
    }
}

// ---- Focus ----

bool CField::Focus(int request)
{
    if (!CObject::Focus(request)) {
        // A disabled field still loses the focus, and with it the caret.
        if (!HasFocus && Editing) {
            Editing = false;
            Selecting = false;
            SwitchCaretOff();
        }
        return false;
    }
    // These requests end here, with selection, pending bytes and Editing untouched.
    if (request == FocusQuery || request == FocusPastLast || request == FocusPastFirst)
        return true;
    Selecting = false;
    PendingCount = 0; // a character begun before is not finished after
    if (HasFocus) {
        Editing = true;
        // The selection collapses to the cursor, which also becomes the anchor. HandlePress relies
        // on this: it sets Cursor first, and a drag then selects from the place pressed.
        SelStart = SelEnd = SelAnchor = Cursor;
        // Tab (either way) into the field selects its text, to be typed over.
        if (request == FocusForward || request == FocusBackward) {
            SelectAll();
            OfferSelection();
        }
    } else {
        // Whatever took the focus away (Tab, a click on another control),
        // the owner hears that the user left the field.
        if (Editing)
            LastAction = ActionLeft;
        Editing = false;
        SwitchCaretOff();
    }
    NeedsRedraw = true;
    return true;
}

// ---- Events ----

CObject* CField::HandleEvent(CEvent& event)
{
    // The selection is offered after the event is handled, so one place covers each way a key or
    // the mouse can change it.
    CObject* answer = HandleInput(event);
    OfferSelection();
    return answer;
}

CObject* CField::HandleInput(CEvent& event)
{
    // Reset for each event, so LastAction tells the owner what this event did and not an earlier
    // one.
    LastAction = ActionNone;
    if (!IsEnabled())
        return nullptr;
    const bool leftButton = event.Device == DeviceMouse && event.Button == ButtonLeft;
    // Anything but a left button event, such as a key, ends the click count; the next click is a
    // first one again.
    if (ClickCount != 0 && !leftButton)
        ClickCount = 0;

    if (leftButton && event.Type == PointerDown)
        return HandlePress(event);
    if (event.IsMouseDown(ButtonMiddle))
        return PastePrimaryAt(event);
    if (event.Device == DeviceKeyboard && event.Type == KeyPressed && Editing && IsFieldKey(event))
        return HandleKey(event);
    if (leftButton && event.Type == PointerUp)
        return HandleRelease(event);
    // The focus moves when the key is released, not when it is pressed. This asks for HasFocus
    // rather than Editing.
    const bool movesOn = event.Key == KeyTab || event.Key == KeyEnter || event.Key == CharLineFeed;
    if (event.Device == DeviceKeyboard && event.Type == KeyReleased && movesOn && HasFocus
        && !event.Claimed) {
        if (event.Modifier & ModifierAnyShift)
            FocusPrevious();
        else
            FocusNext();
        LastAction = ActionLeft;
        // Marks the release as used. The test above looks at Claimed, so another field that gets
        // the same event does not move the focus a second time.
        event.Claimed = 1;
        return nullptr;
    }
    if (event.Device == DeviceMouse && event.Type == PointerMove && Editing && ButtonHeld)
        return HandleDrag(event);
    if (event.Device == DeviceTooltip)
        return CObject::HandleEvent(event); // the Description as a tip
    return nullptr;
}

CObject* CField::HandlePress(const CEvent& event)
{
    if (Contains(event.X, event.Y)) {
        BreakEditRun();
        // Must come before Focus, which makes the cursor the anchor of the selection.
        Cursor = CharIndexAt(event.X);
        ButtonHeld = true;
        Focus(FocusTake);
        return this;
    }
    // A press elsewhere leaves the focus here unless another control takes
    // it (the container then takes it from the field).
    return nullptr;
}

CObject* CField::HandleRelease(const CEvent& event)
{
    const bool inside = Contains(event.X, event.Y);
    // Remembered before the flag is cleared. ButtonHeld has to go down for any release, also one
    // outside the box, or later pointer moves would go on selecting.
    const bool pressedHere = ButtonHeld;
    ButtonHeld = false;
    // A release whose press was elsewhere is not a click on the field.
    if (!pressedHere)
        return nullptr;

    if (ClickCount == 0) {
        if (inside) {
            ClickX = uint32_t(event.X);
            ClickY = uint32_t(event.Y);
            ClickCount = 1;
        }
    } else {
        if (!inside)
            return nullptr;
        // Distances across and down are added: 2 across and 1 down make 3 and count as the same
        // place, 2 and 2 make 4 and do not.
        const int64_t distance
            = std::llabs(int64_t(ClickX) - event.X) + std::llabs(int64_t(ClickY) - event.Y);
        if (distance < SameClickDistance) {
            ++ClickCount;
            if (ClickCount == 2) {
                SelectWordAt(CharIndexAt(event.X));
            } else {
                // The third click selects the whole text. The count goes back to 1, so a fourth
                // click in the same place makes it 2 and selects the word again.
                SelAnchor = SelStart = 0;
                SelEnd = GetLength();
                Selecting = true;
                SwitchCaretOff();
                ClickCount = 1;
            }
            NeedsRedraw = true;
            return this;
        }
        // Farther away: this click is the first of a new count.
        ClickX = uint32_t(event.X);
        ClickY = uint32_t(event.Y);
        ClickCount = 1;
    }

    if (!inside)
        return nullptr;
    Cursor = CharIndexAt(event.X);
    Editing = true;
    if (event.Modifier & ModifierAnyShift) {
        if (Cursor < SelStart)
            SelStart = Cursor;
        else if (Cursor <= SelEnd && Cursor - SelStart < SelEnd - Cursor)
            SelStart = Cursor;
        else
            SelEnd = Cursor;
    }
    NeedsRedraw = true;
    return this;
}

// Extends from position to the nearest blank or end of the text on both sides. In "one two"
// position 5 gives 4 to 7. Position 3, on the blank, gives 0 to 3, the word before it.
void CField::SelectWordAt(uint32_t position)
{
    CharPos start = PosOf(position);
    while (start.index > 0 && !IsBlankAt(Prev(start)))
        start = Prev(start);
    CharPos end = PosOf(position);
    while (end.byte < ByteLength() && !IsBlankAt(end))
        end = Next(end);
    SelStart = start.index;
    SelEnd = end.index;
    // Shift with a key extends the word from its start.
    SelAnchor = SelStart;
    Selecting = true;
    SwitchCaretOff();
}

void CField::DragSelectTo(uint32_t position)
{
    // The pointer has not left the place pressed, so a plain click that trembles a little does not
    // begin a selection.
    if (position == SelStart && position == SelEnd && position == SelAnchor) {
        Selecting = false;
        return;
    }
    if (!Selecting) {
        Selecting = true;
        SwitchCaretOff();
    }
    UpdateSelection(position);
}

// Event positions and X, Y count from the field's own origin, while the pointer is moved in screen
// positions, so the origin is added.
void CField::MovePointerTo(CScreen& screen, int32_t x, int32_t y) const
{
    int32_t originX = 0;
    int32_t originY = 0;
    ScreenOrigin(originX, originY);
    screen.MovePointer(originX + x, originY + y);
}

CObject* CField::HandleDrag(const CEvent& event)
{
    const int32_t x = event.X;
    const int32_t y = event.Y;
    CScreen* screen = GetScreen();
    if (Contains(x, y)) {
        Cursor = CharIndexAt(x);
        DragSelectTo(Cursor);
    } else if (y < Y || int64_t(y) >= int64_t(Y) + Height) {
        return nullptr;
    } else if (x < X) {
        // Scrolls back by about as many characters as the pointer went past
        // the left edge (at least one), then holds the pointer at the edge.
        if (FirstChar > 0) {
            // The loop steps back before it measures, so at least one character is uncovered. With
            // 8-pixel characters and the pointer 20 pixels out, it goes back three (8, 16, 24), or
            // fewer at the start of the text.
            const int64_t distance = int64_t(X) - x;
            CharPos pos = PosOf(FirstChar);
            int64_t sum = 0;
            do {
                pos = Prev(pos);
                sum += WidthAt(pos);
            } while (pos.index > 0 && sum < distance);
            ScrollTo(pos.index);
        }
        Cursor = FirstChar;
        DragSelectTo(Cursor);
        if (screen)
            MovePointerTo(*screen, X, y);
    } else {
        // Past the right edge: the cursor goes to the end of the shown text,
        // or further by about the distance, and the text scrolls after it.
        const int32_t right = int32_t(X) + Width - 1;
        if (Cursor < GetLength()) {
            // The first move past the edge takes the cursor to the end of what is shown. Once it
            // is there, further moves go on by the distance, at least one character at a time.
            const uint64_t shownEnd = uint64_t(FirstChar) + VisibleCount;
            if (Cursor < shownEnd) {
                Cursor = ToIndex(shownEnd);
            } else {
                const int64_t distance = int64_t(x) - right;
                CharPos pos = PosOf(Cursor);
                int64_t sum = 0;
                do {
                    sum += WidthAt(pos);
                    pos = Next(pos);
                } while (pos.byte < ByteLength() && sum < distance);
                Cursor = pos.index;
            }
            // The selection is updated before scrolling; ScrollToShow(Cursor - 1) leaves the
            // cursor where it is, so the two still agree.
            DragSelectTo(Cursor);
            if (Cursor > 0)
                ScrollToShow(Cursor - 1);
        }
        if (screen)
            MovePointerTo(*screen, right, y);
    }
    NeedsRedraw = true;
    return this;
}

// ---- Keys ----

CObject* CField::HandleKey(const CEvent& event)
{
    const uint8_t key = event.Key;
    const uint8_t modifier = event.Modifier;
    // A character's bytes come one after another; any other key ends one.
    if (!IsContinuation(key))
        PendingCount = 0;
    // Taken before anything is changed, since NoteEdit needs the text and cursor as they were.
    // Keys that only move the cursor leave it unused.
    Snapshot before = TakeSnapshot();
    // Read now, because the edits below clear Selecting.
    const bool replacesSelection = Selecting;
    EditKind kind = EditKind::None;
    switch (HandleShortcut(event, kind)) {
    case ShortcutResult::Used:
        break;
    case ShortcutResult::Refused:
        return nullptr;
    case ShortcutResult::NotOne:
        switch (key) {
        case KeyArrowLeft:
            MoveLeft(modifier);
            break;
        case KeyArrowRight:
            MoveRight(modifier);
            break;
        case KeyHome:
            MoveHome(modifier);
            break;
        case KeyEnd:
            MoveEnd(modifier);
            break;
        case KeyDelete:
            DeleteForward();
            kind = EditKind::Deleting;
            break;
        case KeyBackspace:
            DeleteBackward();
            kind = EditKind::Deleting;
            break;
        default:
            // A key that types nothing, or that the length limit refuses, is answered with
            // nullptr, as not used by the field.
            if (!TypeByte(key))
                return nullptr;
            kind = EditKind::Typing;
            break;
        }
        break;
    }
    // Typing over a selection is a step of its own.
    if (replacesSelection && kind != EditKind::None)
        kind = EditKind::Other;
    // Moving, copying and selecting end a run of typing, so what is typed afterwards is undone
    // separately.
    if (kind == EditKind::None)
        BreakEditRun();
    else
        NoteEdit(kind, std::move(before));
    NeedsRedraw = true;
    return this;
}

// Tries the key as a command. Used means it was one, Refused that a paste found no room, and
// NotOne sends HandleKey on to the plain keys and typing. `kind` is set for commands that edit, so
// that HandleKey records them in the history.
CField::ShortcutResult CField::HandleShortcut(const CEvent& event, EditKind& kind)
{
    const uint8_t modifier = event.Modifier;
    const bool control = IsControlHeld(modifier);
    const bool shift = IsShiftHeld(modifier);
    if (event.IsCharacter()) {
        if (!control)
            return ShortcutResult::NotOne;
        switch (event.Key) {
        case SelectAllCode:
            SelectAll();
            return ShortcutResult::Used;
        case CopyCode:
            CopySelection();
            return ShortcutResult::Used;
        case CutCode:
            CutSelection();
            kind = EditKind::Other;
            return ShortcutResult::Used;
        case PasteCode:
            kind = EditKind::Other;
            return Paste() ? ShortcutResult::Used : ShortcutResult::Refused;
        case UndoCode:
            // `kind` stays None for undo and redo. Recorded as an edit, the step would make
            // NoteEdit clear Redo, and nothing could be redone.
            if (shift)
                StepHistory(Redo, Undo);
            else
                StepHistory(Undo, Redo);
            return ShortcutResult::Used;
        case RedoCode:
            StepHistory(Redo, Undo);
            return ShortcutResult::Used;
        case DeleteWordBackCode:
            DeleteWord(true);
            kind = EditKind::Other;
            return ShortcutResult::Used;
        default:
            return ShortcutResult::NotOne;
        }
    }
    if (event.Key == KeyInsert && shift && !control) {
        kind = EditKind::Other;
        return Paste() ? ShortcutResult::Used : ShortcutResult::Refused;
    }
    if (event.Key == KeyInsert && control && !shift) {
        CopySelection();
        return ShortcutResult::Used;
    }
    if (event.Key == KeyDelete && control) {
        DeleteWord(false);
        kind = EditKind::Other;
        return ShortcutResult::Used;
    }
    // Without a selection Shift+Delete is no shortcut and ends up in DeleteForward, like Delete
    // alone.
    if (event.Key == KeyDelete && shift && Selecting) {
        CutSelection();
        kind = EditKind::Other;
        return ShortcutResult::Used;
    }
    return ShortcutResult::NotOne;
}

void CField::SelectAll()
{
    const uint32_t length = GetLength();
    if (length == 0) {
        Selecting = false;
        return;
    }
    // Leaves the cursor at the end while the anchor is set to 0, so Shift+Left afterwards shortens
    // the selection from its right end.
    ScrollToEnd();
    SelAnchor = SelStart = 0;
    SelEnd = length;
    Selecting = true;
    SwitchCaretOff();
}

uint32_t CField::WordStartBefore(uint32_t position) const
{
    // Starts one character back, so a blank right before the position is passed over. In "one two"
    // position 4 gives 0 and position 7 gives 4.
    CharPos pos = PosOf(position > 0 ? position - 1 : 0);
    while (pos.index > 0 && !IsBlankAt(Prev(pos)))
        pos = Prev(pos);
    return pos.index;
}

uint32_t CField::WordEndAfter(uint32_t position) const
{
    if (position >= GetLength())
        return GetLength();
    // Steps over one character first, so from a blank it reaches the end of the next word. In "one
    // two" position 3 gives 7 and position 0 gives 3.
    CharPos pos = PosOf(uint64_t(position) + 1);
    while (pos.byte < ByteLength() && !IsBlankAt(pos))
        pos = Next(pos);
    return pos.index;
}

void CField::DeleteWord(bool backward)
{
    // An existing selection is what gets deleted. Otherwise the stretch between the cursor and the
    // word's edge is stored as one, and DeleteSelection does the rest.
    if (!Selecting) {
        const uint32_t other = backward ? WordStartBefore(Cursor) : WordEndAfter(Cursor);
        SelStart = std::min(Cursor, other);
        SelEnd = std::max(Cursor, other);
    }
    DeleteSelection();
    Selecting = false;
    RecomputeVisible();
    if (Cursor < FirstChar)
        ScrollTo(Cursor);
    ClampCursor();
    LastAction = ActionChanged;
}

// Must run before the cursor moves, as a new selection takes the old cursor position as its
// anchor. Without Shift a selection is dropped.
void CField::ApplyShiftRule(uint8_t modifier)
{
    if (!IsShiftHeld(modifier))
        Selecting = false;
    else if (!Selecting)
        StartSelection(Cursor);
}

void CField::MoveLeft(uint8_t modifier)
{
    ApplyShiftRule(modifier);
    // Signed and limited to the text before any loop: at 0 nothing wraps.
    const int64_t stepped = int64_t(Cursor) - 1;
    CharPos pos = PosOf(uint64_t(std::max<int64_t>(stepped, 0)));
    if (IsControlHeld(modifier)) {
        // The step to the left is done already, so from the start of a word this goes to the start
        // of the word before.
        while (pos.index > 0 && !IsBlankAt(Prev(pos)))
            pos = Prev(pos);
    }
    Cursor = pos.index;
    if (stepped >= 0 && Cursor < FirstChar)
        ScrollTo(Cursor);
    if (Selecting)
        UpdateSelection(Cursor);
}

void CField::MoveRight(uint8_t modifier)
{
    ApplyShiftRule(modifier);
    const uint32_t length = GetLength();
    const uint64_t stepped = uint64_t(Cursor) + 1;
    if (stepped > length) {
        Cursor = length;
    } else {
        CharPos pos = PosOf(stepped);
        if (IsControlHeld(modifier)) {
            while (pos.byte < ByteLength() && !IsBlankAt(pos))
                pos = Next(pos);
        }
        Cursor = pos.index;
        // Scrolls only when the cursor passes the shown end; standing right behind the last shown
        // character is still in view.
        if (uint64_t(Cursor) > uint64_t(FirstChar) + VisibleCount)
            ScrollToShow(Cursor - 1);
    }
    if (Selecting)
        UpdateSelection(Cursor);
}

void CField::MoveHome(uint8_t modifier)
{
    ApplyShiftRule(modifier);
    // Set before scrolling, because ScrollTo does nothing in an empty text.
    Cursor = 0;
    ScrollTo(0);
    if (Selecting)
        UpdateSelection(Cursor);
}

void CField::MoveEnd(uint8_t modifier)
{
    ApplyShiftRule(modifier);
    ScrollToEnd();
    if (Selecting)
        UpdateSelection(Cursor);
}

void CField::DeleteForward()
{
    if (Selecting) {
        DeleteSelection();
        RecomputeVisible();
        Selecting = false;
    } else if (Cursor < GetLength()) {
        // The cursor stays and the following characters move up to it.
        ReplaceChars(Cursor, Cursor + 1, "", 0);
        RecomputeVisible();
    }
    ClampCursor();
    LastAction = ActionChanged;
}

void CField::DeleteBackward()
{
    if (Selecting) {
        DeleteSelection();
        RecomputeVisible();
        Selecting = false;
        ClampCursor();
    } else if (Cursor > 0) {
        // The cursor steps back first and then deletes the character it stands before. At the left
        // edge of the view this scrolls by one character, so the cursor remains visible.
        --Cursor;
        if (Cursor < FirstChar)
            ScrollTo(Cursor);
        if (Cursor < GetLength())
            ReplaceChars(Cursor, Cursor + 1, "", 0);
        RecomputeVisible();
    }
    LastAction = ActionChanged;
}

// Takes one byte of typed UTF-8. ASCII goes in at once; longer characters collect in Pending until
// complete. For é, C3 is stored with a length of 2 and the text stays as it is, then A9 completes
// it and both bytes are inserted together. A selection is therefore replaced at the last byte, not
// the first.
bool CField::TypeByte(uint8_t byte)
{
    if (byte < 0x80) {
        if (!IsPrintable(byte))
            return false;
        const char c = char(byte);
        return InsertTyped(&c, 1);
    }
    if (const uint8_t length = Utf8SequenceLength(byte)) {
        Pending[0] = char(byte);
        PendingCount = 1;
        PendingLength = length;
        return true; // the rest of the character is still to come
    }
    // A continuation byte with no character begun has nothing to belong to and is refused.
    if (!IsContinuation(byte) || PendingCount == 0)
        return false;
    Pending[PendingCount++] = char(byte);
    if (PendingCount < PendingLength)
        return true;
    PendingCount = 0;
    const Utf8Char c = Utf8Decode(Pending, PendingLength, 0);
    // The decoder must use up all the collected bytes; a sequence that is malformed or not
    // printable leaves the text alone.
    if (c.length != PendingLength || !IsPrintable(c.codePoint))
        return false;
    return InsertTyped(Pending, PendingLength);
}

// Inserts whole characters at the cursor, in place of any selection, for typing and for both kinds
// of paste. MaxLength counts characters, not bytes. False means that the text was full already and
// nothing was done.
bool CField::InsertTyped(const char* bytes, uint32_t count)
{
    const uint32_t length = GetLength();
    if (MaxLength != NoLimit && length >= MaxLength)
        return false;
    if (Selecting) {
        DeleteSelection();
        Selecting = false;
    }
    // Only as many characters as MaxLength still allows.
    const uint32_t characters = uint32_t(Utf8CharCount(bytes, count));
    uint32_t taken = count;
    uint32_t takenCharacters = characters;
    if (MaxLength != NoLimit) {
        // Worked out after the selection is gone, so its characters make room too. With MaxLength
        // 10 and 8 characters left, a paste of 5 keeps its first 2, and `taken` becomes the byte
        // length of those two.
        const uint32_t room = MaxLength - std::min(MaxLength, GetLength());
        if (characters > room) {
            takenCharacters = room;
            taken = 0;
            for (uint32_t i = 0; i < room; ++i)
                taken += uint32_t(Utf8Decode(bytes, count, taken).length);
        }
    }
    // The cursor advances only when the new text was stored, so it does not run ahead of a text
    // that stayed the same.
    if (ReplaceChars(Cursor, Cursor, bytes, taken))
        Cursor = ToIndex(uint64_t(Cursor) + takenCharacters);
    RecomputeVisible();
    Cursor = std::min(Cursor, GetLength());
    if (uint64_t(Cursor) > uint64_t(FirstChar) + VisibleCount)
        ScrollToShow(Cursor - 1);
    LastAction = ActionChanged;
    return true;
}

// Empty when nothing is selected. SelEnd is limited to the text, and the character positions are
// turned into bytes, so no character is split.
std::string CField::SelectedText() const
{
    const uint32_t end = std::min(SelEnd, GetLength());
    if (!Selecting || SelStart >= end)
        return {};
    const uint32_t from = PosOf(SelStart).byte;
    const uint32_t to = PosOf(end).byte;
    return std::string(Text.GetText() + from, to - from);
}

// False when nothing is selected or the clipboard did not take the text; CutSelection deletes only
// after true.
bool CField::CopySelection()
{
    const std::string piece = SelectedText();
    return !piece.empty() && SetClipboardText(piece.c_str());
}

void CField::CutSelection()
{
    // Only what the clipboard holds now may leave the text.
    if (!CopySelection())
        return;
    DeleteSelection();
    RecomputeVisible();
    Selecting = false;
    ClampCursor();
    LastAction = ActionChanged;
}

// Inserts the clipboard's text as one line. False comes from InsertTyped alone, when the text is
// at its limit.
bool CField::Paste()
{
    CString clipboard;
    CString line;
    if (!GetClipboardText(clipboard) || !OneLine(clipboard, line))
        return true; // nothing to paste: the key is used all the same
    if (line.GetLength() == 0)
        return true;
    return InsertTyped(line.GetText(), line.GetLength());
}

// ---- History ----

CField::Snapshot CField::TakeSnapshot() const
{
    return { std::string(Text.GetText(), ByteLength()), Cursor };
}

void CField::NoteEdit(EditKind kind, Snapshot before)
{
    if (before.text.size() == ByteLength() && before.text.compare(0, ByteLength(), Text.GetText()) == 0)
        return; // nothing changed (a key at the text's edge, a character begun)
    Redo.clear();
    // Typing or deleting goes on in the same undo step while the cursor is where the last such
    // edit left it. Typing "a" into an empty field stores the empty text and sets RunCursor to 1;
    // "b" then starts at 1 and stores nothing, so one undo removes both.
    const bool continuesRun = (kind == EditKind::Typing || kind == EditKind::Deleting) && kind == RunKind
        && before.cursor == RunCursor && !Undo.empty();
    if (!continuesRun) {
        Undo.push_back(std::move(before));
        // The oldest step is dropped, so the history holds at most HistoryLimit snapshots.
        if (Undo.size() > HistoryLimit)
            Undo.erase(Undo.begin());
    }
    RunKind = kind;
    RunCursor = Cursor;
}

// Undo and redo are the same move with the lists exchanged: the present state goes onto `to` and
// the last one of `from` comes back. The snapshot is taken before Restore changes the text, and
// the entry is removed after Restore has read it.
void CField::StepHistory(std::vector<Snapshot>& from, std::vector<Snapshot>& to)
{
    BreakEditRun();
    if (from.empty())
        return;
    to.push_back(TakeSnapshot());
    if (to.size() > HistoryLimit)
        to.erase(to.begin());
    Restore(from.back());
    from.pop_back();
}

void CField::Restore(const Snapshot& state)
{
    CString text;
    if (!text.Set(state.text.data(), uint32_t(state.text.size())))
        return;
    Text.Swap(text);
    NoteTextChanged();
    // Set before FitStateToText, which collapses the selection to the cursor and works out what is
    // visible.
    Cursor = std::min(state.cursor, GetLength());
    FitStateToText();
    // The restored cursor stays in view.
    if (Cursor < FirstChar)
        ScrollTo(Cursor);
    else if (uint64_t(Cursor) > uint64_t(FirstChar) + VisibleCount)
        ScrollToShow(Cursor - 1);
    LastAction = ActionChanged;
}

// Used where the text is replaced from outside, by SetText and ReadText; snapshots of the former
// text would not belong to the new one.
void CField::ForgetHistory()
{
    Undo.clear();
    Redo.clear();
    BreakEditRun();
}

// ---- The primary selection ----

void CField::OfferSelection()
{
    std::string selected = SelectedText();
    // Selected again after another program took the primary selection, the
    // same text is offered again.
    if (selected.empty()) {
        Offered.clear();
        return;
    }
    if (selected == Offered)
        return;
    // Offered is updated only on success, so a failed offer is tried again after the next event.
    if (SetPrimarySelectionText(selected.c_str()))
        Offered = std::move(selected);
}

// A middle click inserts the primary selection where it points, as X
// programs do, without moving the focus.
CObject* CField::PastePrimaryAt(const CEvent& event)
{
    if (!Contains(event.X, event.Y))
        return nullptr;
    CString primary;
    CString line;
    if (!GetPrimarySelectionText(primary) || !OneLine(primary, line) || line.GetLength() == 0)
        return this;
    // This path does not go through HandleKey, so it takes its own snapshot and notes the edit
    // itself, as a step of its own.
    Snapshot before = TakeSnapshot();
    Selecting = false;
    Cursor = CharIndexAt(event.X);
    InsertTyped(line.GetText(), line.GetLength());
    NoteEdit(EditKind::Other, std::move(before));
    NeedsRedraw = true;
    return this;
}

// ---- Drawing ----

int32_t CField::TextX(CharPos pos) const
{
    const int64_t left = int64_t(X) + ScrollOffset + TextInset;
    // Measured from FirstChar, so a position before it adds no width and lands at the left margin.
    return int32_t(std::clamp<int64_t>(left + WidthBetween(PosOf(FirstChar), pos), INT32_MIN, INT32_MAX));
}

bool CField::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing
    const CBevel& bevel = *CurrentBevel;
    // One pixel is left free on each side for the outline, and the text is clipped to the same
    // rectangle.
    const PixelRect inner { int32_t(X) + 1, int32_t(Y) + 1, int32_t(Width) - 2, int32_t(Height) - 2 };
    surface->SetColor(IsEnabled() ? bevel.Highlight() : bevel.Face());
    surface->FillRect(inner.x, inner.y, inner.w, inner.h);

    // Measured and drawn in the same font: the field's own, else the
    // surface's, current only while the text is drawn.
    CFont* previousFont = surface->CurrentFont();
    CFont* font = GetFont();
    surface->SetFont(font);
    const int32_t top = int32_t(Y) + (int32_t(Height) - font->LineHeight()) / 2;
    const CharPos first = PosOf(FirstChar);
    const CharPos end = PosOf(uint64_t(FirstChar) + VisibleCount);
    surface->SetColor(bevel.Dark());
    surface->DrawRunClipped(TextX(first), top, Text.GetText() + first.byte, end.byte - first.byte, inner);
    if (Selecting)
        DrawSelection(*surface, inner, top);
    else if (Editing)
        DrawCaret(*surface);
    surface->SetFont(previousFont);

    const bool drawn = CObject::Draw();
    NeedsRedraw = false;
    return drawn;
}

void CField::DrawSelection(CSurface& surface, const PixelRect& inner, int32_t top)
{
    // Only the part of the selection within the shown characters is painted; one scrolled wholly
    // out of view leaves nothing to draw.
    const uint64_t shownEnd = uint64_t(FirstChar) + VisibleCount;
    const uint32_t a = std::max(SelStart, FirstChar);
    const uint32_t b = ToIndex(std::min<uint64_t>(SelEnd, shownEnd));
    if (a >= b)
        return;
    const CharPos from = PosOf(a);
    const CharPos to = PosOf(b);
    const int32_t left = TextX(from);
    const int64_t width = WidthBetween(from, to);
    const PixelRect band = Intersect(
        PixelRect { left, inner.y, int32_t(std::min<int64_t>(width, INT32_MAX)), inner.h }, inner);
    const CBevel& bevel = *CurrentBevel;
    surface.SetColor(bevel.Dark());
    surface.FillRect(band.x, band.y, band.w, band.h);
    surface.SetColor(bevel.Highlight());
    // Drawn from `left`, not from the clipped band, so the light characters fall exactly on the
    // dark ones Draw has put there.
    surface.DrawRunClipped(left, top, Text.GetText() + from.byte, to.byte - from.byte, inner);
}

void CField::DrawCaret(CSurface& surface)
{
    const int32_t cx = TextX(PosOf(Cursor));
    const int32_t top = int32_t(Y) + CaretInset;
    const int32_t bottom = int32_t(Y) + Height - CaretInset - 1;
    // With this outline the screen's own caret is moved into place and nothing is drawn here.
    if (Outline == PlatformCaretOutline) {
        if (CScreen* screen = GetScreen()) {
            // In the screen's client area: a field in a form draws at the
            // form's slate origin.
            int32_t originX = 0;
            int32_t originY = 0;
            ScreenOrigin(originX, originY);
            screen->MoveCaret(originX + cx, originY + top);
        }
        return;
    }
    // A caret past the box (a cursor beyond the shown characters) is not
    // drawn over the neighbours.
    if (cx <= X || int64_t(cx) >= int64_t(X) + Width - 1)
        return;
    surface.SetColor(CurrentBevel->Dark());
    surface.DrawLine(cx, top, cx, bottom);
    // Four short diagonals fork the line at both ends. With a Height of 20 the line runs from Y +
    // 5 to Y + 14, and the forks reach one pixel farther.
    surface.DrawLine(cx - 1, top - 1, cx, top);
    surface.DrawLine(cx + 1, top - 1, cx, top);
    surface.DrawLine(cx - 1, bottom + 1, cx, bottom);
    surface.DrawLine(cx + 1, bottom + 1, cx, bottom);
}

// ---- Description ----

int CField::ReadText(CDescFile& file)
{
    // Read into a separate string, so a failed read keeps the old text. After the swap the counts
    // are refreshed first, since FitStateToText limits the positions by them.
    CString text;
    const int code = file.ReadString(text);
    if (code != DescFailed) {
        Text.Swap(text);
        NoteTextChanged();
        FitStateToText();
        ForgetHistory();
    }
    return code;
}

// Reads or writes the field's description. The full modes go through the key table with
// CObject::Describe as the base; the value modes handle just the text.
int CField::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CField> Keys[] = {
        // A text read in fits the positions to it.
        { "FieldValue", [](CField& field, CDescFile& in) { return field.ReadText(in); },
            &DescFieldWriter<&CField::Text> },
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescReadValue:
        if (!IsOwnValueLine(file))
            return DescNotMine;
        return ReadText(file);
    case DescWriteValue:
        // A field without a key has no name to write its value under, so it writes nothing and
        // reports success.
        if (Key.GetLength() == 0)
            return DescDone;
        return WriteDescValue(file, GetKey(), Text);
    default:
        return DescDone;
    }
}
