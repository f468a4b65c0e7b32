// TranslateInput as a table: message records in, queued events and the
// InputResult out, message by message through one queue so that modifier
// bits and the pointer position carry over as they do in a screen.
#include "foundation/heap.h"
#include "foundation/report_error.h"
#include "platform/window_messages.h"
#include "platform/window_system.h"
#include "window/event.h"
#include "window/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace {

// One record to feed in, with the result its own call must return. Results are checked message by
// message, the events once for the whole case.
struct Message {
    uint32_t number;
    uintptr_t wParam;
    intptr_t lParam;
    int result; // expected InputResult
};

// The fields of an event as plain integers, so that a table row can spell one out. All have the
// same type, so a swapped pair still compiles: the helpers below, Drain and the rows must keep
// this order.
struct Made {
    int device, type, x, y, button, key, modifier, id;
    bool operator==(const Made&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Made& m)
{
    return out << "{dev " << m.device << " type " << m.type << " x " << m.x << " y " << m.y << " btn "
               << m.button << " key " << m.key << " mod " << m.modifier << " id " << m.id << "}";
}

// Messages of one case share a queue, so a later one sees the modifiers and pointer position left
// by those before it. Different cases share nothing.
struct Case {
    const char* name;
    std::vector<Message> messages;
    std::vector<Made> events;
    // Needed where a letter or digit is looked up in the keyboard state, as for SC_KEYMENU. Key
    // messages in a case do not fill it in; the row has to list the keys itself.
    std::vector<uint8_t> keysDown = {}; // keyboard state during the case
};

constexpr intptr_t Extended = intptr_t(KeyExtendedFlag);

// Key down/up records as Win32 sends them: repeat count 1, flags on release.
Message Down(uintptr_t vk, intptr_t flags = 0) { return { WM_KEYDOWN, vk, 1 | flags, InputQueued }; }
// A release carries both the previous-state and the transition flag, as the key was down and is
// now going up.
Message Up(uintptr_t vk, intptr_t flags = 0)
{
    return { WM_KEYUP, vk, 1 | flags | intptr_t(KeyPreviousStateFlag | KeyTransitionFlag), InputQueued };
}
Message Char(uintptr_t code) { return { WM_CHAR, code, 1, InputQueued }; }

// The modifier is the state after the key itself has taken effect. Pressing Shift therefore
// reports ModifierShift, and releasing it reports 0.
Made Pressed(int key, int modifier = 0, int x = 0, int y = 0)
{
    return { DeviceKeyboard, KeyPressed, x, y, 0, key, modifier, 0 };
}
Made Released(int key, int modifier = 0, int x = 0, int y = 0)
{
    return { DeviceKeyboard, KeyReleased, x, y, 0, key, modifier, 0 };
}
// The pair a character message makes: marked as a character.
Made TypedDown(int key, int modifier = 0, int x = 0, int y = 0)
{
    // Only the id sets this apart from Pressed. Escape makes both, one from its key message and
    // one from its character, with the same key code.
    return { DeviceKeyboard, KeyPressed, x, y, 0, key, modifier, KeyFromCharacter };
}
Made TypedUp(int key, int modifier = 0, int x = 0, int y = 0)
{
    return { DeviceKeyboard, KeyReleased, x, y, 0, key, modifier, KeyFromCharacter };
}
// The context flag is not added here. A caller passes it to say that Alt is held, as for Alt+Down;
// F10 alone goes without.
Message SystemDown(uintptr_t vk, intptr_t flags = 0) { return { WM_SYSKEYDOWN, vk, 1 | flags, InputQueued }; }

// Holds the extended Control bit alone, the state expected after only that key went down.
constexpr int ControlBoth = ModifierControlExtended;
constexpr int ControlAndAlt = ModifierControlExtended | ModifierAltExtended;
// The state once extended Control, Alt and Shift are all down. The case that uses it then takes
// the bits away one release at a time: first Alt, then Control, then Shift, down to 0.
constexpr int AllExtended = ModifierControlExtended | ModifierAltExtended | ModifierShiftExtended;

// Empties the queue in the order the events come out, so a comparison with the result also catches
// extra, missing or reordered events. Each event must still be unclaimed, which is checked here
// because Made has no field for it.
std::vector<Made> Drain(CEventQueue& queue)
{
    std::vector<Made> made;
    CEvent event;
    while (queue.Pop(event)) {
        EXPECT_EQ(event.Claimed, 0);
        made.push_back({ event.Device, event.Type, event.X, event.Y, event.Button, event.Key, event.Modifier,
            int(event.ID) });
    }
    return made;
}

// Replaces the whole keyboard state: keys not in the list count as up, so an empty list releases
// everything.
void SetKeysDown(const std::vector<uint8_t>& keys)
{
    uint8_t state[256] = {};
    for (uint8_t key : keys)
        state[key] = KeyStateDown;
    SetKeyboardState(state);
}

// The rows are built once and do not depend on one another, so one can be added or moved freely.
// An empty event list is a claim too: the messages must make nothing. Some messages answer through
// the result alone, such as WM_PAINT and WM_CLOSE, while WM_MOVE gives both InputMoved and an
// event.
const std::vector<Case>& Cases()
{
    // Some expected values worked out: x = -3 in 16 unsigned bits is 65536 - 3 = 65533. Menu
    // command 0x4A5 keeps its low byte, 0xA5, and 0x7FFF gives 0xFF, while 0x3FF and 0x8000 lie
    // just outside the range and make nothing. For SC_KEYMENU the key comes from the keyboard
    // state, letters before digits and the lowest first: 3, Q and C held give C, and 7 and 0 held
    // give 0.
    static const std::vector<Case> cases = {
        { "A without Shift: only the character makes events", { Down('A'), Char('a'), Up('A') },
            { TypedDown('a'), TypedUp('a') } },
        { "A with Shift: the character is upper case and carries bit 1",
            { Down(VK_SHIFT), Down('A'), Char('A'), Up('A'), Up(VK_SHIFT) },
            { Pressed(KeyShift, ModifierShift), TypedDown('A', ModifierShift), TypedUp('A', ModifierShift),
                Released(KeyShift, 0) } },
        { "Escape: key down, character pair, key up", { Down(VK_ESCAPE), Char(CharEscape), Up(VK_ESCAPE) },
            { Pressed(KeyEscape), TypedDown(KeyEscape), TypedUp(KeyEscape), Released(KeyEscape) } },
        { "Control+G gives the Delete key's code",
            { Down(VK_CONTROL), Down('G'), Char(ControlCharacter('G')), Up('G'), Up(VK_CONTROL),
                Down(VK_DELETE, Extended) },
            { Pressed(KeyControl, ModifierControl), TypedDown(KeyDelete, ModifierControl),
                TypedUp(KeyDelete, ModifierControl), Released(KeyControl, 0), Pressed(KeyDelete) } },
        { "Control+A..F, K, L share the navigation codes",
            { Char(ControlCharacter('A')), Down(VK_LEFT, Extended), Char(ControlCharacter('F')),
                Down(VK_END, Extended), Char(ControlCharacter('K')), Down(VK_PRIOR, Extended),
                Char(ControlCharacter('L')), Down(VK_NEXT, Extended) },
            { TypedDown(KeyArrowLeft), TypedUp(KeyArrowLeft), Pressed(KeyArrowLeft), TypedDown(KeyEnd),
                TypedUp(KeyEnd), Pressed(KeyEnd), TypedDown(KeyPageUp), TypedUp(KeyPageUp),
                Pressed(KeyPageUp), TypedDown(KeyPageDown), TypedUp(KeyPageDown), Pressed(KeyPageDown) } },
        { "navigation keys map whatever their flag",
            { Down(VK_RIGHT), Down(VK_UP, Extended), Down(VK_DOWN), Up(VK_HOME, Extended) },
            { Pressed(KeyArrowRight), Pressed(KeyArrowUp), Pressed(KeyArrowDown), Released(KeyHome) } },
        { "extended modifiers have their own codes and bits",
            { Down(VK_CONTROL, Extended), Down(VK_MENU, Extended), Down(VK_SHIFT, Extended),
                Up(VK_MENU, Extended), Up(VK_CONTROL, Extended), Up(VK_SHIFT, Extended) },
            { Pressed(KeyControlExtended, ControlBoth), Pressed(KeyAltExtended, ControlAndAlt),
                Pressed(KeyShiftExtended, AllExtended),
                Released(KeyAltExtended, AllExtended & ~ModifierAltExtended),
                Released(KeyControlExtended, ModifierShiftExtended), Released(KeyShiftExtended, 0) } },
        { "a modifier released on the other side leaves the first bit set",
            { Down(VK_SHIFT), Up(VK_SHIFT, Extended) },
            { Pressed(KeyShift, ModifierShift), Released(KeyShiftExtended, ModifierShift) } },
        { "keys without a code make nothing",
            { Down(VK_F1 + 1), Up(VK_F1 + 1), Down(VK_RETURN), Down('Z'), Down(VK_TAB) }, {} },
        { "Insert, F1, F4 and F10 have codes of their own",
            { Down(VK_INSERT, Extended), Up(VK_INSERT, Extended), Down(VK_F1), Down(VK_F4), Down(VK_F10) },
            { Pressed(KeyInsert), Released(KeyInsert), Pressed(KeyF1), Pressed(KeyF4), Pressed(KeyF10) } },
        // Alt itself makes no event: the message's flag gives the Alt bit.
        { "system keys: Alt+Down and F10 as key events, Alt alone nothing",
            { SystemDown(VK_MENU, KeyContextFlag), SystemDown(VK_DOWN, Extended | KeyContextFlag),
                { WM_SYSKEYUP, VK_DOWN, 1 | Extended | KeyContextFlag | KeyTransitionFlag, InputQueued },
                SystemDown(VK_F10), SystemDown('Q', KeyContextFlag) },
            { Pressed(KeyArrowDown, ModifierAlt), Released(KeyArrowDown, ModifierAlt), Pressed(KeyF10) } },
        { "Alt+F: menu command becomes the letter with bit 8",
            { { WM_SYSCOMMAND, SC_KEYMENU, 'f', InputQueued } },
            { Pressed('F', ModifierAltExtended), Released('F', ModifierAltExtended) }, { VK_MENU, 'F' } },
        { "Alt+key: the first letter held wins over digits",
            { { WM_SYSCOMMAND, SC_KEYMENU, 0, InputQueued } },
            { Pressed('C', ModifierAltExtended), Released('C', ModifierAltExtended) }, { '3', 'Q', 'C' } },
        { "Alt+digit when no letter is held", { { WM_SYSCOMMAND, SC_KEYMENU, 0, InputQueued } },
            { Pressed('0', ModifierAltExtended), Released('0', ModifierAltExtended) }, { '7', '0' } },
        { "Alt+Space: no letter or digit held, no event", { { WM_SYSCOMMAND, SC_KEYMENU, ' ', InputQueued } },
            {}, { VK_MENU, VK_SPACE } },
        { "Alt+key keeps the modifiers already held",
            { Down(VK_SHIFT), { WM_SYSCOMMAND, SC_KEYMENU, 0, InputQueued } },
            { Pressed(KeyShift, ModifierShift), Pressed('X', ModifierShift | ModifierAltExtended),
                Released('X', ModifierShift | ModifierAltExtended) },
            { 'X' } },
        { "system-menu commands 0x400 to 0x7FFF",
            { { WM_SYSCOMMAND, 0x4A5, 0, InputQueued }, { WM_SYSCOMMAND, 0x3FF, 0, InputQueued },
                { WM_SYSCOMMAND, 0x7FFF, 0, InputQueued }, { WM_SYSCOMMAND, 0x8000, 0, InputQueued },
                { WM_SYSCOMMAND, 0xF060, 0, InputQueued } },
            { { DeviceCommand, CommandChosen, 0, 0, 0, 0xA5, 0, 0 },
                { DeviceCommand, CommandChosen, 0, 0, 0, 0xFF, 0, 0 } } },
        { "minimize command, then the restore after it",
            { { WM_SYSCOMMAND, SC_MINIMIZE, 0, InputMinimize },
                { WM_SIZE, SIZE_MINIMIZED, 0, InputMinimized },
                { WM_SIZE, SIZE_RESTORED, PackPointParam(400, 300), InputRestored },
                { WM_SIZE, SIZE_MAXIMIZED, 0, InputQueued } },
            {} },
        { "pointer coordinates are 16-bit unsigned and go with later events",
            { { WM_MOUSEMOVE, 0, PackPointParam(-3, 10), InputQueued }, Char('x') },
            { { DeviceMouse, PointerMove, 65533, 10, 0, 0, 0, 0 }, TypedDown('x', 0, 65533, 10),
                TypedUp('x', 0, 65533, 10) } },
        { "left and right buttons",
            { { WM_LBUTTONDOWN, MK_LBUTTON, PackPointParam(5, 6), InputQueued },
                { WM_LBUTTONUP, 0, PackPointParam(7, 8), InputQueued },
                { WM_RBUTTONDOWN, MK_RBUTTON, PackPointParam(9, 65535), InputQueued },
                { WM_RBUTTONUP, 0, PackPointParam(1, 2), InputQueued } },
            { { DeviceMouse, PointerDown, 5, 6, ButtonLeft, 0, 0, 0 },
                { DeviceMouse, PointerUp, 7, 8, ButtonLeft, 0, 0, 0 },
                { DeviceMouse, PointerDown, 9, 65535, ButtonRight, 0, 0, 0 },
                { DeviceMouse, PointerUp, 1, 2, ButtonRight, 0, 0, 0 } } },
        { "pointer messages without a framework meaning",
            { { WM_LBUTTONDBLCLK, 0, PackPointParam(50, 50), InputQueued },
                { WM_SYSKEYDOWN, VK_MENU, 1, InputQueued } },
            {} },
        { "the middle button",
            { { WM_MBUTTONDOWN, 0, PackPointParam(50, 51), InputQueued },
                { WM_MBUTTONUP, 0, PackPointParam(52, 53), InputQueued } },
            { { DeviceMouse, PointerDown, 50, 51, ButtonMiddle, 0, 0, 0 },
                { DeviceMouse, PointerUp, 52, 53, ButtonMiddle, 0, 0, 0 } } },
        { "timer 1 is always the tooltip timer",
            { { WM_TIMER, 1, 0, InputQueued }, { WM_TIMER, 2, 0, InputQueued },
                { WM_TIMER, 0x12345, 0, InputQueued } },
            { { DeviceTooltip, TooltipIdle, 0, 0, ButtonLeft, 0, 0, 1 },
                { DeviceTimer, TimerFired, 0, 0, ButtonLeft, 0, 0, 2 },
                { DeviceTimer, TimerFired, 0, 0, ButtonLeft, 0, 0, 0x12345 } } },
        { "window messages",
            { { WM_MOVE, 0, PackPointParam(100, 200), InputMoved }, { WM_SETFOCUS, 0, 0, InputQueued },
                { WM_KILLFOCUS, 0, 0, InputQueued }, { WM_PAINT, 0, 0, InputPaint },
                { WM_CLOSE, 0, 0, InputClose }, { WM_QUERYNEWPALETTE, 0, 0, InputPalette },
                { WM_PALETTECHANGED, 0, 0, InputPalette }, { WM_NULL, 0, 0, InputQueued } },
            { { DeviceWindow, WindowMoved, 0, 0, 0, 0, 0, 0 },
                { DeviceWindow, WindowFocusGained, 0, 0, 0, 0, 0, 0 },
                { DeviceWindow, WindowFocusLost, 0, 0, 0, 0, 0, 0 } } },
        { "notification-area callbacks",
            { { WM_USER, 0, WM_LBUTTONDOWN, InputQueued }, { WM_USER, 0, WM_LBUTTONUP, InputQueued },
                { WM_USER, 0, WM_RBUTTONDOWN, InputQueued }, { WM_USER, 0, WM_RBUTTONUP, InputQueued },
                { WM_USER, 0, WM_MOUSEMOVE, InputQueued } },
            { { DeviceTrayIcon, TrayButtonDown, 0, 0, ButtonLeft, 0, 0, 0 },
                { DeviceTrayIcon, TrayOther, 0, 0, ButtonLeft, 0, 0, 0 },
                { DeviceTrayIcon, TrayButtonDown, 0, 0, ButtonRight, 0, 0, 0 },
                { DeviceTrayIcon, TrayOther, 0, 0, ButtonRight, 0, 0, 0 },
                { DeviceTrayIcon, TrayOther, 0, 0, ButtonOther, 0, 0, 0 } } },
    };
    return cases;
}

class TranslateInputTable : public ::testing::Test {
protected:
    // The keyboard state lives outside the queue and would otherwise carry over to the next test.
    // This also runs when a failed ASSERT leaves a test early.
    void TearDown() override { SetKeysDown({}); }
};

TEST_F(TranslateInputTable, EveryCase)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Set before the first message, since TranslateInput may look up held keys while it
        // handles one.
        SetKeysDown(c.keysDown);
        // A new queue for each case starts with no modifier bits and the pointer at 0, 0, which
        // the default arguments of the event helpers rely on.
        CEventQueue queue;
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            const Message& m = c.messages[i];
            // Adds the message's index to a failure, since a case may send the same message number
            // more than once.
            SCOPED_TRACE(i);
            // The result tells the size messages apart: minimizing gives InputMinimized and the
            // restore after it InputRestored, while SIZE_MAXIMIZED gives plain InputQueued.
            // InputQueued does not promise an event; messages that make nothing return it too.
            EXPECT_EQ(TranslateInput(queue, "Screen", m.number, m.wParam, m.lParam), m.result);
        }
        // Compared after the last message, so the events of a whole sequence are seen in one run.
        // For the tray rows this shows that the button comes from the mouse message in lParam: a
        // press gives TrayButtonDown, a release TrayOther with the same button, and a move
        // ButtonOther.
        EXPECT_EQ(Drain(queue), c.events);
    }
}

