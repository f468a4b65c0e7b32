// CEvent copies and data blocks, the queue's order and memory failures,
// the recording hook, and the event's description form in both directions.
#include "describe/desc_file.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"
#include "window/event.h"
#include "window/recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The process id keeps test processes running side by side apart. Within one process the names
// must differ, or two tests would share a file.
std::string TempPath(const char* name)
{
    return "/tmp/tobrin-event-" + std::to_string(getpid()) + "-" + name;
}

// A file that cannot be opened gives an empty string, which then fails the caller's search for
// text instead of stopping here.
std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[1024];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, got);
        std::fclose(file);
    }
    return text;
}

// Sets the nine plain fields and leaves the data block alone. Control is set in the modifiers and
// the position is 12, 34, so tests that copy or store the event have values other than zero to
// lose.
void Fill(CEvent& event, uint8_t device, uint8_t type, uint8_t key)
{
    event.Device = device;
    event.Type = type;
    event.X = 12;
    event.Y = 34;
    event.Button = 0;
    event.Key = key;
    event.Modifier = ModifierControl;
    event.Claimed = 0;
    event.ID = 0;
}

// The byte comparison is skipped at length 0, where the data pointers may be null and memcmp must
// not be given them. Whether the bytes are owned or shared is not compared.
bool SameFields(const CEvent& a, const CEvent& b)
{
    return a.Device == b.Device && a.Type == b.Type && a.X == b.X && a.Y == b.Y && a.Button == b.Button
        && a.Key == b.Key && a.Modifier == b.Modifier && a.Claimed == b.Claimed && a.ID == b.ID
        && a.GetIpcLength() == b.GetIpcLength()
        && (a.GetIpcLength() == 0 || std::memcmp(a.GetIpcData(), b.GetIpcData(), a.GetIpcLength()) == 0);
}

// Disarms the countdown on every way out of a test, including the early return of a failed ASSERT.
class HeapFailureGuard {
public:
    ~HeapFailureGuard() { HeapFailAfter(0); }
};

TEST(CEvent, CopyOfOwnedBytesOutlivesTheSource)
{
    const uint8_t bytes[] = { 1, 2, 3, 4, 5 };
    CEvent copy;
    {
        CEvent source;
        Fill(source, DeviceWindow, WindowDataBlock, 0);
        ASSERT_TRUE(source.SetIpcData(bytes, sizeof bytes));
        ASSERT_TRUE(copy.Assign(source));
        // Different addresses show that the bytes were duplicated, which is what lets the copy
        // survive the end of this block.
        EXPECT_NE(copy.GetIpcData(), source.GetIpcData());
        EXPECT_TRUE(copy.IsIpcOwned());
    }
    ASSERT_EQ(copy.GetIpcLength(), sizeof bytes);
    EXPECT_EQ(std::memcmp(copy.GetIpcData(), bytes, sizeof bytes), 0);
}

TEST(CEvent, CopyOfSharedBytesSharesThem)
{
    const uint8_t bytes[] = { 9, 8, 7 };
    CEvent source;
    // Sharing stores the caller's pointer, so the array has to outlive the source and the copies
    // made from it.
    source.ShareIpcData(bytes, sizeof bytes);
    CEvent copy;
    ASSERT_TRUE(copy.Assign(source));
    EXPECT_EQ(copy.GetIpcData(), bytes);
    EXPECT_FALSE(copy.IsIpcOwned());
}

TEST(CEvent, FailedCopyOfBytesLeavesNone)
{
    HeapFailureGuard guard;
    const uint8_t bytes[] = { 1, 2, 3 };
    CEvent source;
    ASSERT_TRUE(source.SetIpcData(bytes, sizeof bytes));
    CEvent copy;
    // The target starts with two bytes of its own. A failed Assign must drop these as well, so
    // that the event does not end up with new fields beside old data.
    ASSERT_TRUE(copy.SetIpcData(bytes, 2));
    // Armed after both SetIpcData calls, which need memory themselves, so the allocation that
    // fails is the one inside Assign.
    HeapFailAfter(1);
    EXPECT_FALSE(copy.Assign(source));
    EXPECT_EQ(copy.GetIpcLength(), 0u);
    EXPECT_EQ(copy.GetIpcData(), nullptr);
}

