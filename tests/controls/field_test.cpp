// The text field through the real event path (SDL events on the headless
// driver, the adapter, input translation, a dialog holding two fields):
// tables of a start state and an input sequence against the text, cursor,
// selection, first shown character and last action; multi-byte characters;
// the desktop clipboard; scrolling past the edges by typing and dragging;
// the focus moving on; its drawing pixel by pixel; and its description and
// value lines.

#include "controls/field.h"

#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "foundation/utf8.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "object/registry.h"
#include "platform/clipboard.h"
#include "platform/window_system.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/input.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

// Short names for the tables below. Left is the action reported when the field is left, not a
// direction; None doubles as the mark for "nothing recorded yet" in CFieldDialog::lastAction.
constexpr uint32_t None = CField::ActionNone, Changed = CField::ActionChanged, Left = CField::ActionLeft;
constexpr uint32_t NoLimit = CField::NoLimit;

// ---- Input sequences ----------------------------------------------------------

struct Input {
    // Apply handles Click and MultiClick in one branch, with every click at the same pixel;
    // ClickAtX moves on between its clicks.
    enum class Kind { Text, AltGraphText, Key, Click, MultiClick, ClickAtX } kind = Kind::Text;
    std::string text; // typed text
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode keycode = 0;
    // HoldModifiers acts on the left Shift, Control and Alt bits alone; another bit set here would
    // reach the key's own events without a modifier key being pressed for it.
    uint16_t mod = 0; // KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT: held around the key
    // Counted in characters of the UTF-8 text, not in bytes, and from the start of the text, not
    // from the first shown character.
    uint32_t character = 0; // clicks: on this character
    int count = 1; // clicks at one place
    // Also the step between clicks: the first click is on the middle itself, the second x further
    // right, the third 2 * x.
    int32_t x = 0; // ClickAtX: this far right of the character's middle
};

// Leaves kind at Text. The whole string travels in one SDL text event, so Type("xyz") tests a
// multi-character event, while Type("c"), Type("d") are two events that undo must join by itself.
Input Type(const char* text)
{
    Input input;
    input.text = text;
    return input;
}
// Text typed with AltGr held, as a German or French layout gives @, [ or ~.
Input AltGraph(const char* text)
{
    Input input;
    // This kind makes Apply wrap the text event in presses of the right Alt and of a letter key,
    // as a real keyboard would send it.
    input.kind = Input::Kind::AltGraphText;
    input.text = text;
    return input;
}
// SDL reports a key both by its place on the keyboard (scancode) and by its meaning in the layout
// (keycode); the two given here must name the same key.
Input Key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0)
{
    Input input;
    input.kind = Input::Kind::Key;
    input.scancode = scancode;
    input.keycode = keycode;
    input.mod = mod;
    return input;
}
Input LeftKey(uint16_t mod = 0) { return Key(SDL_SCANCODE_LEFT, SDLK_LEFT, mod); }
Input RightKey(uint16_t mod = 0) { return Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, mod); }
Input HomeKey(uint16_t mod = 0) { return Key(SDL_SCANCODE_HOME, SDLK_HOME, mod); }
Input EndKey(uint16_t mod = 0) { return Key(SDL_SCANCODE_END, SDLK_END, mod); }
Input DeleteKey(uint16_t mod = 0) { return Key(SDL_SCANCODE_DELETE, SDLK_DELETE, mod); }
Input Backspace(uint16_t mod = 0) { return Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, mod); }
// Takes lower-case a to z only, since the letter is turned into an offset from 'a'.
Input Letter(char letter, uint16_t mod)
{
    // Both SDL ranges run in alphabetical order without gaps: for 'z' the offset is 25, which
    // leads from SDL_SCANCODE_A to SDL_SCANCODE_Z and from SDLK_a to SDLK_z.
    return Key(SDL_Scancode(SDL_SCANCODE_A + (letter - 'a')), SDL_Keycode(SDLK_a + (letter - 'a')), mod);
}
Input ClickOn(uint32_t character, int count = 1)
{
    Input input;
    // The kind only says what is meant; the number of clicks made comes from count.
    input.kind = count == 1 ? Input::Kind::Click : Input::Kind::MultiClick;
    input.character = character;
    input.count = count;
    return input;
}
// Clicks `count` times on a character, each click `dx` further right.
Input ClickMoving(uint32_t character, int count, int32_t dx)
{
    Input input;
    input.kind = Input::Kind::ClickAtX;
    input.character = character;
    input.count = count;
    input.x = dx;
    return input;
}

// The left-hand keys stand for each modifier. They are single bits, so Shift | Ctrl holds both,
// and HoldModifiers then presses both keys.
constexpr uint16_t Shift = KMOD_LSHIFT, Ctrl = KMOD_LCTRL, Alt = KMOD_LALT;
// The modifier state SDL gives while AltGr is down: the right Alt bit together with the mode bit.
// Neither is in Shift, Ctrl or Alt, so HoldModifiers would not press anything for it; Apply sends
// these keys itself.
constexpr uint16_t AltGraphHeld = KMOD_RALT | KMOD_MODE;

// Width of characters from .. to - 1 of a UTF-8 text in the font.
int32_t CharsWidth(const CFont& font, const std::string& text, uint32_t from, uint32_t to)
{
    // Walks the text with two counters: i counts characters, at counts bytes. For "a\xC3\xA9" "b"
    // from 1 to 2, the 'a' is passed over (at becomes 1), the two-byte character is measured (at
    // becomes 3), and the loop ends at i = 2. A range past the end gives the width of what is
    // there; from >= to gives 0.
    int32_t width = 0;
    std::size_t at = 0;
    for (uint32_t i = 0; at < text.size() && i < to; ++i) {
        // Each character is measured by its own byte length, so a multi-byte character is handed
        // to the font whole and not byte by byte.
        const std::size_t length = Utf8Decode(text.data(), text.size(), at).length;
        if (i >= from)
            width += font.TextWidth(text.data() + at, uint32_t(length));
        // Needed for the characters before `from` as well: they add no width, but their bytes must
        // still be stepped over.
        at += length;
    }
    return width;
}

// ---- A dialog holding two fields ---------------------------------------------

const char* const TwoFields = "X 0\n"
                              "Y 0\n"
                              "Width 340\n"
                              "Height 80\n"
                              "DlgTitle Fields\n"
                              "DlgObjects\n"
                              "  CObject Field\n"
                              "    X 10\n"
                              "    Y 10\n"
                              "    Width 300\n"
                              "    Height 24\n"
                              "    Key Name\n"
                              "  CObject Field\n"
                              "    X 10\n"
                              "    Y 44\n"
                              "    Width 300\n"
                              "    Height 24\n"
                              "    Key Other\n"
                              "EndObjectList\n";

// What the owner of the first field sees: its last action after each event
// that did something.
class CFieldDialog : public CDialog {
public:
    // The dialog handles the event first, because the field's action is the outcome of that. Read
    // before the call, it would be the one left by the event before.
    CObject* HandleEvent(CEvent& event) override
    {
        CObject* answer = CDialog::HandleEvent(event);
        // An action of None does not overwrite what was noted, so after a key's press, release and
        // modifier events the test still finds what the press did. It also means that tests must
        // reset lastAction themselves before they look for a new action.
        if (watched && watched->GetLastAction() != None)
            lastAction = watched->GetLastAction();
        return answer;
    }
    // Borrowed from the dialog's own objects and set at the end of FieldOnWindow::Open; while it
    // is null, events pass through without being noted.
    CField* watched = nullptr;
    // The last action other than None since the test last reset it, not the action of the very
    // last event.
    uint32_t lastAction = None;
};

// The order of use is Open, then Start where a text and cursor are wanted, then Apply, Click or
// the raw Push calls, then checks on field, other and dialog.lastAction. Until Open has succeeded,
// field and other are null and the helpers that use them must not be called.
class FieldOnWindow : public ScreenTest {
protected:
    // A failed ASSERT returns from this function alone, not from the test, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE; otherwise they would go on with null fields.
    void Open(const char* description = TwoFields)
    {
        CDescFile file;
        ASSERT_TRUE(file.OpenText(description, true));
        ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        // Works off the events of the opening while dialog.watched is still null, so that none of
        // them shows up in lastAction.
        Pump();
        // Every description passed to Open must therefore hold fields with the keys Name and
        // Other, even where a test looks at just one of them.
        field = ObjectAs<CField>(dialog.FindByKey("Name"));
        other = ObjectAs<CField>(dialog.FindByKey("Other"));
        ASSERT_NE(field, nullptr);
        ASSERT_NE(other, nullptr);
        dialog.watched = field;
    }

    // The text, focus and a cursor set through the keys; no action yet.
    void Start(const char* text, uint32_t maxLength, uint32_t cursor)
    {
        // The text is set directly and not typed, so the undo history has no typed step for it:
        // the case UndoWithNothingToUndo relies on that.
        ASSERT_TRUE(field->SetText(text));
        field->SetMaxLength(maxLength);
        ASSERT_TRUE(field->Focus(FocusTake));
        // Home makes the cursor's place known whatever taking the focus did to cursor and
        // selection; from 0, one Right per character then leads to the wanted position.
        Apply(HomeKey());
        for (uint32_t i = 0; i < cursor; ++i)
            Apply(RightKey());
        // Right stays put at the end of the text, so a start cursor greater than the text's length
        // is caught here and not as a puzzling end result.
        ASSERT_EQ(field->GetCursorPosition(), cursor);
        // Forgets what setting up, or an earlier round of a table loop, had recorded, so that an
        // expected None really speaks for the inputs that follow.
        dialog.lastAction = None;
    }

