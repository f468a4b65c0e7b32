#pragma once

#include <cstdint>
#include <string>
#include <vector>

// tobrin-cli's message commands: "show" prints the message's summary,
// "body" writes one of its bodies to standard output.

extern const char* const MessageUsageText;
extern const char* const MessageHelpText;

// The whole stream in memory, from the file or (for "-") standard input;
// false, with the reason printed, when it cannot be read.
bool ReadWholeStream(const std::string& path, std::vector<uint8_t>& bytes);

bool IsMessageCommand(const std::string& command);

// Runs "show" or "body" with the whole argument vector; answers the exit
// status: 0 success, 1 a file, stream or missing-body failure, 2 usage.
int RunMessageCommand(int argc, char** argv);
