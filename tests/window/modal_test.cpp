// Modal input: clicks on other windows become one window event for the modal
// screen, the modality chain, close requests under a modal run, pop-ups kept
// on the display and closed by Escape or an outside press, and handlers that
// close (or delete) their own screen or run a nested modal loop.
#include "screen_test_support.h"

#include "object/object_list.h"

#include <memory>

namespace {

TEST_F(ScreenTest, ClickOnAnotherWindowGoesToTheModalScreen)
{
    CRecordingWindow dialog, other;
    ASSERT_TRUE(other.OpenAt(0, 0, 100, 100, 8));
    ASSERT_TRUE(dialog.OpenAt(200, 0, 100, 100, 8));
    dialog.SetModal(true);
    ASSERT_EQ(ModalScreen(), &dialog);
    Pump();
    dialog.events.clear();
    other.events.clear();

    PushButton(other, true, 10, 10);
    Pump();
    EXPECT_TRUE(other.events.empty());
    ASSERT_EQ(dialog.events.size(), 1u);
    const SeenEvent& e = dialog.events[0];
    EXPECT_EQ(e.device, DeviceWindow);
    EXPECT_EQ(e.type, WindowClickedElsewhere);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 0);
    EXPECT_EQ(e.button, 0);
    // The procedure answers a diverted click with 1; each button message is
    // diverted on its own.
    EXPECT_EQ(SendWindowMessage(other.Handle(), WM_RBUTTONUP, 0, PackPointParam(5, 5)), 1);
    EXPECT_EQ(dialog.Count(DeviceWindow, WindowClickedElsewhere), 2);
    EXPECT_TRUE(other.events.empty());

    // Other messages still reach the other screen: it keeps repainting and
    // hears of pointer moves.
    PushMotion(other, 20, 20);
    Pump();
    EXPECT_EQ(other.Count(DeviceMouse, PointerMove), 1);
    // Clicks on the modal screen itself are its own.
    PushButton(dialog, true, 7, 8);
    Pump();
    EXPECT_EQ(dialog.Count(DeviceMouse, PointerDown), 1);
    EXPECT_EQ(dialog.Count(DeviceWindow, WindowClickedElsewhere), 2);
}