    void PushKeyWith(const Input& input, bool down)
    {
        PushSdlKey(IdOf(dialog), down, input.scancode, input.keycode, input.mod);
    }

    void HoldModifiers(uint16_t mod, bool down)
    {
        // The modifier state carried by the modifier keys' own events: the full set on the way
        // down, none on the way up. For Shift | Ctrl both presses already state both bits, and the
        // first release already states none.
        const uint16_t held = down ? mod : 0;
        // Separate tests, not a chain, so that combined modifiers each get their own key event.
        if (mod & Shift)
            PushSdlKey(IdOf(dialog), down, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, held);
        if (mod & Ctrl)
            PushSdlKey(IdOf(dialog), down, SDL_SCANCODE_LCTRL, SDLK_LCTRL, held);
        if (mod & Alt)
            PushSdlKey(IdOf(dialog), down, SDL_SCANCODE_LALT, SDLK_LALT, held);
    }

    // Surface x on character i of the field's text (as now shown), dx
    // right of its middle.
    int32_t XOn(uint32_t character, int32_t dx = 0)
    {
        // Measures with the font of the dialog's off-screen surface, so the positions follow
        // whatever font is in use and the tables need no pixel numbers.
        const CFont& font = *dialog.Offscreen().CurrentFont();
        const std::string text = field->GetText();
        const uint32_t first = field->GetFirstChar();
        // The text begins 5 pixels inside the box, shifted by the scroll offset, with the first
        // shown character. Were all characters 8 wide, character 2 of an unscrolled field at X 10
        // would start at 10 + 5 + 16 = 31, and its middle would be 35. A character before the
        // first shown one gets no width of its own here, so ask for shown characters only.
        const int32_t start
            = field->GetX() + 5 + field->GetScrollOffset() + CharsWidth(font, text, first, character);
        // Aims at the middle so that rounding at a character's edges cannot land the click on its
        // neighbour.
        return start + CharsWidth(font, text, character, character + 1) / 2 + dx;
    }
    int32_t MiddleY() const { return field->GetY() + field->GetHeight() / 2; }

    void Click(int32_t x, int32_t y) { ClickAt(dialog, x, y); }

    // Turns one Input into the SDL events a user would cause, then lets the dialog handle them, so
    // the field's state can be checked as soon as this returns.
    void Apply(const Input& input)
    {
        switch (input.kind) {
        case Input::Kind::Text:
            PushSdlText(IdOf(dialog), input.text.c_str());
            break;
        case Input::Kind::AltGraphText:
            // The order is that of a keyboard: right Alt down, letter down, the text, letter up,
            // right Alt up. Q is sent whatever the text is, so the character must come from the
            // text event; the key press with its modifiers must neither type a q nor act as a
            // shortcut.
            PushSdlKey(IdOf(dialog), true, SDL_SCANCODE_RALT, SDLK_RALT, AltGraphHeld);
            PushSdlKey(IdOf(dialog), true, SDL_SCANCODE_Q, SDLK_q, AltGraphHeld);
            PushSdlText(IdOf(dialog), input.text.c_str());
            PushSdlKey(IdOf(dialog), false, SDL_SCANCODE_Q, SDLK_q, AltGraphHeld);
            // With the right Alt going up nothing is held any more, hence the state 0; the next
            // input starts without modifiers.
            PushSdlKey(IdOf(dialog), false, SDL_SCANCODE_RALT, SDLK_RALT, 0);
            break;
        case Input::Kind::Key:
            // The modifiers go down before the key and up after it, so that press and release of
            // the key both happen while they are held.
            HoldModifiers(input.mod, true);
            PushKeyWith(input, true);
            PushKeyWith(input, false);
            HoldModifiers(input.mod, false);
            break;
        case Input::Kind::Click:
        case Input::Kind::MultiClick: {
            // Taken once, before the first click: a click may move the cursor or scroll the text,
            // and the clicks after it must still hit the same pixel to count as a double or triple
            // click.
            const int32_t x = XOn(input.character);
            for (int i = 0; i < input.count; ++i)
                Click(x, MiddleY());
            break;
        }
        case Input::Kind::ClickAtX: {
            const int32_t x = XOn(input.character);
            // Click i lands i * input.x right of the middle: ClickMoving(1, 2, 3) clicks on the
            // middle of character 1 and then 3 pixels beside it.
            for (int i = 0; i < input.count; ++i)
                Click(x + i * input.x, MiddleY());
            break;
        }
        }
        // Handling after each input, not after the whole sequence, lets the next XOn work with the
        // text and scrolling as they now are.
        Pump();
    }

    // Lives as long as one test; field and other point into it and are not deleted by the fixture.
    CFieldDialog dialog;
    CField* field = nullptr;
    CField* other = nullptr;
};

// ---- Editing tables -----------------------------------------------------------

struct EditCase {
    // Also becomes part of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    // Start state.
    const char* text;
    uint32_t maxLength;
    // In characters. Start reaches it with Right keys, so it may be at most the length of the
    // text.
    uint32_t cursor;
    // Applied one at a time, each handled fully before the next is sent.
    std::vector<Input> inputs;
    // After the inputs.
    const char* endText;
    // In characters too: after typing one accented letter into an empty field it is 1, though the
    // text is two bytes long.
    uint32_t endCursor;
    bool selecting;
    // A half-open range in characters, selStart included and selEnd not, in text order whichever
    // way the selection was made. Rows without a selection put 0, 0 here.
    uint32_t selStart, selEnd; // compared when selecting
    // As CFieldDialog keeps it: the last action other than None that any of the inputs caused.
    uint32_t lastAction;
};

// GoogleTest prints a parameter with this when a case fails; without it the message would show the
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const EditCase& c) { return out << c.name; }

// 13 characters, the words being 0 to 3, 4 to 7 and 8 to 13 with the end not included; these
// numbers come back in the cursor and selection columns.
const char* const Words = "one two three"; // o0 n1 e2 _3 t4 w5 o6 _7 t8 ...

