#include "window/input.h"

#include "platform/window_messages.h"
#include "platform/window_system.h"
#include "window/event.h"

#include <cstring>

namespace {

constexpr uint32_t TooltipTimerId = 1;
constexpr uintptr_t FirstMenuCommand = 0x400;
constexpr uintptr_t LastMenuCommand = 0x7FFF;
// Notification-area callbacks name the pointer message in lParam.
constexpr intptr_t TrayLeftDown = WM_LBUTTONDOWN;
constexpr intptr_t TrayLeftUp = WM_LBUTTONUP;
constexpr intptr_t TrayRightDown = WM_RBUTTONDOWN;
constexpr intptr_t TrayRightUp = WM_RBUTTONUP;

// An event from the current input state, the rest of its fields cleared.
void StartEvent(CEvent& event, const CEventQueue& queue, uint8_t device, uint8_t type)
{
    // Sets every field except the data block, which callers attach afterwards with SetIpcData.
    event.Device = device;
    event.Type = type;
    event.X = queue.PointerX();
    event.Y = queue.PointerY();
    event.Button = 0;
    event.Key = KeyNone;
    event.Modifier = queue.Modifiers();
    event.Claimed = 0;
    event.ID = 0;
}

int PushOne(CEventQueue& queue, const char* title, const CEvent& event)
{
    return queue.Push(title, event) ? InputQueued : InputFailed;
}

// A down event and then the same as an up event.
int PushPressAndRelease(CEventQueue& queue, const char* title, CEvent& event)
{
    // The caller's event is reused for both halves, since Push stores a copy. If the second push
    // fails, the press stays queued although the answer is InputFailed.
    event.Type = KeyPressed;
    if (!queue.Push(title, event))
        return InputFailed;
    event.Type = KeyReleased;
    return PushOne(queue, title, event);
}

// The key of an Alt+key menu command: the first letter held, else the first
// digit held; 0 when neither is (Alt+Space, for one), which makes no event.
uint8_t FindAltKey()
{
    uint8_t state[256];
    GetKeyboardState(state);
    // Virtual-key codes of letters and digits equal their ASCII characters, so these loops index
    // the state table directly. With Alt, 2 and F held the result is 'F'.
    for (uint8_t key = 'A'; key <= 'Z'; ++key) {
        if (state[key] & KeyStateDown)
            return key;
    }
    for (uint8_t key = '0'; key <= '9'; ++key) {
        if (state[key] & KeyStateDown)
            return key;
    }
    return 0;
}

int TranslateSystemCommand(CEventQueue& queue, const char* title, uintptr_t command)
{
    CEvent event;
    if (command >= FirstMenuCommand && command <= LastMenuCommand) {
        StartEvent(event, queue, DeviceCommand, CommandChosen);
        // Only the low byte is kept: command 0x405 arrives as key 5. Ids must therefore differ in
        // that byte to be told apart.
        event.Key = uint8_t(command);
        return PushOne(queue, title, event);
    }
    if (command == SC_MINIMIZE)
        return InputMinimize;
    if (command == SC_KEYMENU) {
        const uint8_t key = FindAltKey();
        if (!key)
            return InputQueued;
        StartEvent(event, queue, DeviceKeyboard, KeyPressed);
        event.Key = key;
        // The bit is added to this event alone; the queue's modifiers stay as they were.
        event.Modifier = uint8_t(queue.Modifiers() | ModifierAltExtended);
        return PushPressAndRelease(queue, title, event);
    }
    return InputQueued;
}

int TranslateDataBlock(CEventQueue& queue, const char* title, uintptr_t sender, intptr_t lParam)
{
    const auto* block = reinterpret_cast<const CopyDataBlock*>(lParam);
    // A message without a readable block carries nothing to deliver.
    if (!block || (block->size && !block->data))
        return InputQueued;
    CEvent event;
    StartEvent(event, queue, DeviceWindow, WindowDataBlock);
    event.ID = uint32_t(sender);
    // The sender's memory is only valid while the message is handled, so the event gets its own
    // copy, which Push duplicates again for the queue.
    if (!event.SetIpcData(static_cast<const uint8_t*>(block->data), block->size))
        return InputFailed;
    return PushOne(queue, title, event);
}

int TranslateDrop(CEventQueue& queue, const char* title, uintptr_t wParam, intptr_t lParam)
{
    const char* paths = reinterpret_cast<const char*>(lParam);
    if (!paths)
        return InputQueued;
    CEvent event;
    StartEvent(event, queue, DeviceWindow, WindowFileDropped);
    if (!event.SetIpcData(reinterpret_cast<const uint8_t*>(paths), uint32_t(wParam)))
        return InputFailed;
    return PushOne(queue, title, event);
}

int TranslatePointer(CEventQueue& queue, const char* title, uint8_t type, uint8_t button, intptr_t lParam)
{
    // The position has to be stored first, because StartEvent takes the event's X and Y from the
    // queue.
    SetPointer(queue, lParam);
    CEvent event;
    StartEvent(event, queue, DeviceMouse, type);
    event.Button = button;
    return PushOne(queue, title, event);
}

// Win32 counts a turn away from the user (up) as positive; the event counts
// forward (down, right) as positive.
int TranslateWheel(CEventQueue& queue, const char* title, bool horizontal, uintptr_t wParam, intptr_t lParam)
{
    SetPointer(queue, lParam);
    const int32_t delta = WheelDeltaOf(wParam);
    // Division drops the remainder towards zero: with WHEEL_DELTA at 120, a delta of 240 gives 2
    // notches and 60 gives none, though the pointer position has been updated by then.
    const int32_t notches = delta / WHEEL_DELTA;
    if (notches == 0)
        return InputQueued;
    CEvent event;
    StartEvent(event, queue, DeviceMouse, PointerWheel);
    event.Button = horizontal ? WheelHorizontal : WheelVertical;
    // A negative count survives the unsigned ID because WheelNotches casts it back: two notches up
    // are stored as 0xFFFFFFFE and read as -2.
    event.ID = uint32_t(horizontal ? notches : -notches);
    return PushOne(queue, title, event);
}

int TranslateTrayIcon(CEventQueue& queue, const char* title, intptr_t lParam)
{
    CEvent event;
    StartEvent(event, queue, DeviceTrayIcon,
        (lParam == TrayLeftDown || lParam == TrayRightDown) ? TrayButtonDown : TrayOther);
    // A release counts as TrayOther, so the button number is what sets it apart from other tray
    // messages.
    if (lParam == TrayLeftDown || lParam == TrayLeftUp)
        event.Button = ButtonLeft;
    else if (lParam == TrayRightDown || lParam == TrayRightUp)
        event.Button = ButtonRight;
    else
        event.Button = ButtonOther;
    return PushOne(queue, title, event);
}

int TranslateTimer(CEventQueue& queue, const char* title, uintptr_t id)
{
    CEvent event;
    // Timer 1 is the tooltip's idle timer, whatever else runs.
    if (id == TooltipTimerId) {
        StartEvent(event, queue, DeviceTooltip, TooltipIdle);
        event.ID = TooltipTimerId;
    } else {
        StartEvent(event, queue, DeviceTimer, TimerFired);
        event.ID = uint32_t(id);
    }
    event.Button = ButtonLeft;
    return PushOne(queue, title, event);
}

void SetModifier(CEventQueue& queue, uint8_t bit, bool up)
{
    const uint8_t bits = queue.Modifiers();
    // Plain and extended keys have separate bits, so letting go of one leaves the other's bit set.
    queue.SetModifiers(up ? uint8_t(bits & ~bit) : uint8_t(bits | bit));
}

bool IsModifierKey(uintptr_t virtualKey)
{
    return virtualKey == VK_SHIFT || virtualKey == VK_MENU || virtualKey == VK_CONTROL;
}

// A key pressed with Alt (Alt+Down, Alt+F4) or F10: a system key. The Alt
// key itself makes no event, so the event carries the Alt bit from the
// message's own flag. Modifier keys change no state here.
int TranslateSystemKey(CEventQueue& queue, const char* title, bool up, uintptr_t virtualKey, intptr_t lParam)
{
    if (IsModifierKey(virtualKey))
        return InputQueued;
    const uint8_t key = TranslateKey(queue, up, virtualKey, lParam);
    if (key == KeyNone)
        return InputQueued;
    CEvent event;
    StartEvent(event, queue, DeviceKeyboard, up ? KeyReleased : KeyPressed);
    event.Key = key;
    if (uint32_t(uintptr_t(lParam)) & KeyContextFlag)
        event.Modifier = uint8_t(event.Modifier | ModifierAlt);
    return PushOne(queue, title, event);
}

} // namespace