TEST_F(TranslateInputTable, TranslateKeyUpdatesOnlyModifierBits)
{
    CEventQueue queue;
    // The second argument is false for a press and true for a release. The Alt bit stays in the
    // queue between calls, which is how later events come to carry it.
    EXPECT_EQ(TranslateKey(queue, false, VK_MENU, 0), KeyAlt);
    EXPECT_EQ(queue.Modifiers(), ModifierAlt);
    EXPECT_EQ(TranslateKey(queue, false, VK_ESCAPE, 0), KeyEscape);
    // A letter has no key code; its events come from the character message. That is why key
    // messages for A and Z make nothing in the table.
    EXPECT_EQ(TranslateKey(queue, false, 'Q', 0), KeyNone);
    EXPECT_EQ(queue.Modifiers(), ModifierAlt);
    EXPECT_EQ(TranslateKey(queue, true, VK_MENU, 0), KeyAlt);
    EXPECT_EQ(queue.Modifiers(), 0);
}

TEST_F(TranslateInputTable, SetPointerTakesBothHalvesUnsigned)
{
    CEventQueue queue;
    // Both halves have their top bit set, so reading either as signed would show: 0x8001 would
    // become -32767 and 0xFFFE would become -2.
    SetPointer(queue, intptr_t(0xFFFE8001u));
    EXPECT_EQ(queue.PointerX(), 0x8001);
    EXPECT_EQ(queue.PointerY(), 0xFFFE);
}