TEST_F(ScreenTest, ClosingAModalScreenHandsModalityBack)
{
    CRecordingWindow a, b, c;
    ASSERT_TRUE(a.Open(10, 10, 8));
    ASSERT_TRUE(b.Open(10, 10, 8));
    ASSERT_TRUE(c.Open(10, 10, 8));
    a.SetModal(true);
    b.SetModal(true);
    b.SetModal(true); // already modal: the chain stays as it is
    c.SetModal(true);
    EXPECT_EQ(ModalScreen(), &c);
    EXPECT_EQ(c.GetPreviousModal(), &b);
    EXPECT_EQ(b.GetPreviousModal(), &a);

    // Closing the middle of the chain: c now hands back to a.
    b.Close();
    EXPECT_EQ(ModalScreen(), &c);
    EXPECT_EQ(c.GetPreviousModal(), &a);
    EXPECT_EQ(b.GetPreviousModal(), nullptr);
    c.Close();
    EXPECT_EQ(ModalScreen(), &a);
    EXPECT_EQ(a.GetPreviousModal(), nullptr);
    // Modality follows the input: clicks on c's successor go to a now.
    ASSERT_TRUE(b.Open(10, 10, 8));
    SendWindowMessage(b.Handle(), WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(a.Count(DeviceWindow, WindowClickedElsewhere), 1);
    a.Close();
    EXPECT_EQ(ModalScreen(), nullptr);
}

TEST_F(ScreenTest, DeletingAModalScreenHandsModalityBack)
{
    CRecordingWindow outer;
    ASSERT_TRUE(outer.Open(10, 10, 8));
    outer.SetModal(true);
    auto inner = std::make_unique<CRecordingWindow>();
    ASSERT_TRUE(inner->Open(10, 10, 8));
    inner->SetModal(true);
    inner.reset();
    EXPECT_EQ(ModalScreen(), &outer);
    EXPECT_EQ(CountScreens(), 1u);
}

TEST_F(ScreenTest, CloseRequestUnderAModalScreenIsRefused)
{
    CRecordingWindow main, about;
    ASSERT_TRUE(main.Open(100, 100, 8));
    main.SetModal(true);
    ASSERT_TRUE(about.Open(50, 50, 8));
    about.SetModal(true);
    EXPECT_EQ(SendWindowMessage(main.Handle(), WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(main.HasWindow());
    EXPECT_EQ(main.closes, 0);
    // The modal screen's own close box still works, and then the one below.
    EXPECT_EQ(SendWindowMessage(about.Handle(), WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(about.HasWindow());
    EXPECT_EQ(SendWindowMessage(main.Handle(), WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(main.HasWindow());
}

TEST_F(ScreenTest, PopupIsShortenedAtTheDisplayEdges)
{
    const PixelRect display = GetDisplayBounds(nullptr);
    const int16_t right = int16_t(display.x + display.w);
    const int16_t bottom = int16_t(display.y + display.h);
    const struct {
        int16_t x, y, w, h;
        int16_t wantW, wantH;
    } cases[] = {
        { int16_t(right - 50), 10, 200, 40, 50, 40 }, // passes the right edge
        { 10, int16_t(bottom - 30), 40, 100, 40, 30 }, // passes the bottom edge
        { int16_t(right - 20), int16_t(bottom - 10), 100, 100, 20, 10 }, // both
        { int16_t(right - 40), 10, 40, 40, 40, 40 }, // ends exactly at the edge
        { int16_t(right + 5), int16_t(bottom + 5), 60, 70, 60, 70 }, // starts beyond: keeps its size
        { 100, 100, 60, 70, 60, 70 },
    };
    for (const auto& c : cases) {
        CPopupWindow popup;
        ASSERT_TRUE(popup.OpenPopup(nullptr, c.x, c.y, c.w, c.h));
        EXPECT_EQ(popup.GetWidth(), c.wantW) << c.x << "," << c.y;
        EXPECT_EQ(popup.GetHeight(), c.wantH) << c.x << "," << c.y;
        EXPECT_EQ(popup.Offscreen().GetWidth(), uint16_t(c.wantW));
        int32_t width = 0, height = 0;
        ASSERT_TRUE(GetClientSize(popup.Handle(), width, height));
        EXPECT_EQ(width, c.wantW);
        EXPECT_EQ(height, c.wantH);
    }
}

TEST_F(ScreenTest, PopupIsBareCapturesThePointerAndIsModal)
{
    CRecordingWindow owner;
    ASSERT_TRUE(owner.Open(200, 200, 8));
    owner.SetModal(true);
    CPopupWindow popup;
    ASSERT_TRUE(popup.OpenPopup(&owner, 10, 10, 50, 40));
    EXPECT_EQ(popup.GetStyle() & (WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME),
        WS_POPUP);
    EXPECT_EQ(SDL_GetWindowFlags(SdlWindowOf(popup.Handle())) & SDL_WINDOW_BORDERLESS, SDL_WINDOW_BORDERLESS);
    EXPECT_EQ(GetPointerCapture(), popup.Handle());
    EXPECT_EQ(ModalScreen(), &popup);
    EXPECT_EQ(popup.GetPreviousModal(), &owner);
    popup.Close();
    EXPECT_EQ(GetPointerCapture(), nullptr);
    EXPECT_EQ(ModalScreen(), &owner);
}

TEST_F(ScreenTest, PopupClosesOnEscapeAndOnAnOutsidePress)
{
    CRecordingWindow owner;
    ASSERT_TRUE(owner.OpenAt(0, 0, 300, 300, 8));
    CPopupWindow popup;

    // A press inside leaves it open, wherever the pop-up stands on the screen.
    ASSERT_TRUE(popup.OpenPopup(&owner, 120, 80, 50, 40));
    PushButton(popup, true, 5, 5);
    PushButton(popup, false, 5, 5);
    Pump();
    EXPECT_TRUE(popup.HasWindow());

    // A press on the owner reaches the pop-up that holds the pointer, in the
    // pop-up's coordinates: outside it, so it closes.
    PushButton(owner, true, 10, 10);
    Pump();
    EXPECT_FALSE(popup.HasWindow());
    EXPECT_EQ(owner.Count(DeviceMouse, PointerDown), 0);
    EXPECT_EQ(GetPointerCapture(), nullptr);

    // Escape: the key and its character both press 27; the first closes the
    // pop-up and the rest of its input is dropped with it.
    ASSERT_TRUE(popup.OpenPopup(&owner, 120, 80, 50, 40));
    PushKey(popup, true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PushKey(popup, false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Pump();
    EXPECT_FALSE(popup.HasWindow());
    EXPECT_EQ(ModalScreen(), nullptr);

    // The program losing the focus to another one counts as a press outside.
    ASSERT_TRUE(popup.OpenPopup(&owner, 120, 80, 50, 40));
    PushWindowEvent(owner, SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    EXPECT_FALSE(popup.HasWindow());

    // The event handler answers with the pop-up when it closes it.
    ASSERT_TRUE(popup.OpenPopup(&owner, 120, 80, 50, 40));
    CEvent inside, outside;
    inside.Device = outside.Device = DeviceMouse;
    inside.Type = outside.Type = PointerDown;
    inside.Button = outside.Button = ButtonLeft;
    inside.X = 49;
    inside.Y = 39;
    outside.X = 50;
    outside.Y = 0;
    EXPECT_EQ(popup.HandleEvent(inside), nullptr);
    EXPECT_EQ(popup.HandleEvent(outside), &popup);
    EXPECT_FALSE(popup.HasWindow());
}

TEST_F(ScreenTest, HandlerClosingItsOwnWindowEndsTheDrain)
{
    CRecordingWindow window;
    ASSERT_TRUE(window.Open(50, 50, 8));
    Pump();
    window.events.clear();
    // One message that queues events after the closing one: a character
    // message makes a down/up pair, the first closes.
    window.onEvent = [&](CEvent& event) {
        if (event.Device == DeviceKeyboard)
            window.Close();
    };
    SendWindowMessage(window.Handle(), WM_CHAR, 'a', 1);
    EXPECT_FALSE(window.HasWindow());
    ASSERT_EQ(window.events.size(), 1u);
    EXPECT_TRUE(window.GetEventQueue().IsEmpty());

    // The modal loop pattern ends when the window is gone.
    ASSERT_TRUE(window.Open(50, 50, 8));
    window.events.clear();
    window.onEvent = [&](CEvent& event) {
        if (event.IsMouseUp(ButtonLeft))
            window.Close();
    };
    PushButton(window, true, 1, 1);
    PushButton(window, false, 1, 1);
    PushButton(window, true, 2, 2);
    int pumped = 0;
    while (window.HasWindow() && pumped < 100)
        pumped += PumpMessage(0) ? 1 : 100;
    EXPECT_FALSE(window.HasWindow());
    EXPECT_EQ(window.Count(DeviceMouse, PointerDown), 1);
    // What was still on its way for the closed window goes nowhere.
    Pump();
    EXPECT_EQ(window.Count(DeviceMouse, PointerDown), 1);
}

// A screen whose handler deletes it, as a handler may; nothing of it is
// touched afterwards (the sanitizers judge).
class CSelfDeleting : public CWindow {
public:
    explicit CSelfDeleting(int& handledCount)
        : handled(handledCount)
    {
    }
    CObject* HandleEvent(CEvent&) override
    {
        ++handled;
        delete this;
        return nullptr;
    }

private:
    int& handled;
};

TEST_F(ScreenTest, HandlerDeletingItsOwnScreenIsSafe)
{
    int handled = 0;
    auto* window = new CSelfDeleting(handled);
    ASSERT_TRUE(window->Open(50, 50, 8));
    WindowHandle handle = window->Handle();
    // A character queues two events; the first deletes the screen.
    SendWindowMessage(handle, WM_CHAR, 'x', 1);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(CountScreens(), 0u);
    EXPECT_EQ(FindScreen(handle), nullptr);

    // The same for a modal screen hearing of a click elsewhere.
    CRecordingWindow other;
    ASSERT_TRUE(other.Open(50, 50, 8));
    auto* modal = new CSelfDeleting(handled);
    ASSERT_TRUE(modal->Open(50, 50, 8));
    modal->SetModal(true);
    EXPECT_EQ(SendWindowMessage(other.Handle(), WM_LBUTTONDOWN, 0, 0), 1);
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(ModalScreen(), nullptr);
    EXPECT_EQ(CountScreens(), 1u);
}

TEST_F(ScreenTest, NestedModalRunInsideAHandler)
{
    CRecordingWindow outer, nested;
    ASSERT_TRUE(outer.Open(100, 100, 8));
    outer.SetModal(true);
    Pump();
    outer.events.clear();
    int nestedRuns = 0;
    bool outerSawClickDuringRun = false;
    nested.onEvent = [&](CEvent& event) {
        if (event.IsMouseUp(ButtonLeft))
            nested.Close();
    };
    outer.onEvent = [&](CEvent& event) {
        if (!event.IsKeyDown('n'))
            return;
        // A button's nested dialog: opened modal and run to its end before
        // the outer handler returns.
        ++nestedRuns;
        ASSERT_TRUE(nested.Open(60, 60, 8));
        nested.SetModal(true);
        PushButton(outer, true, 3, 3); // refused: the nested screen is modal
        PushMotion(outer, 4, 4); // still the outer screen's
        PushButton(nested, true, 5, 5);
        PushButton(nested, false, 5, 5);
        const size_t before = outer.events.size();
        int guard = 0;
        while (nested.HasWindow() && ++guard < 100)
            PumpMessage(0);
        for (size_t i = before; i < outer.events.size(); ++i)
            outerSawClickDuringRun
                |= outer.events[i].device == DeviceMouse && outer.events[i].type == PointerDown;
        EXPECT_FALSE(nested.HasWindow());
    };
    SendWindowMessage(outer.Handle(), WM_CHAR, 'n', 1);
    EXPECT_EQ(nestedRuns, 1);
    EXPECT_FALSE(outerSawClickDuringRun);
    EXPECT_EQ(nested.Count(DeviceWindow, WindowClickedElsewhere), 1);
    EXPECT_EQ(outer.Count(DeviceMouse, PointerMove), 1);
    EXPECT_EQ(ModalScreen(), &outer);
    EXPECT_TRUE(outer.HasWindow());
}

} // namespace
