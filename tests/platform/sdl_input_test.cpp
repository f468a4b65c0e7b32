// The SDL adapter under the headless driver: SDL events pushed into SDL's
// queue come out of the pump as the records Win32 would have sent.
#include "platform/sdl_input.h"
#include "platform/window_messages.h"
#include "platform/window_system.h"

#include "window_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// A record cut down to what most tests compare. Of lParam only the extended-key bit is kept;
// positions, sizes and the other key flags are checked on the records themselves.
struct Expected {
    uint32_t message;
    uintptr_t wParam;
    bool isExtended = false;
};

// Lets a failed comparison print readable records. Hex stays in force for both numbers, and the
// stream is put back to decimal afterwards.
std::ostream& operator<<(std::ostream& out, const Expected& e)
{
    return out << "{msg 0x" << std::hex << e.message << " w 0x" << e.wParam << std::dec
               << (e.isExtended ? " ext" : "") << "}";
}

bool operator==(const Expected& a, const Expected& b)
{
    return a.message == b.message && a.wParam == b.wParam && a.isExtended == b.isExtended;
}

std::vector<Expected> Shapes(const std::vector<WindowMessage>& records)
{
    std::vector<Expected> shapes;
    for (const WindowMessage& record : records) {
        // In other messages the same bit of lParam can belong to a coordinate or a size, so it is
        // read for these two only. System key messages are left out too: their shape says not
        // extended even for an arrow key.
        const bool isKey = record.message == WM_KEYDOWN || record.message == WM_KEYUP;
        shapes.push_back({ record.message, record.wParam,
            isKey && (uint32_t(uintptr_t(record.lParam)) & KeyExtendedFlag) != 0 });
    }
    return shapes;
}

// Opens one 320 by 200 window at (100, 50) for each test. The paint test expects that size, and
// the capture tests compute screen positions from that corner, so a change here changes their
// numbers.
class SdlAdapter : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        window = Open(100, 50, 320, 200);
    }

    // System key messages are filtered out here, so a key pressed with Alt leaves no trace in the
    // result. A test that cares about them has to pump with its own list.
    std::vector<Expected> KeyRecords()
    {
        return Shapes(PumpOnly({ WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSCOMMAND }));
    }

    WindowHandle window = nullptr;
};

