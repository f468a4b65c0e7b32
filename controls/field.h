#pragma once

#include "foundation/cstring.h"
#include "object/object.h"

#include <cstdint>
#include <string>
#include <vector>

struct PixelRect;

// The one-line text entry. It draws its own text, caret and selection,
// scrolls sideways when the text is wider than the box, and edits the text
// with the keyboard: typing, Backspace, Delete, Left and Right (with
// Control a word at a time), Home and End, selection by Shift with those
// keys, by dragging, by a double click (one word) and a triple click (the
// whole text), and Control+C, Control+X and Control+V through the desktop
// clipboard. As Linux desktops edit: Control+A selects everything,
// Control+Backspace and Control+Delete delete a word, Shift+Control+Left and
// Right select by words, Shift+Insert pastes, Shift+Delete cuts and
// Control+Insert copies; Control+Z undoes and Control+Shift+Z (or
// Control+Y) redoes, over the last HistoryLimit edits, a run of typed
// characters (or of deleted ones) counting as one. A selection is offered
// as the X primary selection, and a middle click pastes that where it
// points. Tab into the field selects its text. Tab and Enter move the focus
// on. After each event the owner reads LastAction: whether the text changed
// or the user left the field.
//
// The text is UTF-8 and every position is a character index, never a byte
// offset: the cursor, the first shown character and the selection always
// stand between characters, and MaxLength counts characters. Typed text
// arrives one byte per key event; the field puts the bytes of a character
// together and inserts it once it is complete and printable.
class CField : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Field"; }

    // What the last HandleEvent did (LastAction).
    enum Action : uint32_t {
        ActionNone = 0,
        ActionChanged = 1, // the text changed (or an editing key was used)
        ActionLeft = 2, // the user left the field: Tab, Enter, or another control took the focus
    };

    static constexpr uint32_t NoLimit = 0xFFFFFFFF;
    // Edits that Control+Z can take back; older ones are forgotten.
    static constexpr std::size_t HistoryLimit = 100;
    // Outline 6 shows the screen's own caret instead of the drawn I-beam.
    static constexpr uint8_t PlatformCaretOutline = 6;

    CField();
    ~CField() override;

    // Highlight fill (Face when disabled), the shown characters, the
    // selection inverted, the caret, then the outline and focus frame. The
    // text never reaches outside the box.
    bool Draw() override;
    // The event's handling, then the selection offered as the primary one.
    CObject* HandleEvent(CEvent& event) override;
    // Create again over the own box with the own text, keeping Outline.
    bool Attach(CScreen* owner) override;
    // "FieldValue" after the base keys; the value line is "Key text".
    int Describe(int mode, CDescFile& file) override;
    // Taking the focus starts editing (with no selection), losing it ends
    // editing and takes the caret away.
    bool Focus(int request) override;

    // Places the field showing the text from its start, with no editing,
    // selection, click or scrolling under way; the result of the placing.
    bool Create(CScreen* owner, const char* text, int16_t x, int16_t y, int16_t width, int16_t height);

    // Shows the new text from its start with the cursor at 0 and no
    // selection. False, with the text as it was, when it cannot be stored.
    bool SetText(const char* text);
    const char* GetText() const { return Text.GetText(); }
    // Typing and pasting stop at this many characters; NoLimit for none.
    void SetMaxLength(uint32_t maxLength) { MaxLength = maxLength; }
    uint32_t GetMaxLength() const { return MaxLength; }
    // For the controls built around a field, which give it their outline.
    void SetOutline(uint8_t outline)
    {
        Outline = outline;
        NeedsRedraw = true;
    }
    uint32_t GetLastAction() const { return LastAction; }

    // ---- Scrolling and positions, all in characters ----

    // Shows the text from character `index` on; false when there is no
    // such character.
    bool ScrollTo(uint32_t index);
    // Makes character `index` the last one shown, right-aligned at the
    // right margin when earlier characters are hidden; the cursor goes
    // after it. False when there is no such character.
    bool ScrollToShow(uint32_t index);
    // The last character shown and the cursor after it.
    void ScrollToEnd();
    // The cursor position a click at surface x gives: after the character
    // under it, never past the shown ones.
    uint32_t CharIndexAt(int32_t x) const;
    // How many characters from FirstChar fit into the box (at least one
    // when there is any).
    void RecomputeVisible();
    // Keeps the cursor among the shown characters and within the text.
    void ClampCursor();
    void StartSelection(uint32_t position);
    void UpdateSelection(uint32_t position);
    // Removes the selected characters (both ends limited to the text) and
    // puts the cursor where they were.
    void DeleteSelection();

    uint32_t GetLength() const { return TextChars; } // in characters
    uint32_t GetFirstChar() const { return FirstChar; }
    uint32_t GetCursorPosition() const { return Cursor; }
    uint32_t GetVisibleCount() const { return VisibleCount; }
    bool IsEditing() const { return Editing; }
    bool IsSelecting() const { return Selecting; }
    uint32_t GetSelStart() const { return SelStart; }
    uint32_t GetSelEnd() const { return SelEnd; }
    int16_t GetScrollOffset() const { return ScrollOffset; }
    uint8_t GetClickCount() const { return ClickCount; }
    // How many edits Control+Z, and then Control+Shift+Z, can step over.
    std::size_t GetUndoCount() const { return Undo.size(); }
    std::size_t GetRedoCount() const { return Redo.size(); }

