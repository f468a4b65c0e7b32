#include "app/cli.h"
#include "app/cli_calendar.h"
#include "app/cli_message.h"
#include "app/cli_text.h"

#include "tnef/attachment_files.h"
#include "tnef/calendar.h"
#include "tnef/embedded_stream.h"
#include "tnef/message.h"
#include "tnef/staged_files.h"
#include "tnef/tnef_reader.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const char* Program = "tobrin-cli";

const char* UsageText
    = "Usage: tobrin-cli list [-r] [--json] [--strict] [--no-calendar] FILE\n"
      "       tobrin-cli extract [-r] [-C DIR] [--partial] [--strict] [--no-calendar] FILE [NAME...]\n";
const char* VersionUsageText = "       tobrin-cli --help | --version\n";

const char* HelpText
    = "List and extract the attachments of a TNEF stream (winmail.dat).\n"
      "\n"
      "  list FILE          one line per attachment: size, a tab, the name (control\n"
      "                     characters and backslashes written as \\t, \\n, \\r, \\\\, \\xHH,\n"
      "                     C1 and bidirectional controls as \\u{202e})\n"
      "  list --json FILE   the same as a JSON array of {\"name\", \"size\", \"checksum\"}\n"
      "  extract FILE       write every attachment (or the NAMEs given) under its\n"
      "                     own name; a name used twice in one run is numbered\n"
      "                     \"a (2).txt\"; existing files are replaced\n"
      "    -C DIR           write into DIR instead of the current directory\n"
      "    --partial        from a damaged stream, still write the attachments read whole\n"
      "  --strict           an attachment whose checksum does not match counts as damage\n"
      "  -r, --recursive    also the attachments of attachments that are messages:\n"
      "                     listed as MESSAGE/NAME, extracted into a folder MESSAGE\n"
      "                     (the message's name without its extension)\n"
      "  --no-calendar      leave out the invite.ics made for a meeting request or\n"
      "                     appointment (\"generated\": true in list --json)\n"
      "\n"
      "FILE - reads the stream from standard input.\n"
      "Exit status: 0 success, 1 the stream could not be read or a write failed,\n"
      "2 usage error.\n";

struct Options {
    std::string command;
    bool json = false;
    bool partial = false;
    bool strict = false;
    bool recursive = false;
    bool calendar = true; // the calendar file beside the attachments
    bool hasDirectory = false;
    std::string directory;
    std::string file;
    std::vector<std::string> names;
};

int UsageError(const char* message)
{
    std::fprintf(stderr, "%s: %s\n%s%s%s%s", Program, message, UsageText, MessageUsageText, CalendarUsageText,
        VersionUsageText);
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
        } else if (!endOfOptions && arg == "--strict") {
            options.strict = true;
        } else if (!endOfOptions && (arg == "-r" || arg == "--recursive")) {
            options.recursive = true;
        } else if (!endOfOptions && arg == "--no-calendar") {
            options.calendar = false;
        } else if (!endOfOptions && arg == "--partial" && options.command == "extract") {
            options.partial = true;
        } else if (!endOfOptions && arg == "-C" && options.command == "extract") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "-C needs a directory";
                return false;
            }
            options.directory = argv[++i];
            options.hasDirectory = true;
        } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + Escaped(arg);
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

std::string DisplayName(const Options& options)
{
    return options.file == "-" ? "standard input" : options.file;
}

// Says that a stream is followed by bytes that are not TNEF: ignored, or
// with --strict damage. Answers the stream's code as it then counts.
int ReportTail(const std::string& about, uint64_t tail, bool strict)
{
    const std::string what = std::to_string(tail) + " bytes after the end of the stream are not TNEF";
    Report(about, strict ? what : what + ": ignored");
    return strict ? TnefBadLevel : TnefOk;
}

// Reads the stream; answers the reader's code, or -1 when the file cannot
// be opened (the reason is printed). A tail after the stream is reported
// and, with --strict, counts as damage.
int ReadStream(const Options& options, TnefAttachmentList& list, TnefReader& reader)
{
    std::FILE* file = options.file == "-" ? stdin : std::fopen(options.file.c_str(), "rb");
    if (!file) {
        Report(DisplayName(options), std::strerror(errno));
        return -1;
    }
    int result = reader.Read(file, list);
    if (file != stdin)
        std::fclose(file);
    if (result != TnefOk)
        Report(DisplayName(options),
            reader.ReadError() ? std::strerror(reader.ReadError()) : TnefResultText(result));
    else if (reader.TrailingBytes())
        result = ReportTail(DisplayName(options), reader.TrailingBytes(), options.strict);
    return result;
}

