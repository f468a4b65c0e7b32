#include "app/cli.h"
#include "app/cli_calendar.h"
#include "app/cli_input.h"
#include "app/cli_text.h"
#include "mail/item_forms.h"
#include "tnef/generated_files.h"

#include "tnef/attachment_files.h"
#include "tnef/calendar.h"
#include "tnef/embedded_stream.h"
#include "tnef/extraction.h"
#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Says that a stream is followed by bytes that are not TNEF: ignored, or
// with --strict damage. Answers the stream's code as it then counts.
int ReportTail(const std::string& about, uint64_t tail, bool strict)
{
    const std::string what = std::to_string(tail) + " bytes after the end of the stream are not TNEF";
    Report(about, strict ? what : what + ": ignored");
    return strict ? TnefBadLevel : TnefOk;
}

// Reads the stream; answers the reader's code. A tail after the stream is
// reported and, with --strict, counts as damage.
int ReadStream(const CliOptions& options, TnefAttachmentList& list, TnefReader& reader)
{
    int result = reader.Read(options.stream, list);
    if (result != TnefOk)
        Report(DisplayName(options),
            reader.ReadError() ? std::strerror(reader.ReadError()) : TnefResultText(result));
    else if (reader.TrailingBytes())
        result = ReportTail(DisplayName(options), reader.TrailingBytes(), options.strict);
    return result;
}

// `prefix` is the part's label and "/" for one of several TNEF parts.
void WarnChecksumMismatch(const TnefAttachment& attachment, const std::string& prefix = "")
{
    Report(prefix + attachment.Name(), "checksum mismatch: the data may be damaged");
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

// The JSON field that marks an attached item by its kind; none for a file.
std::string ItemField(bool item, TnefItemKind kind)
{
    return item ? std::string(", \"item\": \"") + ItemKindName(kind) + "\"" : std::string();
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
                + JsonFields(entry.name, entry.size, entry.checksumOk)
                + ItemField(entry.item, entry.itemKind));
        } else {
            out.Write(ListedLine(entry.size, entryPath));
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

// The files made beside the attachments, as --no-calendar and --no-contact
// leave them.
GeneratedKinds GeneratedKindsOf(const CliOptions& options)
{
    GeneratedKinds kinds;
    kinds.calendar = options.calendar;
    kinds.contact = options.contact;
    return kinds;
}

// The stream's size in bytes, which bounds the generated files': a regular
// file's own; for a pipe, what the reader took from it.
uint64_t StreamSize(const CliOptions& options, const TnefReader& reader)
{
    struct stat status;
    if (::fstat(fileno(options.stream), &status) == 0 && S_ISREG(status.st_mode))
        return uint64_t(status.st_size);
    return reader.StreamBytes();
}

// The generated files, reporting what they left out and a mismatch in the
// attributes each is made from. "list" only counts their bytes
// (SizeOnly); it never holds them.
std::vector<GeneratedFile> MakeGenerated(
    const CliOptions& options, const GeneratedFiles& generated, const TnefReader& reader, ICalendarKeep keep)
{
    std::vector<std::string> warnings;
    std::vector<GeneratedFile> files = generated.Make(StreamSize(options, reader), warnings, keep);
    for (const std::string& warning : warnings)
        Report(DisplayName(options), "warning: " + warning);
    for (const GeneratedFile& file : files) {
        if (!file.checksumOk)
            Report(file.name, "checksum mismatch: the message it is made from may be damaged");
    }
    return files;
}

// An item's form as "list" shows it: its size counted, never held.
std::optional<ItemForm> ListedForm(const TnefAttachment& attachment, std::vector<std::string>& warnings)
{
    if (!attachment.IsItem() || !attachment.IsComplete())
        return std::nullopt;
    return MakeItemForm(attachment, ICalendarKeep::SizeOnly, warnings);
}

// Lists one stream: each name after `prefix`; as JSON, an array whose
// members stand `level` steps in (0: the output's own array). Answers the
// exit status; the output is left unfinished.
int ListStream(const CliOptions& options, Output& out, const std::string& prefix, unsigned level)
{
    TnefAttachmentList list;
    TnefReader reader;
    reader.SetDataKept(false);
    // With -r, each message among the attachments is read as soon as its
    // bytes are complete, then let go; one is held at a time.
    std::vector<std::unique_ptr<EmbeddedStream>> embedded;
    // Items are listed in their forms, whose sizes are counted while the
    // items' bytes are held.
    std::vector<std::optional<ItemForm>> forms;
    std::vector<std::string> formWarnings;
    const EntryHook formOfEntry = [&](TnefAttachment& a, EmbeddedEntry& entry) {
        if (std::optional<ItemForm> form = ListedForm(a, formWarnings)) {
            entry.extension = form->extension;
            entry.size = uint32_t(std::min<uint64_t>(form->size, UINT32_MAX));
        }
        return entry.complete;
    };
    reader.SetMessagesKept(true);
    reader.SetCompletionHook([&](TnefAttachment& a) {
        forms.push_back(ListedForm(a, formWarnings));
        bool isMessage = options.recursive && a.IsComplete() && IsEmbeddedMessage(a);
        embedded.push_back(isMessage ? ReadEmbeddedStream(a, 1, formOfEntry) : nullptr);
        a.ReleaseData();
    });
    GeneratedFiles generated(GeneratedKindsOf(options));
    generated.Collect(reader);
    int result = ReadStream(options, list, reader);
    bool mismatch = false;
    bool embeddedDamage = false;
    const std::string member = "\n" + std::string(2 * (level + 1), ' ');
    if (options.json)
        out.Write("[");
    std::size_t index = 0;
    for (TnefAttachment* a = list.First(); a; a = list.Next(a), ++index) {
        const bool ok = a->ChecksumOk();
        const EmbeddedStream* message = index < embedded.size() ? embedded[index].get() : nullptr;
        const ItemForm* form = index < forms.size() && forms[index] ? &*forms[index] : nullptr;
        const std::string name = form ? NameWithExtension(a->Name(), form->extension) : a->Name();
        const uint64_t size = form ? form->size : a->Size();
        if (options.json) {
            out.Write(a == list.First() ? member : "," + member);
            out.Write(JsonFields(name, size, ok) + ItemField(a->IsItem(), a->ItemKind()));
            if (message)
                ListEmbedded(out, name, *message, true, level + 1);
            out.Write("}");
        } else {
            out.Write(ListedLine(size, prefix + name));
            if (message)
                ListEmbedded(out, prefix + name, *message, false, level + 1);
        }
        if (!ok) {
            WarnChecksumMismatch(*a, prefix);
            mismatch = true;
        }
        if (message && ReportEmbedded(prefix + name, *message, options.strict))
            embeddedDamage = true;
    }
    for (const std::string& warning : formWarnings)
        Report(DisplayName(options), "warning: " + warning);
    const std::vector<GeneratedFile> files
        = MakeGenerated(options, generated, reader, ICalendarKeep::SizeOnly);
    bool listed = list.Count() != 0;
    for (const GeneratedFile& file : files) {
        if (options.json) {
            out.Write(listed ? "," + member : member);
            out.Write(JsonFields(file.name, file.size, file.checksumOk) + ", \"generated\": true}");
        } else {
            out.Write(ListedLine(file.size, prefix + file.name));
        }
        listed = true;
        mismatch = mismatch || !file.checksumOk;
    }
    if (options.json)
        out.Write(listed ? "\n" + std::string(2 * level, ' ') + "]" : "]");
    bool damaged = result != TnefOk || (options.strict && mismatch) || embeddedDamage;
    return damaged ? ExitFailure : ExitOk;
}

} // namespace