// Two rows traced: FourByteCharacter types one character into "ab" at 1, giving cursor 2;
// Shift+Right selects the 'b' from 2 to 3, and Backspace removes that, not the typed character.
// ShiftControlArrowsSelectByWords starts at 6, steps to 4 and then to 0, while the anchor stays at
// 6, hence 0 to 6. New rows need a text that fits the 300 pixel box, since the test expects no
// scrolling.
const EditCase EditCases[] = {
    { "TypingInsertsAtTheCursor", "ad", NoLimit, 1, { Type("bc") }, "abcd", 3, false, 0, 0, Changed },
    { "PlainMovesChangeNothing", "abc", NoLimit, 1, { RightKey(), LeftKey(), LeftKey() }, "abc", 0, false, 0,
        0, None },
    { "LeftAtZeroAndRightAtTheEndStay", "ab", NoLimit, 0, { LeftKey(), EndKey(), RightKey() }, "ab", 2, false,
        0, 0, None },
    // Control+Left: from inside a word to its start; from after a blank to
    // the start of the word before; at 0 it stays (and ends at once).
    { "ControlLeftInsideAWord", Words, NoLimit, 6, { LeftKey(Ctrl) }, Words, 4, false, 0, 0, None },
    { "ControlLeftAfterABlank", Words, NoLimit, 8, { LeftKey(Ctrl) }, Words, 4, false, 0, 0, None },
    { "ControlLeftAtZero", Words, NoLimit, 0, { LeftKey(Ctrl), LeftKey(Ctrl) }, Words, 0, false, 0, 0, None },
    { "ControlRightToTheWordsEnd", Words, NoLimit, 4, { RightKey(Ctrl), RightKey(Ctrl) }, Words, 13, false, 0,
        0, None },
    // Control+A shares Control+Left's code as a character: it selects all.
    { "ControlASelectsEverything", Words, NoLimit, 6, { Letter('a', Ctrl) }, Words, 13, true, 0, 13, None },
    { "ShiftControlArrowsSelectByWords", Words, NoLimit, 6, { LeftKey(Shift | Ctrl), LeftKey(Shift | Ctrl) },
        Words, 0, true, 0, 6, None },
    { "ShiftControlRightFromAWordsStart", Words, NoLimit, 4, { RightKey(Shift | Ctrl) }, Words, 7, true, 4, 7,
        None },
    { "ControlBackspaceDeletesTheWordBefore", Words, NoLimit, 6, { Backspace(Ctrl) }, "one o three", 4, false,
        0, 0, Changed },
    { "ControlBackspaceAfterABlank", Words, NoLimit, 8, { Backspace(Ctrl) }, "one three", 4, false, 0, 0,
        Changed },
    { "ControlDeleteDeletesToTheWordsEnd", Words, NoLimit, 3, { DeleteKey(Ctrl) }, "one three", 3, false, 0,
        0, Changed },
    { "ControlDeleteTakesTheSelection", Words, NoLimit, 0, { RightKey(Shift), DeleteKey(Ctrl) },
        "ne two three", 0, false, 0, 0, Changed },
    // Undo and redo: a typed run is one step, a move ends it.
    { "UndoTakesBackATypedRunWhole", "ab", NoLimit, 2, { Type("c"), Type("d"), Type("e"), Letter('z', Ctrl) },
        "ab", 2, false, 0, 0, Changed },
    { "AMoveEndsTheRun", "ab", NoLimit, 2,
        { Type("c"), Type("d"), LeftKey(), RightKey(), Type("e"), Letter('z', Ctrl) }, "abcd", 4, false, 0, 0,
        Changed },
    { "UndoThenRedoGivesTheEditBack", "ab", NoLimit, 1,
        { Type("x"), Letter('z', Ctrl), Letter('z', Ctrl | Shift) }, "axb", 2, false, 0, 0, Changed },
    { "ControlYRedoesToo", "ab", NoLimit, 1, { Type("x"), Letter('z', Ctrl), Letter('y', Ctrl) }, "axb", 2,
        false, 0, 0, Changed },
    { "BackspacesAreOneStepAndTypingAnother", "abcd", NoLimit, 4,
        { Backspace(), Backspace(), Type("x"), Letter('z', Ctrl), Letter('z', Ctrl) }, "abcd", 4, false, 0, 0,
        Changed },
    { "UndoRestoresASelectionDeleted", Words, NoLimit, 3, { EndKey(Shift), DeleteKey(), Letter('z', Ctrl) },
        Words, 13, false, 0, 0, Changed },
    { "AnEditAfterAnUndoDropsTheRedo", "ab", NoLimit, 2,
        { Type("c"), Letter('z', Ctrl), Type("d"), Letter('z', Ctrl | Shift) }, "abd", 3, false, 0, 0,
        Changed },
    { "UndoWithNothingToUndo", "ab", NoLimit, 1, { Letter('z', Ctrl) }, "ab", 1, false, 0, 0, None },
    { "ShiftRightThreeTimesSelectsTwoToFive", "abcdefgh", NoLimit, 2,
        { RightKey(Shift), RightKey(Shift), RightKey(Shift) }, "abcdefgh", 5, true, 2, 5, None },
    { "APlainRightEndsTheSelection", "abcdefgh", NoLimit, 2,
        { RightKey(Shift), RightKey(Shift), RightKey(Shift), RightKey() }, "abcdefgh", 6, false, 0, 0, None },
    { "ShiftBackToTheAnchorSelectsNothing", "abcdef", NoLimit, 3, { LeftKey(Shift), RightKey(Shift) },
        "abcdef", 3, false, 0, 0, None },
    { "ShiftLeftFromTheAnchor", "abcdef", NoLimit, 4, { LeftKey(Shift), LeftKey(Shift) }, "abcdef", 2, true,
        2, 4, None },
    { "ShiftHomeAndShiftEnd", Words, NoLimit, 4, { EndKey(Shift) }, Words, 13, true, 4, 13, None },
    { "ShiftHomeFromTheEnd", Words, NoLimit, 13, { HomeKey(Shift) }, Words, 0, true, 0, 13, None },
    { "TypingReplacesTheSelection", "hello world", NoLimit, 0,
        { RightKey(Shift), RightKey(Shift), RightKey(Shift), RightKey(Shift), RightKey(Shift), Type("X") },
        "X world", 1, false, 0, 0, Changed },
    { "DeleteRemovesTheNextCharacter", "abc", NoLimit, 1, { DeleteKey() }, "ac", 1, false, 0, 0, Changed },
    { "DeleteAtTheEndStillReportsAChange", "abc", NoLimit, 3, { DeleteKey() }, "abc", 3, false, 0, 0,
        Changed },
    { "DeleteRemovesTheSelection", Words, NoLimit, 3, { EndKey(Shift), DeleteKey() }, "one", 3, false, 0, 0,
        Changed },
    { "BackspaceRemovesThePreviousCharacter", "abc", NoLimit, 2, { Backspace() }, "ac", 1, false, 0, 0,
        Changed },
    { "BackspaceAtZero", "abc", NoLimit, 0, { Backspace() }, "abc", 0, false, 0, 0, Changed },
    { "BackspaceRemovesTheSelection", Words, NoLimit, 8, { HomeKey(Shift), Backspace() }, "three", 0, false,
        0, 0, Changed },
    // MaxLength counts characters; a full text takes nothing, not even in
    // place of a selection.
    { "FullTextIgnoresTypingEvenWithASelection", "abcd", 4, 4, { LeftKey(Shift), LeftKey(Shift), Type("x") },
        "abcd", 2, true, 2, 4, None },
    { "MaxLengthStopsTypingMidText", "abc", 4, 3, { Type("xyz") }, "abcx", 4, false, 0, 0, Changed },
    { "MaxLengthCountsCharacters", "", 2, 0, { Type("\xC3\xA9\xC3\xA0\xC3\xBC") }, "\xC3\xA9\xC3\xA0", 2,
        false, 0, 0, Changed },
    // Multi-byte characters are one character each.
    { "TypedAccentIsOneCharacter", "", NoLimit, 0, { Type("\xC3\xA9") }, "\xC3\xA9", 1, false, 0, 0,
        Changed },
    { "BackspaceAfterAnAccentRemovesItWhole", "a", NoLimit, 1, { Type("\xC3\xA9"), Backspace() }, "a", 1,
        false, 0, 0, Changed },
    { "CursorStepsOverWholeCharacters",
        "a\xC3\xA9\xE6\x97\xA5"
        "b",
        NoLimit, 4, { LeftKey(), LeftKey(), DeleteKey() },
        "a\xC3\xA9"
        "b",
        2, false, 0, 0, Changed },
    { "TypingBetweenWideCharacters", "\xE6\x97\xA5\xE6\x9C\xAC", NoLimit, 1, { Type("x") },
        "\xE6\x97\xA5x\xE6\x9C\xAC", 2, false, 0, 0, Changed },
    { "FourByteCharacter", "ab", NoLimit, 1, { Type("\xF0\x9F\x98\x80"), RightKey(Shift), Backspace() },
        "a\xF0\x9F\x98\x80", 2, false, 0, 0, Changed },
    { "SelectionOverMultiByteCharacters", "x\xC3\xA9\xC3\xA9y", NoLimit, 1,
        { RightKey(Shift), RightKey(Shift), Type("-") }, "x-y", 2, false, 0, 0, Changed },
    { "WordStepsOverMultiByteWords", "\xC3\xA9t\xC3\xA9 d\xC3\xA9j\xC3\xA0", NoLimit, 7, { LeftKey(Ctrl) },
        "\xC3\xA9t\xC3\xA9 d\xC3\xA9j\xC3\xA0", 4, false, 0, 0, None },
    // Bytes that make no printable character are left out.
    { "ControlCharacterOfTheC1RangeIsIgnored", "ab", NoLimit, 1, { Type("\xC2\x85") }, "ab", 1, false, 0, 0,
        None },
    { "NonCharacterIsIgnored", "ab", NoLimit, 1, { Type("\xEF\xBF\xBF") }, "ab", 1, false, 0, 0, None },
    { "BrokenSequenceKeepsWhatFollows", "", NoLimit, 0, { Type("\xC3(") }, "(", 1, false, 0, 0, Changed },
    { "AltLetterTypesNothing", "ab", NoLimit, 1, { Letter('x', Alt) }, "ab", 1, false, 0, 0, None },
    // AltGr reaches the field as Control with the right Alt; what it types
    // is text all the same.
    { "AltGraphCharactersAreTyped", "", NoLimit, 0,
        { AltGraph("@"), AltGraph("\xE2\x82\xAC"), AltGraph("["), AltGraph("]"), AltGraph("{"), AltGraph("}"),
            AltGraph("\\"), AltGraph("|"), AltGraph("~") },
        "@\xE2\x82\xAC[]{}\\|~", 9, false, 0, 0, Changed },
    // Pointer: a click on a character puts the cursor after it; double
    // click selects the word, a third the whole text, a fourth the word.
    { "ClickPutsTheCursorAfterTheCharacter", Words, NoLimit, 0, { ClickOn(5) }, Words, 6, false, 0, 0, None },
    { "DoubleClickSelectsTheWord", Words, NoLimit, 0, { ClickOn(5, 2) }, Words, 6, true, 4, 7, None },
    { "TripleClickSelectsEverything", Words, NoLimit, 0, { ClickOn(5, 3) }, Words, 6, true, 0, 13, None },
    { "FourthClickSelectsTheWordAgain", Words, NoLimit, 0, { ClickOn(9, 4) }, Words, 10, true, 8, 13, None },
    { "DoubleClickThenTypingReplacesTheWord", Words, NoLimit, 0, { ClickOn(5, 2), Type("2") }, "one 2 three",
        5, false, 0, 0, Changed },
    // Second clicks 3 pixels away still count; 4 pixels away start anew.
    { "CloseSecondClickCounts", Words, NoLimit, 0, { ClickMoving(1, 2, 3) }, Words, 2, true, 0, 3, None },
    { "FarSecondClickStartsANewCount", Words, NoLimit, 0, { ClickMoving(9, 2, 4) }, Words, 10, false, 0, 0,
        None },
    { "FarClickThenADoubleClickThere", Words, NoLimit, 0, { ClickOn(1), ClickOn(9, 2) }, Words, 10, true, 8,
        13, None },
};

// GoogleTest builds a new fixture for each row, so no row sees the text, undo steps or click count
// of the one before.
class FieldEditing : public FieldOnWindow, public ::testing::WithParamInterface<EditCase> { };

