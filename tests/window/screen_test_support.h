#pragma once

// Screens on SDL's headless driver: a fixture that registers the window
// classes and ends the window system after each test, a window that keeps
// every event it is handed, a fake clock for the timers, and helpers that
// push SDL events and pump them through the real window procedure.

#include "platform/window_system.h"
#include "platform/window_system_sdl.h"
#include "tests/platform/sdl_events.h"
#include "window/event.h"
#include "window/message_loop.h"
#include "window/popup_window.h"
#include "window/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

// Pumps with short waits until the condition holds or the time is up.
template <class Condition> bool PumpUntil(Condition condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PumpMessage(20);
    }
    return true;
}

// A Space press as a keyboard makes it: the key, its character (typed text),
// the release.
inline void PushSpacePress(const CScreen& screen)
{
    const uint32_t id = SDL_GetWindowID(SdlWindowOf(screen.Handle()));
    SDL_Event event;
    for (int step = 0; step < 3; ++step) {
        std::memset(&event, 0, sizeof event);
        if (step == 1) {
            event.type = SDL_TEXTINPUT;
            event.text.windowID = id;
            std::strcpy(event.text.text, " ");
        } else {
            event.type = step == 0 ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.windowID = id;
            event.key.state = step == 0 ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.scancode = SDL_SCANCODE_SPACE;
            event.key.keysym.sym = SDLK_SPACE;
        }
        SDL_PushEvent(&event);
    }
}

// A copy of what a screen was handed.
struct SeenEvent {
    int device, type, x, y, button, key, id;
};

inline SeenEvent Seen(const CEvent& event)
{
    return SeenEvent { event.Device, event.Type, event.X, event.Y, event.Button, event.Key, int(event.ID) };
}

// A window that records its events and closes, and that can run a handler
// of the test's own for each event.
class CRecordingWindow : public CWindow {
public:
    CObject* HandleEvent(CEvent& event) override
    {
        events.push_back(Seen(event));
        if (onEvent)
            onEvent(event);
        return CWindow::HandleEvent(event);
    }
    void Close() override
    {
        if (HasWindow())
            ++closes;
        CWindow::Close();
    }
    int Count(int device, int type) const
    {
        int n = 0;
        for (const SeenEvent& e : events)
            n += e.device == device && e.type == type;
        return n;
    }

    std::vector<SeenEvent> events;
    std::function<void(CEvent&)> onEvent;
    int closes = 0;
};

// The timers' clock, moved by the tests.
inline uint64_t& FakeNow()
{
    static uint64_t now = 0;
    return now;
}

inline uint64_t FakeClock() { return FakeNow(); }

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CTest sets it; a direct run of the test program gets the same.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_TRUE(RegisterWindowClasses());
        FakeNow() = 100000;
        SetTimerClock(FakeClock);
    }
    void TearDown() override
    {
        // Screens of the test are closed by their destructors before this;
        // the window system goes last.
        SetTimerClock(nullptr);
        ShutdownWindowSystem();
    }

    // Dispatches every message that is ready now; how many there were.
    static int Pump()
    {
        int count = 0;
        while (PumpMessage(0))
            ++count;
        return count;
    }

    static uint32_t IdOf(const CScreen& screen) { return SDL_GetWindowID(SdlWindowOf(screen.Handle())); }

    static void PushWindowEvent(const CScreen& screen, SDL_WindowEventID id)
    {
        PushSdlWindowEvent(IdOf(screen), id);
    }

    static void PushButton(
        const CScreen& screen, bool down, int32_t x, int32_t y, uint8_t button = SDL_BUTTON_LEFT)
    {
        PushSdlButton(IdOf(screen), down, button, x, y);
    }

    static void PushMotion(const CScreen& screen, int32_t x, int32_t y) { PushSdlMotion(IdOf(screen), x, y); }

    static void PushKey(const CScreen& screen, bool down, SDL_Scancode scancode, SDL_Keycode keycode)
    {
        PushSdlKey(IdOf(screen), down, scancode, keycode);
    }

    // A whole left click at the point, then whatever it caused.
    static void ClickAt(const CScreen& screen, int32_t x, int32_t y)
    {
        PushButton(screen, true, x, y);
        PushButton(screen, false, x, y);
        Pump();
    }

    // A key pressed and released, then whatever it caused.
    static void PressKey(const CScreen& screen, SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0)
    {
        PushSdlKey(IdOf(screen), true, scancode, keycode, mod);
        PushSdlKey(IdOf(screen), false, scancode, keycode, mod);
        Pump();
    }

    // The key with the Shift key held around it: the framework follows the
    // Shift key itself, not the modifier bits of other keys.
    static void PressShifted(const CScreen& screen, SDL_Scancode scancode, SDL_Keycode keycode)
    {
        PushSdlKey(IdOf(screen), true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
        PressKey(screen, scancode, keycode, KMOD_LSHIFT);
        PushSdlKey(IdOf(screen), false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
        Pump();
    }

    // Gives the screen's window the keyboard focus, as the window manager
    // would, and lets the screen hear of it.
    static void Activate(const CScreen& screen)
    {
        PushWindowEvent(screen, SDL_WINDOWEVENT_FOCUS_GAINED);
        Pump();
    }
};