TEST_F(SdlAdapter, TypedTextGivesOneCharacterPerUtf8Byte)
{
    PushText(window, "a\xC3\xA9\xE2\x82\xAC"); // a, e acute, euro sign
    std::vector<WindowMessage> records = PumpOnly({ WM_CHAR });
    std::vector<uintptr_t> bytes;
    for (const WindowMessage& record : records) {
        EXPECT_EQ(record.window, window);
        bytes.push_back(record.wParam);
    }
    // One, two and three bytes for the three characters make six records, each with a single byte
    // in wParam.
    EXPECT_EQ(bytes, (std::vector<uintptr_t> { 'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC }));
}

TEST_F(SdlAdapter, ControlLetterMakesTheControlCharacterAfterItsKey)
{
    PushKey(window, true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
    PushKey(window, true, SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL);
    PushText(window, "a"); // some systems still report text; Win32 makes none
    PushKey(window, false, SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL);
    PushKey(window, false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0);
    // The character 1 is 'A', 65, less 64. It comes straight after its key press and only once,
    // which shows that the text event added nothing.
    EXPECT_EQ(KeyRecords(),
        (std::vector<Expected> { { WM_KEYDOWN, VK_CONTROL }, { WM_KEYDOWN, 'A' }, { WM_CHAR, 1 },
            { WM_KEYUP, 'A' }, { WM_KEYUP, VK_CONTROL } }));
}

TEST_F(SdlAdapter, ControlCharactersOfTheOtherKeys)
{
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        uint16_t mod;
        uintptr_t character; // 0: none
    };
    const Case cases[] = {
        { SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, CharBackspace },
        { SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL, CharDelete },
        { SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, CharTab }, { SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LCTRL, 0 },
        { SDL_SCANCODE_RETURN, SDLK_RETURN, 0, CharReturn },
        { SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, CharReturn },
        { SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RCTRL, CharLineFeed },
        { SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, CharEscape },
        { SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, ControlCharacter('Z') },
        { SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, CharEscape },
        { SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_LCTRL, CharFileSeparator },
        { SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, KMOD_LCTRL, CharGroupSeparator },
        { SDL_SCANCODE_DELETE, SDLK_DELETE, 0, 0 },
        { SDL_SCANCODE_Q, SDLK_q, 0, 0 }, // printable keys type through text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        // The modifier travels in the event itself; no Ctrl or Shift key is pressed, so the only
        // key press among the records is the one under test.
        PushKey(window, true, c.scancode, c.keycode, c.mod);
        std::vector<WindowMessage> records = PumpOnly({ WM_KEYDOWN, WM_CHAR });
        // Stops the test here on an empty result, since the next line reads the first record.
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].message, uint32_t(WM_KEYDOWN));
        if (c.character) {
            ASSERT_EQ(records.size(), 2u);
            EXPECT_EQ(records[1].message, uint32_t(WM_CHAR));
            EXPECT_EQ(records[1].wParam, c.character);
        } else {
            EXPECT_EQ(records.size(), 1u);
        }
        // The key is released and the queue drained, so that nothing of this case turns up among
        // the records of the next.
        PushKey(window, false, c.scancode, c.keycode, 0);
        Pump();
    }
}

// Alt alone makes nothing; Alt with a key that is no letter or digit, and
// F10, are system key messages, Alt's with the flag that says Alt was held.
TEST_F(SdlAdapter, AltWithAKeyAndF10AreSystemKeys)
{
    PushKey(window, true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    PushKey(window, true, SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LALT);
    // Text that arrives while Alt is held must give no WM_CHAR. The filter below would let one
    // through, and the count of six would fail.
    PushText(window, " ");
    PushKey(window, false, SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LALT);
    PushKey(window, true, SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT);
    PushKey(window, false, SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT);
    PushKey(window, false, SDL_SCANCODE_LALT, SDLK_LALT, 0);
    PushKey(window, true, SDL_SCANCODE_F10, SDLK_F10, 0);
    PushKey(window, false, SDL_SCANCODE_F10, SDLK_F10, 0);
    const std::vector<WindowMessage> records
        = PumpOnly({ WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSCOMMAND, WM_SYSKEYDOWN, WM_SYSKEYUP });
    const std::vector<Expected> expected { { WM_SYSKEYDOWN, VK_SPACE }, { WM_SYSKEYUP, VK_SPACE },
        { WM_SYSKEYDOWN, VK_DOWN }, { WM_SYSKEYUP, VK_DOWN }, { WM_SYSKEYDOWN, VK_F10 },
        { WM_SYSKEYUP, VK_F10 } };
    EXPECT_EQ(Shapes(records), expected);
    ASSERT_EQ(records.size(), 6u);
    // Record 2 is the press of Down with Alt held, record 4 the press of F10 without it.
    EXPECT_NE(records[2].lParam & intptr_t(KeyContextFlag), 0);
    EXPECT_EQ(records[4].lParam & intptr_t(KeyContextFlag), 0);
    // The keyboard state saw them all the same, and saw them go.
    EXPECT_EQ(GetKeyState(VK_MENU), 0);
}

TEST_F(SdlAdapter, ExtendedFlagAsWin32SetsIt)
{
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        uint16_t mod;
        uint8_t virtualKey;
        bool isExtended;
    } cases[] = {
        { SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, VK_SHIFT, false },
        { SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, VK_SHIFT, false }, // never extended
        { SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, VK_CONTROL, false },
        { SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, VK_CONTROL, true },
        { SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT | KMOD_LCTRL, VK_MENU, true }, // with Ctrl: a key message
        { SDL_SCANCODE_LEFT, SDLK_LEFT, 0, VK_LEFT, true },
        { SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, VK_NEXT, true },
        { SDL_SCANCODE_DELETE, SDLK_DELETE, 0, VK_DELETE, true },
        { SDL_SCANCODE_KP_1, SDLK_KP_1, 0, VK_END, false }, // keypad without Num Lock
        { SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, VK_NUMPAD0 + 1, false },
        { SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, VK_ESCAPE, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        PushKey(window, true, c.scancode, c.keycode, c.mod);
        // The release carries no modifiers, yet must repeat the code and flag of its press. Keypad
        // 1 pressed with Num Lock is VK_NUMPAD0 + 1; worked out afresh from this event it would be
        // VK_END, as in the row without Num Lock.
        PushKey(window, false, c.scancode, c.keycode, 0);
        std::vector<Expected> records = Shapes(PumpOnly({ WM_KEYDOWN, WM_KEYUP }));
        EXPECT_EQ(records,
            (std::vector<Expected> {
                { WM_KEYDOWN, c.virtualKey, c.isExtended }, { WM_KEYUP, c.virtualKey, c.isExtended } }));
    }
}

TEST_F(SdlAdapter, AltGraphIsControlWithTheExtendedAltAndTypes)
{
    // This single press must come out as two records, Ctrl and then the extended Alt, and its
    // release as the same two in reverse order.
    PushKey(window, true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT | KMOD_MODE);
    PushKey(window, true, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT | KMOD_MODE);
    // Unlike with a real Ctrl, the text has to pass, and Q must not make a control character of
    // its own.
    PushText(window, "@");
    PushKey(window, false, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT | KMOD_MODE);
    PushKey(window, false, SDL_SCANCODE_RALT, SDLK_RALT, 0);
    EXPECT_EQ(KeyRecords(),
        (std::vector<Expected> { { WM_KEYDOWN, VK_CONTROL, false }, { WM_KEYDOWN, VK_MENU, true },
            { WM_KEYDOWN, 'Q', false }, { WM_CHAR, '@' }, { WM_KEYUP, 'Q', false },
            { WM_KEYUP, VK_MENU, true }, { WM_KEYUP, VK_CONTROL, false } }));
}

TEST_F(SdlAdapter, KeyUpOnlyForKeysWhoseDownWasSent)
{
    // Ctrl down, Alt down (a key message with Ctrl held), Ctrl up while Alt
    // is still held, then Alt up: the framework sees every release.
    PushKey(window, true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
    PushKey(window, true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LCTRL | KMOD_LALT);
    PushKey(window, false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LALT);
    PushKey(window, false, SDL_SCANCODE_LALT, SDLK_LALT, 0);
    // A key pressed with Alt and released without it sends no release.
    PushKey(window, true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    // The press goes out as a system key, which KeyRecords does not show. The release comes after
    // Alt is up, so an ordinary WM_KEYUP for it would appear in the list, and none is expected.
    PushKey(window, true, SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LALT);
    PushKey(window, false, SDL_SCANCODE_LALT, SDLK_LALT, 0);
    PushKey(window, false, SDL_SCANCODE_HOME, SDLK_HOME, 0);
    EXPECT_EQ(KeyRecords(),
        (std::vector<Expected> { { WM_KEYDOWN, VK_CONTROL }, { WM_KEYDOWN, VK_MENU },
            { WM_KEYUP, VK_CONTROL }, { WM_KEYUP, VK_MENU } }));
}

TEST_F(SdlAdapter, KeyRepeatRepeatsKeyAndCharacter)
{
    PushKey(window, true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0);
    // The last argument marks the press as a repeat.
    PushKey(window, true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, true);
    PushKey(window, false, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0);
    std::vector<WindowMessage> records = PumpOnly({ WM_KEYDOWN, WM_KEYUP, WM_CHAR });
    ASSERT_EQ(records.size(), 5u);
    // A character follows each press, so the first press is record 0 and the repeated one record
    // 2. Only the repeat says that the key was already down.
    EXPECT_EQ(records[0].lParam & intptr_t(KeyPreviousStateFlag), 0);
    EXPECT_NE(records[2].lParam & intptr_t(KeyPreviousStateFlag), 0);
    EXPECT_EQ(Shapes(records),
        (std::vector<Expected> { { WM_KEYDOWN, VK_BACK }, { WM_CHAR, 8 }, { WM_KEYDOWN, VK_BACK },
            { WM_CHAR, 8 }, { WM_KEYUP, VK_BACK } }));
}

TEST_F(SdlAdapter, WheelsBecomeWheelMessagesAtThePointer)
{
    const uint32_t id = SDL_GetWindowID(SdlWindowOf(window));
    PushSdlWheel(id, 0, -2, 30, 40); // two notches toward the user
    PushSdlWheel(id, 1, 0, 5, 6); // one to the right
    // Nothing is filtered here, so a count of two also shows that the wheel brings no other
    // message with it.
    std::vector<WindowMessage> records = Pump();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, WM_MOUSEWHEEL);
    // SDL and Win32 agree on the sign, negative being toward the user, so two notches are -2 times
    // 120, or -240.
    EXPECT_EQ(WheelDeltaOf(records[0].wParam), -2 * WHEEL_DELTA);
    EXPECT_EQ(records[0].lParam, PackPointParam(30, 40));
    EXPECT_EQ(records[1].message, WM_MOUSEHWHEEL);
    EXPECT_EQ(WheelDeltaOf(records[1].wParam), WHEEL_DELTA);
    EXPECT_EQ(records[1].lParam, PackPointParam(5, 6));
}

TEST_F(SdlAdapter, WindowEventsBecomeWindowMessages)
{
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    PushWindowEvent(window, SDL_WINDOWEVENT_MOVED, -10, 20);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 410, 330); // a resize: the new client size
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    std::vector<WindowMessage> records = Pump();
    std::vector<Expected> shapes = Shapes(records);
    // Seven events give seven records in the order they were pushed. Restoring and resizing both
    // arrive as WM_SIZE with SIZE_RESTORED, so the new size is looked up in record 5, the later of
    // the two.
    EXPECT_EQ(shapes,
        (std::vector<Expected> { { WM_CLOSE, 0 }, { WM_MOVE, 0 }, { WM_SETFOCUS, 0 },
            { WM_SIZE, SIZE_MINIMIZED }, { WM_SIZE, SIZE_RESTORED }, { WM_SIZE, SIZE_RESTORED },
            { WM_KILLFOCUS, 0 } }));
    // The comparison above does not end the test when it fails, so the length is checked again
    // before records are read by index.
    ASSERT_GE(records.size(), 6u);
    EXPECT_EQ(records[1].lParam, PackPointParam(-10, 20));
    EXPECT_EQ(records[5].lParam, PackPointParam(410, 330));
    // The window became active with the focus event, and the last event has to take that back.
    EXPECT_EQ(GetActiveWindowHandle(), nullptr);
}

TEST_F(SdlAdapter, FocusGainedMakesTheWindowActive)
{
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(GetActiveWindowHandle(), window);
}

TEST_F(SdlAdapter, ExposedAsksToPaintTheWholeWindowOnce)
{
    PushWindowEvent(window, SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(window, SDL_WINDOWEVENT_EXPOSED);
    std::vector<WindowMessage> paints = PumpOnly({ WM_PAINT });
    // Two exposures before a pump are merged into one request to paint, and the box then covers
    // the whole client area.
    ASSERT_EQ(paints.size(), 1u);
    const PixelRect box = BeginPaint(window);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.w, 320);
    EXPECT_EQ(box.h, 200);
}

TEST_F(SdlAdapter, PointerMessagesPackSixteenBitCoordinates)
{
    PushMotion(window, -4, 7);
    PushButton(window, true, SDL_BUTTON_LEFT, 10, 11);
    PushButton(window, false, SDL_BUTTON_LEFT, 12, 13);
    PushButton(window, true, SDL_BUTTON_MIDDLE, 1, 1);
    PushButton(window, true, SDL_BUTTON_RIGHT, 70000, 3);
    PushButton(window, false, SDL_BUTTON_RIGHT, 5, 6);
    std::vector<WindowMessage> records = PumpOnly(
        { WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONUP });
    ASSERT_EQ(records.size(), 6u);
    const uint32_t numbers[]
        = { WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONUP };
    // The first and fifth values are written out by hand to pin the packing. For (-4, 7) the low
    // half is FFFC and the high half 7. For (70000, 3) x keeps its low sixteen bits, 70000 - 65536
    // = 4464.
    const intptr_t points[] = { intptr_t(0x0007FFFC), PackPointParam(10, 11), PackPointParam(12, 13),
        PackPointParam(1, 1), intptr_t((70000 & 0xFFFF) | 3 << 16), PackPointParam(5, 6) };
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].message, numbers[i]);
        EXPECT_EQ(records[i].lParam, points[i]);
        EXPECT_EQ(records[i].window, window);
    }
}