TEST_P(FieldEditing, TextCursorSelectionAndLastAction)
{
    const EditCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Start(c.text, c.maxLength, c.cursor));
    for (const Input& input : c.inputs)
        ASSERT_NO_FATAL_FAILURE(Apply(input));
    EXPECT_STREQ(field->GetText(), c.endText);
    EXPECT_EQ(field->GetCursorPosition(), c.endCursor);
    EXPECT_EQ(field->IsSelecting(), c.selecting);
    // Without a selection its bounds mean nothing to the test, so they are left unchecked.
    if (c.selecting) {
        EXPECT_EQ(field->GetSelStart(), c.selStart);
        EXPECT_EQ(field->GetSelEnd(), c.selEnd);
    }
    EXPECT_EQ(field->GetFirstChar(), 0u) << "the text fits the box";
    EXPECT_EQ(dialog.lastAction, c.lastAction);
    // Holds for every row, so inputs that leave the field (Enter, Tab, a click on the other one)
    // do not belong in this table.
    EXPECT_TRUE(field->IsEditing());
}

// The last argument names each test after its row, so a single case can be picked with a filter;
// two rows of one name would be refused.
INSTANTIATE_TEST_SUITE_P(Cases, FieldEditing, ::testing::ValuesIn(EditCases),
    [](const ::testing::TestParamInfo<EditCase>& testInfo) { return std::string(testInfo.param.name); });

// ---- Leaving the field --------------------------------------------------------

TEST_F(FieldOnWindow, EnterAndTabReleasedMoveTheFocusOnAndReportLeaving)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct {
        const char* what;
        Input key;
        CField* from;
        CField* to;
    } cases[] = {
        { "Enter", Key(SDL_SCANCODE_RETURN, SDLK_RETURN), nullptr, nullptr },
        { "Tab", Key(SDL_SCANCODE_TAB, SDLK_TAB), nullptr, nullptr },
        { "Shift+Tab", Key(SDL_SCANCODE_TAB, SDLK_TAB, Shift), nullptr, nullptr },
    };
    // One set of expectations serves the three keys: with two fields in the dialog, going back
    // from the first with Shift+Tab comes round to the second, just as going forward does.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start("abc", NoLimit, 1));
        // Start has given the focus to the first field; this makes sure that the other is not
        // editing, so that its focus afterwards can only come from the key.
        other->Focus(FocusLose);
        ASSERT_TRUE(other->SetText("xyz"));
        // Sends press and release. The focus must move once for the pair: a move on each would
        // take it round the two fields and back to the first.
        ASSERT_NO_FATAL_FAILURE(Apply(c.key));
        EXPECT_EQ(dialog.lastAction, Left);
        EXPECT_FALSE(field->GetHasFocus());
        EXPECT_FALSE(field->IsEditing());
        EXPECT_TRUE(other->GetHasFocus());
        EXPECT_TRUE(other->IsEditing());
        // Tabbed into, the field's text is selected, to be typed over.
        EXPECT_TRUE(other->IsSelecting());
        // The selection runs over all of "xyz", 0 to 3.
        EXPECT_EQ(other->GetSelStart(), 0u);
        EXPECT_EQ(other->GetSelEnd(), 3u);
        EXPECT_STREQ(field->GetText(), "abc") << "the key itself is not typed";
        // Leaves the second field out of editing before Start sets up the next round.
        other->Focus(FocusLose);
    }
}

TEST_F(FieldOnWindow, AClickOnAnotherControlLeavesAClickOnNoneKeepsEditing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Start("abc", NoLimit, 1));
    // The fields cover x from 10 to 309 and begin at y 10, so 330, 5 is inside the 340 by 80
    // dialog but on no control.
    Click(330, 5);
    EXPECT_EQ(dialog.lastAction, None);
    EXPECT_TRUE(field->IsEditing());
    EXPECT_TRUE(field->GetHasFocus());
    // A point within the second field's box, 10 pixels from its left edge and 5 below its top.
    Click(20, other->GetY() + 5);
    EXPECT_EQ(dialog.lastAction, Left);
    EXPECT_FALSE(field->IsEditing());
    EXPECT_FALSE(field->GetHasFocus());
    EXPECT_TRUE(other->IsEditing());
    // Not editing, a click elsewhere is nobody's business.
    dialog.lastAction = None;
    // The second field is the one editing by now. Neither this click nor the one beside the
    // controls may make the first field report that it was left a second time.
    Click(20, other->GetY() + 5);
    Click(330, 5);
    EXPECT_EQ(dialog.lastAction, None);
}

TEST_F(FieldOnWindow, ClickInsideStartsEditingThere)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(field->SetText(Words));
    // The dialog opens with the focus in its first field; a click on the
    // other one takes it away first.
    Click(20, other->GetY() + 5);
    ASSERT_FALSE(field->IsEditing());
    // A click on character 2, the 'e' of "one", puts the cursor after it, at 3; the "!" typed next
    // therefore goes between "one" and the blank.
    Click(XOn(2), MiddleY());
    EXPECT_TRUE(field->IsEditing());
    EXPECT_TRUE(field->GetHasFocus());
    EXPECT_EQ(field->GetCursorPosition(), 3u);
    Apply(Type("!"));
    EXPECT_STREQ(field->GetText(), "one! two three");
}

TEST_F(FieldOnWindow, DisabledFieldIgnoresEverything)
{
    // The second field is there because Open insists on the key Other. Start is not used, as it
    // sets the cursor with keys and this field is to ignore them.
    ASSERT_NO_FATAL_FAILURE(Open(
        "Width 340\nHeight 80\nDlgObjects\n  CObject Field\n    X 10\n    Y 10\n    Width 300\n    Height "
        "24\n"
        "    Key Name\n    Enabled 0\n    FieldValue abc\n  CObject Field\n    Key Other\nEndObjectList\n"));
    // Three ways in are tried one after the other: the pointer, typed text and an editing key.
    // None may change the text, start editing or report an action.
    Click(XOn(1), MiddleY());
    Apply(Type("x"));
    Apply(Backspace());
    EXPECT_STREQ(field->GetText(), "abc");
    EXPECT_FALSE(field->IsEditing());
    EXPECT_EQ(dialog.lastAction, None);
}

// The field's Description is its tip after the idle time over it.
TEST_F(FieldOnWindow, DescriptionShowsAsATip)
{
    ASSERT_NO_FATAL_FAILURE(
        Open("Width 340\nHeight 80\nDlgObjects\n  CObject Field\n    X 10\n    Y 10\n    Width 300\n    "
             "Height 24\n"
             "    Key Name\n    Description Your name\n  CObject Field\n    X 10\n    Y 44\n    Key Other\n"
             "EndObjectList\n"));
    Activate(dialog);
    // The pointer's place is set as well as the motion event sent, so that both sources agree that
    // it rests on the field.
    dialog.MovePointer(50, MiddleY());
    PushMotion(dialog, 50, MiddleY());
    Pump();
    // Checked before the clock moves: the tip must wait for the idle time and not come with the
    // motion itself.
    EXPECT_EQ(dialog.GetTooltipHandle(), nullptr);
    // Moves the test's clock on by the delay instead of waiting for it; the Pump after it is what
    // notices that the time has passed.
    FakeNow() += CScreen::TooltipDelayMs;
    Pump();
    EXPECT_NE(dialog.GetTooltipHandle(), nullptr);
}

// A release whose press was elsewhere does not start editing a field that
// has no focus.
TEST_F(FieldOnWindow, ReleaseWithoutAPressInsideIsNotAClick)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(field->SetText("abc"));
    Click(20, other->GetY() + 5);
    ASSERT_FALSE(field->IsEditing());
    // The press is on no control and the release on the field. Starting to edit takes both on the
    // field, so the motion and release alone must do nothing.
    PushButton(dialog, true, 330, 5);
    PushMotion(dialog, XOn(1), MiddleY());
    PushButton(dialog, false, XOn(1), MiddleY());
    Pump();
    EXPECT_FALSE(field->IsEditing());
    // Typed text goes to whichever control has the focus; that this field's text stays "abc" shows
    // that it is not the one.
    Apply(Type("x"));
    EXPECT_STREQ(field->GetText(), "abc");
}

// ---- Clipboard ----------------------------------------------------------------

TEST_F(FieldOnWindow, CopyCutAndPasteGoThroughTheDesktopClipboard)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CString held;

    // Copy leaves the text; the clipboard holds the selection.
    ASSERT_NO_FATAL_FAILURE(Start("caf\xC3\xA9 noir", NoLimit, 0));
    // Shift+End selects the 9 characters; five times Shift+Left brings the moving end back to 4,
    // which leaves 0 to 4 selected, the four characters (five bytes) before the blank.
    Apply(EndKey(Shift));
    for (int i = 0; i < 5; ++i)
        Apply(LeftKey(Shift));
    Apply(Letter('c', Ctrl));
    ASSERT_TRUE(GetClipboardText(held));
    EXPECT_STREQ(held.GetText(), "caf\xC3\xA9");
    EXPECT_STREQ(field->GetText(), "caf\xC3\xA9 noir");
    // Copying changes no text, so no action is reported. The selection is still there for the cut
    // that follows.
    EXPECT_EQ(dialog.lastAction, None);

    // Cut removes it.
    Apply(Letter('x', Ctrl));
    EXPECT_STREQ(field->GetText(), " noir");
    // The cursor stood at the selection's end, 4; with the selected text gone it must stand where
    // that text began.
    EXPECT_EQ(field->GetCursorPosition(), 0u);
    EXPECT_FALSE(field->IsSelecting());
    EXPECT_EQ(dialog.lastAction, Changed);

    // Paste puts it back at the cursor.
    dialog.lastAction = None;
    Apply(Letter('v', Ctrl));
    EXPECT_STREQ(field->GetText(), "caf\xC3\xA9 noir");
    // After the pasted text: four characters, although the last of them takes two bytes.
    EXPECT_EQ(field->GetCursorPosition(), 4u);
    EXPECT_EQ(dialog.lastAction, Changed);

    // Copy without a selection keeps what the clipboard had.
    ASSERT_TRUE(SetClipboardText("kept"));
    Apply(Letter('c', Ctrl));
    ASSERT_TRUE(GetClipboardText(held));
    EXPECT_STREQ(held.GetText(), "kept");
    // Cut without a selection removes nothing.
    Apply(Letter('x', Ctrl));
    // The cut without a selection must not fall back on removing a character, unlike Shift+Delete
    // in the next test.
    EXPECT_STREQ(field->GetText(), "caf\xC3\xA9 noir");
}