TEST(CEvent, SetIpcDataFromItsOwnBytes)
{
    const uint8_t bytes[] = { 'a', 'b', 'c', 'd' };
    CEvent event;
    ASSERT_TRUE(event.SetIpcData(bytes, sizeof bytes));
    // The source lies inside the block being replaced. Releasing the old block before copying
    // would read freed memory; starting at offset 1, the three bytes must come out as "bcd".
    ASSERT_TRUE(event.SetIpcData(event.GetIpcData() + 1, 3));
    ASSERT_EQ(event.GetIpcLength(), 3u);
    EXPECT_EQ(std::memcmp(event.GetIpcData(), "bcd", 3), 0);
}

TEST(CEvent, PredicatesIgnoreClaimed)
{
    CEvent left;
    Fill(left, DeviceMouse, PointerDown, 0);
    left.Button = ButtonLeft;
    left.Claimed = 1;
    EXPECT_TRUE(left.IsMouseDown(ButtonLeft));
    EXPECT_FALSE(left.IsMouseDown(ButtonRight));
    EXPECT_FALSE(left.IsMouseUp(ButtonLeft));

    CEvent right;
    Fill(right, DeviceMouse, PointerDown, 0);
    right.Button = ButtonRight;
    EXPECT_FALSE(right.IsMouseDown(ButtonLeft));

    CEvent key;
    Fill(key, DeviceKeyboard, KeyReleased, KeyEscape);
    EXPECT_TRUE(key.IsKeyUp(KeyEscape));
    EXPECT_FALSE(key.IsKeyDown(KeyEscape));
    // A mouse event whose Key happens to match is not a key event.
    CEvent mouse;
    Fill(mouse, DeviceMouse, PointerDown, KeyEscape);
    EXPECT_FALSE(mouse.IsKeyDown(KeyEscape));
}

TEST(CEventQueue, PopsInPushOrder)
{
    CEventQueue queue;
    // Repeated keys show that equal neighbours are not merged: four pushes must give four pops.
    for (uint8_t key : { 'a', 'a', 'b', 'b' }) {
        CEvent event;
        Fill(event, DeviceKeyboard, key == 'a' ? KeyPressed : KeyReleased, key);
        ASSERT_TRUE(queue.Push("t", event));
    }
    std::vector<std::pair<int, int>> seen;
    CEvent out;
    while (queue.Pop(out))
        seen.emplace_back(out.Key, out.Type);
    EXPECT_EQ(seen,
        (std::vector<std::pair<int, int>> {
            { 'a', KeyPressed }, { 'a', KeyPressed }, { 'b', KeyReleased }, { 'b', KeyReleased } }));
}

TEST(CEventQueue, PopOnEmptyLeavesOutUnchanged)
{
    CEventQueue queue;
    CEvent out;
    Fill(out, DeviceTimer, TimerFired, 42);
    // An ID and key that a default event is unlikely to hold, so that a Pop which touched the
    // output would show.
    out.ID = 7;
    EXPECT_FALSE(queue.Pop(out));
    EXPECT_EQ(out.Key, 42);
    EXPECT_EQ(out.ID, 7u);
}

TEST(CEventQueue, PoppedEventOwnsTheQueuedBytes)
{
    const uint8_t bytes[] = { 0xDE, 0xAD };
    CEventQueue queue;
    {
        CEvent event;
        Fill(event, DeviceWindow, WindowDataBlock, 0);
        ASSERT_TRUE(event.SetIpcData(bytes, sizeof bytes));
        // The pushed event is destroyed at the end of this block, so the queue has to hold its own
        // copy of the two bytes.
        ASSERT_TRUE(queue.Push("t", event));
    }
    CEvent out;
    ASSERT_TRUE(queue.Pop(out));
    ASSERT_EQ(out.GetIpcLength(), 2u);
    EXPECT_EQ(out.GetIpcData()[1], 0xAD);
    EXPECT_TRUE(out.IsIpcOwned());
}