TEST_F(SdlAdapter, EventsOfUnknownWindowsAreDropped)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    // An id far above that of the only open window, so no window matches it.
    event.window.windowID = IdOf(window) + 1000;
    // SDL returns 1 only when the event was really queued. Without this check an empty pump could
    // mean that the event never got in.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_TRUE(Pump().empty());
}

// Adds an 80 by 60 pop-up at (300, 120) on the screen. It lies within the area of the owner, from
// (200, 70) to (280, 130) in the owner's coordinates, so a pointer event of the owner can fall
// inside or outside it.
class SdlAdapterCapture : public SdlAdapter {
protected:
    void SetUp() override
    {
        SdlAdapter::SetUp();
        popup = Open(300, 120, 80, 60, WS_POPUP);
    }
    WindowHandle popup = nullptr;
};

TEST_F(SdlAdapterCapture, PointerInputGoesToTheHolderInItsCoordinates)
{
    CapturePointer(popup);
    // (10, 20) in the window at (100, 50) is (110, 70) on the screen, which
    // is (-190, -50) in the pop-up at (300, 120).
    PushMotion(window, 10, 20);
    PushButton(window, true, SDL_BUTTON_LEFT, 210, 80); // inside the pop-up
    std::vector<WindowMessage> records = PumpOnly({ WM_MOUSEMOVE, WM_LBUTTONDOWN });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].window, popup);
    EXPECT_EQ(records[0].lParam, PackPointParam(-190, -50));
    EXPECT_EQ(records[1].window, popup);
    // (210, 80) in the window is (310, 130) on the screen, less the pop-up's corner (300, 120).
    EXPECT_EQ(records[1].lParam, PackPointParam(10, 10));

    // Keys typed while the focus stays with the owner reach the pop-up too.
    PushKey(window, true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0);
    std::vector<WindowMessage> keys = PumpOnly({ WM_KEYDOWN });
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].window, popup);

    ReleasePointerCapture();
    // The same motion as at the start: with the capture gone it stays with the window it was sent
    // to.
    PushMotion(window, 10, 20);
    records = PumpOnly({ WM_MOUSEMOVE });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].window, window);
}

