// The event recorder: inactive without a recording file, recording every
// queued event with its screen's title and time while one is set, the
// recording's layout as written, read back to the same events and written
// again to the same text, the reading protocol's edges and memory failures.
#include "describe/desc_file.h"
#include "foundation/heap.h"
#include "object/registry.h"
#include "platform/window_messages.h"
#include "tests/support/whole_file.h"
#include "window/event.h"
#include "window/input.h"
#include "window/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string TempPath(const char* name)
{
    // The process id keeps two runs at the same time apart. Within one process the name alone
    // tells files apart, so each test picks its own.
    return "/tmp/tobrin-recorder-" + std::to_string(getpid()) + "-" + name;
}

// A temporary name, removed before and after the test.
class TempName {
public:
    explicit TempName(const char* name)
        : path(TempPath(name))
    {
        // A file left behind under this name would make SetRecordFile refuse it, since a recording
        // is made only under a name that does not exist.
        std::remove(path.c_str());
    }
    // Tests declare the name before their recorder, so this runs after the recorder has ended and
    // written. It also runs when an ASSERT leaves the test early. For a symbolic link, std::remove
    // takes the link and not its target.
    ~TempName() { std::remove(path.c_str()); }
    const char* c_str() const { return path.c_str(); }
    std::string path;
};

// A new empty folder that is the current directory while the object lives;
// removed with what it holds afterwards.
class TempWorkingFolder {
public:
    TempWorkingFolder()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/tobrin-recorder-folder-XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
        char here[4096];
        // On failure, or a path that does not fit, previous stays empty and the folder is then not
        // entered.
        if (getcwd(here, sizeof here))
            previous = here;
        // The folder is entered only when both names are known, because the destructor needs
        // previous to get back. Tests must ask IsEntered before relying on the current directory.
        isEntered = !path.empty() && !previous.empty() && chdir(path.c_str()) == 0;
    }
    ~TempWorkingFolder()
    {
        // Leave before removing. The path from mkdtemp is absolute, so the clean-up below works
        // from whichever directory is current.
        if (isEntered && chdir(previous.c_str()) != 0)
            std::perror(previous.c_str());
        // Entries has closed the folder before the first removal, so nothing is deleted while it
        // is being listed. This goes one level deep: a filled subfolder would stay, and rmdir
        // would then fail.
        for (const std::string& name : Entries())
            std::remove((path + "/" + name).c_str());
        rmdir(path.c_str());
    }
    bool IsEntered() const { return isEntered; }
    // Gives bare names in the order readdir returns them, unsorted. A folder that cannot be opened
    // gives an empty list, the same as an empty folder.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        if (DIR* folder = opendir(path.c_str())) {
            while (const dirent* entry = readdir(folder)) {
                const std::string name = entry->d_name;
                // These two are listed even in an empty folder; left in, the comparison with an
                // empty list could not succeed.
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(folder);
        }
        return names;
    }

private:
    std::string path;
    std::string previous;
    bool isEntered = false;
};

// Microseconds since the epoch, on the clock recorded events are stamped by
// and to its whole milliseconds.
uint64_t WallMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // Dividing before multiplying drops the part below a millisecond: 123456789 ns gives 123, then
    // 123000 µs. Without that cut, a reading taken just before an event (123456) could lie after
    // the event's own stamp (123000).
    return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000000 * 1000;
}

// The cast comes before the product: 1700000000 seconds are 1.7e15 microseconds, far beyond 32
// bits. Sign is left out, as clock times here are positive.
uint64_t MicrosecondsOf(const CTimeVal& time) { return uint64_t(time.Seconds) * 1000000 + time.uSeconds; }

// Installs the recorder for the test's pushes and puts the application's
// back afterwards.
class InstalledRecorder {
public:
    // Declare this after the recorder it installs. It is then destroyed first, and the queues are
    // not left with a pointer to a recorder that has ended.
    explicit InstalledRecorder(CEventRecorder& recorder) { InstallEventRecorder(&recorder); }
    ~InstalledRecorder() { InstallEventRecorder(nullptr); }
};

