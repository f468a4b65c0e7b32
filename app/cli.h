#pragma once

// tobrin-cli: lists and extracts the attachments of a TNEF stream from a
// shell. Answers the process exit status: 0 success, 1 a file or stream
// failure, 2 a usage error.
int RunCli(int argc, char** argv);
