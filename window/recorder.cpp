#include "window/recorder.h"

namespace {

class CInactiveRecorder final : public CEventRecorder {
public:
    bool IsRecording() const override { return false; }
    bool Record(const char*, const CEvent&) override { return false; }
};

CInactiveRecorder InactiveRecorder;
CEventRecorder* InstalledRecorder = nullptr;

} // namespace

CEventRecorder& GetEventRecorder() { return InstalledRecorder ? *InstalledRecorder : InactiveRecorder; }

void InstallEventRecorder(CEventRecorder* recorder) { InstalledRecorder = recorder; }