TEST_F(SdlAdapterCapture, LosingTheProgramFocusIsAPressOutsideTheHolder)
{
    CapturePointer(popup);
    // The headless driver gives no window the focus, so the focus is gone
    // from the program when the owner loses it.
    ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    std::vector<WindowMessage> records = PumpOnly({ WM_KILLFOCUS, WM_LBUTTONDOWN });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].window, window);
    EXPECT_EQ(records[1].window, popup);
    // Read as signed sixteen-bit numbers both coordinates are -1, just beyond the top left corner
    // of the pop-up. The holder thus sees a press outside itself, after the owner has been told of
    // the lost focus.
    EXPECT_EQ(records[1].lParam, PackPointParam(65535, 65535));
}

TEST_F(SdlAdapterCapture, DestroyingTheHolderEndsTheCapture)
{
    CapturePointer(popup);
    // The handle in popup is stale from here on. The capture has to be dropped with the window, or
    // the motion below would be sent to a window that is gone.
    DestroyPlatformWindow(popup);
    EXPECT_EQ(GetPointerCapture(), nullptr);
    PushMotion(window, 1, 2);
    std::vector<WindowMessage> records = PumpOnly({ WM_MOUSEMOVE });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].window, window);
}

// ---- The adapter's tables, without SDL running ----

