#pragma once

#include "window/event_codes.h"

#include <cstdint>

class CEventQueue;

// What the screen does after a message (besides draining its queue).
enum InputResult : int {
    InputFailed = 0, // an event could not be queued (memory exhausted)
    InputQueued = 1, // events queued, or nothing to do
    InputPaint = 2, // paint the invalid area
    InputMoved = 3, // the window moved
    InputClose = 4, // close requested
    InputRestored = 5, // the window was restored
    InputPalette = 6, // palette message
    InputMinimize = 7, // minimize requested
    InputMinimized = 8, // the window manager minimized the window (a notice)
};

// Turns one window message into the events it means, appended to the
// screen's queue (the title goes with them to the event recording), and
// answers what else the screen has to do.
int TranslateInput(
    CEventQueue& queue, const char* screenTitle, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The framework key code of a key message (0: none) and the modifier bits
// it changes. `up` is true for everything but a key-down.
uint8_t TranslateKey(CEventQueue& queue, bool up, uintptr_t virtualKey, intptr_t lParam);

// The pointer position of a pointer message: bits 0-15 and 16-31, unsigned.
void SetPointer(CEventQueue& queue, intptr_t lParam);