// Ends the simulated heap failure when a test leaves its scope early, so that the countdown does
// not run on into later tests. The tests also switch it off themselves before they check results.
class HeapFailureGuard {
public:
    ~HeapFailureGuard() { HeapFailAfter(0); }
};

// Joined at compile time, so TOBRIN_VERSION must be a string literal. The layout test spells the
// same text out in its expected file.
const char* const DialogTitle = "Tobrin v" TOBRIN_VERSION;

// Collects the list from first to last so tests can index it. The pointers are the recorder's own
// nodes, not copies, so the recorder must outlive the result.
std::vector<const CDiskEvent*> EventsOf(const CRecorder& recorder)
{
    std::vector<const CDiskEvent*> events;
    for (const CDiskEvent* diskEvent = recorder.GetFirst(); diskEvent; diskEvent = diskEvent->GetNext())
        events.push_back(diskEvent);
    return events;
}

// Replaces a clock reading with a fixed one, so that the text written from it is known beforehand.
void SetTime(CTimeVal& time, uint32_t seconds, uint32_t microseconds)
{
    time.Seconds = seconds;
    time.uSeconds = microseconds;
    time.Sign = 0;
}

// Reads a whole recording file into the recorder: the reader's last code.
int ReadRecording(CRecorder& recorder, const std::string& path)
{
    // A file that cannot be opened gives -1 in place of a reader's code.
    CDescFile file;
    if (!file.OpenFile(path.c_str(), true))
        return -1;
    return recorder.Read(file);
}

// Reads from memory instead of a file. The keyword is handed out only for DescDone; with another
// code the caller's string stays as it was. It is copied by pointer and length because the
// CDescFile ends with this function.
int ReadRecordingText(CRecorder& recorder, const std::string& text, std::string* pending = nullptr)
{
    CDescFile file;
    file.OpenText(text.c_str(), true);
    const int code = recorder.Read(file);
    if (pending && code == DescDone)
        *pending = std::string(file.GetKeyword(), file.GetKeywordLength());
    return code;
}

// ---- Inactive ----

TEST(CRecorder, WithoutARecordingFilePushesRecordNothingAndNothingIsWritten)
{
    // Whatever a recorder without a file might write, under a name of its
    // own or none, would land in the current folder: it stays empty.
    const TempWorkingFolder folder;
    // Without this the last check would mean nothing: a folder that could not be made also lists
    // no entries.
    ASSERT_TRUE(folder.IsEntered());
    {
        // The inner scope ends the recorder before the folder is listed, so a file written by its
        // destructor would be noticed too.
        CRecorder recorder;
        const InstalledRecorder installed(recorder);
        EXPECT_FALSE(recorder.IsRecording());
        CEventQueue queue;
        CEvent event;
        event.SetPlain(DeviceKeyboard, KeyPressed);
        ASSERT_TRUE(queue.Push(DialogTitle, event));
        EXPECT_EQ(recorder.GetFirst(), nullptr);
        // Having no file to write to counts as success, not as a failure.
        EXPECT_TRUE(recorder.WriteRecording());
    }
    // The application's own recorder is the one the queues ask, and it does
    // not record.
    EXPECT_EQ(&GetEventRecorder(), static_cast<CEventRecorder*>(&ClassRegistry().Recorder()));
    // By now InstalledRecorder has put the application's recorder back, so this looks at that one
    // and not at the test's.
    EXPECT_FALSE(ClassRegistry().Recorder().IsRecording());
    EXPECT_EQ(folder.Entries(), std::vector<std::string>());
}

// ---- Recording ----

