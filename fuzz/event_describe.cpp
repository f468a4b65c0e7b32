// Reads arbitrary text as a series of event descriptions, the way a
// recording is read. Every event read must keep its data block consistent,
// survive the queue unchanged and, written out again, read back equal. The
// sanitizers judge the reads of malformed hex blocks.
#include "describe/desc_file.h"
#include "window/event.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Round trips through a file cost a write each; a few per input suffice.
constexpr int RoundTripsPerInput = 4;

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

bool SameEvent(const CEvent& a, const CEvent& b)
{
    return a.Device == b.Device && a.Type == b.Type && a.X == b.X && a.Y == b.Y && a.Button == b.Button
        && a.Key == b.Key && a.Modifier == b.Modifier && a.Claimed == b.Claimed && a.ID == b.ID
        && a.GetIpcLength() == b.GetIpcLength()
        && (a.GetIpcLength() == 0 || std::memcmp(a.GetIpcData(), b.GetIpcData(), a.GetIpcLength()) == 0);
}

void CheckBytes(const CEvent& event)
{
    Check((event.GetIpcData() == nullptr) == (event.GetIpcLength() == 0));
    if (event.GetIpcLength()) {
        Check(event.IsIpcOwned());
        volatile uint8_t sink = uint8_t(event.GetIpcData()[0] ^ event.GetIpcData()[event.GetIpcLength() - 1]);
        (void)sink;
    }
}

void CheckQueue(CEvent& event)
{
    CEventQueue queue;
    Check(queue.Push("fuzz", event));
    Check(queue.Push("fuzz", event));
    CEvent out;
    Check(queue.Pop(out) && SameEvent(out, event));
    Check(queue.Pop(out) && SameEvent(out, event));
    Check(!queue.Pop(out));
}

void CheckRoundTrip(CEvent& event)
{
    int descriptor = memfd_create("event_describe", 0);
    if (descriptor < 0)
        return;
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    CDescFile writer;
    if (writer.OpenFile(path.c_str(), false)) {
        Check(event.Describe(DescWrite, writer) == DescDone);
        Check(writer.Close());
        CDescFile reader;
        Check(reader.OpenFile(path.c_str(), true));
        CEvent back;
        Check(back.Read(reader) == DescEnd);
        Check(SameEvent(back, event));
        reader.Close();
    }
    close(descriptor);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CDescFile file;
    file.OpenText(text.c_str(), true);
    int roundTrips = 0;
    int code = DescNextLine;
    while (code != DescEnd) {
        // Each read starts on a new line, so a foreign line (DescDone) or a
        // failed block (DescFailed) is passed over and reading moves on.
        const uint32_t before = file.GetPosition();
        CEvent event;
        code = event.Read(file);
        Check(code == DescEnd || file.GetPosition() > before);
        CheckBytes(event);
        CheckQueue(event);
        if (roundTrips < RoundTripsPerInput) {
            ++roundTrips;
            CheckRoundTrip(event);
        }
    }
    return 0;
}
