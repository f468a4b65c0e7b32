#include "app/cli_command.h"

#include "app/cli_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const HelpAndVersionUsage = "tobrin-cli --help | --version";

// The usage's indentation of every line after the first.
const char* const UsageIndent = "       ";

bool IsSpelledAs(const CliOption& option, const std::string& arg)
{
    return arg == option.name || (option.otherName && arg == option.otherName);
}

const CliOption* FindOption(const CliCommand& command, const std::string& arg)
{
    for (const CliOption& option : command.options) {
        if (IsSpelledAs(option, arg))
            return &option;
    }
    return nullptr;
}

const CliCommand* FindCommand(const std::string& name)
{
    for (const CliCommand& command : CliCommands()) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

// Reads the arguments after the command word into `options`; answers the
// usage error, or "" when they are sound. Options may come before, between
// and after the operands, up to "--"; a lone "-" is a FILE.
std::string ScanArguments(const CliCommand& command, int argc, char** argv, CliOptions& options)
{
    bool endOfOptions = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const CliOption* option = endOfOptions ? nullptr : FindOption(command, arg);
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
        } else if (option) {
            const char* value = nullptr;
            if (option->valueName && i + 1 < argc)
                value = argv[++i];
            std::string error = option->set(options, value);
            if (!error.empty())
                return error;
        } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + Escaped(arg);
        } else if (options.file.empty()) {
            options.file = arg;
        } else if (command.operands == CliOperands::FileAndNames) {
            options.names.push_back(arg);
        } else {
            return std::string(command.name) + " takes one FILE";
        }
    }
    if (options.file.empty() && command.operands == CliOperands::OptionalFile)
        options.file = "-";
    return options.file.empty() ? "no FILE given" : "";
}

// "tobrin-cli list [-r] [--json] FILE"
std::string UsageLine(const CliCommand& command)
{
    std::string line = std::string(Program) + " " + command.name;
    for (std::size_t i = 0; i < command.options.size(); ++i) {
        const CliOption& option = command.options[i];
        line += option.alternative && i > 0 ? " | " : " [";
        line += option.name;
        if (option.valueName)
            line += std::string(" ") + option.valueName;
        const bool lastInBrackets = i + 1 == command.options.size() || !command.options[i + 1].alternative;
        if (lastInBrackets)
            line += "]";
    }
    switch (command.operands) {
    case CliOperands::FileAndNames:
        return line + " FILE [NAME...]";
    case CliOperands::OptionalFile:
        return line + " [FILE]";
    case CliOperands::File:
        break;
    }
    return line + " FILE";
}

// Every command's usage line, then --help's and --version's.
std::string FullUsage()
{
    std::string usage;
    for (const CliCommand& command : CliCommands())
        usage += (usage.empty() ? "Usage: " : UsageIndent) + UsageLine(command) + "\n";
    return usage + UsageIndent + HelpAndVersionUsage + "\n";
}

// The usage lines of the commands of `group` alone.
std::string GroupUsage(const CliCommandGroup& group)
{
    std::string usage = "Usage:\n";
    for (const CliCommand& command : CliCommands()) {
        if (command.group == &group)
            usage += UsageIndent + UsageLine(command) + "\n";
    }
    return usage;
}

// Whether `command` is the first of its group in the table.
bool OpensItsGroup(const CliCommand& command)
{
    for (const CliCommand& before : CliCommands()) {
        if (before.group == command.group)
            return &before == &command;
    }
    return false;
}

// The usage, then each group's section of the help in the table's order.
std::string HelpText()
{
    std::string help = FullUsage();
    for (const CliCommand& command : CliCommands()) {
        if (OpensItsGroup(command))
            help += command.group->help;
    }
    return help;
}

// `command` is the one whose arguments were wrong, or null.
int UsageError(const CliCommand* command, const std::string& message)
{
    const bool showsAll = !command || command->group->showsAllUsage;
    const std::string usage = showsAll ? FullUsage() : GroupUsage(*command->group);
    std::fprintf(stderr, "%s: %s\n%s", Program, message.c_str(), usage.c_str());
    return ExitUsage;
}

int Print(const std::string& text)
{
    Output out;
    out.Write(text);
    return out.Finish() ? ExitOk : ExitFailure;
}

// A closed standard descriptor would be taken by the next file opened, and
// the program would then read or print into that file. Each one closed is
// taken by /dev/null opened the other way round, so using it fails with
// "Bad file descriptor", as it would have.
void GuardStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    }
}

} // namespace

int RunCli(int argc, char** argv)
{
    GuardStandardDescriptors();
    if (argc < 2)
        return UsageError(nullptr, "no command given");
    const std::string word = argv[1];
    if (word == "--help" || word == "-h")
        return Print(HelpText());
    if (word == "--version")
        return Print(std::string(Program) + " " + TOBRIN_VERSION + "\n");
    const CliCommand* command = FindCommand(word);
    if (!command)
        return UsageError(nullptr, "unknown command " + Escaped(word));
    CliOptions options;
    std::string error = ScanArguments(*command, argc, argv, options);
    if (!error.empty())
        return UsageError(command, error);
    // A command without a run over TNEF parts reads the message itself.
    if (!command->runParts)
        return command->run(options);
    return RunOnInput(options, command->run, command->runParts);
}
