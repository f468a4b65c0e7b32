#pragma once

#include "app/cli_input.h"
#include "app/cli_options.h"

#include <span>
#include <string>

// tobrin-cli as a table of commands: each names itself, the options and
// operands it takes and the function that runs it. One scanner reads the
// arguments of every command, and the usage and help texts are made from
// the table.

// One option of a command, as written on the command line.
struct CliOption {
    const char* name; // "-r", "-C", "--json": the spelling the usage shows
    const char* otherName; // "--recursive", or null
    const char* valueName; // "DIR" for an option followed by a value, or null
    // In the usage, shown in the brackets of the option before it, as one of
    // several alternatives: "[--text | --html]".
    bool alternative;
    // Sets the option; `value` is the argument after it when it takes one
    // (null when there is none). Answers a usage error, or "".
    std::string (*set)(CliOptions& options, const char* value);
};

// The arguments a command takes besides its options.
enum class CliOperands {
    File, // FILE
    FileAndNames, // FILE [NAME...]
    OptionalFile, // [FILE]: standard input without one
};

// Commands that share a section of the help.
struct CliCommandGroup {
    const char* help;
    // A usage error of one of them shows the usage of every command, or only
    // of the group's.
    bool showsAllUsage;
};

struct CliCommand {
    const char* name;
    std::span<const CliOption> options;
    CliOperands operands;
    const CliCommandGroup* group;
    // On one stream: a TNEF stream given itself, or a message's only TNEF part.
    int (*run)(const CliOptions& options);
    // On several TNEF parts of a message, or those of an mbox.
    int (*runParts)(const CliOptions& options, CliParts& parts);
};

// Every command, in the order the usage and the help show them.
std::span<const CliCommand> CliCommands();

// Runs tobrin-cli: the command that `argv[1]` names, or --help and
// --version. Answers the process exit status.
int RunCli(int argc, char** argv);
