#pragma once

#include "foundation/cstring.h"
#include "window/recorder.h"

#include <cstdint>

class CScreen;

// Plays a recording back: each recorded event is pushed, in order, into the
// queue of the open screen whose title it names, and that screen handles it
// at once, as it would have handled the message that made it. While a
// replay runs it stands in for the window system's input: the pumps
// (PumpMessage) come to it, it hands on what only paints or keeps the
// windows (paints, size and palette notices, close requests) and drops the
// input the window system reports meanwhile (keys, pointer, timers, focus),
// so that the recording is the only input.
//
// At the recorded pace each event waits until as long after the start of
// the replay as it came after the start of the recording; Fast gives every
// event as soon as the previous one was handled.
//
// An event whose screen is not open is passed over when a screen with that
// title was open earlier in the replay (its window closed while the event
// waited in its queue, which dropped it then too); when no such screen has
// been open, the replay stops there. Once it stopped, or once every event
// was given while screens are still open, no more input can come: each pump
// then closes the screen opened last, as its window's frame would, so that
// every modal run ends.
class CEventReplay {
public:
    enum class Pace : uint8_t { Recorded, Fast };

    CEventReplay() = default;
    ~CEventReplay();
    CEventReplay(const CEventReplay&) = delete;
    CEventReplay& operator=(const CEventReplay&) = delete;

    // The recording to play; it must stay unchanged while the replay runs.
    CRecorder& Recording() { return RecordingRead; }

    // The pumps come to this replay from now on (one replay at a time).
    void Start(Pace pace);
    // The pumps go to the window system again.
    void Stop();
    bool IsRunning() const;

    // What PumpMessage does while the replay runs: takes one waiting window
    // message, gives the next event when it is due, or waits for either (at
    // most timeoutMs; -1 as long as it takes). True when something was done.
    bool Pump(int32_t timeoutMs);

    // Every event was given or passed over.
    bool IsPlayed() const { return Next == nullptr; }
    // The event whose screen never opened, or null.
    const CDiskEvent* GetMissingScreen() const { return Missing; }
    // The replay had to close screens: the recording was over (played or
    // stopped) while they were still open.
    bool HasClosedScreens() const { return ClosedScreens; }
    // Events pushed into screens' queues so far.
    uint32_t CountGiven() const { return Given; }

private:
    bool IsOver() const { return Next == nullptr || Missing != nullptr; }
    // Milliseconds after the start of the replay at which the event is due.
    uint64_t DueAfter(const CDiskEvent& diskEvent) const;
    // One waiting window message (waiting up to timeoutMs): dispatched when
    // it is not input, dropped when it is. True when one was taken.
    bool TakeWindowMessage(int32_t timeoutMs);
    void NoteOpenScreens();
    void Give(const CDiskEvent& diskEvent);
    void CloseLastScreen();

    CRecorder RecordingRead;
    Pace PlayPace = Pace::Recorded;
    const CDiskEvent* Next = nullptr;
    const CDiskEvent* Missing = nullptr;
    uint64_t StartedAt = 0;
    uint32_t Given = 0;
    bool ClosedScreens = false;
    CStringList OpenedTitles; // every title of a screen seen open
};

// The replay the pumps come to, or null.
CEventReplay* RunningReplay();