int RunList(const CliOptions& options)
{
    Output out;
    const int status = ListStream(options, out, "", 0);
    if (options.json)
        out.Write("\n");
    return out.Finish() ? status : ExitFailure;
}

// Every part's attachments, each name after the part's label; as JSON an
// array of one object per part: {"part": LABEL, "attachments": [...]}.
int RunListParts(const CliOptions& options, CliParts& parts)
{
    Output out;
    int status = ExitOk;
    CliOptions part;
    bool first = true;
    if (options.json)
        out.Write("[");
    while (parts.Next(options, part)) {
        if (options.json)
            out.Write(std::string(first ? "\n" : ",\n") + "  {\"part\": " + JsonString(part.part)
                + ", \"attachments\": ");
        if (ListStream(part, out, options.json ? "" : part.part + "/", 1) != ExitOk)
            status = ExitFailure;
        if (options.json)
            out.Write("}");
        first = false;
    }
    if (options.json)
        out.Write(first ? "]\n" : "\n]\n");
    if (parts.Failed())
        status = ExitFailure;
    return out.Finish() ? status : ExitFailure;
}

namespace {

// Reports each NAME that matches no attachment (nor a made file); answers
// whether all matched.
bool AllNamesFound(
    const CliOptions& options, const TnefAttachmentList& list, const std::vector<MadeFile>& made)
{
    const std::vector<std::string> missing = NamesNotFound(options.names, list, made);
    for (const std::string& name : missing)
        Report(DisplayName(options), "no attachment named " + Escaped(name));
    return missing.empty();
}

// Saved paths go to standard output, failures to standard error.
class ExtractionLines : public ExtractionReport {
public:
    void Saved(const std::string& shownPath) override { out.Write(Escaped(shownPath) + "\n"); }
    void Failed(const std::string& about, const std::string& reason) override
    {
        if (about.empty())
            std::fprintf(stderr, "%s: %s\n", Program, reason.c_str());
        else
            Report(about, reason);
    }
    bool Finish() { return out.Finish(); }

private:
    Output out;
};

ExtractionOptions ExtractionOptionsOf(const CliOptions& options)
{
    ExtractionOptions extraction;
    extraction.partial = options.partial;
    extraction.strict = options.strict;
    extraction.recursive = options.recursive;
    extraction.names = options.names;
    return extraction;
}

// An attachment of the stream and, with -r, what the message it is held.
struct ReadAttachment {
    TnefAttachment* attachment;
    std::unique_ptr<EmbeddedStream> embedded;
};

// Warns of what was read, once the names are final: checksum mismatches,
// damaged embedded messages. Answers whether an embedded message was damaged.
// `prefix` is a part's label and "/", for one of several TNEF parts.
bool ReportRead(const std::vector<ReadAttachment>& read, bool strict, const std::string& prefix)
{
    bool embeddedDamage = false;
    for (const ReadAttachment& each : read) {
        if (!each.attachment->ChecksumOk())
            WarnChecksumMismatch(*each.attachment, prefix);
        if (each.embedded && ReportEmbedded(prefix + each.attachment->Name(), *each.embedded, strict))
            embeddedDamage = true;
    }
    return embeddedDamage;
}

// The made files and, for asking by name, the names the items are saved
// under in their forms.
std::vector<MadeFile> WithItemForms(std::vector<MadeFile> made, const std::vector<ReadAttachment>& read)
{
    for (const ReadAttachment& each : read) {
        if (each.attachment->IsItem())
            made.push_back(
                { NameWithExtension(each.attachment->Name(), ItemFormExtension(each.attachment->ItemKind())),
                    {}, true });
    }
    return made;
}

// Extracts the stream into the extraction's directory. The names asked for
// that it lacks are reported, or with `missing` given, left there for the
// caller. Answers whether everything asked for was saved from a sound stream.
bool ExtractStream(const CliOptions& options, Extraction& extraction, ExtractionLines& lines,
    std::vector<std::string>* missing)
{
    ExtractedItemForms forms(lines);
    extraction.SetItemForms(&forms);
    TnefReader reader;
    // Bytes in a regular file stay there, and are staged from the buffer
    // they are read and summed in, so they are read once.
    reader.SetDataLeftInFile(true);
    reader.SetDataWriter(&extraction);
    std::vector<ReadAttachment> read;
    reader.SetCompletionHook([&](TnefAttachment& attachment) {
        ExtractedMessage* inner = extraction.Take(attachment);
        read.push_back({ &attachment, inner ? ReadEmbeddedStream(attachment, 1, inner) : nullptr });
        attachment.ReleaseData();
    });
    GeneratedFiles generated(GeneratedKindsOf(options));
    generated.Collect(reader);
    TnefAttachmentList list;
    int result = ReadStream(options, list, reader);
    const std::vector<GeneratedFile> files = MakeGenerated(options, generated, reader, ICalendarKeep::Text);
    std::vector<MadeFile> made;
    for (const GeneratedFile& file : files)
        made.push_back({ file.name, GeneratedBytes(file), file.checksumOk });
    // Every name asked for and not found is reported, damaged stream or not.
    const std::vector<MadeFile> wanted = WithItemForms(made, read);
    bool found = true;
    if (missing)
        *missing = NamesNotFound(options.names, list, wanted);
    else
        found = AllNamesFound(options, list, wanted);
    const bool embeddedDamage
        = ReportRead(read, options.strict, options.part.empty() ? "" : options.part + "/");
    const bool saved = extraction.Finish(result, made);
    return saved && !embeddedDamage && found;
}

// The folder one of several TNEF parts is saved into, open, and where it
// stands; made by this run unless it was there.
struct PartFolder {
    int fd = -1;
    std::string shown; // as saved paths show it
    bool made = false;
};

// Opens the folder `name` (numbered as the run's names are) in `parent`,
// making it when it is missing; a failure is reported.
PartFolder OpenPartFolder(
    int parent, const std::string& parentShown, RunFileNames& names, const std::string& name)
{
    PartFolder folder;
    const std::string claimed = names.Claim(name);
    struct stat existing;
    folder.made = ::fstatat(parent, claimed.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0;
    folder.shown = parentShown + claimed;
    folder.fd = OpenFolder(parent, claimed);
    if (folder.fd < 0)
        Report(folder.shown, std::strerror(errno));
    return folder;
}

// A folder made for a part that was given nothing goes again.
void RemoveIfEmpty(int parent, const PartFolder& folder)
{
    if (!folder.made)
        return;
    const std::size_t slash = folder.shown.rfind('/');
    ::unlinkat(parent, folder.shown.substr(slash == std::string::npos ? 0 : slash + 1).c_str(), AT_REMOVEDIR);
}

// The folders of an mbox's messages ("3/") in the target directory, each
// holding the folders of its parts; one message's is open at a time.
class PartFolders {
public:
    PartFolders(int target, const std::string& targetShown)
        : targetFd(target)
        , shown(targetShown)
    {
    }
    ~PartFolders() { CloseMessage(); }

    // The folder of the part: named after it without its extension, in
    // its message's folder in an mbox.
    PartFolder Open(const CliOptions& part)
    {
        std::string base = FolderNameOf(part.partName.c_str());
        if (base.empty())
            base = UnnamedPartFolder;
        if (!part.mboxMessage)
            return OpenPartFolder(targetFd, shown, partNames, base);
        if (part.mboxMessage != messageNumber) {
            CloseMessage();
            messageNumber = part.mboxMessage;
            messageFolder = OpenPartFolder(targetFd, shown, messageNames, std::to_string(messageNumber));
            partNames = RunFileNames();
        }
        if (messageFolder.fd < 0)
            return {};
        return OpenPartFolder(messageFolder.fd, messageFolder.shown + "/", partNames, base);
    }
    // The directory the part's folder stands in.
    int ParentOf(const CliOptions& part) const { return part.mboxMessage ? messageFolder.fd : targetFd; }

private:
    static constexpr const char* UnnamedPartFolder = "winmail";

    void CloseMessage()
    {
        if (messageFolder.fd < 0)
            return;
        ::close(messageFolder.fd);
        RemoveIfEmpty(targetFd, messageFolder);
        messageFolder = {};
    }

    int targetFd;
    std::string shown;
    RunFileNames messageNames;
    RunFileNames partNames;
    unsigned messageNumber = 0;
    PartFolder messageFolder;
};

// The target directory of "extract", open; -1 when it cannot be (reported).
int OpenTargetDirectory(const CliOptions& options)
{
    if (!options.hasDirectory)
        return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::open(options.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Report(options.directory, std::strerror(errno));
    return fd;
}

std::string ShownTarget(const CliOptions& options)
{
    if (!options.hasDirectory)
        return "";
    return options.directory.back() == '/' ? options.directory : options.directory + "/";
}

} // namespace

// Each attachment that may be saved is written to a staged file as soon as
// the reader has its bytes, and its memory let go; once the stream has read
// cleanly (or --partial asks for it) the staged files take their names.
int RunExtract(const CliOptions& options)
{
    ExtractionLines lines;
    Extraction extraction(options.hasDirectory ? options.directory : "", ExtractionOptionsOf(options), lines);
    if (!extraction.IsReady())
        return ExitFailure;
    // A reader of the printed names going away fails the printing, not the
    // saving of the files.
    std::signal(SIGPIPE, SIG_IGN);
    const bool saved = ExtractStream(options, extraction, lines, nullptr);
    const bool printed = lines.Finish();
    return saved && printed ? ExitOk : ExitFailure;
}

// Each part is extracted as a stream of its own into its folder; damage in
// one leaves the others' files alone. A NAME is looked for in every part,
// and reported when none has it.
int RunExtractParts(const CliOptions& options, CliParts& parts)
{
    const int target = OpenTargetDirectory(options);
    if (target < 0)
        return ExitFailure;
    std::signal(SIGPIPE, SIG_IGN);
    ExtractionLines lines;
    bool ok = true;
    std::vector<std::string> missing = options.names;
    {
        PartFolders folders(target, ShownTarget(options));
        CliOptions part;
        while (parts.Next(options, part)) {
            const PartFolder folder = folders.Open(part);
            if (folder.fd < 0) {
                ok = false;
                continue;
            }
            std::vector<std::string> partMissing;
            {
                Extraction extraction(folder.fd, folder.shown, ExtractionOptionsOf(options), lines);
                ok = ExtractStream(part, extraction, lines, &partMissing) && ok;
            }
            RemoveIfEmpty(folders.ParentOf(part), folder);
            std::erase_if(missing, [&](const std::string& name) {
                return std::find(partMissing.begin(), partMissing.end(), name) == partMissing.end();
            });
        }
    }
    ::close(target);
    for (const std::string& name : missing)
        Report(DisplayName(options), "no attachment named " + Escaped(name));
    const bool printed = lines.Finish();
    return ok && printed && missing.empty() && !parts.Failed() ? ExitOk : ExitFailure;
}
