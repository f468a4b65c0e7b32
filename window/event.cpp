/*
 * Implements an input event and the linked queue that holds a screen's pending ones. An event
 * carries plain fields and a data block that it either owns on the heap or only points at;
 * IpcOwned tells which, and ClearIpcData acts on it whenever a block is replaced. Push copies an
 * event into a new node at the tail, while Pop moves the head node's contents out, so owned bytes
 * pass on without a copy. Describe uses one key table for both reading and writing the text form.
 */
#include "window/event.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"
#include "window/recorder.h"

#include <cstring>
#include <new>

// ---- CEvent ----

CEvent::~CEvent() { ClearIpcData(); }

void CEvent::ClearIpcData()
{
    // Only an owned block came from the heap, which is also why casting away const is allowed
    // here.
    if (IpcOwned)
        HeapRelease(const_cast<uint8_t*>(IpcData));
    IpcData = nullptr;
    IpcLength = 0;
    IpcOwned = 0;
}

bool CEvent::SetIpcData(const uint8_t* bytes, uint32_t count)
{
    // Copy first: the bytes may be this event's own.
    auto* block = static_cast<uint8_t*>(HeapAllocate(count));
    if (!block) {
        ClearIpcData();
        return false;
    }
    // An empty block may come with a null pointer, which memcpy must not be given.
    if (count)
        std::memcpy(block, bytes, count);
    ClearIpcData();
    IpcData = block;
    IpcLength = count;
    IpcOwned = 1;
    return true;
}

void CEvent::ShareIpcData(const uint8_t* bytes, uint32_t count)
{
    ClearIpcData();
    IpcData = bytes;
    // Null bytes force the length to zero, since SameAs reads the block whenever the length is not
    // zero.
    IpcLength = bytes ? count : 0;
}

void CEvent::CopyFields(const CEvent& other)
{
    Device = other.Device;
    Type = other.Type;
    X = other.X;
    Y = other.Y;
    Button = other.Button;
    Key = other.Key;
    Modifier = other.Modifier;
    Claimed = other.Claimed;
    ID = other.ID;
}

bool CEvent::SameAs(const CEvent& other) const
{
    return Device == other.Device && Type == other.Type && X == other.X && Y == other.Y
        && Button == other.Button && Key == other.Key && Modifier == other.Modifier
        && Claimed == other.Claimed && ID == other.ID && IpcLength == other.IpcLength
        && (IpcLength == 0 || std::memcmp(IpcData, other.IpcData, IpcLength) == 0);
}

bool CEvent::Assign(const CEvent& other)
{
    if (this == &other)
        return true;
    CopyFields(other);
    // An owned block can vanish with its event, so the copy needs its own. The plain fields are
    // already copied if that fails.
    if (other.IpcOwned)
        return SetIpcData(other.IpcData, other.IpcLength);
    ShareIpcData(other.IpcData, other.IpcLength);
    return true;
}

void CEvent::TakeFrom(CEvent& other)
{
    // Without this check, ClearIpcData would release the very block about to be taken.
    if (this == &other)
        return;
    ClearIpcData();
    CopyFields(other);
    IpcData = other.IpcData;
    IpcLength = other.IpcLength;
    IpcOwned = other.IpcOwned;
    // The source has to forget the block, or both events would release it.
    other.IpcData = nullptr;
    other.IpcLength = 0;
    other.IpcOwned = 0;
}

bool CEvent::IsMouseDown(uint8_t button) const
{
    return Device == DeviceMouse && Type == PointerDown && Button == button;
}

bool CEvent::IsMouseUp(uint8_t button) const
{
    return Device == DeviceMouse && Type == PointerUp && Button == button;
}

void CEvent::SetPlain(uint8_t device, uint8_t type)
{
    Device = device;
    Type = type;
    X = 0;
    Y = 0;
    Button = 0;
    Key = 0;
    Modifier = 0;
    Claimed = 0;
    ID = 0;
}

