/*
 * Keeps queued events in a singly linked list owned by the recorder and turns that list into a
 * description file and back. Record appends copies while events arrive; WriteRecording later walks
 * the list into the open output file, so nothing but the file's header reaches it before then.
 * Reading and writing share one key table per class: a recording's table hands each event block to
 * the event's own table. SetRecordFile has to succeed before WriteRecording has anything to do,
 * and the destructor writes before it frees the list.
 */
#include "window/recorder.h"

#include "describe/desc_keys.h"
#include "foundation/heap.h"
#include "object/registry.h"

#include <cerrno>
#include <cstdio>
#include <new>

namespace {

CEventRecorder* InstalledRecorder = nullptr;

// DiskEvents come from the framework's heap, so that running out of memory
// can be tried in tests.
CDiskEvent* MakeDiskEvent()
{
    void* storage = HeapAllocate(sizeof(CDiskEvent));
    return storage ? new (storage) CDiskEvent : nullptr;
}

// Storage from MakeDiskEvent was built by placement new, so it is destroyed by hand and given back
// to the same heap; plain delete would not match.
void DeleteDiskEvent(CDiskEvent* diskEvent)
{
    diskEvent->~CDiskEvent();
    HeapRelease(diskEvent);
}

// The reading loop of a block whose keys the table names: from the line
// after the current one until a line with another keyword (DescDone, that
// line current), the end of input or a failure.
template <class Owner, std::size_t Count>
int ReadKeysUntilForeign(const CDescKey<Owner> (&keys)[Count], Owner& owner, CDescFile& file)
{
    // Makes the first pass step off the line that opened the block.
    int code = DescNextLine;
    for (;;) {
        if (code == DescNextLine && !file.NextLine())
            return DescEnd;
        // An answer of DescDone from a nested block means its closing line is still current, so
        // the loop looks that line up again without advancing. With two events in a row, the first
        // block stops at the second "DiskEvent" line, and this pass then reads it as the next
        // event.
        code = ReadDescKey(keys, owner, file);
        if (code == DescNotMine)
            return DescDone;
        if (code == DescFailed || code == DescEnd)
            return code;
    }
}

} // namespace

// ---- CDiskEvent ----

int CDiskEvent::Describe(int mode, CDescFile& file)
{
    // Written in this order.
    static constexpr CDescKey<CDiskEvent> Keys[] = {
        { "Time", [](CDiskEvent& disk, CDescFile& reader) { return disk.Time.ReadFrom(reader); },
            [](CDiskEvent& disk, CDescFile& writer, const char* keyword) {
                return disk.Time.WriteTo(keyword, writer);
            } },
        { "Screen",
            [](CDiskEvent& disk, CDescFile& reader) {
                // Taken before the string is read, replacing the block's first line that
                // ReadDiskEvent stored.
                disk.Line = reader.GetPosition();
                return reader.ReadString(disk.Screen);
            },
            DescFieldWriter<&CDiskEvent::Screen> },
        { "Event", [](CDiskEvent& disk, CDescFile& reader) { return disk.Event.Read(reader); },
            [](CDiskEvent& disk, CDescFile& writer, const char* keyword) {
                return disk.Event.WriteNested(keyword, writer);
            } },
    };
    if (mode == DescRead)
        return ReadKeysUntilForeign(Keys, *this, file);
    return WriteDescKeys(Keys, *this, file);
}

// ---- CRecorder ----

CRecorder::~CRecorder()
{
    WriteRecording();
    Clear();
}

void CRecorder::Append(CDiskEvent* diskEvent)
{
    // First and Last are both null or both set, so testing Last is enough to detect an empty list.
    if (Last)
        Last->Next = diskEvent;
    else
        First = diskEvent;
    Last = diskEvent;
}

void CRecorder::Clear()
{
    while (CDiskEvent* diskEvent = First) {
        // The link lives inside the event, so it is read before the event is deleted.
        First = diskEvent->Next;
        DeleteDiskEvent(diskEvent);
    }
    // Without this, the next Append would write through a deleted event.
    Last = nullptr;
}