private:
    // A character's index and the byte where it starts.
    struct CharPos {
        uint32_t index;
        uint32_t byte;
    };

    // ---- Characters of the text ----
    uint32_t ByteLength() const { return TextBytes; }
    // Counts the text again after every change of it.
    void NoteTextChanged();
    // The position of character `index`; the end of the text for an index
    // at or past it.
    CharPos PosOf(uint64_t index) const;
    CharPos Next(CharPos pos) const;
    CharPos Prev(CharPos pos) const;
    // In the object's font; 0 at the end of the text.
    int32_t WidthAt(CharPos pos) const;
    int64_t WidthBetween(CharPos from, CharPos to) const;
    bool IsBlankAt(CharPos pos) const;
    // Replaces characters from .. to - 1 by the bytes; false, with the text
    // as it was, when the new text cannot be stored.
    bool ReplaceChars(uint32_t from, uint32_t to, const char* bytes, uint32_t count);
    // A description's text for the field (its key or its value line).
    int ReadText(CDescFile& file);
    // After the text was replaced from outside: positions limited to it,
    // no selection, the shown characters counted again.
    void FitStateToText();

    // How an edit joins the one before it in the history: a run of typed
    // characters, or of single characters deleted, is one step.
    enum class EditKind : uint8_t { None, Typing, Deleting, Other };
    // The text and cursor before an edit.
    struct Snapshot {
        std::string text;
        uint32_t cursor;
    };

    // ---- Keys ----
    CObject* HandleKey(const CEvent& event);
    // Control with a character (Control+A, Control+Z...), or Shift or
    // Control with Insert and Delete. Refused: a paste that MaxLength
    // stops.
    enum class ShortcutResult : uint8_t { NotOne, Used, Refused };
    ShortcutResult HandleShortcut(const CEvent& event, EditKind& kind);
    void SelectAll();
    // Deletes from the cursor to the word's start (backward) or end, or the
    // selection when there is one.
    void DeleteWord(bool backward);
    // Where Control+Left and Control+Right go from a position.
    uint32_t WordStartBefore(uint32_t position) const;
    uint32_t WordEndAfter(uint32_t position) const;
    void ApplyShiftRule(uint8_t modifier);
    void MoveLeft(uint8_t modifier);
    void MoveRight(uint8_t modifier);
    void MoveHome(uint8_t modifier);
    void MoveEnd(uint8_t modifier);
    void DeleteForward();
    void DeleteBackward();
    // One byte of typed text; false when it is ignored.
    bool TypeByte(uint8_t byte);
    // Inserts whole characters at the cursor as typing does (replacing the
    // selection, up to MaxLength); false when MaxLength is reached.
    bool InsertTyped(const char* bytes, uint32_t count);
    bool CopySelection();
    void CutSelection();
    bool Paste();
    // The selected characters' bytes; empty without a selection.
    std::string SelectedText() const;

    // ---- History and the primary selection ----
    Snapshot TakeSnapshot() const;
    // Files the state before an edit that changed the text, joined to the
    // last one when both are of one run.
    void NoteEdit(EditKind kind, Snapshot before);
    // Ends a run of typing or deleting (a move, a click, an undo).
    void BreakEditRun() { RunKind = EditKind::None; }
    void StepHistory(std::vector<Snapshot>& from, std::vector<Snapshot>& to);
    void Restore(const Snapshot& state);
    void ForgetHistory();
    // Offers the selection as the primary selection when it changed.
    void OfferSelection();
    CObject* PastePrimaryAt(const CEvent& event);
    // ---- Pointer ----
    CObject* HandleInput(CEvent& event);
    CObject* HandlePress(const CEvent& event);
    CObject* HandleRelease(const CEvent& event);
    CObject* HandleDrag(const CEvent& event);
    // Puts the pointer at a point of the field's surface (in the screen's client
    // area: a field in a form draws at the form's slate origin).
    void MovePointerTo(CScreen& screen, int32_t x, int32_t y) const;
    void DragSelectTo(uint32_t position);
    void SelectWordAt(uint32_t position);
    void SwitchCaretOff();

    // ---- Drawing ----
    // Surface x where character `pos` starts.
    int32_t TextX(CharPos pos) const;
    void DrawSelection(CSurface& surface, const PixelRect& inner, int32_t top);
    void DrawCaret(CSurface& surface);

    CString Text;
    uint32_t FirstChar;
    uint32_t Cursor;
    uint32_t VisibleCount;
    bool Editing;
    uint32_t MaxLength;
    bool Selecting;
    uint32_t SelStart;
    uint32_t SelEnd;
    uint32_t SelAnchor;
    bool ButtonHeld;
    uint8_t ClickCount;
    uint32_t ClickX;
    uint32_t ClickY;
    int16_t ScrollOffset;
    uint32_t LastAction;
    // The first bytes of a typed character whose last bytes are still to
    // come.
    char Pending[4];
    uint8_t PendingCount;
    uint8_t PendingLength;
    // The text's length in bytes and in characters.
    uint32_t TextBytes;
    uint32_t TextChars;
    // Undo holds the states before the edits, newest last; Redo the states
    // undone, newest last.
    std::vector<Snapshot> Undo;
    std::vector<Snapshot> Redo;
    EditKind RunKind = EditKind::None;
    uint32_t RunCursor = 0; // where the cursor stood after the run's last edit
    std::string Offered; // the text last offered as the primary selection
};
