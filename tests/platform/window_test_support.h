#pragma once

// A window system on SDL's headless driver for the platform tests: one class
// whose procedure keeps every message it is handed, and helpers that push
// SDL events and pump the records they become.

#include "platform/window_system.h"
#include "platform/window_system_sdl.h"
#include "tests/platform/sdl_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

inline std::vector<WindowMessage>& DispatchedMessages()
{
    static std::vector<WindowMessage> messages;
    return messages;
}

inline intptr_t KeepingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    DispatchedMessages().push_back(WindowMessage { window, message, wParam, lParam });
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

class WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CTest sets it; a direct run of the test program gets the same.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        DispatchedMessages().clear();
        ASSERT_TRUE(RegisterWindowClass("orvaneWindow", KeepingProcedure));
    }
    void TearDown() override
    {
        SetTimerClock(nullptr);
        ShutdownWindowSystem();
    }

    WindowHandle Open(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style = 0)
    {
        WindowCreation creation;
        creation.className = "orvaneWindow";
        creation.caption = "Test";
        creation.style = style;
        creation.x = x;
        creation.y = y;
        creation.width = width;
        creation.height = height;
        WindowHandle window = CreatePlatformWindow(creation);
        EXPECT_NE(window, nullptr);
        Pump(); // whatever SDL reports about the new window
        return window;
    }

    // Every message ready now, in order.
    static std::vector<WindowMessage> Pump()
    {
        std::vector<WindowMessage> messages;
        WindowMessage message;
        while (GetWindowMessage(message, 0))
            messages.push_back(message);
        return messages;
    }

    // Only the messages of these numbers.
    static std::vector<WindowMessage> PumpOnly(std::initializer_list<uint32_t> numbers)
    {
        std::vector<WindowMessage> kept;
        for (const WindowMessage& message : Pump()) {
            for (uint32_t number : numbers) {
                if (message.message == number)
                    kept.push_back(message);
            }
        }
        return kept;
    }

    static uint32_t IdOf(WindowHandle window) { return SDL_GetWindowID(SdlWindowOf(window)); }

    static void PushKey(WindowHandle window, bool down, SDL_Scancode scancode, SDL_Keycode keycode,
        uint16_t mod = 0, bool repeat = false)
    {
        PushSdlKey(IdOf(window), down, scancode, keycode, mod, repeat);
    }

    static void PushText(WindowHandle window, const char* text)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = IdOf(window);
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    static void PushWindowEvent(
        WindowHandle window, SDL_WindowEventID id, int32_t data1 = 0, int32_t data2 = 0)
    {
        PushSdlWindowEvent(IdOf(window), id, data1, data2);
    }

    static void PushMotion(WindowHandle window, int32_t x, int32_t y) { PushSdlMotion(IdOf(window), x, y); }

    static void PushButton(WindowHandle window, bool down, uint8_t button, int32_t x, int32_t y)
    {
        PushSdlButton(IdOf(window), down, button, x, y);
    }
};
