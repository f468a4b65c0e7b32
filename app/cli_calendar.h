#pragma once

#include <string>

// tobrin-cli's "calendar" command: the meeting request, reply, cancellation
// or appointment a stream carries, as an iCalendar object on standard output.

extern const char* const CalendarUsageText;
extern const char* const CalendarHelpText;

bool IsCalendarCommand(const std::string& command);

// Runs "calendar" with the whole argument vector; answers the exit status:
// 0 success, 1 a file or stream failure or not a calendar item, 2 usage.
int RunCalendarCommand(int argc, char** argv);
