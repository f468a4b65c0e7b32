#include "window/message_loop.h"

#include "object/object_list.h"
#include "platform/window_system.h"
#include "window/event.h"
#include "window/recorder.h"
#include "window/replay.h"
#include "window/screen.h"

namespace {

// Plain data, valid to the very end of the process: screens destroyed after
// the list (globals of other files) find it ended instead of a dead list.
bool isScreenListEnded = false;
CScreen* modalScreen = nullptr;

// At program end the list lets go of the screens left in it without
// deleting them: they are owned elsewhere, some by value inside other
// objects.
struct ScreenListHolder {
    CObjectList list;
    ~ScreenListHolder()
    {
        list.RemoveAll();
        isScreenListEnded = true;
    }
};

const char* const WindowClassNames[] = { "orvaneWindow", "orvaneWindow2", "orvaneWindow3" };

bool IsPointerButton(uint32_t message)
{
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_RBUTTONDOWN
        || message == WM_RBUTTONUP || message == WM_MBUTTONDOWN || message == WM_MBUTTONUP;
}

// Raises the modal screen unless it already has the focus (raising it again
// on every focus message would bounce the focus between the windows).
void BringToFront(CScreen* screen)
{
    if (screen->HasWindow() && GetActiveWindowHandle() != screen->Handle())
        BringWindowToFront(screen->Handle());
}

// While a screen is modal, the other screens get no clicks and no focus:
// a click becomes one DeviceWindow / Type 4 event for the modal screen. A
// close request for another screen is refused too: closing a window under a
// running modal loop (the main dialog under its About box) would take the
// ground from under that loop. True when the message was diverted, with the
// answer for it.
bool DivertToModal(CScreen* modal, uint32_t message, intptr_t& answer)
{
    if (IsPointerButton(message)) {
        CEvent event;
        event.SetPlain(DeviceWindow, WindowClickedElsewhere);
        // It goes to the screen without its queue; a recording takes it as
        // if it had come through the queue, so that a replay gives it too.
        CEventRecorder& recorder = GetEventRecorder();
        if (recorder.IsRecording())
            recorder.Record(modal->GetTitle(), event);
        CScreen::Watch watch(modal);
        modal->HandleEvent(event);
        if (!watch.IsGone())
            BringToFront(modal);
        answer = 1;
        return true;
    }
    if (message == WM_SETFOCUS) {
        BringToFront(modal);
        answer = 1;
        return true;
    }
    if (message == WM_CLOSE) {
        BringToFront(modal);
        answer = 0;
        return true;
    }
    // The window under a modal one does not scroll or take files either.
    if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL || message == WM_DROPFILES) {
        answer = 0;
        return true;
    }
    return false;
}

} // namespace

CObjectList* ScreenList()
{
    if (isScreenListEnded)
        return nullptr;
    static ScreenListHolder holder;
    return &holder.list;
}

CScreen* FindScreen(WindowHandle window)
{
    CObjectList* list = ScreenList();
    if (!list || !window)
        return nullptr;
    for (CObject* object = list->GetFirst(); object; object = object->GetNext()) {
        CScreen* screen = static_cast<CScreen*>(object);
        if (screen->Handle() == window)
            return screen;
    }
    return nullptr;
}

uint32_t CountScreens()
{
    CObjectList* list = ScreenList();
    uint32_t count = 0;
    for (CObject* object = list ? list->GetFirst() : nullptr; object; object = object->GetNext())
        ++count;
    return count;
}

CScreen* ModalScreen() { return modalScreen; }

void SetModalScreen(CScreen* screen) { modalScreen = screen; }

bool RegisterWindowClasses(const WindowIcon* icon)
{
    for (const char* name : WindowClassNames) {
        if (!RegisterWindowClass(name, ScreenWindowProcedure, icon))
            return false;
    }
    return true;
}

intptr_t ScreenWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // Windows without a screen (the tooltip, a window still being made) get
    // only the default handling.
    if (CScreen* screen = FindScreen(window)) {
        CScreen* modal = ModalScreen();
        intptr_t answer = 0;
        if (modal && modal != screen && DivertToModal(modal, message, answer))
            return answer;
        screen->HandleMessage(message, wParam, lParam);
    }
    // The window system never closes a window by itself: Close does.
    if (message == WM_CLOSE)
        return 0;
    if (message == WM_QUERYNEWPALETTE)
        return 1;
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

bool PumpMessage(int32_t timeoutMs)
{
    if (CEventReplay* replay = RunningReplay())
        return replay->Pump(timeoutMs);
    WindowMessage message;
    if (!GetWindowMessage(message, timeoutMs))
        return false;
    DispatchWindowMessage(message);
    return true;
}

uint32_t PumpWaitingMessages(MessageFilter filter, uint32_t most)
{
    WindowMessage message;
    uint32_t taken = 0;
    while (taken < most && GetWindowMessage(message, 0)) {
        ++taken;
        if (filter(message.message))
            DispatchWindowMessage(message);
    }
    return taken;
}
