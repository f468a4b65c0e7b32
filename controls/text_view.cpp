/*
 * Shows a read-only text wrapped to the box and lets the user scroll, select and copy it. Text
 * holds the normalized bytes and Lines holds byte ranges into it, so a change of text, font or
 * width needs Wrap before the lines are used again. The scroll bar itself stores the first shown
 * line and the page size. Pointer and key input becomes a byte position, through PositionAt or the
 * caret moves, and ends in Select, which sets Anchor and Caret for drawing and copying. Create
 * must have succeeded, with a font set, before the view is drawn or takes input.
 */
#include "controls/text_view.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/report_error.h"
#include "foundation/utf8.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/clipboard.h"
#include "window/event.h"
#include "window/event_codes.h"
#include "window/screen.h"

namespace {

// Lines start inside the 2-pixel sunken edge and a pixel of paper.
constexpr int32_t Inset = 3;
constexpr const char* TabSpaces = "    ";
constexpr uint8_t CopyCode = ControlCharacter('C');
constexpr uint8_t SelectAllCode = ControlCharacter('A');

// The whole byte is compared, not tested by mask, so Shift held with modifier bits outside these
// two values does not extend a selection.
bool IsExactlyShift(uint8_t modifier)
{
    return modifier == ModifierShift || modifier == ModifierShiftExtended;
}

// The text as the view holds it: line feeds for every line end, spaces for
// tabs and the other control characters.
std::string Normalized(const char* text)
{
    std::string out;
    // A null text counts as an empty one.
    for (const char* c = text ? text : ""; *c; ++c) {
        const auto byte = uint8_t(*c);
        if (byte == '\r') {
            out += '\n';
            // CR LF is used up as a pair and gives one line feed, while CR CR LF gives two. At
            // worst c[1] is the terminating zero, so looking ahead stays inside the string.
            if (c[1] == '\n')
                ++c;
        } else if (byte == '\t') {
            out += TabSpaces;
        } else if (byte == '\n') {
            out += '\n';
        } else {
            // The byte is unsigned, so the bytes of multibyte characters (0x80 and up) pass
            // unchanged. As a signed char 0xC3 would be negative, fall below 0x20 and become a
            // space.
            out += byte < 0x20 || byte == 0x7F ? ' ' : char(byte);
        }
    }
    return out;
}

} // namespace

CTextView::CTextView()
{
    TypeName = StaticTypeName();
    SetCursor(CursorText);
    ScrollBar.SetContainer(this);
}

CTextView::~CTextView() = default;

// ---- Placing and wrapping ----

int32_t CTextView::LineHeight() const { return LineHeightOf(GetFont()); }

// The bar's width is taken off even while the bar is hidden. Wrapping therefore never depends on
// whether the bar shows, which itself depends on the number of wrapped lines. A width of 200 with
// a 12-pixel bar leaves 200 - 12 - 6 = 182; a box too narrow still gets 1.
int32_t CTextView::TextWidth() const
{
    return std::max<int32_t>(int32_t(Width) - ScrollBar.GetWidth() - 2 * Inset, 1);
}

bool CTextView::Create(
    CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t scrollBarWidth)
{
    if (!Place(owner, x, y, width, height))
        return false;
    if (!ScrollBar.Create(
            owner, NarrowCoordinate(x + width - scrollBarWidth), y, scrollBarWidth, height, true))
        return false;
    // Checked before the line height is used as a divisor. On this failure the view and its bar
    // are already placed, but the text is not wrapped.
    if (!GetFont()) {
        ReportError(ErrSet, "CTextView has no font.");
        return false;
    }
    // The page must be set before Wrap, which derives the scroll range from it. A height of 106
    // with 10-pixel lines gives (106 - 6) / 10 = 10 lines. A very low box can make this negative,
    // which becomes 0 rather than a huge unsigned page.
    const int32_t page = (int32_t(height) - 2 * Inset) / LineHeight();
    ScrollBar.SetPartial(page > 0 ? uint32_t(page) : 0);
    HasCursor = true;
    // Read before Wrap sets a new scroll range and put back afterwards, so placing the view again
    // keeps its scroll position.
    const uint32_t first = GetFirstLine();
    Wrap();
    ScrollTo(first);
    return true;
}

