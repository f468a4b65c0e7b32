#pragma once

#include "app/cli_options.h"

#include <cstdint>
#include <string>
#include <vector>

// tobrin-cli's message commands: "show" prints the message's summary,
// "body" writes one of its bodies to standard output.

class TnefReader;
class TnefAttachmentList;

// Reads the command's stream once through `reader`; answers the reader's
// code, or -1 when it cannot be read (the reason is printed).
int ReadStreamFile(const CliOptions& options, TnefReader& reader, TnefAttachmentList& list);

// Run "show" and "body"; answer the exit status: 0 success, 1 a file,
// stream or missing-body failure.
int RunShow(const CliOptions& options);
int RunBody(const CliOptions& options);

class CliParts;

// The same over several TNEF parts: "show" gives each part's summary after
// a "Part: LABEL" line (JSON: an array of the summaries, each with its
// "part"); "body" writes the first part's body, with a warning that there
// are more.
int RunShowParts(const CliOptions& options, CliParts& parts);
int RunBodyParts(const CliOptions& options, CliParts& parts);