TEST(CEventQueue, PushWithoutMemoryReportsAndKeepsTheQueue)
{
    HeapFailureGuard guard;
    CEventQueue queue;
    CEvent first;
    Fill(first, DeviceKeyboard, KeyPressed, 1);
    ASSERT_TRUE(queue.Push("t", first));

    // Clears any earlier report, so the text found below must come from the push that fails.
    ReportError(ErrClear);
    CEvent second;
    Fill(second, DeviceKeyboard, KeyPressed, 2);
    HeapFailAfter(1); // the node
    EXPECT_FALSE(queue.Push("t", second));
    ASSERT_NE(ReportError(ErrGet), nullptr);
    EXPECT_STREQ(ReportError(ErrGet), "Insufficient memory to update event queue.");

    // The node comes, its copy of the bytes does not.
    const uint8_t bytes[] = { 1 };
    // Done before the countdown is armed again, since storing the byte needs an allocation of its
    // own.
    ASSERT_TRUE(second.SetIpcData(bytes, 1));
    HeapFailAfter(2);
    EXPECT_FALSE(queue.Push("t", second));

    // The first event is the only one left: neither the push that lacked a node nor the one that
    // lacked room for its bytes may leave an entry behind.
    CEvent out;
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(out.Key, 1);
    EXPECT_FALSE(queue.Pop(out));
}

// Stands in for the real recorder and notes the title and key it is offered. A test switches
// isActive by hand to decide what IsRecording answers.
class CountingRecorder final : public CEventRecorder {
public:
    bool IsRecording() const override { return isActive; }
    bool Record(const char* title, const CEvent& event) override
    {
        titles.push_back(title);
        keys.push_back(event.Key);
        return true;
    }
    bool isActive = false;
    std::vector<std::string> titles;
    std::vector<int> keys;
};

TEST(CEventQueue, OffersEventsOnlyToAnActiveRecorder)
{
    // There is a recorder to ask even before one is installed, and again after nullptr is
    // installed. It answers that it is not recording, so Push needs no special case for callers
    // that set up none.
    EXPECT_FALSE(GetEventRecorder().IsRecording());
    CountingRecorder recorder;
    InstallEventRecorder(&recorder);
    CEventQueue queue;
    CEvent event;
    Fill(event, DeviceKeyboard, KeyPressed, 5);
    ASSERT_TRUE(queue.Push("Tobrin v" TOBRIN_VERSION, event));
    EXPECT_TRUE(recorder.keys.empty());

    recorder.isActive = true;
    event.Key = 6;
    ASSERT_TRUE(queue.Push("Tobrin v" TOBRIN_VERSION, event));
    // The installed pointer refers to a local object, so it is taken out before that object goes
    // out of scope.
    InstallEventRecorder(nullptr);
    EXPECT_EQ(recorder.keys, std::vector<int> { 6 });
    EXPECT_EQ(recorder.titles, std::vector<std::string> { "Tobrin v" TOBRIN_VERSION });
    EXPECT_FALSE(GetEventRecorder().IsRecording());
}

// ---- Description form ----

// Writes the event to a description file, which the test removes.
class WrittenEvent {
public:
    WrittenEvent(CEvent& event, const char* name)
        : path(TempPath(name))
    {
        CDescFile file;
        // If the file does not open, code stays DescFailed and isClosed stays false, so the test
        // fails on its own checks and not in the constructor.
        if (!file.OpenFile(path.c_str(), false))
            return;
        code = event.Describe(DescWrite, file);
        isClosed = file.Close();
    }
    // Removal in the destructor also covers tests that a failed ASSERT ends early.
    ~WrittenEvent() { std::remove(path.c_str()); }

    std::string path;
    int code = DescFailed;
    bool isClosed = false;
};