void SetPointer(CEventQueue& queue, intptr_t lParam)
{
    // The low half is x and the high half y: 0x0032000A gives 10 and 50.
    const auto packed = uint32_t(uintptr_t(lParam));
    queue.SetPointerPosition(uint16_t(packed & 0xFFFF), uint16_t(packed >> 16));
}

uint8_t TranslateKey(CEventQueue& queue, bool up, uintptr_t virtualKey, intptr_t lParam)
{
    const bool extended = (uint32_t(uintptr_t(lParam)) & KeyExtendedFlag) != 0;
    switch (virtualKey) {
    case VK_LEFT:
        return KeyArrowLeft;
    case VK_RIGHT:
        return KeyArrowRight;
    case VK_UP:
        return KeyArrowUp;
    case VK_DOWN:
        return KeyArrowDown;
    case VK_HOME:
        return KeyHome;
    case VK_END:
        return KeyEnd;
    case VK_DELETE:
        return KeyDelete;
    case VK_PRIOR:
        return KeyPageUp;
    case VK_NEXT:
        return KeyPageDown;
    case VK_ESCAPE:
        return KeyEscape;
    case VK_INSERT:
        return KeyInsert;
    case VK_F1:
        return KeyF1;
    case VK_F4:
        return KeyF4;
    case VK_F10:
        return KeyF10;
    case VK_SHIFT:
        SetModifier(queue, extended ? ModifierShiftExtended : ModifierShift, up);
        return extended ? KeyShiftExtended : KeyShift;
    case VK_MENU:
        SetModifier(queue, extended ? ModifierAltExtended : ModifierAlt, up);
        return extended ? KeyAltExtended : KeyAlt;
    case VK_CONTROL:
        SetModifier(queue, extended ? ModifierControlExtended : ModifierControl, up);
        return extended ? KeyControlExtended : KeyControl;
    default:
        return KeyNone;
    }
}

