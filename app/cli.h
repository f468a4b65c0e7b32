#pragma once

#include "app/cli_options.h"

// tobrin-cli's attachment commands: "list" prints the attachments of a
// stream, "extract" writes them to files. Each answers the exit status.
int RunList(const CliOptions& options);
int RunExtract(const CliOptions& options);