uint32_t CRecorder::CountEvents() const
{
    uint32_t count = 0;
    for (const CDiskEvent* diskEvent = First; diskEvent; diskEvent = diskEvent->Next)
        ++count;
    return count;
}

bool CRecorder::Record(const char* screenTitle, const CEvent& event)
{
    CDiskEvent* diskEvent = MakeDiskEvent();
    if (!diskEvent)
        return false;
    // The event joins the list only after both copies succeeded, so the list never holds a
    // half-filled one.
    if (!diskEvent->Screen.Set(screenTitle) || !diskEvent->Event.Assign(event)) {
        DeleteDiskEvent(diskEvent);
        return false;
    }
    Append(diskEvent);
    return true;
}

int CRecorder::ReadDiskEvent(CDescFile& file)
{
    CDiskEvent* diskEvent = MakeDiskEvent();
    if (!diskEvent)
        return DescFailed;
    diskEvent->Line = file.GetPosition();
    const int code = diskEvent->Describe(DescRead, file);
    if (code == DescFailed) {
        DeleteDiskEvent(diskEvent);
        return DescFailed;
    }
    // DescEnd also arrives here: the last event of a file normally ends with the input, and it is
    // kept.
    Append(diskEvent);
    return code;
}

int CRecorder::WriteDiskEvents(CDescFile& file, const char* keyword)
{
    for (CDiskEvent* diskEvent = First; diskEvent; diskEvent = diskEvent->Next) {
        const int code = file.WriteNested(keyword, [&] { return diskEvent->Describe(DescWrite, file); });
        if (code == DescFailed)
            return DescFailed;
    }
    return DescDone;
}

int CRecorder::Describe(int mode, CDescFile& file)
{
    // Written in this order: the two times, then one block per event.
    static constexpr CDescKey<CRecorder> Keys[] = {
        { "RecordTime",
            [](CRecorder& recorder, CDescFile& reader) { return recorder.RecordTime.ReadFrom(reader); },
            [](CRecorder& recorder, CDescFile& writer, const char* keyword) {
                return recorder.RecordTime.WriteTo(keyword, writer);
            } },
        { "ReplayTime",
            [](CRecorder& recorder, CDescFile& reader) { return recorder.ReplayTime.ReadFrom(reader); },
            [](CRecorder& recorder, CDescFile& writer, const char* keyword) {
                return recorder.ReplayTime.WriteTo(keyword, writer);
            } },
        { "DiskEvent", [](CRecorder& recorder, CDescFile& reader) { return recorder.ReadDiskEvent(reader); },
            [](CRecorder& recorder, CDescFile& writer, const char* keyword) {
                return recorder.WriteDiskEvents(writer, keyword);
            } },
    };
    if (mode == DescRead)
        return ReadKeysUntilForeign(Keys, *this, file);
    return WriteDescKeys(Keys, *this, file);
}

int CRecorder::Write(CDescFile& file) { return Describe(DescWrite, file); }

int CRecorder::Read(CDescFile& file) { return Describe(DescRead, file); }

bool CRecorder::SetRecordFile(const char* path)
{
    if (IsRecording() || !path || !*path) {
        errno = IsRecording() ? EBUSY : ENOENT;
        return false;
    }
    // The name is stored only after the file opened, because a stored name is what makes
    // IsRecording true.
    if (!Output.OpenNewFile(path))
        return false;
    if (!RecordFile.Set(path)) {
        // The file is ours and still empty but for its header.
        Output.Close();
        std::remove(path);
        // Set last, since closing and removing may change errno.
        errno = ENOMEM;
        return false;
    }
    return true;
}

bool CRecorder::WriteRecording()
{
    if (!IsRecording())
        return true;
    const bool written = Write(Output) != DescFailed;
    // Closed even when writing failed, hence two separate statements.
    const bool closed = Output.Close();
    // Ends recording whatever the outcome, so the destructor does not write a second time. The
    // events stay in the list.
    RecordFile.Clear();
    return written && closed;
}

// ---- The recorder the queues consult ----

CEventRecorder& GetEventRecorder()
{
    return InstalledRecorder ? *InstalledRecorder : ClassRegistry().Recorder();
}

void InstallEventRecorder(CEventRecorder* recorder) { InstalledRecorder = recorder; }