bool CTextView::Attach(CScreen* owner)
{
    // A bar width of 0 counts as not set and takes the default; a width read from the description
    // is kept.
    const int16_t width = ScrollBar.GetWidth() != 0 ? ScrollBar.GetWidth() : DefaultScrollBarWidth;
    return Create(owner, X, Y, Width, Height, width);
}

void CTextView::SetText(const char* text)
{
    // Normalized builds a new string before Text is replaced, so the argument may point into Text
    // itself.
    Text = Normalized(text);
    Paragraphs.Clear();
    // Paragraphs is refilled along with Text because the description writes the paragraphs, not
    // the text. "a\n\nb" gives three of them, the middle one empty, and an empty text gives one
    // empty paragraph.
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(Text.find('\n', start), Text.size());
        Paragraphs.Append(Text.substr(start, end - start).c_str());
        if (end >= Text.size())
            break;
        start = end + 1;
    }
    Anchor = Caret = 0;
    Wrap();
    ScrollTo(0);
}

// Leaves at least one line, even for an empty text, in ascending order of start. Line feeds belong
// to no line: "ab\n" gives the lines {0, 2} and {3, 0}. Anchor and Caret are offsets into Text,
// not into Lines, so they stay valid when only the width changes.
void CTextView::Wrap()
{
    Lines.clear();
    const int32_t width = TextWidth();
    for (uint32_t start = 0;;) {
        const auto end = uint32_t(std::min(Text.find('\n', start), Text.size()));
        WrapParagraph(start, end, width);
        if (end >= Text.size())
            break;
        start = end + 1;
    }
    UpdateScrollRange();
    NeedsRedraw = true;
}

// Greedy: each line takes the most characters that fit, then gives back
// the last word begun when a space before it lets the line end there.
void CTextView::WrapParagraph(uint32_t start, uint32_t end, int32_t width)
{
    const CFont* font = GetFont();
    // An empty paragraph still needs its line to take up a row. Without a font nothing can be
    // measured, and the paragraph stays one unwrapped line.
    if (start == end || !font) {
        Lines.push_back(Line { start, end - start });
        return;
    }
    const char* text = Text.data();
    uint32_t lineStart = start;
    while (lineStart < end) {
        uint32_t fit = lineStart;
        while (fit < end) {
            const uint32_t next = CharacterAfter(fit);
            // The text is measured from the line's start each time, not summed character by
            // character. The test against end keeps a decoded character from reaching past the
            // paragraph.
            if (next > end || font->TextWidth(text + lineStart, next - lineStart) > width)
                break;
            fit = next;
        }
        if (fit >= end) {
            Lines.push_back(Line { lineStart, end - lineStart });
            return;
        }
        // The search starts at the first character that did not fit, since a space there lets the
        // full line stand. For "one two three" with room for 7 characters, fit is 7, the space
        // itself, and the line is "one two". With room for 9, fit is 9 and the search goes back to
        // the same space at 7.
        uint32_t space = fit;
        while (space > lineStart && text[space] != ' ')
            --space;
        if (space > lineStart) {
            Lines.push_back(Line { lineStart, space - lineStart });
            lineStart = space;
            // All the spaces at the break are skipped and belong to no line, so ranges can have
            // gaps between them. Spaces that end a paragraph start no further line.
            while (lineStart < end && text[lineStart] == ' ')
                ++lineStart;
            continue;
        }
        // A word wider than the line: cut it, at least one character a line.
        if (fit == lineStart)
            fit = CharacterAfter(lineStart);
        Lines.push_back(Line { lineStart, fit - lineStart });
        lineStart = fit;
    }
}

