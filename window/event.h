#pragma once

#include "window/event_codes.h"

#include <cstdint>

class CDescFile;

// The notches of a wheel event, forward positive.
inline int32_t WheelNotches(const class CEvent& event);

// One input event. The fields are plain data set by whoever makes the
// event; the bytes of a data block are held through the IPC operations,
// which keep track of whether the event owns them.
class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Copies every field. Owned bytes are duplicated (false, with the copy's
    // bytes left empty, when that fails); shared bytes stay shared.
    bool Assign(const CEvent& other);

    // A copy of the bytes, owned by the event; false (bytes left empty) when
    // the copy cannot be made.
    bool SetIpcData(const uint8_t* bytes, uint32_t count);
    // Refers to bytes that the caller keeps alive for the event's lifetime.
    void ShareIpcData(const uint8_t* bytes, uint32_t count);
    void ClearIpcData();
    const uint8_t* GetIpcData() const { return IpcData; }
    uint32_t GetIpcLength() const { return IpcLength; }
    bool IsIpcOwned() const { return IpcOwned != 0; }

    // Every field and the bytes of the data block are the same (whoever
    // owns them).
    bool SameAs(const CEvent& other) const;

    // Sets the device and type and zeroes the other fields; the data block
    // is left as it is.
    void SetPlain(uint8_t device, uint8_t type);

    // None of these looks at Claimed.
    bool IsMouseDown(uint8_t button) const;
    bool IsMouseUp(uint8_t button) const;
    bool IsKeyDown(uint8_t key) const;
    bool IsKeyUp(uint8_t key) const;
    // A keyboard event made from a character message (ID KeyFromCharacter);
    // Ctrl+A is one, the Left key that shares its code is not.
    bool IsCharacter() const { return Device == DeviceKeyboard && ID == KeyFromCharacter; }

    // DescRead reads the event's keys until another keyword (DescDone, that
    // line left current), the end (DescEnd) or a bad data block
    // (DescFailed); any other mode writes the ten lines, DescDone, or
    // DescFailed when a line could not be written.
    int Describe(int mode, CDescFile& file);
    int Read(CDescFile& file);
    // The keyword, then the event's lines one level deeper.
    int WriteNested(const char* keyword, CDescFile& file);

    uint8_t Device = 0;
    uint8_t Type = 0;
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t Button = 0;
    uint8_t Key = 0;
    uint8_t Modifier = 0;
    uint8_t Claimed = 0;
    uint32_t ID = 0;

private:
    friend class CEventQueue;

    // The "IPCdata" block into the event's own bytes.
    int ReadIpcBlock(CDescFile& file);
    // Copies every field but the data block.
    void CopyFields(const CEvent& other);
    // Copies the fields and moves the bytes (and their ownership) over.
    void TakeFrom(CEvent& other);

    uint32_t IpcLength = 0;
    const uint8_t* IpcData = nullptr;
    uint8_t IpcOwned = 0;
};

inline int32_t WheelNotches(const CEvent& event) { return int32_t(event.ID); }

// A screen's pending events, oldest first, with the input state that
// translation keeps: the modifier bits and the last pointer position.
class CEventQueue {
public:
    CEventQueue() = default;
    virtual ~CEventQueue();
    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    // Appends a copy and offers the event to the event recorder when it is
    // recording (window/recorder.h); false (with
    // a message when memory ran out) when the copy could not be queued.
    bool Push(const char* screenTitle, const CEvent& event);
    // False, with `out` unchanged, when the queue is empty.
    bool Pop(CEvent& out);
    void Clear();
    bool IsEmpty() const { return Head == nullptr; }

    uint8_t Modifiers() const { return ModifierBits; }
    void SetModifiers(uint8_t bits) { ModifierBits = bits; }
    uint16_t PointerX() const { return PointerXPosition; }
    uint16_t PointerY() const { return PointerYPosition; }
    void SetPointerPosition(uint16_t x, uint16_t y)
    {
        PointerXPosition = x;
        PointerYPosition = y;
    }

private:
    struct Node;

    Node* Head = nullptr;
    uint8_t ModifierBits = 0;
    uint16_t PointerXPosition = 0;
    uint16_t PointerYPosition = 0;
};