TEST(SdlKeyTables, VirtualKeysFollowTheLayoutThenThePosition)
{
    // A Latin letter from the layout wins over the position, so scancode Q with keycode a is 'A'.
    // Where the keycode is no such letter, as with 0x444 or '&', the scancode decides. A key
    // without a virtual key gives 0, as Mute does.
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        uint8_t expected;
    } cases[] = {
        { SDL_SCANCODE_Q, SDLK_a, 'A' }, // AZERTY: the key at Q types a
        { SDL_SCANCODE_A, 0x444, 'A' }, // Cyrillic: by position
        { SDL_SCANCODE_1, '&', '1' }, // AZERTY digit row: by position
        { SDL_SCANCODE_0, SDLK_0, '0' },
        { SDL_SCANCODE_F12, SDLK_F12, VK_F1 + 11 },
        { SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, VK_OEM_1 },
        { SDL_SCANCODE_MUTE, SDLK_MUTE, 0 },
    };
    for (const auto& c : cases) {
        // Zeroed, so no modifier or Num Lock takes part in the lookup.
        SDL_Keysym key {};
        key.scancode = c.scancode;
        key.sym = c.keycode;
        EXPECT_EQ(VirtualKeyOf(key).code, c.expected) << SDL_GetScancodeName(c.scancode);
    }
}

