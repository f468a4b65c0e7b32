#pragma once

class CEvent;

// What the event queues ask about recording. Recording is active only while
// a recording file is set, which nothing in this program does, so the
// recorder in place is an inactive one unless another is installed.
class CEventRecorder {
public:
    virtual ~CEventRecorder() = default;
    virtual bool IsRecording() const = 0;
    // Called after the event has been queued; a false answer leaves it queued.
    virtual bool Record(const char* screenTitle, const CEvent& event) = 0;
};

CEventRecorder& GetEventRecorder();
// Null puts the inactive recorder back. The recorder must outlive its use.
void InstallEventRecorder(CEventRecorder* recorder);
