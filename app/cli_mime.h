#pragma once

#include "app/cli_options.h"

// tobrin-cli's "mime" command: an Internet message on standard output with
// every TNEF part replaced by what it holds.

// Runs "mime"; answers the exit status: 0 the message written (converted,
// or without TNEF as it came), 1 a damaged TNEF part (the message written
// unchanged), a file that cannot be read or a failed write.
int RunMime(const CliOptions& options);
