#pragma once

#include "controls/scroll_bar.h"
#include "foundation/cstring.h"
#include "object/object.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// A read-only text of many lines in a sunken white box: each paragraph is
// wrapped at word boundaries to the box's width (a word wider than the box
// is cut where it must), and a vertical scroll bar shows along the right
// edge while the lines do not fit. Nothing edits the text; the user reads,
// scrolls (the bar, the wheel, the cursor and page keys) and selects it:
// press and drag with the pointer (Shift with a press extends), or Shift
// with the cursor keys, Home and End; Control+A selects all of it and
// Control+C copies the selection to the desktop's clipboard.
//
// Control characters other than the line feed show as a space (a tab as
// four), so no byte of the text can act as a style code when drawn.
// Positions in the text are byte offsets that never stand inside a
// character.
class CTextView : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "TextView"; }
    static constexpr int16_t DefaultScrollBarWidth = 12;
    // Lines a notch of the wheel scrolls: the bar's steps.
    static constexpr int32_t WheelLines = CScrollBar::WheelSteps;

    // One line as wrapped: the bytes of the text it shows.
    struct Line {
        uint32_t start = 0;
        uint32_t length = 0;
    };

    CTextView();
    ~CTextView() override;

    // White paper, the lines from the first shown (the selection inverted),
    // the sunken frame, the bar while it is needed and the focus frame.
    bool Draw() override;
    // Wheel, bar, pointer and (while focused) keys.
    CObject* HandleEvent(CEvent& event) override;
    // Places bar and lines again for the owner; text, selection and scroll
    // position stay.
    bool Attach(CScreen* owner) override;
    // "ViewLines" (the paragraphs, as numbered lines) and "ViewScrollW"
    // besides the base keys; the view has no value line.
    int Describe(int mode, CDescFile& file) override;
    // The keys of a focused view; the view when it used the event.
    virtual CObject* HandleKey(CEvent& event);

    // Places the view and its bar (scrollBarWidth wide) and wraps the text
    // to the width left beside the bar. False without a font.
    bool Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height,
        int16_t scrollBarWidth = DefaultScrollBarWidth);

    // Replaces the text (UTF-8; CR LF and CR count as a line feed); the
    // selection goes and the view shows the first line.
    void SetText(const char* text);
    const std::string& GetText() const { return Text; }

    uint32_t GetLineCount() const { return uint32_t(Lines.size()); }
    // The wrapped line (from 0) as text; empty beyond the last.
    std::string GetLineText(uint32_t line) const;
    uint32_t GetFirstLine() const { return ScrollBar.GetValue(); }
    // Whole lines the box shows at once.
    uint32_t GetPageLines() const { return ScrollBar.GetPartial(); }
    void ScrollTo(uint32_t line);
    void ScrollBy(int64_t lines);
    const CScrollBar& GetScrollBar() const { return ScrollBar; }

    // The selection runs from the anchor to the caret, either way round.
    void Select(uint32_t anchor, uint32_t caret);
    void SelectAll();
    uint32_t GetSelectionStart() const { return std::min(Anchor, Caret); }
    uint32_t GetSelectionEnd() const { return std::max(Anchor, Caret); }
    std::string GetSelectedText() const;
    // Puts the selection on the clipboard; false when nothing is selected
    // or the clipboard refused it.
    bool CopySelection() const;

    // The text position nearest to a point of the surface.
    uint32_t PositionAt(int32_t x, int32_t y) const;
    // The wrapped line a text position lies on.
    uint32_t LineOf(uint32_t position) const;

private:
    int32_t LineHeight() const;
    int32_t TextWidth() const;
    void Wrap();
    void WrapParagraph(uint32_t start, uint32_t end, int32_t width);
    void UpdateScrollRange();
    bool IsScrollBarShown() const { return GetPageLines() < GetLineCount(); }
    void SetCaret(uint32_t position, bool extend);
    void ShowCaret();
    uint32_t CharacterBefore(uint32_t position) const;
    uint32_t CharacterAfter(uint32_t position) const;
    // The position on another line nearest the caret's distance from its line's start.
    uint32_t PositionOnLine(uint32_t line, int32_t offset) const;
    int32_t OffsetInLine(uint32_t position) const;
    void DrawLine(CSurface& surface, uint32_t line, int32_t top, int32_t width) const;
    CObject* HandlePress(CEvent& event);
    CObject* HandleDrag(const CEvent& event);
    bool MoveByKey(uint8_t key, bool extend);
    int ReadParagraphs(CDescFile& file);
    int ReadScrollBarWidth(CDescFile& file);

    CScrollBar ScrollBar;
    CStringList Paragraphs; // as described; Text is made from them
    std::string Text;
    std::vector<Line> Lines;
    uint32_t Anchor = 0;
    uint32_t Caret = 0;
    bool ButtonHeld = false;
};