int TranslateInput(
    CEventQueue& queue, const char* screenTitle, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    CEvent event;
    switch (message) {
    case WM_MOVE:
        StartEvent(event, queue, DeviceWindow, WindowMoved);
        return queue.Push(screenTitle, event) ? InputMoved : InputFailed;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED)
            return InputRestored;
        return wParam == SIZE_MINIMIZED ? InputMinimized : InputQueued;
    case WM_SETFOCUS:
        StartEvent(event, queue, DeviceWindow, WindowFocusGained);
        return PushOne(queue, screenTitle, event);
    case WM_KILLFOCUS:
        StartEvent(event, queue, DeviceWindow, WindowFocusLost);
        return PushOne(queue, screenTitle, event);
    case WM_PAINT:
        return InputPaint;
    case WM_CLOSE:
        return InputClose;
    case WM_COPYDATA:
        return TranslateDataBlock(queue, screenTitle, wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP: {
        const bool up = message != WM_KEYDOWN;
        const uint8_t key = TranslateKey(queue, up, wParam, lParam);
        if (key == KeyNone)
            return InputQueued;
        StartEvent(event, queue, DeviceKeyboard, up ? KeyReleased : KeyPressed);
        event.Key = key;
        return PushOne(queue, screenTitle, event);
    }
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return TranslateSystemKey(queue, screenTitle, message == WM_SYSKEYUP, wParam, lParam);
    case WM_CHAR:
        StartEvent(event, queue, DeviceKeyboard, KeyPressed);
        event.Key = uint8_t(wParam);
        event.ID = KeyFromCharacter;
        return PushPressAndRelease(queue, screenTitle, event);
    case WM_SYSCOMMAND:
        return TranslateSystemCommand(queue, screenTitle, wParam);
    case WM_TIMER:
        return TranslateTimer(queue, screenTitle, wParam);
    case WM_MOUSEMOVE:
        return TranslatePointer(queue, screenTitle, PointerMove, 0, lParam);
    case WM_LBUTTONDOWN:
        return TranslatePointer(queue, screenTitle, PointerDown, ButtonLeft, lParam);
    case WM_LBUTTONUP:
        return TranslatePointer(queue, screenTitle, PointerUp, ButtonLeft, lParam);
    case WM_RBUTTONDOWN:
        return TranslatePointer(queue, screenTitle, PointerDown, ButtonRight, lParam);
    case WM_RBUTTONUP:
        return TranslatePointer(queue, screenTitle, PointerUp, ButtonRight, lParam);
    case WM_MBUTTONDOWN:
        return TranslatePointer(queue, screenTitle, PointerDown, ButtonMiddle, lParam);
    case WM_MBUTTONUP:
        return TranslatePointer(queue, screenTitle, PointerUp, ButtonMiddle, lParam);
    case WM_DROPFILES:
        return TranslateDrop(queue, screenTitle, wParam, lParam);
    case WM_MOUSEWHEEL:
        return TranslateWheel(queue, screenTitle, false, wParam, lParam);
    case WM_MOUSEHWHEEL:
        return TranslateWheel(queue, screenTitle, true, wParam, lParam);
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        return InputPalette;
    case WM_USER:
        return TranslateTrayIcon(queue, screenTitle, lParam);
    default:
        return InputQueued;
    }
}