// A typed character becomes a key press and its release in one message.
TEST(CRecorder, KeyPressAndReleaseAreRecordedWithTheScreenTitleInQueueOrder)
{
    const TempName file("typed.rec");
    CRecorder recorder;
    ASSERT_TRUE(recorder.SetRecordFile(file.c_str()));
    EXPECT_TRUE(recorder.IsRecording());
    EXPECT_STREQ(recorder.GetRecordFile(), file.c_str());
    const InstalledRecorder installed(recorder);
    CEventQueue queue;
    // The two characters 20 ms apart, each between two readings of the clock.
    const uint64_t firstBefore = WallMicroseconds();
    // The recorder is not called directly here: TranslateInput pushes onto the queue, and the push
    // passes the event to the installed recorder.
    ASSERT_EQ(TranslateInput(queue, DialogTitle, WM_CHAR, 'a', 0), InputQueued);
    const uint64_t firstAfter = WallMicroseconds();
    // Far longer than the one millisecond the stamps are cut to, so the two time windows do not
    // touch and an event stamped with the other character's time fails.
    usleep(20000);
    const uint64_t secondBefore = WallMicroseconds();
    ASSERT_EQ(TranslateInput(queue, "About", WM_CHAR, 'b', 0), InputQueued);
    const uint64_t secondAfter = WallMicroseconds();

    const std::vector<const CDiskEvent*> events = EventsOf(recorder);
    ASSERT_EQ(events.size(), 4u);
    const struct {
        const char* screen;
        uint8_t key, type;
        uint64_t notBefore, notAfter;
    } expected[] = {
        { DialogTitle, 'a', KeyPressed, firstBefore, firstAfter },
        { DialogTitle, 'a', KeyReleased, firstBefore, firstAfter },
        { "About", 'b', KeyPressed, secondBefore, secondAfter },
        { "About", 'b', KeyReleased, secondBefore, secondAfter },
    };
    CEvent queued;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(events[i]->Screen.GetText(), expected[i].screen);
        EXPECT_EQ(events[i]->Event.Device, DeviceKeyboard);
        EXPECT_EQ(events[i]->Event.Key, expected[i].key);
        EXPECT_EQ(events[i]->Event.Type, expected[i].type);
        // Zero marks an event that was recorded and not read from a file; lines of a file count
        // from 1.
        EXPECT_EQ(events[i]->Line, 0u);
        // Each has a time of its own, taken when it was recorded.
        EXPECT_GE(MicrosecondsOf(events[i]->Time), expected[i].notBefore);
        EXPECT_LE(MicrosecondsOf(events[i]->Time), expected[i].notAfter);
        // The recording holds copies: the queue still has the events.
        ASSERT_TRUE(queue.Pop(queued));
        // Popping in step with the list also proves that both hold the events in the same order.
        EXPECT_TRUE(queued.SameAs(events[i]->Event));
    }
    EXPECT_EQ(recorder.CountEvents(), 4u);
}

TEST(CRecorder, WithoutMemoryTheEventIsQueuedButNotRecorded)
{
    const TempName file("memory.rec");
    CRecorder recorder;
    ASSERT_TRUE(recorder.SetRecordFile(file.c_str()));
    const InstalledRecorder installed(recorder);
    CEventQueue queue;
    CEvent event;
    event.SetPlain(DeviceMouse, PointerDown);
    const uint8_t bytes[] = { 1, 2, 3 };
    // The data gives the queue and the recorder one more allocation each. Without it there would
    // be no fifth allocation to fail.
    ASSERT_TRUE(event.SetIpcData(bytes, sizeof bytes));
    // The queue's node and its copy of the bytes come; then the DiskEvent,
    // its title and its copy of the bytes fail in turn.
    for (unsigned failing = 3; failing <= 5; ++failing) {
        SCOPED_TRACE(failing);
        const HeapFailureGuard guard;
        HeapFailAfter(failing);
        EXPECT_TRUE(queue.Push(DialogTitle, event));
        HeapFailAfter(0);
        // A DiskEvent whose title or data could not be copied must not stay in the list half
        // filled.
        EXPECT_EQ(recorder.GetFirst(), nullptr);
    }
    CEvent out;
    // One event per round was queued despite the failures, and the fourth Pop shows there were no
    // more.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(queue.Pop(out));
    EXPECT_FALSE(queue.Pop(out));
    // The failures leave the recorder usable: with memory back, the same event is recorded.
    EXPECT_TRUE(recorder.Record(DialogTitle, event));
    EXPECT_EQ(recorder.CountEvents(), 1u);
}

// ---- The recording file ----