TEST(CEventDescribe, WritesTenLinesInOrderAndReadsThemBack)
{
    // Nineteen bytes fill one row of 16 and leave 3 for a second, hence the row keywords "0" and
    // "1" below. The zero and 0xFF check that bytes which are not printable text survive the trip.
    const uint8_t bytes[] = { 'H', 'e', 'l', 'l', 'o', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xFF };
    CEvent event;
    Fill(event, DeviceWindow, WindowDataBlock, 200);
    event.X = -5; // written signed, read back through the unsigned reader
    event.Y = 65535;
    event.Button = ButtonRight;
    event.Claimed = 1;
    // Greater than 2,147,483,647, so the ID would change if it were written or read as a signed
    // 32-bit number.
    event.ID = 4000000000u;
    ASSERT_TRUE(event.SetIpcData(bytes, sizeof bytes));

    WrittenEvent written(event, "roundtrip");
    EXPECT_EQ(written.code, DescDone);
    ASSERT_TRUE(written.isClosed);

    // The nine value lines, the data keyword and its two hex rows.
    std::vector<std::string> keywords;
    CDescFile reader;
    ASSERT_TRUE(reader.OpenFile(written.path.c_str(), true));
    while (reader.NextLine())
        keywords.emplace_back(reader.GetKeyword(), reader.GetKeywordLength());
    reader.Close();
    EXPECT_EQ(keywords,
        (std::vector<std::string> {
            "Device", "Type", "X", "Y", "Button", "Key", "Modifier", "Claimed", "ID", "IPCdata", "0", "1" }));

    // The file is opened anew because the keyword scan above has already read to its end.
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(written.path.c_str(), true));
    CEvent back;
    // DescEnd says that the event ran up to the end of the file. DescDone is the answer when a
    // keyword of another object follows, as in ReadingStopsAtAForeignKeyword.
    EXPECT_EQ(back.Read(file), DescEnd);
    EXPECT_TRUE(SameFields(event, back));
    EXPECT_TRUE(back.IsIpcOwned());
}

TEST(CEventDescribe, EmptyDataBlockRoundTrips)
{
    CEvent event;
    Fill(event, DeviceKeyboard, KeyPressed, 'a');
    WrittenEvent written(event, "empty");
    ASSERT_TRUE(written.isClosed);
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(written.path.c_str(), true));
    CEvent back;
    const uint8_t stale[] = { 1, 2 };
    ASSERT_TRUE(back.SetIpcData(stale, 2)); // replaced by the empty block
    EXPECT_EQ(back.Read(file), DescEnd);
    EXPECT_TRUE(SameFields(event, back));
}

// One numbered row of a data block: the character column padded to 16, a
// space, then the digits.
std::string HexRow(int number, const std::string& column, const std::string& digits)
{
    // HexRow(0, "ab", "6162") gives "0 ab", 14 spaces of padding, the separating space and "6162".
    // Keep the column at 16 characters, since resize would also cut a longer one.
    std::string padded = column;
    padded.resize(16, ' ');
    return std::to_string(number) + " " + padded + " " + digits + "\n";
}

TEST(CEventDescribe, ReadingStopsAtAForeignKeyword)
{
    const std::string text = "Device 1\nType 0\nIPCdata\n" + HexRow(0, "ab", "6162") + "Screen Main\nKey 9\n";
    CDescFile file;
    ASSERT_TRUE(file.OpenText(text.c_str(), true));
    CEvent event;
    Fill(event, DeviceKeyboard, KeyPressed, KeyNone);
    EXPECT_EQ(event.Read(file), DescDone);
    // The foreign keyword is still the current one after Read returns, so whoever reads the
    // enclosing object can carry on from it without losing a line.
    EXPECT_EQ(std::string(file.GetKeyword(), file.GetKeywordLength()), "Screen");
    EXPECT_EQ(event.Device, DeviceMouse);
    EXPECT_EQ(event.Key, 0); // the Key line after "Screen" is not the event's
    ASSERT_EQ(event.GetIpcLength(), 2u);
    EXPECT_EQ(std::memcmp(event.GetIpcData(), "ab", 2), 0);
}

