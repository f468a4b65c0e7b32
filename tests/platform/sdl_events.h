/*
 * Each helper fills one SDL_Event on the stack and pushes it, and the adapter reads the events
 * later in the order of the calls. The struct is zeroed first, so a field the helper doesn't set
 * reads as 0. SDL_PushEvent copies the event into SDL's queue, so the local may go out of scope at
 * once. A result other than 1 is a fatal gtest failure, which leaves the helper but not the test
 * that called it.
 */
#pragma once

// SDL input events pushed onto SDL's queue for a window, given by its SDL
// window id, as the headless driver would never make them itself.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// Pushed events don't change SDL's own modifier state, so `mod` has to carry the modifiers held at
// that moment.
inline void PushSdlKey(uint32_t windowId, bool down, SDL_Scancode scancode, SDL_Keycode keycode,
    uint16_t mod = 0, bool repeat = false)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

inline void PushSdlWindowEvent(uint32_t windowId, SDL_WindowEventID id, int32_t data1 = 0, int32_t data2 = 0)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = id;
    event.window.data1 = data1;
    event.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

inline void PushSdlMotion(uint32_t windowId, int32_t x, int32_t y)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Notches up (y > 0) or right (x > 0) with the pointer at x, y.
inline void PushSdlWheel(uint32_t windowId, int32_t notchesX, int32_t notchesY, int32_t x, int32_t y)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId;
    event.wheel.x = notchesX;
    event.wheel.y = notchesY;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.mouseX = x;
    event.wheel.mouseY = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

inline void PushSdlButton(uint32_t windowId, bool down, uint8_t button, int32_t x, int32_t y)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Two presses in a row still count as two single clicks.
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Typed text as the platform's text input delivers it (at most 31 bytes).
inline void PushSdlText(uint32_t windowId, const char* text)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    // The strict less-than keeps the last byte for the terminating zero, which the memset has
    // already written, so the copy takes the text bytes alone.
    ASSERT_LT(std::strlen(text), sizeof event.text.text);
    std::memcpy(event.text.text, text, std::strlen(text));
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}
