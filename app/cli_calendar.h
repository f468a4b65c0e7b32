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

class CliParts;

// The same over several TNEF parts: the object of each part that holds a
// calendar item, in turn (an iCalendar stream of several objects, as RFC
// 5545 allows); "not a calendar item" when none does.
int RunCalendarParts(const CliOptions& options, CliParts& parts);

// Writes one part's object; `isItem` false, nothing said, when the part
// holds no such item. Answers the exit status.
using ItemWriter = int (*)(const CliOptions& options, bool& isItem);
// Writes each part's object in turn; `notAnItem` is said when no part holds
// one. Answers the exit status.
int RunItemParts(const CliOptions& options, CliParts& parts, ItemWriter write, const char* notAnItem);

// Reads the stream of options.file for its message alone, handing the
// message-level attributes to `consumer`; answers the reader's code, or -1
// when the file or its header cannot be read (which is reported).
// `streamSize` is then what the stream took.
int ReadMessageItem(const CliOptions& options, TnefMessageConsumer& consumer, uint64_t& streamSize);
// Writes an object made from the stream read with code `result` to
// standard output, with what was left out of it; an object past its limit
// is not written. Answers the exit status.
int WriteItemObject(const CliOptions& options, const ICalendarObject& object,
    const std::vector<std::string>& warnings, const char* fileName, uint64_t streamSize, int result);
