#include "window/replay.h"

#include "object/object_list.h"
#include "platform/window_messages.h"
#include "platform/window_system.h"
#include "window/message_loop.h"
#include "window/screen.h"

#include <cstring>

namespace {

CEventReplay* Running = nullptr;

// How long a pump waits when nothing can come any more but a caller still
// pumps (no screen is left to close).
constexpr int32_t IdleWaitMs = 10;

constexpr uint64_t MillisecondsPerSecond = 1000;
constexpr uint64_t MicrosecondsPerMillisecond = 1000;

// The time in milliseconds since 1970, negative when its sign says so.
int64_t Milliseconds(const CTimeVal& time)
{
    const auto magnitude = int64_t(
        uint64_t(time.Seconds) * MillisecondsPerSecond + time.uSeconds / MicrosecondsPerMillisecond);
    return time.Sign ? -magnitude : magnitude;
}

// Messages that keep the windows shown and closable; everything else the
// window system reports is input, which a replay takes from the recording.
bool IsWindowUpkeep(uint32_t message)
{
    switch (message) {
    case WM_NULL:
    case WM_PAINT:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        return true;
    default:
        return false;
    }
}

// The screen with that title opened last: a nested dialog and a pop-up come
// after the window they were opened from.
CScreen* FindOpenScreen(const char* title)
{
    CObjectList* list = ScreenList();
    CScreen* found = nullptr;
    for (CObject* object = list ? list->GetFirst() : nullptr; object; object = object->GetNext()) {
        auto* screen = static_cast<CScreen*>(object);
        if (screen->HasWindow() && std::strcmp(screen->GetTitle(), title) == 0)
            found = screen;
    }
    return found;
}

} // namespace

CEventReplay* RunningReplay() { return Running; }

CEventReplay::~CEventReplay() { Stop(); }

void CEventReplay::Start(Pace pace)
{
    PlayPace = pace;
    Next = RecordingRead.GetFirst();
    Missing = nullptr;
    Given = 0;
    ClosedScreens = false;
    OpenedTitles.Clear();
    NoteOpenScreens();
    StartedAt = CurrentMilliseconds();
    Running = this;
}

void CEventReplay::Stop()
{
    if (Running == this)
        Running = nullptr;
}

bool CEventReplay::IsRunning() const { return Running == this; }

uint64_t CEventReplay::DueAfter(const CDiskEvent& diskEvent) const
{
    const int64_t after = Milliseconds(diskEvent.Time) - Milliseconds(RecordingRead.RecordTime);
    return after > 0 ? uint64_t(after) : 0;
}

bool CEventReplay::TakeWindowMessage(int32_t timeoutMs)
{
    WindowMessage message;
    if (!GetWindowMessage(message, timeoutMs))
        return false;
    if (IsWindowUpkeep(message.message))
        DispatchWindowMessage(message);
    return true;
}

void CEventReplay::NoteOpenScreens()
{
    CObjectList* list = ScreenList();
    for (CObject* object = list ? list->GetFirst() : nullptr; object; object = object->GetNext()) {
        const auto* screen = static_cast<const CScreen*>(object);
        // Without memory a title goes unnoted: its late events then stop
        // the replay instead of being passed over.
        if (screen->HasWindow() && OpenedTitles.Find(screen->GetTitle()) == CStringList::End)
            OpenedTitles.Append(screen->GetTitle());
    }
}

bool CEventReplay::Pump(int32_t timeoutMs)
{
    NoteOpenScreens();
    // What the window system has waiting comes first: paints, and input to
    // drop.
    if (TakeWindowMessage(0))
        return true;
    if (IsOver()) {
        if (CountScreens() != 0) {
            CloseLastScreen();
            return true;
        }
        return TakeWindowMessage(timeoutMs < 0 ? IdleWaitMs : timeoutMs);
    }
    if (PlayPace == Pace::Recorded) {
        const uint64_t due = StartedAt + DueAfter(*Next);
        const uint64_t now = CurrentMilliseconds();
        if (now < due) {
            const uint64_t wait = due - now;
            const int32_t waitMs = timeoutMs >= 0 && uint64_t(timeoutMs) < wait
                ? timeoutMs
                : int32_t(wait > INT32_MAX ? INT32_MAX : wait);
            if (TakeWindowMessage(waitMs))
                return true;
            if (CurrentMilliseconds() < due)
                return false;
        }
    }
    const CDiskEvent* diskEvent = Next;
    NoteOpenScreens();
    if (!FindOpenScreen(diskEvent->Screen.GetText())
        && OpenedTitles.Find(diskEvent->Screen.GetText()) == CStringList::End) {
        Missing = diskEvent;
        return true;
    }
    Next = diskEvent->GetNext();
    Give(*diskEvent);
    return true;
}

void CEventReplay::Give(const CDiskEvent& diskEvent)
{
    CScreen* screen = FindOpenScreen(diskEvent.Screen.GetText());
    if (!screen)
        return; // its window closed while the event waited
    // The event enters the queue as the window system's input would, and
    // the screen drains it at once: a message that means nothing else makes
    // it drain. An event that cannot be queued is lost, as it would be then.
    if (!screen->GetEventQueue().Push(screen->GetTitle(), diskEvent.Event))
        return;
    ++Given;
    screen->HandleMessage(WM_NULL, 0, 0);
}

void CEventReplay::CloseLastScreen()
{
    // The modal screen is the one in front; without one, the one opened last.
    CScreen* screen = ModalScreen();
    if (!screen || !screen->HasWindow()) {
        CObjectList* list = ScreenList();
        screen = nullptr;
        for (CObject* object = list ? list->GetFirst() : nullptr; object; object = object->GetNext())
            screen = static_cast<CScreen*>(object);
    }
    if (!screen)
        return;
    ClosedScreens = true;
    screen->Close();
}
