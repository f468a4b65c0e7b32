#pragma once

#include "app/cli_options.h"
#include "mail/mail_input.h"

#include <cstddef>

// What tobrin-cli's commands read: a TNEF stream itself, or the TNEF parts
// of an Internet message or an mbox. A message with one TNEF part is
// answered exactly as that stream would be; several parts (or an mbox)
// are handed to the command's form for several, one part at a time.

// The TNEF parts of a message or mbox, each in turn as the options of a
// stream of its own.
class CliParts {
public:
    CliParts(MailInput& input, const TnefPartFile& first);
    ~CliParts();
    CliParts(const CliParts&) = delete;
    CliParts& operator=(const CliParts&) = delete;

    // The next part: `part` becomes `options` reading the part's stream,
    // with its label; false at the end. A part that cannot be decoded is
    // reported and ends the walk.
    bool Next(const CliOptions& options, CliOptions& part);
    // Whether a part could not be decoded.
    bool Failed() const { return failed; }
    // How many parts follow the one handed out last, found without decoding.
    std::size_t CountRest();

private:
    void CloseCurrent();

    MailInput& input;
    TnefPartFile pending; // decoded, not handed out yet
    bool hasPending = true;
    std::FILE* current = nullptr;
    bool failed = false;
};

using CliRun = int (*)(const CliOptions& options);
using CliPartsRun = int (*)(const CliOptions& options, CliParts& parts);

// Opens the input `options` name and runs the command on it: `run` on a
// stream (a TNEF stream, a message's only TNEF part), `runParts` on several
// parts or an mbox's. A message without a TNEF part is reported ("FILE: no
// TNEF part in this message"). Answers the exit status.
int RunOnInput(const CliOptions& options, CliRun run, CliPartsRun runParts);
