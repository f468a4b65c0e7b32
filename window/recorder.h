#pragma once

#include "describe/desc_file.h"
#include "describe/time_value.h"
#include "foundation/cstring.h"
#include "window/event.h"

#include <cstdint>

// What the event queues ask about recording: every event that enters a
// queue is offered, with its screen's title, while IsRecording says yes.
class CEventRecorder {
public:
    virtual ~CEventRecorder() = default;
    virtual bool IsRecording() const = 0;
    // Called after the event has been queued; a false answer leaves it queued.
    virtual bool Record(const char* screenTitle, const CEvent& event) = 0;
};

// One recorded event: when it came, the title of the screen whose queue
// received it and a copy of it. Read back from a recording, Line is the line
// of the file that names the screen (the "Screen" line, else the
// "DiskEvent" line); a recorded event has Line 0.
class CDiskEvent {
public:
    CDiskEvent() = default;
    virtual ~CDiskEvent() = default;
    CDiskEvent(const CDiskEvent&) = delete;
    CDiskEvent& operator=(const CDiskEvent&) = delete;

    // DescRead reads "Time", "Screen" and "Event" from the line after the
    // current one up to the first other keyword (DescDone, that line left
    // current), the end of input (DescEnd) or a failure (DescFailed). Any
    // other mode writes the three keys: DescDone or DescFailed.
    int Describe(int mode, CDescFile& file);

    CDiskEvent* GetNext() const { return Next; }

    CTimeVal Time; // made holding the current time
    CString Screen;
    CEvent Event;
    uint32_t Line = 0;

private:
    friend class CRecorder;

    CDiskEvent* Next = nullptr;
};

// The framework's event recording: the moment it started and every event
// recorded since, oldest first. It records while a recording file is set;
// the file is made new when it is set and written when the recorder ends
// (or when WriteRecording is called before). The application's recorder
// belongs to the class registry (object/registry.h); reading a recording
// back uses a recorder of its own, which never has a file.
class CRecorder final : public CEventRecorder {
public:
    CRecorder() = default;
    // Writes the recording when a file is set, then deletes the events,
    // oldest first.
    ~CRecorder() override;
    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;

    // True exactly when a recording file is set.
    bool IsRecording() const override { return RecordFile.GetLength() != 0; }
    // Appends a DiskEvent with the current time, the title and a copy of the
    // event; false (nothing appended) when memory ran out.
    bool Record(const char* screenTitle, const CEvent& event) override;

    // "RecordTime", "ReplayTime", then one "DiskEvent" block per event:
    // DescDone, or DescFailed at the first line that could not be written.
    int Write(CDescFile& file);
    // Reads a recording from the line after the current one (a file just
    // opened, say): the two times and the DiskEvents, appended. DescEnd at the
    // end of input; DescDone when a line with another keyword ended the
    // recording (that line is current); DescFailed when an event could not be
    // read or stored.
    int Read(CDescFile& file);

    // Makes the recording file new: created with mode 0600, refused when the
    // name exists (as a file, a folder or a symbolic link, which is not
    // followed). It stays open until the recording is written into it. False,
    // with errno telling why and nothing changed, when it cannot be made or
    // a file is set already.
    bool SetRecordFile(const char* path);
    const char* GetRecordFile() const { return RecordFile.GetText(); }
    // Writes the recording into its file and closes it; recording stops.
    // True when nothing was to be written; false (with the write error
    // message) when the file could not be completed.
    bool WriteRecording();

    CDiskEvent* GetFirst() const { return First; }
    uint32_t CountEvents() const;
    // Deletes every event, oldest first.
    void Clear();

    CTimeVal RecordTime; // when the recorder was made
    CTimeVal ReplayTime; // made the same way; only stored

private:
    // Both directions over the recording's key table.
    int Describe(int mode, CDescFile& file);
    int ReadDiskEvent(CDescFile& file);
    int WriteDiskEvents(CDescFile& file, const char* keyword);
    void Append(CDiskEvent* diskEvent);

    CDiskEvent* First = nullptr;
    CDiskEvent* Last = nullptr; // appending does not walk the list
    CString RecordFile;
    CDescFile Output; // the recording file while one is set
};

// The recorder the event queues consult: the application's own (the class
// registry's), unless a test installed another.
CEventRecorder& GetEventRecorder();
// Null puts the application's recorder back. The recorder must outlive its use.
void InstallEventRecorder(CEventRecorder* recorder);
