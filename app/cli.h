#pragma once

#include "app/cli_options.h"

class CliParts;

// tobrin-cli's attachment commands: "list" prints the attachments of a
// stream, "extract" writes them to files. Each answers the exit status.
int RunList(const CliOptions& options);
int RunExtract(const CliOptions& options);

// The same over several TNEF parts: "list" names each attachment after its
// part's label ("3/winmail.dat/report.pdf"; JSON: one object per part with
// its "attachments"); "extract" saves each part's files into a folder of
// its own, within its message's folder for an mbox ("3/winmail/").
int RunListParts(const CliOptions& options, CliParts& parts);
int RunExtractParts(const CliOptions& options, CliParts& parts);