void CTextView::UpdateScrollRange()
{
    const uint32_t page = GetPageLines();
    const uint32_t count = GetLineCount();
    ScrollBar.SetTotal(count <= page ? 0 : count - page);
}

std::string CTextView::GetLineText(uint32_t line) const
{
    if (line >= Lines.size())
        return std::string();
    return Text.substr(Lines[line].start, Lines[line].length);
}

void CTextView::ScrollTo(uint32_t line)
{
    ScrollBar.SetValue(line);
    NeedsRedraw = true;
}

void CTextView::ScrollBy(int64_t lines)
{
    const int64_t to = std::clamp<int64_t>(int64_t(GetFirstLine()) + lines, 0, ScrollBar.GetTotal());
    if (uint32_t(to) == GetFirstLine())
        return;
    ScrollBar.SetValue(uint32_t(to));
    NeedsRedraw = true;
}

// ---- Positions and the selection ----

uint32_t CTextView::CharacterAfter(uint32_t position) const
{
    if (position >= Text.size())
        return uint32_t(Text.size());
    const Utf8Char c = Utf8Decode(Text.data(), Text.size(), position);
    // At least one byte is always stepped over before the end of the text, so the loops that walk
    // by this method finish even if a decoded length is 0.
    return position + uint32_t(std::max<std::size_t>(c.length, 1));
}

uint32_t CTextView::CharacterBefore(uint32_t position) const
{
    if (position == 0)
        return 0;
    // One byte back may land inside a multibyte character, so the position is moved to that
    // character's start.
    return uint32_t(Utf8Boundary(Text.data(), Text.size(), position - 1));
}

uint32_t CTextView::LineOf(uint32_t position) const
{
    // The last line that starts at or before the position.
    auto after = std::upper_bound(
        Lines.begin(), Lines.end(), position, [](uint32_t p, const Line& line) { return p < line.start; });
    // With lines starting at 0, 8 and 15, position 10 finds the third line and so returns 1. A
    // position among spaces skipped at a break belongs to the line before them; one where a long
    // word was cut belongs to the later line.
    return after == Lines.begin() ? 0 : uint32_t(after - Lines.begin() - 1);
}

int32_t CTextView::OffsetInLine(uint32_t position) const
{
    const CFont* font = GetFont();
    if (Lines.empty() || !font)
        return 0;
    const Line& line = Lines[LineOf(position)];
    // Positions in the spaces skipped after a line count as its end. For a line {0, 7} followed by
    // one starting at 9, position 8 measures 7 bytes.
    const uint32_t count = std::min(position, line.start + line.length) - std::min(position, line.start);
    return font->TextWidth(Text.data() + line.start, count);
}

uint32_t CTextView::PositionOnLine(uint32_t lineNumber, int32_t offset) const
{
    const CFont* font = GetFont();
    if (Lines.empty() || !font)
        return 0;
    const Line& line = Lines[std::min<std::size_t>(lineNumber, Lines.size() - 1)];
    const char* text = Text.data() + line.start;
    uint32_t position = line.start;
    const uint32_t end = line.start + line.length;
    // For a character covering pixels 10 to 17 the middle is (10 + 17 + 1) / 2 = 14: offset 13
    // gives the position before it, 14 the one after. Offsets beyond either end give the line's
    // start or end.
    while (position < end) {
        const uint32_t next = CharacterAfter(position);
        const int32_t before = font->TextWidth(text, position - line.start);
        const int32_t after = font->TextWidth(text, next - line.start);
        // Past the middle of a character the position after it is nearer.
        if (offset < (before + after + 1) / 2)
            break;
        position = next;
    }
    return position;
}