TEST(CEventDescribe, NarrowFieldsKeepTheLowBits)
{
    CDescFile file;
    // 321 is 256 + 65, so Key keeps 65, and 4294967297 is 2^32 + 1, so ID keeps 1. X is wide
    // enough to take -1 unchanged.
    ASSERT_TRUE(file.OpenText("Key 321\nX -1\nID 4294967297\n", true));
    CEvent event;
    EXPECT_EQ(event.Read(file), DescEnd);
    EXPECT_EQ(event.Key, 321 & 0xFF);
    EXPECT_EQ(event.X, -1);
    EXPECT_EQ(event.ID, 1u);
}

// Malformed data blocks end the read with DescFailed and leave no bytes,
// whatever the event held before.
TEST(CEventDescribe, MalformedDataBlocksFail)
{
    // The letters a to p, 0x61 to 0x70: exactly the 16 bytes of a full row, so a fault in the next
    // row is the one that ends the read.
    const std::string fullRow = "6162636465666768696A6B6C6D6E6F70";
    struct Case {
        const char* name;
        std::string text;
    };
    // Only the last row may hold fewer than 16 bytes, so three bytes in row 0 are an error once
    // row 1 follows. The others have a G among the digits, a single digit that makes half a byte,
    // and a row that stops after its character column.
    const Case cases[] = {
        { "short middle row", "IPCdata\n" + HexRow(0, "abc", "616263") + HexRow(1, "d", "64") + "Key 1\n" },
        { "non-hex digit", "IPCdata\n" + HexRow(0, "ab", "6G62") },
        { "short last row", "IPCdata\n" + HexRow(0, "abcdefghijklmnop", fullRow) + HexRow(1, "x", "6") },
        { "row without digits", "Device 4\nIPCdata\n" + HexRow(0, "abcdefghijklmnop", fullRow) + "1 x\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDescFile file;
        ASSERT_TRUE(file.OpenText(c.text.c_str(), true));
        CEvent event;
        const uint8_t old[] = { 7 };
        // A byte held beforehand shows that a failed read clears the block and does not merely
        // leave it as it was.
        ASSERT_TRUE(event.SetIpcData(old, 1));
        EXPECT_EQ(event.Read(file), DescFailed);
        EXPECT_EQ(event.GetIpcLength(), 0u);
        EXPECT_EQ(event.GetIpcData(), nullptr);
    }
}

TEST(CEventDescribe, WriteFailureIsReported)
{
    // A file opened for reading takes no lines.
    CDescFile file;
    ASSERT_TRUE(file.OpenText("", true));
    CEvent event;
    Fill(event, DeviceKeyboard, KeyPressed, 1);
    ReportError(ErrClear);
    EXPECT_EQ(event.Describe(DescWrite, file), DescFailed);
    EXPECT_NE(ReportError(ErrGet), nullptr);
    // The nested form passes the same failure on to its caller.
    EXPECT_EQ(event.WriteNested("Event", file), DescFailed);
}

TEST(CEventDescribe, WriteNestedIndentsTheLines)
{
    std::string path = TempPath("nested");
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), false));
    CEvent event;
    Fill(event, DeviceTimer, TimerFired, 0);
    event.ID = 3;
    EXPECT_EQ(event.WriteNested("Event", file), DescDone);
    // The deeper indentation must be undone on return, or whatever is written next would appear to
    // belong to the event.
    EXPECT_EQ(file.GetIndentation(), 0);
    ASSERT_TRUE(file.Close());
    std::string text = ReadWholeFile(path);
    std::remove(path.c_str());
    // The leading line break pins "Event" to the start of a line, and the single space before
    // "Device" is the one level of indentation.
    EXPECT_NE(text.find("\nEvent\n Device 2\n Type 1\n"), std::string::npos) << text;
    // The IPCdata keyword is written even though this event has no bytes, and it follows the ID
    // line directly.
    EXPECT_NE(text.find("\n ID 3\n IPCdata\n"), std::string::npos) << text;
}

} // namespace
