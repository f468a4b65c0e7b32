#pragma once

#include "app/cli_options.h"

#include <cstdint>
#include <string>
#include <vector>

// tobrin-cli's message commands: "show" prints the message's summary,
// "body" writes one of its bodies to standard output.

// The whole stream in memory, from the file or (for "-") standard input;
// false, with the reason printed, when it cannot be read.
bool ReadWholeStream(const std::string& path, std::vector<uint8_t>& bytes);

// Run "show" and "body"; answer the exit status: 0 success, 1 a file,
// stream or missing-body failure.
int RunShow(const CliOptions& options);
int RunBody(const CliOptions& options);
