#include "app/cli.h"
#include "app/cli_message.h"

#include "tnef/attachment_files.h"
#include "tnef/tnef_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const char* Program = "tobrin-cli";

const char* UsageText = "Usage: tobrin-cli list [--json] FILE\n"
                        "       tobrin-cli extract [-C DIR] [--partial] FILE [NAME...]\n"
                        "       tobrin-cli --help | --version\n";

const char* HelpText
    = "List and extract the attachments of a TNEF stream (winmail.dat).\n"
      "\n"
      "  list FILE          one line per attachment: size, a tab, the name\n"
      "  list --json FILE   the same as a JSON array of {\"name\", \"size\"}\n"
      "  extract FILE       write every attachment (or the NAMEs given) under its\n"
      "                     own name; a name used twice in one run is numbered\n"
      "                     \"a (2).txt\"; existing files are replaced\n"
      "    -C DIR           write into DIR instead of the current directory\n"
      "    --partial        from a damaged stream, still write what was read\n"
      "\n"
      "FILE - reads the stream from standard input.\n"
      "Exit status: 0 success, 1 the stream could not be read or a write failed,\n"
      "2 usage error.\n";

struct Options {
    std::string command;
    bool json = false;
    bool partial = false;
    std::string directory;
    std::string file;
    std::vector<std::string> names;
};

int UsageError(const char* message)
{
    std::fprintf(stderr, "%s: %s\n%s%s", Program, message, UsageText, MessageUsageText);
    return ExitUsage;
}

// Parses the arguments after the command word. Answers false with a
// message for a usage error.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    options.command = argv[1];
    bool endOfOptions = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && arg == "--json" && options.command == "list") {
            options.json = true;
        } else if (!endOfOptions && arg == "--partial" && options.command == "extract") {
            options.partial = true;
        } else if (!endOfOptions && arg == "-C" && options.command == "extract") {
            if (i + 1 >= argc) {
                error = "-C needs a directory";
                return false;
            }
            options.directory = argv[++i];
        } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (options.file.empty()) {
            options.file = arg;
        } else if (options.command == "extract") {
            options.names.push_back(arg);
        } else {
            error = "list takes one FILE";
            return false;
        }
    }
    if (options.file.empty()) {
        error = "no FILE given";
        return false;
    }
    return true;
}

const char* DisplayName(const Options& options)
{
    return options.file == "-" ? "standard input" : options.file.c_str();
}

// Reads the stream; answers the reader's code, or -1 when the file cannot
// be opened (the reason is printed).
int ReadStream(const Options& options, TnefAttachmentList& list, TnefReader& reader)
{
    std::FILE* file = options.file == "-" ? stdin : std::fopen(options.file.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "%s: %s: %s\n", Program, DisplayName(options), std::strerror(errno));
        return -1;
    }
    int result = reader.Read(file, list);
    if (file != stdin)
        std::fclose(file);
    if (result != TnefOk)
        std::fprintf(stderr, "%s: %s: %s\n", Program, DisplayName(options), TnefResultText(result));
    return result;
}

void PrintJsonString(const char* text)
{
    std::putchar('"');
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        switch (*c) {
        case '"':
            std::fputs("\\\"", stdout);
            break;
        case '\\':
            std::fputs("\\\\", stdout);
            break;
        case '\n':
            std::fputs("\\n", stdout);
            break;
        case '\r':
            std::fputs("\\r", stdout);
            break;
        case '\t':
            std::fputs("\\t", stdout);
            break;
        default:
            if (*c < 0x20)
                std::printf("\\u%04x", *c);
            else
                std::putchar(*c);
        }
    }
    std::putchar('"');
}

int List(const Options& options)
{
    TnefAttachmentList list;
    TnefReader reader;
    int result = ReadStream(options, list, reader);
    if (result < 0)
        return ExitFailure;
    if (options.json) {
        std::putchar('[');
        for (TnefAttachment* a = list.First(); a; a = list.Next(a)) {
            std::fputs(a == list.First() ? "\n  {\"name\": " : ",\n  {\"name\": ", stdout);
            PrintJsonString(a->Name());
            std::printf(", \"size\": %lu}", static_cast<unsigned long>(a->Size()));
        }
        std::fputs(list.Count() ? "\n]\n" : "]\n", stdout);
    } else {
        for (TnefAttachment* a = list.First(); a; a = list.Next(a))
            std::printf("%lu\t%s\n", static_cast<unsigned long>(a->Size()), a->Name());
    }
    if (std::fflush(stdout) != 0)
        return ExitFailure;
    return result == TnefOk ? ExitOk : ExitFailure;
}

const char* WriteFailureText(int error)
{
    if (error == ELOOP)
        return "is a symbolic link, not followed";
    if (error == ENXIO)
        return "is not a regular file, not replaced";
    return std::strerror(error);
}