// The keys of older desktops for the clipboard: Shift+Delete cuts,
// Control+Insert copies, Shift+Insert pastes.
TEST_F(FieldOnWindow, InsertAndDeleteWithShiftOrControlUseTheClipboard)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const Input insert = Key(SDL_SCANCODE_INSERT, SDLK_INSERT, Shift);
    const Input copy = Key(SDL_SCANCODE_INSERT, SDLK_INSERT, Ctrl);
    // Each round starts from "abcd" with the cursor at 2, so Shift+End selects "cd". The clipboard
    // is checked in each round, also where the keys must leave it alone.
    struct {
        const char* what;
        const char* clipboard; // before the keys
        std::vector<Input> keys;
        const char* text;
        const char* clipboardAfter;
    } cases[] = {
        { "Shift+Delete cuts the selection", "old", { EndKey(Shift), DeleteKey(Shift) }, "ab", "cd" },
        { "Shift+Delete without a selection deletes a character", "old", { DeleteKey(Shift) }, "abd", "old" },
        { "Control+Insert copies", "old", { EndKey(Shift), copy }, "abcd", "cd" },
        { "Shift+Insert pastes", "new ", { insert }, "abnew cd", "new " },
        { "Shift+Insert replaces the selection", "X", { EndKey(Shift), insert }, "abX", "X" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew in each round, so that what an earlier round copied cannot make a later one
        // pass.
        ASSERT_TRUE(SetClipboardText(c.clipboard));
        ASSERT_NO_FATAL_FAILURE(Start("abcd", NoLimit, 2));
        for (const Input& key : c.keys)
            Apply(key);
        EXPECT_STREQ(field->GetText(), c.text);
        CString held;
        ASSERT_TRUE(GetClipboardText(held));
        EXPECT_STREQ(held.GetText(), c.clipboardAfter);
    }
}

// A selection made by keys or the pointer is offered as the primary
// selection; a middle click pastes it where it points, in this field or
// another, without taking the focus there.
TEST_F(FieldOnWindow, SelectionsAreThePrimarySelectionAndAMiddleClickPastesIt)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(other->SetText("ab"));
    ASSERT_NO_FATAL_FAILURE(Start(Words, NoLimit, 0));
    CString primary;
    Apply(ClickOn(5, 2)); // the word "two"
    ASSERT_TRUE(GetPrimarySelectionText(primary));
    EXPECT_STREQ(primary.GetText(), "two");
    // The selection keeps its start at 4 and its end moves from 7 to 13, so the text offered must
    // be renewed and not stay "two".
    Apply(EndKey(Shift));
    ASSERT_TRUE(GetPrimarySelectionText(primary));
    EXPECT_STREQ(primary.GetText(), "two three") << "extended by Shift+End";

    // Another program takes the primary selection; the middle click on the
    // other field, between its characters, pastes that.
    ASSERT_TRUE(SetPrimarySelectionText("X\nY"));
    // The border between 'a' and 'b': the box's X, the 5 pixel margin and the width of the 'a'.
    // The paste is expected at this place, not at the field's own cursor.
    const int32_t between = other->GetX() + 5 + dialog.Offscreen().CurrentFont()->TextWidth("a", 1);
    const int32_t y = other->GetY() + other->GetHeight() / 2;
    PushButton(dialog, true, between, y, SDL_BUTTON_MIDDLE);
    PushButton(dialog, false, between, y, SDL_BUTTON_MIDDLE);
    Pump();
    // The line feed in "X\nY" turns into a blank, as with pasting by keys.
    EXPECT_STREQ(other->GetText(), "aX Yb") << "one line, at the pointer";
    EXPECT_STREQ(field->GetText(), Words);
    EXPECT_TRUE(field->GetHasFocus());
    EXPECT_FALSE(other->GetHasFocus());
    // The key goes to the first field, which kept the focus. Its text came from SetText, so it has
    // nothing of its own to undo, and the paste into the other field must not be undone through
    // it.
    Apply(Letter('z', Ctrl));
    EXPECT_STREQ(field->GetText(), Words) << "the undo is the other field's";

    // Selected again, the same text is offered again.
    Apply(HomeKey());
    // The other program's text has replaced "two" since it was first offered, so offering only
    // texts that differ from the last one offered would fail here.
    Apply(ClickOn(5, 2));
    ASSERT_TRUE(GetPrimarySelectionText(primary));
    EXPECT_STREQ(primary.GetText(), "two");
}

TEST_F(FieldOnWindow, PastedTextIsOneLineAndObeysMaxLength)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct {
        const char* what;
        // A carriage return with its line feed makes one space, and each of the two alone makes
        // one too: the first row pastes 9 characters at cursor 1, which gives 10.
        const char* clipboard;
        const char* text;
        // In the third row "ab" with the limit 4 has room for 2 of the 4 characters. In the fifth,
        // "abcd" loses its selected "cd" first, so the limit 5 leaves room for all of "XYZ". In
        // the last, the text is already at its limit of 4 and the paste is refused before the
        // selection is touched.
        uint32_t maxLength;
        uint32_t cursor;
        // It also moves the cursor: from 4, two steps leave it at 2, with 2 to 4 selected.
        int selectLeft; // Shift+Left this many times before pasting
        const char* endText;
        uint32_t endCursor;
    } cases[] = {
        { "line ends and tabs become spaces", "a\r\nb\nc\rd\te", "[]", NoLimit, 1, 0, "[a b c d e]", 10 },
        { "control bytes and broken sequences go", "x\x01y\x7F\xC3z\xC2\x85", "", NoLimit, 0, 0, "xyz", 3 },
        { "cut at MaxLength", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "ab", 4, 1, 0,
            "a\xC3\xA9\xC3\xA9"
            "b",
            3 },
        { "replaces the selection", "XY", "abcd", NoLimit, 3, 2, "aXYd", 3 },
        { "the selection makes room within MaxLength", "XYZ", "abcd", 5, 4, 2, "abXYZ", 5 },
        { "a full text takes nothing", "XY", "abcd", 4, 4, 2, "abcd", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Done before Start so that the paste at the end of the round finds this row's text.
        ASSERT_TRUE(SetClipboardText(c.clipboard));
        ASSERT_NO_FATAL_FAILURE(Start(c.text, c.maxLength, c.cursor));
        for (int i = 0; i < c.selectLeft; ++i)
            Apply(LeftKey(Shift));
        Apply(Letter('v', Ctrl));
        EXPECT_STREQ(field->GetText(), c.endText);
        EXPECT_EQ(field->GetCursorPosition(), c.endCursor);
    }
}

// ---- Scrolling ----------------------------------------------------------------

const char* const NarrowField
    = "Width 200\nHeight 80\nDlgObjects\n"
      "  CObject Field\n    X 20\n    Y 10\n    Width 60\n    Height 24\n    Key Name\n"
      "  CObject Field\n    X 20\n    Y 44\n    Width 60\n    Height 24\n    Key Other\n"
      "EndObjectList\n";

// The last shown character ends at the right margin, Width - 5.
::testing::AssertionResult EndsAtTheRightMargin(const CField& field, const CFont& font)
{
    // One past the last shown character, as CharsWidth wants it for its upper end.
    const uint32_t last = field.GetFirstChar() + field.GetVisibleCount();
    // The same sum as in FieldOnWindow::XOn, taken to the end of the shown text. The scroll offset
    // shifts the text by pixels, which is how its end can meet the margin exactly although
    // characters differ in width.
    const int32_t end = field.GetX() + 5 + field.GetScrollOffset()
        + CharsWidth(font, field.GetText(), field.GetFirstChar(), last);
    // For the narrow field, at X 20 and 60 wide, the text area runs from 25 to 75, and 75 is the
    // end wanted.
    if (end == field.GetX() + field.GetWidth() - 5)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "the shown text ends at " << end << ", not at " << field.GetX() + field.GetWidth() - 5;
}

