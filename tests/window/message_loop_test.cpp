// The pump of a loop that waits for something else: it takes only what is
// already waiting, at most as many as asked, and dispatches what its filter
// passes like the real pump while dropping the rest.
#include "platform/window_messages.h"
#include "screen_test_support.h"
#include "window/event.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

namespace {

bool IsNoKey(uint32_t message) { return message != WM_KEYDOWN && message != WM_KEYUP && message != WM_CHAR; }

using WaitingMessages = ScreenTest;

TEST_F(WaitingMessages, FilterDropsWhatItRefusesAndDispatchesTheRest)
{
    CRecordingWindow window;
    ASSERT_TRUE(window.OpenAt(10, 10, 100, 80, 8));
    Activate(window);
    window.events.clear();
    PushKey(window, true, SDL_SCANCODE_A, SDLK_a);
    PushButton(window, true, 20, 20);
    PushKey(window, false, SDL_SCANCODE_A, SDLK_a);
    PushButton(window, false, 20, 20);

    EXPECT_GE(PumpWaitingMessages(IsNoKey, 64), 4u);
    EXPECT_EQ(window.Count(DeviceKeyboard, KeyPressed), 0);
    EXPECT_EQ(window.Count(DeviceKeyboard, KeyReleased), 0);
    EXPECT_EQ(window.Count(DeviceMouse, PointerDown), 1);
    EXPECT_EQ(window.Count(DeviceMouse, PointerUp), 1);
    // Nothing was left waiting, and nothing is waited for.
    EXPECT_EQ(PumpWaitingMessages(IsNoKey, 64), 0u);
}

TEST_F(WaitingMessages, TakesNoMoreThanAsked)
{
    CRecordingWindow window;
    ASSERT_TRUE(window.OpenAt(10, 10, 100, 80, 8));
    Pump();
    window.events.clear();
    PushButton(window, true, 20, 20);
    PushButton(window, false, 20, 20);
    EXPECT_EQ(PumpWaitingMessages(IsNoKey, 1), 1u);
    EXPECT_EQ(window.Count(DeviceMouse, PointerDown), 1);
    EXPECT_EQ(window.Count(DeviceMouse, PointerUp), 0);
    Pump();
    EXPECT_EQ(window.Count(DeviceMouse, PointerUp), 1);
}

} // namespace
