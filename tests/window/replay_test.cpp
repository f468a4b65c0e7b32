// Replaying a recording on the headless driver: events reach the screens
// they name through their queues, in order and at their time (or at once);
// the window system's own input is dropped meanwhile; a screen opened by a
// handler gets its events inside its modal run; events of a screen that
// closed are passed over, one naming a screen that never opened stops the
// replay; and once the recording is over, the pumps close what is still
// open, so that no modal run waits forever.
#include "tests/window/screen_test_support.h"
#include "window/recorder.h"
#include "window/replay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t RecordingStart = 1700000000;

// Appends an event for the screen so many milliseconds after the start of
// the recording.
void AddEvent(CEventReplay& replay, const char* title, uint8_t key, uint32_t afterMs = 0,
    uint8_t device = DeviceKeyboard, uint8_t type = KeyPressed)
{
    CRecorder& recording = replay.Recording();
    recording.RecordTime.Seconds = RecordingStart;
    recording.RecordTime.uSeconds = 0;
    CEvent event;
    event.SetPlain(device, type);
    event.Key = key;
    ASSERT_TRUE(recording.Record(title, event));
    CDiskEvent* last = recording.GetFirst();
    while (last->GetNext())
        last = last->GetNext();
    last->Time.Seconds = RecordingStart + afterMs / 1000;
    last->Time.uSeconds = afterMs % 1000 * 1000;
}

std::vector<int> KeysSeen(const CRecordingWindow& window)
{
    std::vector<int> keys;
    for (const SeenEvent& event : window.events) {
        if (event.device == DeviceKeyboard)
            keys.push_back(event.key);
    }
    return keys;
}

class ReplayTest : public ScreenTest {
protected:
    void OpenTitled(CRecordingWindow& window, const char* title)
    {
        ASSERT_TRUE(window.SetTitle(title));
        ASSERT_TRUE(window.Open(100, 100, 8));
        Pump();
        window.events.clear();
    }
    // Pumps as a modal run does, while the window is open (bounded, so a
    // fault shows as a failure instead of a hang).
    static bool RunWhileOpen(const CScreen& screen, int mostPumps = 1000)
    {
        for (int i = 0; i < mostPumps && screen.HasWindow(); ++i)
            PumpMessage(0);
        return !screen.HasWindow();
    }

    CEventReplay replay;
};

TEST_F(ReplayTest, EventsReachTheScreensTheyNameInOrderAndTheWindowSystemsInputIsDropped)
{
    CRecordingWindow main, other;
    ASSERT_NO_FATAL_FAILURE(OpenTitled(main, "Main"));
    ASSERT_NO_FATAL_FAILURE(OpenTitled(other, "Other"));
    AddEvent(replay, "Main", 'a');
    AddEvent(replay, "Other", 'b');
    AddEvent(replay, "Main", 'c', 0, DeviceKeyboard, KeyReleased);
    replay.Start(CEventReplay::Pace::Fast);
    // A click the window system reports while the replay runs.
    PushButton(main, true, 5, 5);
    for (int i = 0; i < 10 && !replay.IsPlayed(); ++i)
        PumpMessage(0);
    EXPECT_TRUE(replay.IsPlayed());
    EXPECT_EQ(replay.CountGiven(), 3u);
    EXPECT_EQ(KeysSeen(main), (std::vector<int> { 'a', 'c' }));
    EXPECT_EQ(KeysSeen(other), (std::vector<int> { 'b' }));
    EXPECT_EQ(main.Count(DeviceMouse, PointerDown), 0);
    ASSERT_EQ(main.events.size(), 2u);
    EXPECT_EQ(main.events[1].type, KeyReleased);

    // Stopped, the pumps take the window system's input again.
    replay.Stop();
    EXPECT_EQ(RunningReplay(), nullptr);
    PushButton(main, true, 5, 5);
    Pump();
    EXPECT_EQ(main.Count(DeviceMouse, PointerDown), 1);
}