TEST_F(TranslateInputTable, DataBlockBecomesAWindowEventWithItsOwnCopy)
{
    uint8_t bytes[] = { 'p', 'i', 'n', 'g' };
    CopyDataBlock block;
    block.size = sizeof bytes;
    block.data = bytes;
    CEventQueue queue;
    // The lParam is the address of the block, and wParam comes back as the event's ID.
    ASSERT_EQ(TranslateInput(queue, "Screen", WM_COPYDATA, 0x1234, reinterpret_cast<intptr_t>(&block)),
        InputQueued);
    bytes[0] = 'X'; // the sender's buffer goes away after the call
    CEvent event;
    ASSERT_TRUE(queue.Pop(event));
    EXPECT_EQ(event.Device, DeviceWindow);
    EXPECT_EQ(event.Type, WindowDataBlock);
    EXPECT_EQ(event.ID, 0x1234u);
    // Has to hold before the comparison below, which reads four bytes. An event that pointed at
    // the sender's buffer would now show Xing instead of ping.
    ASSERT_EQ(event.GetIpcLength(), 4u);
    EXPECT_EQ(std::memcmp(event.GetIpcData(), "ping", 4), 0);

    // A message without a block to read delivers nothing.
    EXPECT_EQ(TranslateInput(queue, "Screen", WM_COPYDATA, 1, 0), InputQueued);
    // Only the size is set: a block that claims 10 bytes but was given no data must not become an
    // event.
    CopyDataBlock broken;
    broken.size = 10;
    EXPECT_EQ(
        TranslateInput(queue, "Screen", WM_COPYDATA, 1, reinterpret_cast<intptr_t>(&broken)), InputQueued);
    // The first event was popped above, so this covers both calls without a usable block.
    EXPECT_TRUE(queue.IsEmpty());
}