TEST_F(FieldOnWindow, TypingPastTheRightEdgeScrollsTheCursorsCharacterIntoTheLastPlace)
{
    ASSERT_NO_FATAL_FAILURE(Open(NarrowField));
    const CFont& font = *dialog.Offscreen().CurrentFont();
    ASSERT_NO_FATAL_FAILURE(Start("", NoLimit, 0));
    std::string typed;
    // Three events of 8 characters make 24, far more than fit in 50 pixels, and the scrolling has
    // to keep up over several edits instead of being worked out once.
    for (const char* piece : { "abcdefgh", "ijklmnop", "qrstuvwx" }) {
        Apply(Type(piece));
        typed += piece;
    }
    ASSERT_STREQ(field->GetText(), typed.c_str());
    // The typed text is plain ASCII, so its size in bytes is also its number of characters.
    const uint32_t length = uint32_t(typed.size());
    EXPECT_EQ(field->GetCursorPosition(), length);
    EXPECT_GT(field->GetFirstChar(), 0u);
    EXPECT_EQ(field->GetFirstChar() + field->GetVisibleCount(), length) << "the last character is shown";
    EXPECT_TRUE(EndsAtTheRightMargin(*field, font));

    // Home shows the start again; End goes back to the right margin.
    Apply(HomeKey());
    EXPECT_EQ(field->GetFirstChar(), 0u);
    // Back at the start, the first character must be shown from its left edge, with no pixel shift
    // left over from the right margin.
    EXPECT_EQ(field->GetScrollOffset(), 0);
    EXPECT_EQ(field->GetCursorPosition(), 0u);
    Apply(EndKey());
    EXPECT_EQ(field->GetCursorPosition(), length);
    EXPECT_TRUE(EndsAtTheRightMargin(*field, font));

    // Left past the first shown character scrolls it to the cursor.
    const uint32_t first = field->GetFirstChar();
    // Steps to the character just before the first shown one. With 24 characters and the first
    // shown at 17 this makes 8 steps, from 24 to 16. It needs first to be at least 1, as checked
    // after the typing, or first - 1 would wrap.
    for (uint32_t i = field->GetCursorPosition(); i > first - 1; --i)
        Apply(LeftKey());
    EXPECT_EQ(field->GetCursorPosition(), first - 1);
    EXPECT_EQ(field->GetFirstChar(), first - 1);
    EXPECT_EQ(field->GetScrollOffset(), 0);

    // Right past the last shown one brings it into the last place.
    Apply(EndKey());
    Apply(HomeKey());
    // Read after Home, so it counts the characters shown from the very start of the text.
    const uint32_t shown = field->GetVisibleCount();
    // One step more than there are shown characters, hence <=: with 7 shown the cursor goes to 8,
    // and the text must scroll for character 7 to come into the last place.
    for (uint32_t i = 0; i <= shown; ++i)
        Apply(RightKey());
    EXPECT_EQ(field->GetCursorPosition(), shown + 1);
    EXPECT_EQ(field->GetFirstChar() + field->GetVisibleCount(), shown + 1);
    EXPECT_TRUE(EndsAtTheRightMargin(*field, font));
}

TEST_F(FieldOnWindow, DraggingPastTheEdgesScrollsAndSelects)
{
    ASSERT_NO_FATAL_FAILURE(Open(NarrowField));
    const std::string text = "abcdefghijklmnopqrstuvwxyz";
    ASSERT_NO_FATAL_FAILURE(Start(text.c_str(), NoLimit, 0));
    const uint32_t shown = field->GetVisibleCount();
    // If a smaller font let the whole alphabet fit, there would be nothing to scroll and the loops
    // below would prove nothing.
    ASSERT_LT(shown, text.size());
    const int32_t y = MiddleY();

    // Press on character 1 and drag past the right edge, step by step.
    PushButton(dialog, true, XOn(1), y);
    Pump();
    // The press puts the cursor after character 1, and this position, 2, is the anchor of the
    // whole drag.
    EXPECT_EQ(field->GetCursorPosition(), 2u);
    uint32_t before = field->GetCursorPosition();
    // The limit of 40 keeps a field that stops scrolling from hanging the test. It is enough, as
    // 24 characters lie ahead and each motion must gain at least one.
    for (int i = 0; i < 40 && field->GetCursorPosition() < text.size(); ++i) {
        // The same point 12 pixels right of the box each time: being outside is what scrolls, so a
        // repeated event at an unchanged place must still move the cursor on.
        PushMotion(dialog, field->GetX() + field->GetWidth() + 12, y);
        Pump();
        EXPECT_GT(field->GetCursorPosition(), before);
        before = field->GetCursorPosition();
        ASSERT_TRUE(field->IsSelecting());
        // While the drag goes right, the anchor is the start of the selection and the cursor its
        // end.
        EXPECT_EQ(field->GetSelStart(), 2u);
        EXPECT_EQ(field->GetSelEnd(), field->GetCursorPosition());
    }
    EXPECT_EQ(field->GetCursorPosition(), text.size());
    EXPECT_GT(field->GetFirstChar(), 0u);

    // Back past the left edge: the text scrolls back to its start and the
    // selection runs from the start to the anchor.
    for (int i = 0; i < 40 && field->GetFirstChar() > 0; ++i) {
        // Remembered per motion, since every motion left of the box must bring at least one more
        // character into view.
        const uint32_t first = field->GetFirstChar();
        PushMotion(dialog, field->GetX() - 12, y);
        Pump();
        EXPECT_LT(field->GetFirstChar(), first);
    }
    EXPECT_EQ(field->GetFirstChar(), 0u);
    EXPECT_EQ(field->GetCursorPosition(), 0u);
    EXPECT_TRUE(field->IsSelecting());
    // The drag has crossed its anchor: the cursor at 0 is now the start and the anchor at 2 the
    // end.
    EXPECT_EQ(field->GetSelStart(), 0u);
    EXPECT_EQ(field->GetSelEnd(), 2u);

    // Above the box nothing moves; the release ends the drag.
    PushMotion(dialog, XOn(3), field->GetY() - 3);
    Pump();
    EXPECT_EQ(field->GetCursorPosition(), 0u);
    // The button goes up outside the box, and the drag must end there all the same.
    PushButton(dialog, false, XOn(3), field->GetY() - 3);
    PushMotion(dialog, XOn(5), y);
    Pump();
    EXPECT_EQ(field->GetCursorPosition(), 0u) << "moves after the release do not select";
    EXPECT_STREQ(field->GetText(), text.c_str());
}

TEST_F(FieldOnWindow, DragInsideSelectsFromThePress)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Start(Words, NoLimit, 0));
    PushButton(dialog, true, XOn(1), MiddleY());
    PushMotion(dialog, XOn(6), MiddleY());
    Pump();
    EXPECT_TRUE(field->IsSelecting());
    // Pressing on character 1 anchors at 2, and dragging onto character 6 puts the cursor after
    // it, at 7.
    EXPECT_EQ(field->GetSelStart(), 2u);
    EXPECT_EQ(field->GetSelEnd(), 7u);
    // Back over the press point: nothing is selected.
    PushMotion(dialog, XOn(1), MiddleY());
    // Released where it was pressed: the cursor is back on the anchor at 2, and an empty range
    // counts as no selection.
    PushButton(dialog, false, XOn(1), MiddleY());
    Pump();
    EXPECT_FALSE(field->IsSelecting());
    EXPECT_EQ(field->GetCursorPosition(), 2u);
}

// Outline 6: the screen's own caret stands where the I-beam would, and a
// selection or leaving the field takes it away.
TEST_F(FieldOnWindow, OutlineSixPlacesTheScreensCaret)
{
    ASSERT_NO_FATAL_FAILURE(Open(
        "Width 340\nHeight 80\nDlgObjects\n  CObject Field\n    X 10\n    Y 10\n    Width 300\n    Height "
        "24\n"
        "    Key Name\n    Outline 6\n  CObject Field\n    X 10\n    Y 44\n    Key Other\nEndObjectList\n"));
    ASSERT_NO_FATAL_FAILURE(Start("abc", NoLimit, 2));
    const CFont& font = *dialog.Offscreen().CurrentFont();
    CaretState caret = GetCaretState();
    EXPECT_EQ(caret.window, dialog.Handle());
    EXPECT_TRUE(caret.isVisible);
    // The cursor at 2 stands after "ab", so the caret is the width of those two characters right
    // of the text margin.
    EXPECT_EQ(caret.x, field->GetX() + 5 + font.TextWidth("ab", 2));
    EXPECT_EQ(caret.y, field->GetY() + 5);
    EXPECT_TRUE(dialog.IsCaretShown());
    // Shift+Left selects the 'b', and a selection shows no caret; the plain Right after it ends
    // the selection and the caret must come back.
    Apply(LeftKey(Shift));
    EXPECT_FALSE(dialog.IsCaretShown());
    Apply(RightKey());
    EXPECT_TRUE(dialog.IsCaretShown());
    // A click on no control keeps it; losing the focus hides it.
    Click(330, 5);
    EXPECT_TRUE(dialog.IsCaretShown());
    EXPECT_TRUE(field->Focus(FocusLose));
    EXPECT_FALSE(dialog.IsCaretShown());
}

// ---- Without a window -----------------------------------------------------------

