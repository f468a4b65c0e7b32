#pragma once

#include "platform/character_codes.h"

#include <cstdint>

// Window messages in the shape the framework's window procedure and input
// translation were written for: a message number, wParam, lParam and the
// window, with the numbers, virtual keys and bit layouts of the Win32
// interface. The SDL adapter makes these records from SDL events; tests make
// them by hand.

struct PlatformWindow;
using WindowHandle = PlatformWindow*;

struct WindowMessage {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// The receiver of every message of the windows of one class.
using WindowProcedure
    = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The data block of a WM_COPYDATA message; lParam points to one for the
// duration of the call that delivers it.
struct CopyDataBlock {
    uintptr_t tag = 0;
    uint32_t size = 0;
    const void* data = nullptr;
};

// Message numbers.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_MOUSEHWHEEL = 0x020E;
// lParam: the paths of one drop, each but the last followed by a zero byte,
// valid during the delivery; wParam: their length in bytes.
constexpr uint32_t WM_DROPFILES = 0x0233;
constexpr uint32_t WM_QUERYNEWPALETTE = 0x030F;
constexpr uint32_t WM_PALETTECHANGED = 0x0311;
constexpr uint32_t WM_USER = 0x0400;

// WM_SIZE wParam.
constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;
constexpr uintptr_t SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND wParam.
constexpr uintptr_t SC_MINIMIZE = 0xF020;
constexpr uintptr_t SC_KEYMENU = 0xF100;

// Wheel messages' wParam: the turn in bits 16-31 (signed), in these units
// per notch; positive is away from the user (up) or to the right. Their
// lParam is the pointer's client position, as for the other pointer
// messages.
constexpr int32_t WHEEL_DELTA = 120;
constexpr uintptr_t PackWheelParam(int32_t delta)
{
    return uintptr_t(uint32_t(uint16_t(int16_t(delta))) << 16);
}
constexpr int32_t WheelDeltaOf(uintptr_t wParam) { return int16_t(uint16_t(uint32_t(wParam) >> 16)); }

// Pointer messages' wParam: buttons and modifier keys held.
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;

// Window style bits.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_MINIMIZE = 0x20000000;
constexpr uint32_t WS_MAXIMIZE = 0x01000000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;

// Key messages' lParam: repeat count in bits 0-15, scan code in 16-23, then
// these flags.
constexpr uint32_t KeyExtendedFlag = 1u << 24;
constexpr uint32_t KeyContextFlag = 1u << 29; // Alt was held
constexpr uint32_t KeyPreviousStateFlag = 1u << 30; // the key was already down
constexpr uint32_t KeyTransitionFlag = 1u << 31; // the key is being released

// Virtual keys.
constexpr uint8_t VK_BACK = 0x08;
constexpr uint8_t VK_TAB = 0x09;
constexpr uint8_t VK_CLEAR = 0x0C;
constexpr uint8_t VK_RETURN = 0x0D;
constexpr uint8_t VK_SHIFT = 0x10;
constexpr uint8_t VK_CONTROL = 0x11;
constexpr uint8_t VK_MENU = 0x12;
constexpr uint8_t VK_PAUSE = 0x13;
constexpr uint8_t VK_CAPITAL = 0x14;
constexpr uint8_t VK_ESCAPE = 0x1B;
constexpr uint8_t VK_SPACE = 0x20;
constexpr uint8_t VK_PRIOR = 0x21;
constexpr uint8_t VK_NEXT = 0x22;
constexpr uint8_t VK_END = 0x23;
constexpr uint8_t VK_HOME = 0x24;
constexpr uint8_t VK_LEFT = 0x25;
constexpr uint8_t VK_UP = 0x26;
constexpr uint8_t VK_RIGHT = 0x27;
constexpr uint8_t VK_DOWN = 0x28;
constexpr uint8_t VK_SNAPSHOT = 0x2C;
constexpr uint8_t VK_INSERT = 0x2D;
constexpr uint8_t VK_DELETE = 0x2E;
// '0' to '9' are 0x30 to 0x39, 'A' to 'Z' are 0x41 to 0x5A.
constexpr uint8_t VK_LWIN = 0x5B;
constexpr uint8_t VK_RWIN = 0x5C;
constexpr uint8_t VK_APPS = 0x5D;
constexpr uint8_t VK_NUMPAD0 = 0x60;
constexpr uint8_t VK_MULTIPLY = 0x6A;
constexpr uint8_t VK_ADD = 0x6B;
constexpr uint8_t VK_SUBTRACT = 0x6D;
constexpr uint8_t VK_DECIMAL = 0x6E;
constexpr uint8_t VK_DIVIDE = 0x6F;
constexpr uint8_t VK_F1 = 0x70;
constexpr uint8_t VK_F4 = 0x73;
constexpr uint8_t VK_F10 = 0x79;
constexpr uint8_t VK_NUMLOCK = 0x90;
constexpr uint8_t VK_SCROLL = 0x91;
constexpr uint8_t VK_LSHIFT = 0xA0;
constexpr uint8_t VK_RSHIFT = 0xA1;
constexpr uint8_t VK_LCONTROL = 0xA2;
constexpr uint8_t VK_RCONTROL = 0xA3;
constexpr uint8_t VK_LMENU = 0xA4;
constexpr uint8_t VK_RMENU = 0xA5;
constexpr uint8_t VK_OEM_1 = 0xBA; // ;
constexpr uint8_t VK_OEM_PLUS = 0xBB;
constexpr uint8_t VK_OEM_COMMA = 0xBC;
constexpr uint8_t VK_OEM_MINUS = 0xBD;
constexpr uint8_t VK_OEM_PERIOD = 0xBE;
constexpr uint8_t VK_OEM_2 = 0xBF; // /
constexpr uint8_t VK_OEM_3 = 0xC0; // `
constexpr uint8_t VK_OEM_4 = 0xDB; // [
constexpr uint8_t VK_OEM_5 = 0xDC; // backslash
constexpr uint8_t VK_OEM_6 = 0xDD; // ]
constexpr uint8_t VK_OEM_7 = 0xDE; // '

// The keyboard state's "key is down" bit.
constexpr uint8_t KeyStateDown = 0x80;

// A point in a pointer message's lParam: x in bits 0-15, y in 16-31, each
// kept as its low 16 bits, so -1 arrives as 65535.
constexpr intptr_t PackPointParam(int32_t x, int32_t y)
{
    return intptr_t(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16);
}