TEST(CRecorder, TheFileIsMadeNewWithModeSixHundredAndRefusedWhenTheNameExists)
{
    const TempName file("new.rec");
    const TempName link("link.rec");
    // With no mask the file shows exactly the mode it was created with. A mask of 077 would turn
    // 0666 into 0600 and hide a wrong mode.
    const mode_t previous = umask(0);
    {
        CRecorder recorder;
        ASSERT_TRUE(recorder.SetRecordFile(file.c_str()));
        struct stat status;
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        // One file per recorder.
        EXPECT_FALSE(recorder.SetRecordFile(link.c_str()));
        EXPECT_STREQ(recorder.GetRecordFile(), file.c_str());
    }
    umask(previous);
    // Read after the recorder has ended, so this is the finished text the refusals below must
    // leave alone.
    const std::string written = ReadWholeFile(file.path);

    // A link to an existing file counts as an existing name: the recorder must refuse it and not
    // write through it.
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    for (const TempName* name : { &file, &link }) {
        SCOPED_TRACE(name->path);
        CRecorder again;
        // Cleared so that EEXIST below can only come from this call.
        errno = 0;
        EXPECT_FALSE(again.SetRecordFile(name->c_str()));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_FALSE(again.IsRecording());
    }
    // Neither refusal touched the file.
    EXPECT_EQ(ReadWholeFile(file.path), written);
}

// The recorder writes when it ends (the application's at program end), in
// the stated layout: the times, then one block per event, one space of
// indentation per level.
TEST(CRecorder, WritesTheStatedLayoutWhenItEnds)
{
    const TempName file("layout.rec");
    {
        CRecorder recorder;
        SetTime(recorder.RecordTime, 1700000000, 250000);
        SetTime(recorder.ReplayTime, 1700000000, 250000);
        ASSERT_TRUE(recorder.SetRecordFile(file.c_str()));
        CEvent event;
        event.SetPlain(DeviceKeyboard, KeyReleased);
        event.X = -3;
        event.Y = 70000;
        event.Key = 'x';
        event.Modifier = ModifierShift;
        // Above 2147483647, so it would come out negative if written as a signed 32-bit number.
        // Likewise X is negative and Y does not fit 16 bits.
        event.ID = 4000000000u;
        // One printable byte and two that are not: the text column shows "A..", the hexadecimal
        // column 41007F.
        const uint8_t bytes[] = { 'A', 0, 0x7F };
        ASSERT_TRUE(event.SetIpcData(bytes, sizeof bytes));
        ASSERT_TRUE(recorder.Record(DialogTitle, event));
        CEvent timer;
        timer.SetPlain(DeviceTimer, TimerFired);
        timer.Button = ButtonLeft;
        timer.ID = 7;
        // An empty title still writes its line, "Screen" and one space, and an event without data
        // ends at the bare IPCdata keyword.
        ASSERT_TRUE(recorder.Record("", timer));
        // Record stamped both events with the clock. Fixed times are put in before the recorder
        // ends and writes them.
        SetTime(recorder.GetFirst()->Time, 1700000001, 5000);
        SetTime(recorder.GetFirst()->GetNext()->Time, 1700000002, 0);
    }
    const std::string body = "RecordTime\n"
                             " Seconds 1700000000\n"
                             " uSeconds 250000\n"
                             " Sign 0\n"
                             "ReplayTime\n"
                             " Seconds 1700000000\n"
                             " uSeconds 250000\n"
                             " Sign 0\n"
                             "DiskEvent\n"
                             " Time\n"
                             "  Seconds 1700000001\n"
                             "  uSeconds 5000\n"
                             "  Sign 0\n"
                             " Screen Tobrin v" TOBRIN_VERSION "\n"
                             " Event\n"
                             "  Device 0\n"
                             "  Type 1\n"
                             "  X -3\n"
                             "  Y 70000\n"
                             "  Button 0\n"
                             "  Key 120\n"
                             "  Modifier 1\n"
                             "  Claimed 0\n"
                             "  ID 4000000000\n"
                             "  IPCdata\n"
                             "  0 A..              41007F\n"
                             "DiskEvent\n"
                             " Time\n"
                             "  Seconds 1700000002\n"
                             "  uSeconds 0\n"
                             "  Sign 0\n"
                             " Screen \n"
                             " Event\n"
                             "  Device 2\n"
                             "  Type 1\n"
                             "  X 0\n"
                             "  Y 0\n"
                             "  Button 1\n"
                             "  Key 0\n"
                             "  Modifier 0\n"
                             "  Claimed 0\n"
                             "  ID 7\n"
                             "  IPCdata\n";
    // The header counts itself: 8 lines of times, 18 for the first event and 17 for the second
    // make 43, so it says 00000044.
    const auto lines = std::count(body.begin(), body.end(), '\n') + 1;
    char header[32];
    std::snprintf(header, sizeof header, "NumLines %08ld\n", long(lines));
    EXPECT_EQ(ReadWholeFile(file.path), header + body);
}

