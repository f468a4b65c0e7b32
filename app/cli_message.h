#pragma once

#include <string>

// tobrin-cli's message commands: "show" prints the message's summary,
// "body" writes one of its bodies to standard output.

extern const char* const MessageUsageText;
extern const char* const MessageHelpText;

bool IsMessageCommand(const std::string& command);

// Runs "show" or "body" with the whole argument vector; answers the exit
// status: 0 success, 1 a file, stream or missing-body failure, 2 usage.
int RunMessageCommand(int argc, char** argv);