uint32_t CTextView::PositionAt(int32_t x, int32_t y) const
{
    // Division truncates toward zero, so points above the text need one row less: 5 pixels above,
    // with 10-pixel lines, is row -1 and not row 0.
    const int64_t row = (int64_t(y) - Y - Inset) / LineHeight() - (y < Y + Inset ? 1 : 0);
    const int64_t line = std::clamp<int64_t>(
        int64_t(GetFirstLine()) + row, 0, Lines.empty() ? 0 : int64_t(Lines.size()) - 1);
    if (y < Y + Inset && GetFirstLine() == 0)
        return 0;
    return PositionOnLine(uint32_t(line), x - (int32_t(X) + Inset));
}

void CTextView::Select(uint32_t anchor, uint32_t caret)
{
    const auto size = uint32_t(Text.size());
    // Both ends are limited to the text and then moved to a character boundary. Drawing and
    // copying cut the text at these offsets without checking again. Their order is kept, as the
    // anchor may lie after the caret.
    Anchor = uint32_t(Utf8Boundary(Text.data(), size, std::min(anchor, size)));
    Caret = uint32_t(Utf8Boundary(Text.data(), size, std::min(caret, size)));
    NeedsRedraw = true;
}

void CTextView::SelectAll() { Select(0, uint32_t(Text.size())); }

std::string CTextView::GetSelectedText() const
{
    return Text.substr(GetSelectionStart(), GetSelectionEnd() - GetSelectionStart());
}

bool CTextView::CopySelection() const
{
    if (GetSelectionStart() == GetSelectionEnd())
        return false;
    return SetClipboardText(GetSelectedText().c_str());
}

void CTextView::SetCaret(uint32_t position, bool extend)
{
    // Without extend the anchor moves along with the caret, which empties the selection.
    Select(extend ? Anchor : position, position);
    ShowCaret();
}

// The view follows the caret: its line comes into the page.
void CTextView::ShowCaret()
{
    const uint32_t line = LineOf(Caret);
    const uint32_t page = std::max<uint32_t>(GetPageLines(), 1);
    if (line < GetFirstLine())
        ScrollTo(line);
    else if (line >= GetFirstLine() + page)
        ScrollTo(line - page + 1);
}

// ---- Drawing ----

void CTextView::DrawLine(CSurface& surface, uint32_t lineNumber, int32_t top, int32_t width) const
{
    const Line& line = Lines[lineNumber];
    const CFont* font = GetFont();
    const int32_t h = LineHeight();
    const int32_t left = int32_t(X) + Inset;
    const int32_t right = left + width;
    const uint32_t end = line.start + line.length;
    // Clamping to the line leaves the middle piece empty when the selection lies elsewhere. A line
    // from 10 to 20 with 14 to 30 selected has the cuts 10, 14, 20, 20: plain, selected, nothing.
    const uint32_t from = std::clamp(GetSelectionStart(), line.start, end);
    const uint32_t to = std::clamp(GetSelectionEnd(), line.start, end);
    // The unselected piece before, the selected piece, the piece after.
    const uint32_t cuts[4] = { line.start, from, to, end };
    for (int piece = 0; piece < 3; ++piece) {
        if (cuts[piece + 1] <= cuts[piece])
            continue;
        const int32_t x = left + font->TextWidth(Text.data() + line.start, cuts[piece] - line.start);
        const int32_t w = font->TextWidth(Text.data() + cuts[piece], cuts[piece + 1] - cuts[piece]);
        if (x >= right)
            break;
        const std::string text = Text.substr(cuts[piece], cuts[piece + 1] - cuts[piece]);
        const bool selected = piece == 1;
        if (selected) {
            surface.SetColor(CurrentBevel->Dark());
            surface.FillRect(x, top, std::min(w, right - x), h);
        }
        surface.SetColor(selected ? CurrentBevel->Highlight() : CurrentBevel->Dark());
        surface.DrawStringClipped(x, top, right - x, h, text.c_str());
    }
    // A selected line break shows as a selected space after the text.
    if (GetSelectionStart() <= end && GetSelectionEnd() > end) {
        // This also applies where wrapping ended the line, and it makes an empty line inside the
        // selection visible.
        const int32_t x = left + font->TextWidth(Text.data() + line.start, line.length);
        if (x < right) {
            surface.SetColor(CurrentBevel->Dark());
            surface.FillRect(x, top, std::min<int32_t>(font->CharWidth(' '), right - x), h);
        }
    }
}