// Control+Left at 0 and a SetText during a selection: the cursor
// arithmetic never wraps, and typing after SetText deletes nothing.
TEST(FieldState, SetTextClearsTheSelectionAndNoPositionWraps)
{
    CField field;
    ASSERT_TRUE(field.Create(nullptr, "hello world", 0, 0, 400, 24));
    ASSERT_TRUE(field.Focus(FocusTake));
    // Handed straight to the field without a window or SDL: Shift+End selects the whole text, so
    // cursor and selection end stand at 11.
    TestEvent end(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyEnd, ModifierShift);
    // The field returns itself for an event that it took.
    EXPECT_EQ(field.HandleEvent(end), &field);
    ASSERT_TRUE(field.IsSelecting());
    // The new text is shorter than the old cursor position, so a cursor or selection kept from
    // before would point past its end.
    ASSERT_TRUE(field.SetText("ab"));
    EXPECT_FALSE(field.IsSelecting());
    EXPECT_EQ(field.GetCursorPosition(), 0u);
    // A selection that had survived SetText would be replaced by this character; with it cleared
    // and the cursor at 0, "ab" becomes "zab".
    TestEvent typed(DeviceKeyboard, KeyPressed, 0, 0, 0, 'z');
    EXPECT_EQ(field.HandleEvent(typed), &field);
    EXPECT_STREQ(field.GetText(), "zab");

    TestEvent home(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyHome);
    // Positions are unsigned 32-bit numbers: stepping back from 0 without a check would give
    // 4294967295 and not stay at the start.
    TestEvent wordLeft(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyArrowLeft, ModifierControl);
    field.HandleEvent(home);
    EXPECT_EQ(field.HandleEvent(wordLeft), &field);
    EXPECT_EQ(field.GetCursorPosition(), 0u);
    TestEvent backspace(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyBackspace);
    field.HandleEvent(backspace);
    EXPECT_STREQ(field.GetText(), "zab");
}

// A field drawing into a surface of its own has no screen: the caret of
// outline 6 and the pointer held at the edges while dragging do nothing.
TEST(FieldState, WithoutAScreenTheScreenServicesAreLeftOut)
{
    CSurface surface;
    ASSERT_TRUE(surface.CreateOffscreen(120, 40, 8));
    CField field;
    // The box runs from x 10 to 69 and y 8 to 31, so the drags below, at x 200 and 0 with y 20,
    // pass its right and left edges at a height inside it.
    ASSERT_TRUE(field.Create(nullptr, "a text wider than the box is", 10, 8, 60, 24));
    field.SetSurface(&surface);
    CDescFile file;
    ASSERT_TRUE(file.OpenText("Outline 6\n", true));
    ASSERT_EQ(field.DescribeAll(DescRead, file), DescEnd);
    field.RecomputeVisible();
    // Inside the box, to start a drag that the motions below continue.
    TestEvent press(DeviceMouse, PointerDown, 20, 20, ButtonLeft);
    EXPECT_EQ(field.HandleEvent(press), &field);
    EXPECT_TRUE(field.Draw());
    uint32_t scrolled = 0;
    // Two motions past the right edge scroll forward and two past the left scroll back; a draw
    // after each makes sure that every state in between can be painted without a screen.
    for (int32_t x : { 200, 200, 0, 0 }) {
        TestEvent drag(DeviceMouse, PointerMove, x, 20);
        EXPECT_EQ(field.HandleEvent(drag), &field);
        EXPECT_TRUE(field.Draw());
        // After the second motion to the right this holds the furthest scroll position, against
        // which the way back is measured.
        if (x == 200)
            scrolled = field.GetFirstChar();
    }
    EXPECT_GT(scrolled, 0u);
    EXPECT_LT(field.GetFirstChar(), scrolled);
    EXPECT_TRUE(field.IsSelecting());
}

// A very long line (a large paste, a long description value) is edited
// with work in proportion to its length: every key below walks the text
// once, so a walk that measured the text at each step would not end in time.
TEST(FieldState, AVeryLongLineIsEditedInOneWalkPerKey)
{
    const std::string word(1000000, 'w');
    CField field;
    ASSERT_TRUE(field.Create(nullptr, ("go " + word).c_str(), 0, 0, 200, 24));
    ASSERT_TRUE(field.Focus(FocusTake));
    // The word and the three characters of "go " before it: 1000003.
    const uint32_t length = uint32_t(word.size()) + 3;
    // Each step starts where the last one ended: End to 1000003, a word left to the start of the
    // long word at 3, a word right to the end again, a typed letter, its removal, and Home.
    // Measuring the text from its start at each step of a walk would take about half a million
    // million character widths.
    struct {
        uint8_t key, modifier;
        uint32_t cursor;
    } steps[] = { { KeyEnd, 0, length }, { KeyArrowLeft, ModifierControl, 3 },
        { KeyArrowRight, ModifierControl, length }, { 'x', 0, length + 1 }, { KeyBackspace, 0, length },
        { KeyHome, 0, 0 } };
    for (const auto& step : steps) {
        TestEvent press(DeviceKeyboard, KeyPressed, 0, 0, 0, step.key, step.modifier);
        EXPECT_EQ(field.HandleEvent(press), &field);
        // Printed as a number, because a uint8_t would be written to the message as a character.
        EXPECT_EQ(field.GetCursorPosition(), step.cursor) << int(step.key);
    }
    // The typed 'x' and the Backspace cancel out, so the length is the first one again.
    EXPECT_EQ(field.GetLength(), length);
}

TEST(FieldState, ScrollCallsRefusePositionsPastTheText)
{
    CField field;
    ASSERT_TRUE(field.Create(nullptr, "abc", 0, 0, 400, 24));
    // With three characters the positions 0 to 2 can be scrolled to. 3 is a valid cursor position
    // but has no character to show, so both calls refuse it.
    EXPECT_FALSE(field.ScrollTo(3));
    EXPECT_FALSE(field.ScrollToShow(3));
    EXPECT_TRUE(field.ScrollTo(2));
    EXPECT_EQ(field.GetFirstChar(), 2u);
    // Moves the cursor to the end as well, and takes back the scrolling to 2, as there is room for
    // all the text from its start.
    field.ScrollToEnd();
    EXPECT_EQ(field.GetCursorPosition(), 3u);
    EXPECT_EQ(field.GetFirstChar(), 0u) << "the whole text fits";
}

TEST(FieldState, NewFieldDefaults)
{
    CField field;
    EXPECT_STREQ(field.GetTypeName(), "Field");
    EXPECT_EQ(field.GetOutline(), 2);
    EXPECT_TRUE(field.GetHasCursor());
    EXPECT_EQ(field.GetMaxLength(), NoLimit);
    EXPECT_STREQ(field.GetText(), "");
    // The registry makes objects from the type name that a description gives after CObject. The
    // new object belongs to the caller, which is why the test deletes it.
    CObject* made = ClassRegistry().Create("Field");
    EXPECT_NE(ObjectAs<CField>(made), nullptr);
    delete made;
}

// ---- Drawing ------------------------------------------------------------------

class FieldDraw : public ::testing::Test {
protected:
    // On the 140 by 36 surface this leaves a free border of 10 pixels at the sides and 6 above and
    // below, so drawing that strays out of the box lands where the tests can see it.
    static constexpr int32_t FX = 10, FY = 6, FW = 120, FH = 24;

    void SetUp() override
    {
        ASSERT_TRUE(MakePaper(surface, 140, 36));
        // Falls back on a default bevel where none is set, so that the expected colours are known
        // either way.
        bevel = CurrentBevel ? *CurrentBevel : CBevel();
        field.SetSurface(&surface);
        ASSERT_TRUE(field.Create(nullptr, "", FX, FY, FW, FH));
        field.SetSurface(&surface);
        font = surface.CurrentFont();
        // The first row of the text, centred in the box: a line height of 14 would give 6 + (24 -
        // 14) / 2 = 11.
        top = FY + (FH - font->LineHeight()) / 2;
    }

    // Turns a colour number of the bevel into the pixel value to compare with what At reads.
    uint32_t Color(uint16_t number) const { return StandardColorValue(number); }
    // The box without its outline of one pixel: x from 11 to 128 and y from 7 to 28.
    bool InInner(int32_t x, int32_t y) const
    {
        return x > FX && x < FX + FW - 1 && y > FY && y < FY + FH - 1;
    }

    CSurface surface;
    CBevel bevel;
    CField field;
    CFont* font = nullptr;
    int32_t top = 0;
};

// Inside the outline: the fill colour, with ink only where the text runs;
// outside the box and its focus ring nothing changes.
TEST_F(FieldDraw, FillAndTextStayInsideTheBox)
{
    for (bool enabled : { true, false }) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        // Both rounds draw on one surface; without fresh paper the second would be judged by what
        // the first left there.
        FillPaper(surface);
        CDescFile file;
        const std::string lines = std::string("Enabled ") + (enabled ? "1" : "0") + "\nFieldValue Text\n";
        ASSERT_TRUE(file.OpenText(lines.c_str(), true));
        ASSERT_EQ(field.DescribeAll(DescRead, file), DescEnd);
        field.RecomputeVisible();
        ASSERT_TRUE(field.Draw());
        // The fill tells the two states apart: Highlight for an enabled field, Face for a disabled
        // one.
        const uint32_t fill = Color(enabled ? bevel.Highlight() : bevel.Face());
        const int32_t textRight = FX + 5 + font->StringWidth("Text");
        int ink = 0;
        for (int32_t y = 0; y < 36; ++y)
            for (int32_t x = 0; x < 140; ++x) {
                const uint32_t have = At(surface, x, y);
                if (InInner(x, y)) {
                    // The rectangle the text may touch. Within it glyph pixels and fill mix in a
                    // way that depends on the font, so there the pixels are counted and not
                    // compared one by one.
                    const bool inText
                        = x >= FX + 5 && x < textRight && y >= top && y < top + font->LineHeight();
                    if (!inText) {
                        ASSERT_EQ(have, fill) << x << "," << y;
                    }
                    // Adds 1 for each pixel in the text's rectangle that is not fill.
                    ink += inText && have != fill;
                } else if (x < FX - 2 || x > FX + FW + 1 || y < FY - 2 || y > FY + FH + 1) {
                    // The outline and the two pixels around the box, where the focus ring may be,
                    // are left unchecked; further out each pixel must still be paper.
                    ASSERT_EQ(have, Paper) << x << "," << y;
                }
            }
        // A low bound that holds for any usual font; it keeps the test from passing on an empty
        // box.
        EXPECT_GT(ink, 20) << "the text is drawn";
    }
}