// A recording read back gives the same times, titles and events, each
// knowing the line that names its screen; written again it is the same text.
TEST(CRecorder, ARecordingReadBackIsTheSameAndWritesTheSameText)
{
    const TempName first("first.rec");
    const TempName second("second.rec");
    CRecorder recorder;
    SetTime(recorder.RecordTime, 1700000000, 1000);
    SetTime(recorder.ReplayTime, 1700000000, 2000);
    ASSERT_TRUE(recorder.SetRecordFile(first.c_str()));
    // The empty title, the double space and the trailing space would be lost by a reader that
    // trims or splits at blanks.
    const char* titles[] = { DialogTitle, "About", "", "A title with  two spaces " };
    uint8_t bytes[40];
    for (uint8_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = uint8_t(i * 7);
    for (uint8_t i = 0; i < 8; ++i) {
        CEvent event;
        event.SetPlain(uint8_t(i % 7), uint8_t(i % 3));
        event.X = i * 100 - 300;
        event.Y = i;
        event.Button = i % 4;
        // Runs over the top of a byte: 250 to 255 for the first six events, then 0 and 1.
        event.Key = uint8_t(250 + i);
        event.Modifier = i;
        event.Claimed = i % 2;
        event.ID = i * 1000003u;
        if (i == 5) {
            ASSERT_TRUE(event.SetIpcData(bytes, sizeof bytes));
        }
        ASSERT_TRUE(recorder.Record(titles[i % 4], event));
    }
    // Writing ends the recording but keeps the list, which is compared with the events read back
    // below.
    ASSERT_TRUE(recorder.WriteRecording());
    EXPECT_FALSE(recorder.IsRecording());

    CRecorder back;
    ASSERT_EQ(ReadRecording(back, first.path), DescEnd);
    EXPECT_TRUE(back.RecordTime == recorder.RecordTime);
    EXPECT_TRUE(back.ReplayTime == recorder.ReplayTime);
    const std::vector<const CDiskEvent*> written = EventsOf(recorder);
    const std::vector<const CDiskEvent*> read = EventsOf(back);
    ASSERT_EQ(read.size(), written.size());
    std::vector<std::string> lines { "" }; // line numbers count from 1
    const std::string text = ReadWholeFile(first.path);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        // A last line without a line break gives npos; substr has then taken the rest, and setting
        // start to the size ends the loop.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(read[i]->Time == written[i]->Time);
        EXPECT_STREQ(read[i]->Screen.GetText(), written[i]->Screen.GetText());
        EXPECT_TRUE(read[i]->Event.SameAs(written[i]->Event));
        ASSERT_LT(read[i]->Line, lines.size());
        // Compares the whole line, so spaces at a title's end count and an empty title must leave
        // " Screen " behind.
        EXPECT_EQ(lines[read[i]->Line], std::string(" Screen ") + written[i]->Screen.GetText());
    }

    // A recorder that only read its events can be given a file afterwards and writes them as if it
    // had recorded them.
    ASSERT_TRUE(back.SetRecordFile(second.c_str()));
    ASSERT_TRUE(back.WriteRecording());
    EXPECT_EQ(ReadWholeFile(second.path), text);
}

// Leaves out several keys on purpose, such as Y and ID: a block need not be complete to be read.
const char* const EventBlock = " Event\n  Device 1\n  Type 0\n  X 5\n  Button 1\n";

