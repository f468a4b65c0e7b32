#pragma once

#include "app/cli_options.h"

#include <cstdint>
#include <string>
#include <vector>

// tobrin-cli's message commands: "show" prints the message's summary,
// "body" writes one of its bodies to standard output.

class TnefReader;
class TnefAttachmentList;

// Reads the stream of the file or (for "-") standard input once through
// `reader`; answers the reader's code, or -1 when the file cannot be
// opened or read (the reason is printed).
int ReadStreamFile(const std::string& path, TnefReader& reader, TnefAttachmentList& list);

// Run "show" and "body"; answer the exit status: 0 success, 1 a file,
// stream or missing-body failure.
int RunShow(const CliOptions& options);
int RunBody(const CliOptions& options);