// The timers' clock is the test's: an event waits until as long after the
// start of the replay as it came after the start of the recording.
TEST_F(ReplayTest, AtTheRecordedPaceEachEventWaitsForItsTime)
{
    CRecordingWindow main;
    ASSERT_NO_FATAL_FAILURE(OpenTitled(main, "Main"));
    AddEvent(replay, "Main", 'a', 200);
    AddEvent(replay, "Main", 'b', 1700);
    replay.Start(CEventReplay::Pace::Recorded);
    const auto pumpAll = [] {
        for (int i = 0; i < 5; ++i)
            PumpMessage(0);
    };
    pumpAll();
    EXPECT_TRUE(KeysSeen(main).empty());
    FakeNow() += 200;
    pumpAll();
    EXPECT_EQ(KeysSeen(main), (std::vector<int> { 'a' }));
    FakeNow() += 1499;
    pumpAll();
    EXPECT_EQ(KeysSeen(main).size(), 1u);
    FakeNow() += 1;
    pumpAll();
    EXPECT_EQ(KeysSeen(main), (std::vector<int> { 'a', 'b' }));

    // Played, with the screen still open: the recording is over.
    EXPECT_FALSE(main.HasWindow());
    EXPECT_TRUE(replay.HasClosedScreens());

    // Fast: the same recording without its pauses.
    replay.Stop();
    ASSERT_NO_FATAL_FAILURE(OpenTitled(main, "Main"));
    replay.Start(CEventReplay::Pace::Fast);
    pumpAll();
    EXPECT_EQ(KeysSeen(main), (std::vector<int> { 'a', 'b' }));
}

// A handler opens a second screen and runs it modally; its events come
// inside that run, and the first screen's next event after it closed.
TEST_F(ReplayTest, AScreenOpenedByAHandlerGetsItsEventsInsideItsModalRun)
{
    CRecordingWindow main, nested;
    ASSERT_NO_FATAL_FAILURE(OpenTitled(main, "Main"));
    ASSERT_TRUE(nested.SetTitle("Nested"));
    std::vector<int> order;
    main.onEvent = [&](CEvent& event) {
        order.push_back(event.Key);
        if (event.Key != 'o')
            return;
        ASSERT_TRUE(nested.Open(50, 50, 8));
        nested.SetModal(true);
        EXPECT_TRUE(RunWhileOpen(nested));
        order.push_back('-');
    };
    nested.onEvent = [&](CEvent& event) {
        order.push_back(event.Key);
        if (event.Key == 'x')
            nested.Close();
    };
    AddEvent(replay, "Main", 'o');
    AddEvent(replay, "Nested", 'n');
    AddEvent(replay, "Nested", 'x');
    AddEvent(replay, "Main", 'm');
    replay.Start(CEventReplay::Pace::Fast);
    for (int i = 0; i < 20 && !replay.IsPlayed(); ++i)
        PumpMessage(0);
    EXPECT_EQ(order, (std::vector<int> { 'o', 'n', 'x', '-', 'm' }));
    EXPECT_FALSE(replay.HasClosedScreens());
    EXPECT_EQ(replay.GetMissingScreen(), nullptr);
}

// A key press that closes its screen, and the release recorded with it,
// which the closed screen's queue dropped: the release is passed over.
TEST_F(ReplayTest, EventsOfAScreenThatClosedArePassedOver)
{
    CRecordingWindow main, about;
    ASSERT_NO_FATAL_FAILURE(OpenTitled(main, "Main"));
    ASSERT_NO_FATAL_FAILURE(OpenTitled(about, "About"));
    about.onEvent = [&](CEvent&) { about.Close(); };
    AddEvent(replay, "About", 'a');
    AddEvent(replay, "About", 'a', 0, DeviceKeyboard, KeyReleased);
    AddEvent(replay, "Main", 'm');
    replay.Start(CEventReplay::Pace::Fast);
    for (int i = 0; i < 10 && !replay.IsPlayed(); ++i)
        PumpMessage(0);
    EXPECT_TRUE(replay.IsPlayed());
    EXPECT_EQ(replay.GetMissingScreen(), nullptr);
    EXPECT_EQ(KeysSeen(about).size(), 1u);
    EXPECT_EQ(KeysSeen(main), (std::vector<int> { 'm' }));
}