// Turns the forced failure off however the test ends, so that later tests can allocate again.
class HeapFailureGuard {
public:
    ~HeapFailureGuard() { HeapFailAfter(0); }
};

TEST_F(TranslateInputTable, MemoryExhaustedLosesTheRestOfTheMessage)
{
    // Declared before the queue and so destroyed after it: the failure setting stays in force
    // until the queue is gone.
    HeapFailureGuard guard;
    CEventQueue queue;
    // The character's down event is queued, its up event is not.
    HeapFailAfter(2);
    // The character needs two events and the second allocation is the one that fails. The call
    // reports InputFailed although its first event is already in the queue.
    EXPECT_EQ(TranslateInput(queue, "Screen", WM_CHAR, 'q', 1), InputFailed);
    EXPECT_STREQ(ReportError(ErrGet), "Insufficient memory to update event queue.");
    // The down event stays without its up event; what was queued before the failure is not taken
    // back. Draining also leaves the queue empty for the checks that follow.
    EXPECT_EQ(Drain(queue), (std::vector<Made> { TypedDown('q') }));

    // A move makes a single event, so the very next allocation has to fail.
    HeapFailAfter(1);
    EXPECT_EQ(TranslateInput(queue, "Screen", WM_MOVE, 0, 0), InputFailed);

    // A data block that cannot be copied: 0 and nothing stored.
    uint8_t bytes[] = { 1 };
    CopyDataBlock block;
    block.size = 1;
    block.data = bytes;
    // Drops any text left by the failures above, so that the null below speaks for the data block
    // alone.
    ReportError(ErrClear);
    HeapFailAfter(1);
    EXPECT_EQ(
        TranslateInput(queue, "Screen", WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&block)), InputFailed);
    // Unlike a failed key event, a failed copy of the block leaves no error text; only the result
    // tells of it.
    EXPECT_EQ(ReportError(ErrGet), nullptr);
    // Nothing was queued since the drain, so this covers the failed move as well as the data
    // block.
    EXPECT_TRUE(queue.IsEmpty());
}

} // namespace