bool CTextView::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface || !GetFont())
        return CObject::Draw(); // reports what is missing
    surface->SetColor(CurrentBevel->Highlight());
    surface->FillRect(X, Y, Width, Height);
    // The frame and the clipping width shrink only while the bar shows; the line breaks stay the
    // same either way.
    int32_t width = Width;
    if (IsScrollBarShown()) {
        ScrollBar.Draw();
        width -= ScrollBar.GetWidth();
    }
    CFont* before = surface->CurrentFont();
    surface->SetFont(GetFont());
    const int32_t h = LineHeight();
    const uint32_t first = GetFirstLine();
    // The sum is 64-bit so it cannot overflow, and the second test stops at the last line when the
    // page is longer than the text.
    for (uint32_t i = 0; i < GetPageLines() && uint64_t(first) + i < Lines.size(); ++i)
        DrawLine(*surface, first + i, int32_t(Y) + Inset + int32_t(i) * h, width - 2 * Inset);
    surface->SetFont(before);
    CurrentBevel->DrawSunken(*surface, X, Y, width, Height);
    DrawFocusFrame(*surface);
    NeedsRedraw = false;
    return true;
}

// ---- Pointer and keys ----

CObject* CTextView::HandlePress(CEvent& event)
{
    Focus(FocusTake);
    SetCaret(PositionAt(event.X, event.Y), IsExactlyShift(event.Modifier));
    // Until the release, HandleEvent passes pointer moves that the bar does not take to
    // HandleDrag.
    ButtonHeld = true;
    event.Claimed = 1;
    return this;
}

// Dragging past the top or bottom edge scrolls a line for each move.
CObject* CTextView::HandleDrag(const CEvent& event)
{
    if (event.Y < int32_t(Y) + Inset)
        ScrollBy(-1);
    else if (event.Y >= int32_t(Y) + Height - Inset)
        ScrollBy(1);
    // Clamped after the scrolling, so the caret lands on a row at the edge the pointer has passed.
    // Select is used rather than SetCaret so that ShowCaret does not scroll a second time.
    const int32_t y = std::clamp<int32_t>(event.Y, int32_t(Y) + Inset, int32_t(Y) + Height - Inset - 1);
    Select(Anchor, PositionAt(event.X, y));
    return this;
}

CObject* CTextView::HandleEvent(CEvent& event)
{
    if (event.Device == DeviceMouse && event.Type == PointerWheel) {
        if (event.Claimed || !Contains(event.X, event.Y) || !IsScrollBarShown()
            || !ScrollBar.HandleWheel(event))
            return nullptr;
        event.Claimed = 1;
        NeedsRedraw = true;
        return this;
    }
    // The bar lies inside the view's own box, so it must be asked before the press test below, or
    // a press on it would move the caret.
    if (IsScrollBarShown() && ScrollBar.HandleEvent(event)) {
        NeedsRedraw = true;
        return this;
    }
    if (event.IsMouseDown(ButtonLeft) && Contains(event.X, event.Y))
        return HandlePress(event);
    // There is no Contains test here or at the release, so a drag goes on, and ends, outside the
    // box too.
    if (ButtonHeld && event.Device == DeviceMouse && event.Type == PointerMove)
        return HandleDrag(event);
    if (ButtonHeld && event.Device == DeviceMouse && event.Type == PointerUp) {
        ButtonHeld = false;
        return this;
    }
    if (HasFocus)
        return HandleKey(event);
    return CObject::HandleEvent(event);
}