// Once the recording is over, each pump closes a screen, the modal one
// first, so that the modal runs end.
TEST_F(ReplayTest, ARecordingThatEndsOrNamesAScreenThatNeverOpenedClosesWhatIsOpen)
{
    for (const bool endsEarly : { true, false }) {
        SCOPED_TRACE(endsEarly ? "ends early" : "names a screen that never opened");
        CEventReplay replayed;
        CRecordingWindow main, about;
        ASSERT_NO_FATAL_FAILURE(OpenTitled(main, "Main"));
        ASSERT_NO_FATAL_FAILURE(OpenTitled(about, "About"));
        about.SetModal(true);
        AddEvent(replayed, "Main", 'm');
        if (!endsEarly) {
            AddEvent(replayed, "Elsewhere", 'e');
            AddEvent(replayed, "Main", 'n');
        }
        replayed.Start(CEventReplay::Pace::Fast);
        EXPECT_TRUE(RunWhileOpen(about, 10));
        EXPECT_TRUE(main.HasWindow());
        EXPECT_TRUE(RunWhileOpen(main, 10));
        EXPECT_TRUE(replayed.HasClosedScreens());
        EXPECT_EQ(KeysSeen(main), (std::vector<int> { 'm' }));
        if (endsEarly) {
            EXPECT_TRUE(replayed.IsPlayed());
            EXPECT_EQ(replayed.GetMissingScreen(), nullptr);
        } else {
            EXPECT_FALSE(replayed.IsPlayed());
            ASSERT_NE(replayed.GetMissingScreen(), nullptr);
            EXPECT_STREQ(replayed.GetMissingScreen()->Screen.GetText(), "Elsewhere");
        }
        // Nothing is left to close: a pump waits briefly and does nothing.
        PumpMessage(0);
    }
}

// A click on another window while a screen is modal reaches the modal
// screen without its queue: it is recorded under that screen's title all
// the same, and a replay gives it to that screen.
TEST_F(ReplayTest, AClickDivertedToTheModalScreenIsRecordedAndReplayed)
{
    const std::string path = "/tmp/tobrin-replay-" + std::to_string(getpid()) + "-diverted.rec";
    std::remove(path.c_str());
    CRecordingWindow other, dialog;
    ASSERT_NO_FATAL_FAILURE(OpenTitled(other, "Other"));
    ASSERT_NO_FATAL_FAILURE(OpenTitled(dialog, "Dialog"));
    dialog.SetModal(true);
    {
        CRecorder recorder;
        ASSERT_TRUE(recorder.SetRecordFile(path.c_str()));
        InstallEventRecorder(&recorder);
        PushButton(other, true, 5, 5);
        Pump();
        InstallEventRecorder(nullptr);
        ASSERT_EQ(dialog.Count(DeviceWindow, WindowClickedElsewhere), 1);
        bool recorded = false;
        for (const CDiskEvent* diskEvent = recorder.GetFirst(); diskEvent; diskEvent = diskEvent->GetNext()) {
            recorded = recorded
                || (diskEvent->Event.Device == DeviceWindow && diskEvent->Event.Type == WindowClickedElsewhere
                    && std::strcmp(diskEvent->Screen.GetText(), "Dialog") == 0);
        }
        EXPECT_TRUE(recorded);
    }
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    ASSERT_EQ(replay.Recording().Read(file), DescEnd);
    std::remove(path.c_str());
    dialog.events.clear();
    replay.Start(CEventReplay::Pace::Fast);
    for (int i = 0; i < 10 && !replay.IsPlayed(); ++i)
        PumpMessage(0);
    EXPECT_EQ(dialog.Count(DeviceWindow, WindowClickedElsewhere), 1);
    EXPECT_EQ(other.Count(DeviceMouse, PointerDown), 0);
}

} // namespace