TEST(CRecorder, ReadingTakesTheKeysInAnyOrderAndStopsAtAForeignKeyword)
{
    struct Case {
        const char* what;
        std::string text;
        int code;
        const char* pending; // the keyword left current for DescDone
        std::vector<std::string> screens;
    };
    const std::string timeBlock = " Time\n  Seconds 9\n";
    // A foreign keyword is no error: reading stops there with DescDone and leaves it for another
    // reader. The event being read is kept, so "Bogus" leaves A, while the Screen B line after it
    // is not taken.
    const Case cases[] = {
        { "empty", "", DescEnd, "", {} },
        { "times only", "RecordTime\n Seconds 5\nReplayTime\n Seconds 6\n", DescEnd, "", {} },
        { "keys in another order", "DiskEvent\n" + std::string(EventBlock) + " Screen B\n" + timeBlock,
            DescEnd, "", { "B" } },
        { "a block without keys at the end", "DiskEvent\n Screen A\nDiskEvent\n", DescEnd, "", { "A", "" } },
        { "a foreign keyword after the events", "DiskEvent\n Screen A\nCObject Button\n", DescDone, "CObject",
            { "A" } },
        { "a foreign keyword inside a block", "DiskEvent\n Screen A\n Bogus 1\n Screen B\n", DescDone,
            "Bogus", { "A" } },
        { "a foreign first line", "X 100\nDiskEvent\n", DescDone, "X", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecorder recorder;
        std::string pending;
        EXPECT_EQ(ReadRecordingText(recorder, c.text, &pending), c.code);
        EXPECT_EQ(pending, c.pending);
        std::vector<std::string> screens;
        for (const CDiskEvent* diskEvent : EventsOf(recorder))
            screens.emplace_back(diskEvent->Screen.GetText());
        EXPECT_EQ(screens, c.screens);
    }

    CRecorder recorder;
    // The table compares titles alone, so its third text is read again here to check that the
    // values arrived too.
    ASSERT_EQ(
        ReadRecordingText(recorder, "DiskEvent\n" + std::string(EventBlock) + " Screen B\n" + timeBlock),
        DescEnd);
    const CDiskEvent* diskEvent = recorder.GetFirst();
    ASSERT_NE(diskEvent, nullptr);
    EXPECT_EQ(diskEvent->Time.Seconds, 9u);
    EXPECT_EQ(diskEvent->Event.Device, DeviceMouse);
    EXPECT_EQ(diskEvent->Event.X, 5);
    EXPECT_EQ(diskEvent->Event.Button, ButtonLeft);
}

// A file's line numbers: the "Screen" line, else the "DiskEvent" line.
TEST(CRecorder, ReadEventsKnowTheLineThatNamesTheirScreen)
{
    const TempName file("lines.rec");
    WriteWholeFile(file.path, "NumLines 00000007\nRecordTime\n\nDiskEvent\n Time\n Screen A\nDiskEvent\n");
    CRecorder recorder;
    ASSERT_EQ(ReadRecording(recorder, file.path), DescEnd);
    const std::vector<const CDiskEvent*> events = EventsOf(recorder);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->Line, 6u);
    EXPECT_EQ(events[1]->Line, 7u);
}

TEST(CRecorder, ABadDataBlockOrNoMemoryFailsTheReadKeepingTheEventsBefore)
{
    const std::string good = "DiskEvent\n Screen A\n";
    {
        CRecorder recorder;
        // ZZ are no hexadecimal digits.
        const std::string bad = good + "DiskEvent\n Screen B\n Event\n  IPCdata\n  0 ................ ZZ\n";
        EXPECT_EQ(ReadRecordingText(recorder, bad), DescFailed);
        // B already had its title when its data failed, yet it is dropped whole; A, completed
        // before it, stays.
        ASSERT_EQ(recorder.CountEvents(), 1u);
        EXPECT_STREQ(recorder.GetFirst()->Screen.GetText(), "A");
    }
    // The DiskEvent itself, then its title.
    for (unsigned failing = 1; failing <= 2; ++failing) {
        SCOPED_TRACE(failing);
        CRecorder recorder;
        const HeapFailureGuard guard;
        // The countdown starts before the text is opened, so 1 and 2 hit the event and its title
        // only as long as opening takes nothing from the counted heap.
        HeapFailAfter(failing);
        EXPECT_EQ(ReadRecordingText(recorder, good), DescFailed);
        HeapFailAfter(0);
        EXPECT_EQ(recorder.GetFirst(), nullptr);
    }
}

} // namespace