void WarnChecksumMismatch(const TnefAttachment& attachment)
{
    Report(attachment.Name(), "checksum mismatch: the data may be damaged");
}

// Reports what an embedded message's attachments need said, down to the
// deepest: checksum mismatches, damage, messages too deep to read. `path`
// is the message's own, as listed. Answers whether a stream was damaged
// (or, with `strict`, had a mismatch).
bool ReportEmbedded(const std::string& path, const EmbeddedStream& stream, bool strict)
{
    bool damaged = stream.result != TnefOk;
    for (const EmbeddedEntry& entry : stream.entries) {
        const std::string entryPath = path + "/" + entry.name;
        if (!entry.checksumOk) {
            Report(entryPath, "checksum mismatch: the data may be damaged");
            damaged = damaged || strict;
        }
        if (entry.cut)
            Report(entryPath,
                "messages nested deeper than " + std::to_string(MaxEmbeddedDepth) + " levels are not read");
        if (entry.message && ReportEmbedded(entryPath, *entry.message, strict))
            damaged = true;
    }
    if (stream.result != TnefOk)
        Report(path, std::string("embedded message: ") + TnefResultText(stream.result));
    else if (stream.trailingBytes && ReportTail(path, stream.trailingBytes, strict) != TnefOk)
        damaged = true;
    return damaged;
}

std::string JsonFields(const std::string& name, uint32_t size, bool checksumOk)
{
    return "{\"name\": " + JsonString(name) + ", \"size\": " + std::to_string(size)
        + ", \"checksum\": " + (checksumOk ? "\"ok\"" : "\"mismatch\"");
}

// The lines of an embedded message's attachments, each name after its
// message's `path` and "/"; as JSON, an "attachments" array of the same
// objects, indented to `level`.
void ListEmbedded(
    Output& out, const std::string& path, const EmbeddedStream& stream, bool json, unsigned level)
{
    const std::string indent(2 * level, ' ');
    if (json)
        out.Write(", \"attachments\": [");
    bool first = true;
    for (const EmbeddedEntry& entry : stream.entries) {
        const std::string entryPath = path + "/" + entry.name;
        if (json) {
            out.Write((first ? "\n" : ",\n") + indent + "  "
                + JsonFields(entry.name, entry.size, entry.checksumOk));
        } else {
            out.Write(std::to_string(entry.size) + "\t" + Escaped(entryPath) + "\n");
        }
        if (entry.message)
            ListEmbedded(out, entryPath, *entry.message, json, level + 1);
        if (json)
            out.Write("}");
        first = false;
    }
    if (json)
        out.Write(stream.entries.empty() ? "]" : "\n" + indent + "]");
}

// Hands the reader's message-level attributes to the calendar file, unless
// --no-calendar leaves it out.
void CollectCalendar(const Options& options, TnefReader& reader, GeneratedCalendar& calendar)
{
    if (options.calendar)
        reader.SetMessageConsumer(&calendar);
}

// The stream's size in bytes, which bounds the calendar file's: a regular
// file's own; for a pipe, what the reader took from it.
uint64_t StreamSize(const Options& options, const TnefReader& reader)
{
    struct stat status;
    int known = options.file == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(options.file.c_str(), &status);
    if (known == 0 && S_ISREG(status.st_mode))
        return uint64_t(status.st_size);
    return reader.StreamBytes();
}

// Reports what the calendar file left out, and, when it is made, a
// mismatch in the attributes it is made from.
void ReportCalendar(const Options& options, const GeneratedCalendar& calendar,
    const std::vector<std::string>& warnings, bool made)
{
    for (const std::string& warning : warnings)
        Report(DisplayName(options), "warning: " + warning);
    if (made && !calendar.ChecksumOk())
        Report(CalendarFileName, "checksum mismatch: the message it is made from may be damaged");
}

std::optional<std::string> CalendarText(
    const Options& options, const GeneratedCalendar& calendar, uint64_t streamSize)
{
    std::vector<std::string> warnings;
    std::optional<std::string> text = calendar.Make(streamSize, warnings);
    ReportCalendar(options, calendar, warnings, text.has_value());
    return text;
}

