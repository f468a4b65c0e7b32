#pragma once

#include <cstdint>
#include <string>
#include <vector>

// tobrin-cli's message commands: "show" prints the message's summary,
// "body" writes one of its bodies to standard output.

extern const char* const MessageUsageText;
extern const char* const MessageHelpText;

class TnefReader;
class TnefAttachmentList;

// Reads the stream of the file or (for "-") standard input once through
// `reader`; answers the reader's code, or -1 when the file cannot be
// opened or read (the reason is printed).
int ReadStreamFile(const std::string& path, TnefReader& reader, TnefAttachmentList& list);

bool IsMessageCommand(const std::string& command);

// Runs "show" or "body" with the whole argument vector; answers the exit
// status: 0 success, 1 a file, stream or missing-body failure, 2 usage.
int RunMessageCommand(int argc, char** argv);