TEST_F(FieldDraw, LongTextIsClippedToTheBox)
{
    ASSERT_TRUE(field.SetText("A text much wider than the field can show at once"));
    // Starting at character 3 gives the text something to spill on both sides: characters before
    // the view and characters after it.
    ASSERT_TRUE(field.ScrollTo(3));
    ASSERT_TRUE(field.Draw());
    // Between the box and its focus ring.
    for (int32_t y = FY - 1; y <= FY + FH; ++y) {
        EXPECT_EQ(At(surface, FX + FW, y), Paper) << y;
        EXPECT_EQ(At(surface, FX - 1, y), Paper) << y;
    }
}

// A selection is a Dark band the height of the box over exactly the
// selected characters, its text in Highlight; no caret shows with it.
TEST_F(FieldDraw, SelectionIsInvertedOverItsCharacters)
{
    ASSERT_TRUE(field.SetText("abcdef"));
    ASSERT_TRUE(field.Focus(FocusTake));
    TestEvent right(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyArrowRight);
    TestEvent shiftRight(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyArrowRight, ModifierShift);
    // Right moves to 1 and three times Shift+Right goes on to 4, so the selection is 1 to 4, the
    // characters "bcd".
    field.HandleEvent(right);
    field.HandleEvent(shiftRight);
    field.HandleEvent(shiftRight);
    field.HandleEvent(shiftRight);
    ASSERT_TRUE(field.IsSelecting());
    ASSERT_TRUE(field.Draw());
    // The band reaches from the left edge of 'b' up to, but not including, the left edge of 'e'.
    const int32_t a = FX + 5 + font->TextWidth("a", 1);
    const int32_t b = a + font->TextWidth("bcd", 3);
    const uint32_t dark = Color(bevel.Dark());
    const uint32_t light = Color(bevel.Highlight());
    for (int32_t y = FY + 1; y < FY + FH - 1; ++y) {
        // Rows above and below the text hold no glyphs, so there each pixel can be checked for
        // Dark or Highlight, which fixes the band's edges exactly.
        const bool textRow = y >= top && y < top + font->LineHeight();
        for (int32_t x = FX + 1; x < FX + FW - 1; ++x) {
            const uint32_t have = At(surface, x, y);
            const bool inBand = x >= a && x < b;
            if (!textRow) {
                ASSERT_EQ(have, inBand ? dark : light) << x << "," << y;
            } else if (!inBand && x >= b + 20) {
                ASSERT_EQ(have, light) << x << "," << y;
            }
        }
    }
    int lightInBand = 0;
    // In the band's text rows, whatever is not Dark must come from the characters; a band painted
    // over its text would count 0.
    for (int32_t y = top; y < top + font->LineHeight(); ++y)
        for (int32_t x = a; x < b; ++x)
            lightInBand += At(surface, x, y) != dark;
    EXPECT_GT(lightInBand, 10) << "the selected characters show in Highlight";
}

// The caret: an I-beam in Dark after the cursor's character, from Y + 5 to
// Y + Height - 6 with serifs one pixel out; none while not editing.
TEST_F(FieldDraw, CaretIsAnIBeamAtTheCursor)
{
    ASSERT_TRUE(field.SetText("ab"));
    ASSERT_TRUE(field.Focus(FocusTake));
    TestEvent right(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyArrowRight);
    field.HandleEvent(right);
    ASSERT_TRUE(field.Draw());
    // One Right from 0 puts the cursor at 1, so the caret stands between 'a' and 'b'.
    const int32_t cx = FX + 5 + font->TextWidth("a", 1);
    const uint32_t dark = Color(bevel.Dark());
    // The stem, from y 11 to 24 for this box.
    for (int32_t y = FY + 5; y <= FY + FH - 6; ++y)
        EXPECT_EQ(At(surface, cx, y), dark) << y;
    // The serifs sit one row beyond the stem at either end, y 10 and 25, and one pixel to each
    // side of it.
    for (int32_t dx : { -1, 1 }) {
        EXPECT_EQ(At(surface, cx + dx, FY + 4), dark);
        EXPECT_EQ(At(surface, cx + dx, FY + FH - 5), dark);
    }
    // Two rows above the stem the fill must show again, so the caret does not run up to the
    // outline.
    EXPECT_EQ(At(surface, cx, FY + 3), Color(bevel.Highlight()));

    field.Focus(FocusLose);
    ASSERT_TRUE(field.Draw());
    // A pixel that was part of the stem: once the focus is gone, drawing again must paint it over
    // with the fill.
    EXPECT_EQ(At(surface, cx, FY + 5), Color(bevel.Highlight()));
}

// ---- Description --------------------------------------------------------------

TEST(FieldDescribe, WritesTheBaseKeysThenFieldValue)
{
    CField field;
    ASSERT_TRUE(field.Create(nullptr, "caf\xC3\xA9 au lait", 4, 5, 100, 22));
    field.SetKey("Drink");
    const Lines lines = WrittenObject("field", &field);
    ASSERT_FALSE(lines.empty());
    // The value is the last line, after the lines that other controls have too, and goes out as
    // plain UTF-8.
    EXPECT_EQ(lines.back(), " FieldValue caf\xC3\xA9 au lait");
    CObject* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadBackObject(lines, made));
    CField* copy = ObjectAs<CField>(made);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetText(), "caf\xC3\xA9 au lait");
    // 12 characters in 13 bytes: the length read back counts the accented letter once.
    EXPECT_EQ(copy->GetLength(), 12u);
    // The object made by reading back belongs to the test.
    delete made;
}

TEST(FieldDescribe, ValueLineIsKeyAndTextAndReadsIntoTheText)
{
    CField field;
    ASSERT_TRUE(field.Create(nullptr, "first", 0, 0, 200, 22));
    // A value line is found again by its key, so a field without one writes nothing and answers
    // DescDone.
    const Lines none = WrittenLines(
        "field-value-0", [&](CDescFile& file) { EXPECT_EQ(field.Describe(DescWriteValue, file), DescDone); });
    EXPECT_TRUE(none.empty()) << "no key, no value line";
    field.SetKey("Name");
    const Lines lines = WrittenLines("field-value-1",
        [&](CDescFile& file) { EXPECT_NE(field.Describe(DescWriteValue, file), DescFailed); });
    EXPECT_EQ(lines, Lines({ "Name first" }));

    // A shorter value read while the cursor stands at the end of the old
    // text: Backspace removes the new text's last character.
    ASSERT_TRUE(field.Focus(FocusTake));
    // Puts the cursor at 5, the end of "first", which lies past the end of the two-character value
    // read below.
    TestEvent end(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyEnd);
    field.HandleEvent(end);
    CDescFile file;
    ASSERT_TRUE(file.OpenText("Other x\nName ok\n", true));
    ASSERT_TRUE(file.NextLine());
    // A line with another key is turned down, which leaves it for the object it belongs to, and
    // the field's text stays as it was.
    EXPECT_EQ(field.Describe(DescReadValue, file), DescNotMine);
    ASSERT_TRUE(file.NextLine());
    // The key matches: the line is used up and the reader may go on to the next.
    EXPECT_EQ(field.Describe(DescReadValue, file), DescNextLine);
    EXPECT_STREQ(field.GetText(), "ok");
    TestEvent backspace(DeviceKeyboard, KeyPressed, 0, 0, 0, KeyBackspace);
    // The cursor must have come from 5 to 2, the end of "ok". At 0, where SetText puts it,
    // Backspace would remove nothing; left at 5, it would work outside the text.
    field.HandleEvent(backspace);
    EXPECT_STREQ(field.GetText(), "o");
}

TEST(FieldDescribe, ShippedExampleReadsAndWritesTheSameText)
{
    const std::string path = std::string(TOBRIN_SOURCE_DIR) + "/packaging/examples/field.desc";
    CDialog dialog;
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
    CField* name = ObjectAs<CField>(dialog.FindByKey("Name"));
    ASSERT_NE(name, nullptr) << "the example asks for a name";
    // The check goes from file to dialog to text, and from that text to a second dialog and to
    // text again. The two written texts are compared, not the file itself, so its layout and
    // comments are free to differ from what the dialog writes.
    const Lines first
        = WrittenLines("field-example-1", [&](CDescFile& out) { dialog.Describe(DescWrite, out); });
    CDialog again;
    ASSERT_EQ(ReadDialog(again, JoinedLines(first)), DescEnd) << ReportError(ErrGet);
    const Lines second
        = WrittenLines("field-example-2", [&](CDescFile& out) { again.Describe(DescWrite, out); });
    // A setting that is written but not read back, or read back changed, shows up as a difference
    // here.
    EXPECT_EQ(first, second);
}

} // namespace
