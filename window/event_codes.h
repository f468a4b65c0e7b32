#pragma once

// The numbers an event is made of: its device and type, the pointer button,
// the key code and the modifier bits. Each is defined here once; controls,
// tests and tools name them instead of writing the numbers.

#include "platform/character_codes.h"

#include <cstdint>

// Where an event comes from.
enum EventDevice : uint8_t {
    DeviceKeyboard = 0, // KeyEventType
    DeviceMouse = 1, // PointerEventType
    DeviceTimer = 2, // TimerFired: a timer other than the tooltip's fired
    DeviceCommand = 3, // CommandChosen: a system-menu command was chosen
    DeviceWindow = 4, // WindowEventType
    DeviceTooltip = 5, // TooltipIdle: the idle timer fired
    DeviceTrayIcon = 6, // TrayEventType
};

// Types of DeviceKeyboard events.
enum KeyEventType : uint8_t {
    KeyPressed = 0,
    KeyReleased = 1,
};

// Types of DeviceMouse events.
enum PointerEventType : uint8_t {
    PointerDown = 0, // a button went down
    PointerUp = 1, // a button went up
    PointerMove = 2,
    PointerLeave = 3, // the pointer has left the window
    // A wheel turned: X and Y are the pointer's position, Button the wheel,
    // ID the notches as a signed count, positive forward (down, or to the
    // right). Controls that scroll take it when it is over them; the others
    // leave it alone.
    PointerWheel = 4,
};

// Types of the timer, command and tooltip events.
enum TimerEventType : uint8_t { TimerFired = 1 };
enum CommandEventType : uint8_t { CommandChosen = 1 };
enum TooltipEventType : uint8_t { TooltipIdle = 1 };

// Types of DeviceWindow events.
enum WindowEventType : uint8_t {
    WindowFocusLost = 1,
    WindowMoved = 2,
    WindowFocusGained = 3,
    WindowClickedElsewhere = 4, // a click on another window of the program while this screen is modal
    WindowDataBlock = 5, // a data block arrived from another program
    // Files were dropped on the window: the data block holds the paths of
    // one drop, each but the last followed by a zero byte (no end zero).
    WindowFileDropped = 6,
    // The window's client area took a new size, X by Y units: the screen's
    // surfaces already have it, and the whole window is drawn right after.
    WindowResized = 7,
};

// Types of DeviceTrayIcon events.
enum TrayEventType : uint8_t {
    TrayButtonDown = 0,
    TrayOther = 1, // anything but a button going down
};

// Pointer buttons as events number them; a wheel event names its wheel.
enum EventButton : uint8_t {
    ButtonLeft = 1,
    ButtonOther = 2,
    ButtonMiddle = ButtonOther, // a pointer event's middle button
    ButtonRight = 3,
    WheelVertical = 4,
    WheelHorizontal = 5,
};

// Key codes of keyboard events. Events made from key messages carry the
// codes from KeyArrowLeft to KeyControlExtended, KeyEscape and the codes
// from KeyInsert to KeyF10; events made from character messages carry the
// character's code (1 to 255), named here for the keys the controls react
// to. So Ctrl+A to Ctrl+F, Ctrl+G, Ctrl+K and Ctrl+L share codes with the
// keys from KeyArrowLeft to KeyDelete and with KeyPageUp and KeyPageDown,
// and Ctrl+\ and Ctrl+] with KeyInsert and KeyF1; a character's event says
// it is one (CEvent::IsCharacter) where the difference matters.
enum EventKey : uint8_t {
    KeyNone = 0,
    KeyArrowLeft = 1,
    KeyArrowRight = 2,
    KeyArrowUp = 3,
    KeyArrowDown = 4,
    KeyHome = 5,
    KeyEnd = 6,
    KeyDelete = 7,
    KeyBackspace = CharBackspace,
    KeyTab = CharTab,
    KeyPageUp = 11,
    KeyPageDown = 12,
    KeyEnter = CharReturn,
    KeyShift = 14,
    KeyShiftExtended = 15,
    KeyAlt = 16,
    KeyAltExtended = 17,
    KeyControl = 18,
    KeyControlExtended = 19,
    KeyEscape = CharEscape, // also the key message's code
    KeyInsert = 28,
    KeyF1 = 29,
    KeyF4 = 30,
    KeyF10 = 31,
    KeySpace = CharSpace,
};

// The ID of a keyboard event: what made it.
enum KeyEventSource : uint32_t {
    KeyFromKeyMessage = 0,
    KeyFromCharacter = 1, // a character message: Key is the character's code
};

// Modifier bits of the queue's input state and of every event.
enum EventModifier : uint8_t {
    ModifierShift = 1,
    ModifierShiftExtended = 2,
    ModifierAlt = 4,
    ModifierAltExtended = 8, // also added to the events of an Alt+key menu command
    ModifierControl = 16,
    ModifierControlExtended = 32,
};

// Either Shift key, either Control key.
constexpr uint8_t ModifierAnyShift = ModifierShift | ModifierShiftExtended;
constexpr uint8_t ModifierAnyControl = ModifierControl | ModifierControlExtended;