bool CTextView::MoveByKey(uint8_t key, bool extend)
{
    const uint32_t line = LineOf(Caret);
    // The offset is measured afresh for each key. Moving down through a short line therefore loses
    // the wider column the caret had before.
    const int32_t offset = OffsetInLine(Caret);
    const uint32_t page = std::max<uint32_t>(GetPageLines(), 1);
    const uint32_t last = Lines.empty() ? 0 : GetLineCount() - 1;
    switch (key) {
    case KeyArrowLeft:
        SetCaret(CharacterBefore(Caret), extend);
        return true;
    case KeyArrowRight:
        SetCaret(CharacterAfter(Caret), extend);
        return true;
    case KeyArrowUp:
        SetCaret(line == 0 ? 0 : PositionOnLine(line - 1, offset), extend);
        return true;
    case KeyArrowDown:
        SetCaret(line >= last ? uint32_t(Text.size()) : PositionOnLine(line + 1, offset), extend);
        return true;
    case KeyPageUp:
        ScrollBy(-int64_t(page));
        SetCaret(PositionOnLine(line > page ? line - page : 0, offset), extend);
        return true;
    case KeyPageDown:
        ScrollBy(page);
        SetCaret(PositionOnLine(std::min(line + page, last), offset), extend);
        return true;
    case KeyHome:
        SetCaret(Lines.empty() ? 0 : Lines[line].start, extend);
        return true;
    case KeyEnd:
        SetCaret(Lines.empty() ? 0 : Lines[line].start + Lines[line].length, extend);
        return true;
    default:
        return false;
    }
}

CObject* CTextView::HandleKey(CEvent& event)
{
    if (event.Device != DeviceKeyboard || event.Type != KeyPressed)
        return CObject::HandleEvent(event);
    // With Control the codes are the letters' (Control+C shares its code
    // with the up arrow); the other Control keys are the dialog's.
    if (event.Modifier & ModifierAnyControl) {
        if (event.Key == CopyCode) {
            // The key counts as used even when nothing is selected or the copy fails.
            CopySelection();
            return this;
        }
        if (event.Key == SelectAllCode) {
            SelectAll();
            return this;
        }
        return CObject::HandleEvent(event);
    }
    if (MoveByKey(event.Key, IsExactlyShift(event.Modifier)))
        return this;
    return CObject::HandleEvent(event);
}

// ---- Description ----

int CTextView::ReadParagraphs(CDescFile& file)
{
    const int code = ReadDescValue(file, Paragraphs);
    // The text is the paragraphs, one a line.
    std::string text;
    for (uint32_t i = 0; i < Paragraphs.GetCount(); ++i)
        text += (i ? "\n" : "") + std::string(Paragraphs.GetAt(i));
    Text = Normalized(text.c_str());
    Anchor = Caret = 0;
    // Without a font the wrapping waits for Create, which Attach calls.
    if (GetFont())
        Wrap();
    return code;
}

int CTextView::ReadScrollBarWidth(CDescFile& file)
{
    int16_t width = ScrollBar.GetWidth();
    const int code = ReadDescValue(file, width);
    // Only the width is stored here; Attach hands it to Create, which places the bar and wraps the
    // text to fit.
    ScrollBar.SetWidth(width);
    return code;
}

int CTextView::Describe(int mode, CDescFile& file)
{
    // Both keys are read through methods of the view, since new paragraphs must also rebuild Text
    // and the width belongs to the bar.
    static constexpr CDescKey<CTextView> Keys[] = {
        { "ViewLines", [](CTextView& view, CDescFile& reader) { return view.ReadParagraphs(reader); },
            DescFieldWriter<&CTextView::Paragraphs> },
        { "ViewScrollW", [](CTextView& view, CDescFile& reader) { return view.ReadScrollBarWidth(reader); },
            [](CTextView& view, CDescFile& writer, const char* keyword) {
                return WriteDescValue(writer, keyword, view.ScrollBar.GetWidth());
            } },
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    return DescribeKeysWithoutValue(Keys, *this, mode, file, base);
}
