#pragma once

#include "app/cli_options.h"
#include "tnef/calendar.h"
#include "tnef/tnef_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// tobrin-cli's "calendar" command: the meeting request, reply, cancellation
// or appointment a stream carries, as an iCalendar object on standard output.

// Runs "calendar"; answers the exit status: 0 success, 1 a file or stream
// failure or not a calendar item.
int RunCalendar(const CliOptions& options);

// The calendar file "list" and "extract" add beside the attachments: made
// from the message-level attributes the reader hands over as it streams.
// Of them it holds only what a calendar item is read from, only while the
// message may be one, and a body only once it is known to be one.
class GeneratedCalendar : public CalendarItemReader {
public:
    GeneratedCalendar()
        : CalendarItemReader(CalendarBodies::OnceKnown)
    {
    }
    // After a stream of `streamSize` bytes is read: the iCalendar object when
    // the message is a calendar item and the object stays within the size
    // such a stream may give; `warnings` says what it had to leave out.
    std::optional<std::string> Make(uint64_t streamSize, std::vector<std::string>& warnings) const;
    // The same object's size, counted as it is written and never held.
    std::optional<uint64_t> Size(uint64_t streamSize, std::vector<std::string>& warnings) const;
};