// "list" only counts the calendar file's bytes; it never holds them.
std::optional<uint64_t> CalendarSize(
    const Options& options, const GeneratedCalendar& calendar, uint64_t streamSize)
{
    std::vector<std::string> warnings;
    std::optional<uint64_t> size = calendar.Size(streamSize, warnings);
    ReportCalendar(options, calendar, warnings, size.has_value());
    return size;
}

int List(const Options& options)
{
    TnefAttachmentList list;
    TnefReader reader;
    reader.SetDataKept(false);
    // With -r, each message among the attachments is read as soon as its
    // bytes are complete, then let go; one is held at a time.
    std::vector<std::unique_ptr<EmbeddedStream>> embedded;
    if (options.recursive) {
        reader.SetMessagesKept(true);
        reader.SetCompletionHook([&](TnefAttachment& a) {
            bool isMessage = a.IsComplete() && IsEmbeddedMessage(a);
            embedded.push_back(isMessage ? ReadEmbeddedStream(a, 1, nullptr) : nullptr);
            a.ReleaseData();
        });
    }
    GeneratedCalendar calendar;
    CollectCalendar(options, reader, calendar);
    int result = ReadStream(options, list, reader);
    if (result < 0)
        return ExitFailure;
    Output out;
    bool mismatch = false;
    bool embeddedDamage = false;
    if (options.json)
        out.Write("[");
    std::size_t index = 0;
    for (TnefAttachment* a = list.First(); a; a = list.Next(a), ++index) {
        const bool ok = a->ChecksumOk();
        const EmbeddedStream* message = index < embedded.size() ? embedded[index].get() : nullptr;
        if (options.json) {
            out.Write(a == list.First() ? "\n  " : ",\n  ");
            out.Write(JsonFields(a->Name(), a->Size(), ok));
            if (message)
                ListEmbedded(out, a->Name(), *message, true, 1);
            out.Write("}");
        } else {
            out.Write(std::to_string(a->Size()) + "\t" + Escaped(a->Name()) + "\n");
            if (message)
                ListEmbedded(out, a->Name(), *message, false, 1);
        }
        if (!ok) {
            WarnChecksumMismatch(*a);
            mismatch = true;
        }
        if (message && ReportEmbedded(a->Name(), *message, options.strict))
            embeddedDamage = true;
    }
    bool generated = false;
    if (std::optional<uint64_t> bytes = CalendarSize(options, calendar, StreamSize(options, reader))) {
        generated = true;
        const std::string size = std::to_string(*bytes);
        if (options.json) {
            out.Write(list.Count() ? ",\n  " : "\n  ");
            out.Write("{\"name\": " + JsonString(CalendarFileName) + ", \"size\": " + size
                + ", \"checksum\": " + (calendar.ChecksumOk() ? "\"ok\"" : "\"mismatch\"")
                + ", \"generated\": true}");
        } else {
            out.Write(size + "\t" + CalendarFileName + "\n");
        }
        mismatch = mismatch || !calendar.ChecksumOk();
    }
    if (options.json)
        out.Write(list.Count() || generated ? "\n]\n" : "]\n");
    if (!out.Finish())
        return ExitFailure;
    bool damaged = result != TnefOk || (options.strict && mismatch) || embeddedDamage;
    return damaged ? ExitFailure : ExitOk;
}

// The folder of an embedded message whose name gives none.
const char* const UnnamedFolder = "message";

bool NameMatches(const std::string& wanted, const TnefAttachment& attachment)
{
    return wanted == attachment.Name() || wanted == SaveNameOf(attachment.Name());
}

bool IsRequested(const Options& options, const TnefAttachment& attachment)
{
    if (options.names.empty())
        return true;
    for (const std::string& name : options.names) {
        if (NameMatches(name, attachment))
            return true;
    }
    return false;
}

bool IsCalendarRequested(const Options& options)
{
    if (options.names.empty())
        return true;
    for (const std::string& name : options.names) {
        if (name == CalendarFileName)
            return true;
    }
    return false;
}

// Reports each NAME that matches no attachment (nor the calendar file, when
// one is made); answers whether all matched.
bool AllNamesFound(const Options& options, const TnefAttachmentList& list, bool hasCalendar)
{
    bool allFound = true;
    for (const std::string& name : options.names) {
        bool found = hasCalendar && name == CalendarFileName;
        for (TnefAttachment* a = list.First(); a && !found; a = list.Next(a))
            found = NameMatches(name, *a);
        if (!found) {
            Report(DisplayName(options), "no attachment named " + Escaped(name));
            allFound = false;
        }
    }
    return allFound;
}