bool CEvent::IsKeyDown(uint8_t key) const
{
    return Device == DeviceKeyboard && Type == KeyPressed && Key == key;
}

bool CEvent::IsKeyUp(uint8_t key) const
{
    return Device == DeviceKeyboard && Type == KeyReleased && Key == key;
}

int CEvent::ReadIpcBlock(CDescFile& file)
{
    uint8_t* block = nullptr;
    uint32_t size = 0;
    const int code = file.ReadHexBlock(block, size);
    ClearIpcData();
    // Whatever block was read becomes the event's own, even beside a failure code, and is later
    // freed through HeapRelease.
    IpcData = block;
    IpcLength = size;
    IpcOwned = block ? 1 : 0;
    return code;
}

int CEvent::Describe(int mode, CDescFile& file)
{
    // Written in this order.
    static constexpr CDescKey<CEvent> Keys[] = {
        DescField<&CEvent::Device>("Device"),
        DescField<&CEvent::Type>("Type"),
        DescField<&CEvent::X>("X"),
        DescField<&CEvent::Y>("Y"),
        DescField<&CEvent::Button>("Button"),
        DescField<&CEvent::Key>("Key"),
        DescField<&CEvent::Modifier>("Modifier"),
        DescField<&CEvent::Claimed>("Claimed"),
        DescField<&CEvent::ID>("ID"),
        { "IPCdata", [](CEvent& event, CDescFile& reader) { return event.ReadIpcBlock(reader); },
            [](CEvent& event, CDescFile& writer, const char* keyword) {
                return writer.WriteHexBlock(keyword, event.IpcData, event.IpcLength);
            } },
    };
    // Each writer stores its own message when its line fails.
    if (mode != DescRead)
        return WriteDescKeys(Keys, *this, file);
    // Starting here makes the loop fetch a line first. Any other code that keeps the loop running
    // reuses the current line.
    int code = DescNextLine;
    while (code != DescFailed && code != DescEnd) {
        if (code == DescNextLine && !file.NextLine())
            return DescEnd;
        code = ReadDescKey(Keys, *this, file);
        if (code == DescNotMine)
            return DescDone;
    }
    return code;
}

int CEvent::Read(CDescFile& file) { return Describe(DescRead, file); }

int CEvent::WriteNested(const char* keyword, CDescFile& file)
{
    return file.WriteNested(keyword, [&] { return Describe(DescWrite, file); });
}

// ---- CEventQueue ----

struct CEventQueue::Node {
    CEvent event;
    Node* next = nullptr;
};

CEventQueue::~CEventQueue() { Clear(); }

bool CEventQueue::Push(const char* screenTitle, const CEvent& event)
{
    void* storage = HeapAllocate(sizeof(Node));
    if (!storage) {
        ReportError(ErrSet, "Insufficient memory to update event queue.");
        return false;
    }
    // The node lives in raw heap storage, so its removal takes a destructor call and then
    // HeapRelease, here and in Pop and Clear.
    Node* node = new (storage) Node;
    if (!node->event.Assign(event)) {
        node->~Node();
        HeapRelease(storage);
        return false;
    }
    // link starts at Head itself, so an empty queue needs no special case; each append walks the
    // whole list.
    Node** link = &Head;
    while (*link)
        link = &(*link)->next;
    *link = node;
    // A failed recording leaves the event queued.
    CEventRecorder& recorder = GetEventRecorder();
    if (recorder.IsRecording())
        recorder.Record(screenTitle, node->event);
    return true;
}

bool CEventQueue::Pop(CEvent& out)
{
    Node* node = Head;
    if (!node)
        return false;
    // The node's bytes move to `out`, so taking an event never needs memory.
    out.TakeFrom(node->event);
    // The next pointer must be read before the node is destroyed.
    Head = node->next;
    node->~Node();
    HeapRelease(node);
    return true;
}

void CEventQueue::Clear()
{
    while (Node* node = Head) {
        Head = node->next;
        node->~Node();
        HeapRelease(node);
    }
}