bool IsRequested(const Options& options, const TnefAttachment& attachment)
{
    if (options.names.empty())
        return true;
    std::string saveName = SaveNameOf(attachment.Name());
    for (const std::string& name : options.names) {
        if (name == attachment.Name() || name == saveName)
            return true;
    }
    return false;
}

// Reports each NAME that matches no attachment; answers whether all matched.
bool AllNamesFound(const Options& options, const TnefAttachmentList& list)
{
    bool allFound = true;
    for (const std::string& name : options.names) {
        bool found = false;
        for (TnefAttachment* a = list.First(); a && !found; a = list.Next(a))
            found = name == a->Name() || name == SaveNameOf(a->Name());
        if (!found) {
            std::fprintf(stderr, "%s: %s: no attachment named %s\n", Program, DisplayName(options), name.c_str());
            allFound = false;
        }
    }
    return allFound;
}

// An attachment written to a staged file while the stream is read.
struct StagedAttachment {
    TnefAttachment* attachment;
    uint32_t size;
    std::string stagedName;
    bool written;
    int error;
};

int OpenDirectory(const Options& options)
{
    if (options.directory.empty())
        return AT_FDCWD;
    int directory = ::open(options.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        std::fprintf(stderr, "%s: %s: %s\n", Program, options.directory.c_str(), std::strerror(errno));
    return directory;
}

void DiscardAll(int directory, const std::vector<StagedAttachment>& staged)
{
    for (const StagedAttachment& s : staged) {
        if (s.written)
            DiscardStagedFile(directory, s.stagedName);
    }
}

// Gives a staged attachment its name in this run; reports what went wrong.
bool CommitAttachment(int directory, const std::string& prefix, const StagedAttachment& s, RunFileNames& names)
{
    std::string saveName = SaveNameOf(s.attachment->Name());
    if (saveName.empty()) {
        std::fprintf(stderr, "%s: skipped an attachment of %lu bytes without a usable name\n", Program,
            static_cast<unsigned long>(s.size));
        if (s.written)
            DiscardStagedFile(directory, s.stagedName);
        return false;
    }
    if (!s.written) {
        std::fprintf(stderr, "%s: %s%s: %s\n", Program, prefix.c_str(), saveName.c_str(), WriteFailureText(s.error));
        return false;
    }
    std::string name = names.Claim(saveName);
    if (!CommitStagedFile(directory, s.stagedName, name)) {
        std::fprintf(stderr, "%s: %s%s: %s\n", Program, prefix.c_str(), name.c_str(), WriteFailureText(errno));
        return false;
    }
    std::printf("%s%s\n", prefix.c_str(), name.c_str());
    return true;
}

// Each attachment is written to a staged file as soon as the reader has its
// bytes, and its memory is let go; once the stream has read cleanly (or
// --partial asks for it) the staged files take their names.
int Extract(const Options& options)
{
    int directory = OpenDirectory(options);
    if (directory == -1)
        return ExitFailure;
    std::string prefix = options.directory;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';

    std::vector<StagedAttachment> staged;
    TnefReader reader;
    reader.SetCompletionHook([&](TnefAttachment& attachment) {
        StagedAttachment s{&attachment, attachment.Size(), {}, false, 0};
        s.written = WriteStagedFile(directory, attachment.Data(), attachment.Size(), s.stagedName);
        s.error = errno;
        attachment.ReleaseData();
        staged.push_back(std::move(s));
    });
    TnefAttachmentList list;
    int result = ReadStream(options, list, reader);
    bool ok = result == TnefOk && AllNamesFound(options, list);
    if (result < 0 || (result != TnefOk && !options.partial)) {
        DiscardAll(directory, staged);
        staged.clear();
        ok = false;
    }

    RunFileNames names;
    for (const StagedAttachment& s : staged) {
        if (!IsRequested(options, *s.attachment)) {
            DiscardStagedFile(directory, s.stagedName);
            continue;
        }
        if (!CommitAttachment(directory, prefix, s, names))
            ok = false;
    }
    if (directory != AT_FDCWD)
        ::close(directory);
    if (std::fflush(stdout) != 0)
        ok = false;
    return ok ? ExitOk : ExitFailure;
}

} // namespace

int RunCli(int argc, char** argv)
{
    if (argc < 2)
        return UsageError("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(UsageText, stdout);
        std::fputs(MessageUsageText, stdout);
        std::fputs(HelpText, stdout);
        std::fputs(MessageHelpText, stdout);
        return ExitOk;
    }
    if (command == "--version") {
        std::printf("%s %s\n", Program, TOBRIN_VERSION);
        return ExitOk;
    }
    if (IsMessageCommand(command))
        return RunMessageCommand(argc, argv);
    if (command != "list" && command != "extract")
        return UsageError(("unknown command " + command).c_str());

    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error))
        return UsageError(error.c_str());
    return command == "list" ? List(options) : Extract(options);
}