int OpenDirectory(const Options& options)
{
    if (!options.hasDirectory)
        return AT_FDCWD;
    int directory = ::open(options.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        Report(options.directory, std::strerror(errno));
    return directory;
}

// What became of one attachment while the stream was read.
struct ReadAttachment {
    TnefAttachment* attachment;
    long staged; // index in the staged files, or -1
    int error; // why staging failed, or 0
    std::unique_ptr<EmbeddedStream> embedded; // with -r, when it is a message
};

// The extraction of one run: what each attachment needs, and the files
// staged for them until the stream has been read.
class Extraction {
public:
    Extraction(const Options& runOptions, int directory)
        : options(runOptions)
        , staged(directory)
    {
        prefix = options.hasDirectory ? options.directory : "";
        if (!prefix.empty() && prefix.back() != '/')
            prefix += '/';
    }

    // Called as each attachment's bytes are complete: writes those that may
    // be saved to staged files, then lets go of the bytes.
    void Take(TnefAttachment& attachment)
    {
        ReadAttachment read { &attachment, -1, 0, nullptr };
        if (!attachment.ChecksumOk())
            mismatch = true;
        // A name not final yet may still turn out to be asked for.
        bool mayBeWanted = !attachment.HasFinalName() || IsRequested(options, attachment);
        bool mayBeSaved = attachment.IsComplete() && (attachment.ChecksumOk() || !options.strict);
        if (mayBeWanted && mayBeSaved && !(Doomed() && !options.partial)) {
            read.staged = staged.Stage(attachment.Bytes());
            read.error = read.staged < 0 ? errno : 0;
        }
        if (options.recursive && mayBeWanted && mayBeSaved && IsEmbeddedMessage(attachment))
            read.embedded = ReadEmbeddedStream(attachment, 1,
                [this](TnefAttachment& inner, EmbeddedEntry& entry) { return TakeEmbedded(inner, entry); });
        attachment.ReleaseData();
        attachments.push_back(std::move(read));
    }

    // Once the stream is read: names the staged files, or discards them all
    // when the stream is damaged and --partial was not given. The calendar
    // file, when there is one, comes after the attachments and is numbered
    // as they are.
    bool Finish(int result, const std::optional<std::string>& calendar, bool calendarChecksumOk)
    {
        streamResult = result;
        if (calendar && !calendarChecksumOk)
            mismatch = true;
        // Warned once the names are final.
        for (const ReadAttachment& read : attachments) {
            if (!read.attachment->ChecksumOk())
                WarnChecksumMismatch(*read.attachment);
            if (read.embedded && ReportEmbedded(read.attachment->Name(), *read.embedded, options.strict))
                embeddedDamage = true;
        }
        if (Doomed() && !options.partial) {
            staged.DiscardAll();
            return false;
        }
        ReadCalendar generated;
        if (calendar && IsCalendarRequested(options)) {
            generated.wanted = true;
            generated.checksumOk = calendarChecksumOk;
            if (calendarChecksumOk || !options.strict) {
                generated.staged = staged.Stage(
                    reinterpret_cast<const uint8_t*>(calendar->data()), uint32_t(calendar->size()));
                generated.error = generated.staged < 0 ? errno : 0;
            }
        }
        RunFileNames names;
        for (const ReadAttachment& read : attachments) {
            if (read.staged >= 0)
                names.Reserve(staged.StagedName(read.staged));
            if (read.embedded)
                ReserveStagedNames(*read.embedded, names);
        }
        if (generated.staged >= 0)
            names.Reserve(staged.StagedName(generated.staged));
        bool ok = !Doomed() && !embeddedDamage;
        for (const ReadAttachment& read : attachments) {
            if (!IsRequested(options, *read.attachment)) {
                if (read.staged >= 0)
                    staged.Discard(read.staged);
                if (read.embedded)
                    DiscardEmbedded(*read.embedded);
                continue;
            }
            if (!Save(read, names))
                ok = false;
            if (read.embedded
                && !SaveEmbedded(read.attachment->Name(), *read.embedded, staged.Directory(), prefix, names))
                ok = false;
        }
        if (generated.wanted && !SaveCalendar(generated, names))
            ok = false;
        return out.Finish() && ok;
    }

private:
    // What became of the calendar file.
    struct ReadCalendar {
        bool wanted = false;
        bool checksumOk = true;
        long staged = -1;
        int error = 0;
    };

    bool Doomed() const { return streamResult != TnefOk || (options.strict && mismatch); }

    // Stages an attachment of an embedded message as Take does; answers
    // whether a message among them is read in turn (only one that may be saved).
    bool TakeEmbedded(TnefAttachment& attachment, EmbeddedEntry& entry)
    {
        bool mayBeSaved = attachment.IsComplete() && (entry.checksumOk || !options.strict);
        if (mayBeSaved && !(Doomed() && !options.partial)) {
            entry.staged = staged.Stage(attachment.Bytes());
            entry.error = entry.staged < 0 ? errno : 0;
        }
        return mayBeSaved;
    }

    void ReserveStagedNames(const EmbeddedStream& stream, RunFileNames& names)
    {
        for (const EmbeddedEntry& entry : stream.entries) {
            if (entry.staged >= 0)
                names.Reserve(staged.StagedName(entry.staged));
            if (entry.message)
                ReserveStagedNames(*entry.message, names);
        }
    }

    void DiscardEmbedded(const EmbeddedStream& stream)
    {
        for (const EmbeddedEntry& entry : stream.entries) {
            if (entry.staged >= 0)
                staged.Discard(entry.staged);
            if (entry.message)
                DiscardEmbedded(*entry.message);
        }
    }

    // Whether the stream counts as damaged: not read cleanly, or with
    // --strict holding a mismatch.
    bool StreamDoomed(const EmbeddedStream& stream) const
    {
        if (stream.result != TnefOk || (options.strict && stream.trailingBytes))
            return true;
        for (const EmbeddedEntry& entry : stream.entries) {
            if (options.strict && !entry.checksumOk)
                return true;
        }
        return false;
    }

    // Saves the attachments of the message `path` into a folder of
    // `directory` named after the message, numbered among `names` (the
    // names of that directory in this run), and the messages among them in
    // folders of their own. `shown` is how the directory is printed.
    bool SaveEmbedded(const std::string& path, const EmbeddedStream& stream, int directory,
        const std::string& shown, RunFileNames& names)
    {
        // A damaged embedded message gives nothing unless --partial.
        if (stream.entries.empty())
            return true;
        if (StreamDoomed(stream) && !options.partial) {
            DiscardEmbedded(stream);
            return false;
        }
        std::string base = FolderNameOf(path.c_str());
        std::string folderName = names.Claim(base.empty() ? UnnamedFolder : base);
        int folder = OpenFolder(directory, folderName);
        if (folder < 0) {
            Report(shown + folderName,
                errno == ENOTDIR ? "is not a directory, not replaced" : WriteFailureText(errno));
            DiscardEmbedded(stream);
            return false;
        }
        const std::string folderShown = shown + folderName + "/";
        RunFileNames folderNames;
        bool ok = true;
        for (const EmbeddedEntry& entry : stream.entries) {
            const std::string entryPath = path + "/" + entry.name;
            if (!SaveEntry(entryPath, entry, folder, folderShown, folderNames))
                ok = false;
            if (entry.message && !SaveEmbedded(entryPath, *entry.message, folder, folderShown, folderNames))
                ok = false;
        }
        ::close(folder);
        return ok;
    }

    // Save for an attachment of an embedded message.
    bool SaveEntry(const std::string& path, const EmbeddedEntry& entry, int folder, const std::string& shown,
        RunFileNames& names)
    {
        std::string saveName = SaveNameOf(entry.name.c_str());
        if (!entry.complete) {
            Report(path, "the stream ends inside this attachment: not saved");
            return false;
        }
        if (options.strict && !entry.checksumOk) {
            Report(path, "checksum mismatch: not saved");
            return false;
        }
        if (saveName.empty()) {
            Report(path,
                "skipped an attachment of " + std::to_string(entry.size) + " bytes without a usable name");
            if (entry.staged >= 0)
                staged.Discard(entry.staged);
            return false;
        }
        if (entry.staged < 0) {
            Report(shown + saveName, WriteFailureText(entry.error));
            return false;
        }
        std::string name = names.Claim(saveName);
        if (!staged.CommitInto(entry.staged, folder, name)) {
            Report(shown + name, WriteFailureText(errno));
            return false;
        }
        out.Write(Escaped(shown + name) + "\n");
        return true;
    }

    bool SaveCalendar(const ReadCalendar& generated, RunFileNames& names)
    {
        if (options.strict && !generated.checksumOk) {
            Report(CalendarFileName, "checksum mismatch: not saved");
            return false;
        }
        if (generated.staged < 0) {
            Report(prefix + CalendarFileName, WriteFailureText(generated.error));
            return false;
        }
        std::string name = names.Claim(CalendarFileName);
        if (!staged.Commit(generated.staged, name)) {
            Report(prefix + name, WriteFailureText(errno));
            return false;
        }
        out.Write(Escaped(prefix + name) + "\n");
        return true;
    }

    bool Save(const ReadAttachment& read, RunFileNames& names)
    {
        const TnefAttachment& attachment = *read.attachment;
        std::string saveName = SaveNameOf(attachment.Name());
        if (!attachment.IsComplete()) {
            Report(attachment.Name(), "the stream ends inside this attachment: not saved");
            return false;
        }
        if (options.strict && !attachment.ChecksumOk()) {
            Report(attachment.Name(), "checksum mismatch: not saved");
            return false;
        }
        if (saveName.empty()) {
            std::fprintf(stderr, "%s: skipped an attachment of %lu bytes without a usable name\n", Program,
                static_cast<unsigned long>(attachment.Size()));
            if (read.staged >= 0)
                staged.Discard(read.staged);
            return false;
        }
        if (read.staged < 0) {
            Report(prefix + saveName, WriteFailureText(read.error));
            return false;
        }
        std::string name = names.Claim(saveName);
        if (!staged.Commit(read.staged, name)) {
            Report(prefix + name, WriteFailureText(errno));
            return false;
        }
        out.Write(Escaped(prefix + name) + "\n");
        return true;
    }

    const Options& options;
    StagedFiles staged;
    std::string prefix;
    std::vector<ReadAttachment> attachments;
    bool mismatch = false;
    bool embeddedDamage = false; // found in a message among the attachments
    int streamResult = TnefOk; // known once the stream is read
    Output out;
};

// Each attachment that may be saved is written to a staged file as soon as
// the reader has its bytes, and its memory let go; once the stream has read
// cleanly (or --partial asks for it) the staged files take their names.
int Extract(const Options& options)
{
    int directory = OpenDirectory(options);
    if (directory == -1)
        return ExitFailure;
    // A reader of the printed names going away fails the printing, not the
    // saving of the files.
    std::signal(SIGPIPE, SIG_IGN);
    bool ok;
    {
        Extraction extraction(options, directory);
        TnefReader reader;
        // Bytes in a regular file stay there until they are copied, as cp would.
        reader.SetDataLeftInFile(true);
        reader.SetCompletionHook([&](TnefAttachment& attachment) { extraction.Take(attachment); });
        GeneratedCalendar calendar;
        CollectCalendar(options, reader, calendar);
        TnefAttachmentList list;
        int result = ReadStream(options, list, reader);
        std::optional<std::string> text;
        if (result >= 0)
            text = CalendarText(options, calendar, StreamSize(options, reader));
        // Every name asked for and not found is reported, damaged stream or not.
        bool found = result < 0 || AllNamesFound(options, list, text.has_value());
        ok = result >= 0 && extraction.Finish(result, text, calendar.ChecksumOk()) && found;
    }
    if (directory != AT_FDCWD)
        ::close(directory);
    return ok ? ExitOk : ExitFailure;
}

struct Command {
    const char* name;
    int (*run)(const Options&);
};

const Command Commands[] = {
    { "list", List },
    { "extract", Extract },
};

} // namespace

int RunCli(int argc, char** argv)
{
    GuardStandardDescriptors();
    if (argc < 2)
        return UsageError("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        Output out;
        for (const char* text : { UsageText, MessageUsageText, CalendarUsageText, VersionUsageText, HelpText,
                 MessageHelpText, CalendarHelpText })
            out.Write(text);
        return out.Finish() ? ExitOk : ExitFailure;
    }
    if (command == "--version") {
        Output out;
        out.Write(std::string(Program) + " " + TOBRIN_VERSION + "\n");
        return out.Finish() ? ExitOk : ExitFailure;
    }
    if (IsMessageCommand(command))
        return RunMessageCommand(argc, argv);
    if (IsCalendarCommand(command))
        return RunCalendarCommand(argc, argv);
    for (const Command& known : Commands) {
        if (command != known.name)
            continue;
        Options options;
        std::string error;
        if (!ParseOptions(argc, argv, options, error))
            return UsageError(error.c_str());
        return known.run(options);
    }
    return UsageError(("unknown command " + Escaped(command)).c_str());
}
