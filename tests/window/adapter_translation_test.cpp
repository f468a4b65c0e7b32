// The SDL adapter's records translated by TranslateInput, as a screen's
// window procedure does: what the window system delivers arrives as events.
#include "platform/window_messages.h"
#include "platform/window_system.h"
#include "window/event.h"
#include "window/input.h"

#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Gives each test an open window to push keys at. The base SetUp runs first because Open relies on
// what the base fixture prepares.
class AdapterTranslation : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        window = Open(100, 50, 320, 200);
    }

    WindowHandle window = nullptr;
};

TEST_F(AdapterTranslation, RightShiftSetsTheUnextendedModifierBit)
{
    CEventQueue queue;
    PushKey(window, true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT);
    // No window procedure takes part here: the pumped records are handed to TranslateInput
    // directly, in the order they arrived.
    for (const WindowMessage& record : Pump())
        TranslateInput(queue, "Test", record.message, record.wParam, record.lParam);
    EXPECT_EQ(queue.Modifiers(), ModifierShift);
    CEvent event;
    ASSERT_TRUE(queue.Pop(event));
    EXPECT_TRUE(event.IsKeyDown(KeyShift));
}

TEST_F(AdapterTranslation, AltLetterIsTheKeyMenuCommandWithTheKeyHeld)
{
    // The procedure translates at dispatch time, as a screen does, while
    // the key-up is still waiting in SDL's queue.
    static CEventQueue* queue = nullptr;
    // The procedure is a lambda without captures, so that it converts to a plain function pointer.
    // It can reach this local queue only through the static pointer.
    CEventQueue events;
    queue = &events;
    ASSERT_TRUE(RegisterWindowClass(
        "translating", [](WindowHandle, uint32_t message, uintptr_t w, intptr_t l) -> intptr_t {
            TranslateInput(*queue, "Test", message, w, l);
            return 0;
        }));
    WindowCreation creation;
    creation.className = "translating";
    window = CreatePlatformWindow(creation);
    ASSERT_NE(window, nullptr);
    // Takes out whatever creating the window has queued, so that the loop below starts with the
    // pushed keys.
    Pump();
    PushKey(window, true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    PushKey(window, true, SDL_SCANCODE_F, SDLK_f, KMOD_LALT);
    PushText(window, "f");
    PushKey(window, false, SDL_SCANCODE_F, SDLK_f, KMOD_LALT);
    PushKey(window, false, SDL_SCANCODE_LALT, SDLK_LALT, 0);
    WindowMessage message;
    std::vector<std::pair<uint32_t, uintptr_t>> records;
    while (GetWindowMessage(message, 0)) {
        if (message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR
            || message.message == WM_SYSCOMMAND)
            records.push_back({ message.message, message.wParam });
        // Dispatching inside the loop is essential. The menu command finds its letter among the
        // keys held at that moment, and collecting all records first would let the key-up of F
        // through before the search.
        DispatchWindowMessage(message);
    }
    // Neither the Alt and F key messages nor the text "f" show up as records. The single menu
    // command accounts for both the press and the release popped below.
    EXPECT_EQ(records, (std::vector<std::pair<uint32_t, uintptr_t>> { { WM_SYSCOMMAND, SC_KEYMENU } }));

    CEvent event;
    ASSERT_TRUE(events.Pop(event));
    EXPECT_TRUE(event.IsKeyDown('F'));
    EXPECT_EQ(event.Modifier, ModifierAltExtended);
    ASSERT_TRUE(events.Pop(event));
    EXPECT_TRUE(event.IsKeyUp('F'));
    EXPECT_FALSE(events.Pop(event));
    // The static pointer outlives this function, while the queue it points to does not.
    queue = nullptr;
}

TEST_F(AdapterTranslation, DataBlockArrivesAsAWindowEvent)
{
    static CEventQueue* queue = nullptr;
    CEventQueue events;
    queue = &events;
    ASSERT_TRUE(RegisterWindowClass(
        "orvaneWindow3", [](WindowHandle, uint32_t message, uintptr_t w, intptr_t l) -> intptr_t {
            // The translation result is returned from the procedure, which is how DeliverDataBlock
            // below comes to report InputQueued.
            return TranslateInput(*queue, "Test", message, w, l);
        }));
    WindowCreation creation;
    creation.className = "orvaneWindow3";
    WindowHandle translating = CreatePlatformWindow(creation);
    ASSERT_NE(translating, nullptr);
    {
        // The text is destroyed at the end of this block, before the event is popped, so the nine
        // bytes compared later must be the event's own copy.
        std::string text = "open file";
        EXPECT_EQ(DeliverDataBlock(translating, 0xBEEF, text.data(), uint32_t(text.size())), InputQueued);
    }
    CEvent event;
    ASSERT_TRUE(events.Pop(event));
    EXPECT_EQ(event.Device, DeviceWindow);
    EXPECT_EQ(event.Type, WindowDataBlock);
    EXPECT_EQ(event.ID, 0xBEEFu);
    ASSERT_EQ(event.GetIpcLength(), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(event.GetIpcData()), 9), "open file");
    queue = nullptr;
}

} // namespace