TEST(SdlKeyTables, CursorMasksMapWin32PixelsToSdlPixels)
{
    // One byte per Win32 pixel kind: AND/XOR 0/0 black, 0/1 white, 1/0
    // transparent, 1/1 inverted.
    const uint8_t andMask[] = { 0x00, 0x00, 0xFF, 0xFF, 0xF0 };
    const uint8_t xorMask[] = { 0x00, 0xFF, 0x00, 0xFF, 0x3C };
    uint8_t data[5], mask[5];
    // The expected bytes follow bit by bit from two rules: data is NOT (AND xor XOR), and mask is
    // NOT AND. For the fifth byte, F0 xor 3C is CC, whose complement is 33, and the complement of
    // F0 is 0F.
    ConvertCursorMasks(andMask, xorMask, data, mask, 5);
    // SDL data/mask: 1/1 black, 0/1 white, 0/0 transparent, 1/0 inverted.
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(mask[0], 0xFF);
    EXPECT_EQ(data[1], 0x00);
    EXPECT_EQ(mask[1], 0xFF);
    EXPECT_EQ(data[2], 0x00);
    EXPECT_EQ(mask[2], 0x00);
    EXPECT_EQ(data[3], 0xFF);
    EXPECT_EQ(mask[3], 0x00);
    // Mixed: bits 7-6 transparent, 5-4 inverted, 3-2 white, 1-0 black.
    EXPECT_EQ(data[4], 0x33);
    EXPECT_EQ(mask[4], 0x0F);
}

} // namespace
