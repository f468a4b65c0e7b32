/*
 * Saves a stream's attachments in two phases: bytes are staged while the reader runs, and real
 * names are given only in Finish. For each attachment the reader may call Begin, Write and End to
 * fill a staged file, then Take claims that file, stages the bytes another way, or drops it.
 * Nested messages build a tree of ExtractedMessage objects that share one Extraction and its one
 * set of staged files. Finish settles names and checksums, then either discards everything or
 * walks the tree, committing files and making folders.
 */
#include "tnef/extraction.h"

#include "tnef/tnef_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The folder of an embedded message whose name gives none.
const char* const UnnamedFolder = "message";

// An empty path yields AT_FDCWD, which is negative but not -1: IsReady accepts it and the
// Directory destructor does not close it. A failed open gives -1 and is reported here.
int OpenTarget(const std::string& path, ExtractionReport& report)
{
    if (path.empty())
        return AT_FDCWD;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        report.Failed(path, std::strerror(errno));
    return fd;
}

std::string ShownDirectory(const std::string& path)
{
    // An empty path stays empty so files are shown by name alone; "out" becomes "out/" and "/"
    // stays as it is.
    return path.empty() || path.back() == '/' ? path : path + '/';
}

std::string UnnamedText(uint32_t size)
{
    return "skipped an attachment of " + std::to_string(size) + " bytes without a usable name";
}

} // namespace

// Compares the tail of the name without regard to case. With ".ics", "Call.ICS" has 8 characters,
// so the comparison starts at 4, matches, and the name comes back unchanged, while "Call" becomes
// "Call.ics".
std::string NameWithExtension(const std::string& name, const std::string& extension)
{
    if (name.size() >= extension.size()) {
        const std::size_t start = name.size() - extension.size();
        bool same = true;
        // The casts matter: tolower is undefined for a negative char, which a non-ASCII byte in a
        // name may be.
        for (std::size_t i = 0; i < extension.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[start + i]))
                == std::tolower(static_cast<unsigned char>(extension[i]));
        if (same)
            return name;
    }
    return name + extension;
}

bool NameMatches(const std::string& wanted, const char* attachmentName)
{
    return wanted == attachmentName || wanted == SaveNameOf(attachmentName);
}

// Made files are matched by exact name, attachments by either form NameMatches accepts. A name
// asked for twice and not found is listed twice.
std::vector<std::string> NamesNotFound(
    const std::vector<std::string>& wanted, const TnefAttachmentList& list, const std::vector<MadeFile>& made)
{
    std::vector<std::string> missing;
    for (const std::string& name : wanted) {
        bool found
            = std::any_of(made.begin(), made.end(), [&](const MadeFile& file) { return file.name == name; });
        for (const TnefAttachment* a = list.First(); a && !found; a = list.Next(a))
            found = NameMatches(name, a->Name());
        if (!found)
            missing.push_back(name);
    }
    return missing;
}

bool SavableBytes(const TnefAttachment& attachment, FileBytes& bytes)
{
    bytes = attachment.Bytes();
    // An empty attachment passes, since only a nonzero size needs data in memory or a descriptor
    // to read from. `bytes` is filled in even when the answer is false.
    if (!attachment.IsComplete() || (bytes.size && !bytes.data && bytes.fd < 0)) {
        errno = EIO;
        return false;
    }
    return true;
}

// ---- DirectorySaver -----------------------------------------------------------

DirectorySaver::DirectorySaver(int directoryFd)
    : staged(directoryFd)
{
}

bool DirectorySaver::Save(const std::string& claimedName, const FileBytes& bytes)
{
    const long index = staged.Stage(bytes);
    return index >= 0 && staged.Commit(index, claimedName);
}

// ---- ExtractedMessage ---------------------------------------------------------

ExtractedMessage::ExtractedMessage(Extraction& owner, bool isTopLevel)
    : run(owner)
    , topLevel(isTopLevel)
    , result(TnefOk)
{
}

// Records every attachment, wanted or not, because End later pairs the files with the list by
// position. Staging is attempted only for those that may be saved: first as an item's form, then
// as plain bytes.
ExtractedMessage* ExtractedMessage::Take(TnefAttachment& attachment)
{
    File& file = files.emplace_back();
    file.size = attachment.Size();
    file.complete = attachment.IsComplete();
    file.checksumOk = attachment.ChecksumOk(); // while the bytes are held
    bool mayBeWanted = true;
    if (topLevel) {
        // Kept for the stream's own attachments only. Those of a nested message belong to a list
        // that ends with its reading, so End copies their names instead.
        file.source = &attachment;
        run.mismatch = run.mismatch || !file.checksumOk;
        // A name not final yet may still turn out to be asked for.
        // An item may be asked for by the name its form takes.
        mayBeWanted = !attachment.HasFinalName() || run.IsRequested(attachment.Name())
            || (attachment.IsItem() && run.itemForms);
    }
    const bool savable = mayBeWanted && run.MaySave(attachment);
    // Once a strict run has met a mismatch nothing will be saved unless `partial` is set, so
    // further staging is skipped.
    if (savable && !(run.Doomed() && !run.options.partial) && !run.StageItemForm(file, attachment))
        run.StageAttachment(file, attachment);
    // Bytes written as they were read and not taken here are not wanted.
    run.DropWritten();
    if (!savable)
        return nullptr;
    // `recursive` is tested at the top level only: a nested ExtractedMessage exists only because
    // that test passed above it.
    if (!IsEmbeddedMessage(attachment) || (topLevel && !run.options.recursive))
        return nullptr;
    // Held through a pointer, so the address returned stays valid when `files` grows and moves its
    // elements.
    file.message.reset(new ExtractedMessage(run, false));
    return file.message.get();
}

void ExtractedMessage::End(int streamResult, uint64_t tail, const TnefAttachmentList& list)
{
    result = streamResult;
    trailingBytes = tail;
    std::size_t index = 0;
    for (const TnefAttachment* a = list.First(); a && index < files.size(); a = list.Next(a), ++index)
        files[index].name = files[index].extension.empty()
            ? std::string(a->Name())
            : NameWithExtension(a->Name(), files[index].extension);
}

// ---- Extraction ---------------------------------------------------------------

Extraction::Directory::~Directory()
{
    if (fd >= 0)
        ::close(fd);
}

Extraction::Extraction(
    const std::string& path, const ExtractionOptions& runOptions, ExtractionReport& runReport)
    : options(runOptions)
    , report(runReport)
    , shownDirectory(ShownDirectory(path))
    , directory(OpenTarget(path, runReport))
    , staged(directory.fd)
    , top(*this, true)
{
}

Extraction::Extraction(int directoryFd, const std::string& shown, const ExtractionOptions& runOptions,
    ExtractionReport& runReport)
    : options(runOptions)
    , report(runReport)
    , shownDirectory(ShownDirectory(shown))
    , directory(directoryFd)
    , staged(directory.fd)
    , top(*this, true)
{
}

bool Extraction::MaySave(const TnefAttachment& attachment) const
{
    return attachment.IsComplete() && (attachment.ChecksumOk() || !options.strict);
}

// While the stream is being read, streamResult still has its initial value, so only a strict
// mismatch can doom the run; Finish adds the stream's result.
bool Extraction::Doomed() const { return streamResult != TnefOk || (options.strict && mismatch); }

// Judges the message by its own stream and its direct attachments. A message nested inside is
// judged separately when SaveMessage reaches it.
bool Extraction::MessageDoomed(const ExtractedMessage& message) const
{
    if (message.result != TnefOk || (options.strict && message.trailingBytes))
        return true;
    return options.strict && std::any_of(message.files.begin(), message.files.end(), [](const File& file) {
        return !file.checksumOk;
    });
}

bool Extraction::IsRequested(const char* name) const
{
    return options.names.empty()
        || std::any_of(options.names.begin(), options.names.end(),
            [&](const std::string& wanted) { return NameMatches(wanted, name); });
}

// A file asked for by its saved name, or an item's by the name it is stored under.
bool Extraction::IsRequestedFile(const File& file) const
{
    return IsRequested(file.name.c_str()) || (file.source && IsRequested(file.source->Name()));
}

// Stages an item's form in place of its stream; false when it has none.
bool Extraction::StageItemForm(File& file, const TnefAttachment& attachment)
{
    std::string bytes;
    if (!itemForms || !attachment.IsItem() || !itemForms->Make(attachment, bytes, file.extension))
        return false;
    Stage(file, HeldBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())));
    return true;
}

// Made files answer to their exact name only, unlike attachments, which also match by the name
// they are saved under.
bool Extraction::IsRequestedMade(const std::string& name) const
{
    return options.names.empty()
        || std::find(options.names.begin(), options.names.end(), name) != options.names.end();
}

void Extraction::Stage(File& file, const FileBytes& bytes)
{
    file.staged = staged.Stage(bytes);
    // errno is kept at once, before another call can change it, for SaveFile to report much later.
    file.error = file.staged < 0 ? errno : 0;
}

// Takes the staged file the data writer filled with the attachment's bytes,
// else stages them from where they are.
void Extraction::StageAttachment(File& file, const TnefAttachment& attachment)
{
    if (written >= 0 && attachment.BytesWritten()) {
        file.staged = written;
        file.error = 0;
        // Hands the staged file over to `file`; otherwise the DropWritten that follows in Take
        // would discard it.
        written = -1;
        return;
    }
    Stage(file, attachment.Bytes());
}

void Extraction::DropWritten()
{
    if (written >= 0)
        staged.Discard(written);
    written = -1;
}

// Answering false declines the direct write, and Take then stages the attachment from its bytes if
// it is wanted.
bool Extraction::Begin(uint32_t)
{
    // At most one written file waits at a time; one still here was taken by no attachment.
    DropWritten();
    // Asked for by name, an attachment is known to be wanted only once its
    // name is read, after its bytes.
    if (!IsReady() || !options.names.empty() || (Doomed() && !options.partial))
        return false;
    written = staged.Open(writtenFd);
    return written >= 0;
}

void Extraction::Write(const uint8_t* bytes, std::size_t count)
{
    if (writtenFd < 0 || WriteAll(writtenFd, bytes, count))
        return;
    ::close(writtenFd);
    // Later writes for this attachment now return at once, and with `written` reset
    // StageAttachment falls back to staging the bytes anew.
    writtenFd = -1;
    DropWritten();
}

void Extraction::End(bool whole)
{
    // A failing close can be the first sign of a write error, so it counts as a failed write.
    const bool closed = writtenFd < 0 || ::close(writtenFd) == 0;
    writtenFd = -1;
    if (!whole || !closed)
        DropWritten();
}

// Walks nested messages too, since their files are staged in the target directory as well,
// whatever folder they end up in.
void Extraction::ReserveStagedNames(const ExtractedMessage& message, RunFileNames& names) const
{
    for (const File& file : message.files) {
        if (file.staged >= 0)
            names.Reserve(staged.StagedName(file.staged));
        if (file.message)
            ReserveStagedNames(*file.message, names);
    }
}

void Extraction::Discard(const ExtractedMessage& message)
{
    for (const File& file : message.files) {
        if (file.staged >= 0)
            staged.Discard(file.staged);
        if (file.message)
            Discard(*file.message);
    }
}

// The attachments Take saw must still exist here, as their final names and checksum states are
// read through `source`. The order matters: made files' checksums are counted before the run is
// judged, and staged names are reserved before any name is claimed.
bool Extraction::Finish(int result, const std::vector<MadeFile>& made)
{
    DropWritten(); // bytes of an attribute no attachment took
    streamResult = result;
    for (const MadeFile& file : made)
        mismatch = mismatch || !file.checksumOk;
    for (File& file : top.files) {
        // Final now that the stream is read.
        file.name = file.extension.empty() ? std::string(file.source->Name())
                                           : NameWithExtension(file.source->Name(), file.extension);
        file.checksumOk = file.source->ChecksumOk();
    }
    if (Doomed() && !options.partial) {
        staged.DiscardAll();
        return false;
    }
    // The made files, staged now that the stream has read.
    std::vector<long> madeStaged(made.size(), -1);
    std::vector<int> madeErrors(made.size(), 0);
    // Files skipped here keep index -1; SaveMade reports a strict mismatch before it looks at the
    // index.
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (!IsRequestedMade(made[i].name) || (options.strict && !made[i].checksumOk))
            continue;
        madeStaged[i] = staged.Stage(made[i].bytes);
        madeErrors[i] = madeStaged[i] < 0 ? errno : 0;
    }
    // No name handed out may meet a file still staged.
    Target target { directory.fd, shownDirectory, {}, false };
    ReserveStagedNames(top, target.names);
    for (long index : madeStaged) {
        if (index >= 0)
            target.names.Reserve(staged.StagedName(index));
    }
    // A partial run over a damaged stream therefore answers false even if each file it tries is
    // saved.
    bool ok = !Doomed();
    for (const File& file : top.files) {
        // The names asked for filter only the stream's own attachments; a nested message's files
        // are kept or discarded along with it.
        if (!IsRequestedFile(file)) {
            if (file.staged >= 0)
                staged.Discard(file.staged);
            if (file.message)
                Discard(*file.message);
            continue;
        }
        if (!SaveFile(file.name, file, target))
            ok = false;
        // Tried even if the message's own file could not be saved, so its attachments still get
        // their folder.
        if (file.message && !SaveMessage(file.name, *file.message, target))
            ok = false;
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (IsRequestedMade(made[i].name) && !SaveMade(made[i], madeStaged[i], madeErrors[i], target))
            ok = false;
    }
    return ok;
}

bool Extraction::Commit(long index, const std::string& saveName, Target& target)
{
    // The claimed name may differ from saveName, so reports show the claimed one. It stays used up
    // even when the commit fails.
    const std::string name = target.names.Claim(saveName);
    if (!staged.CommitInto(index, target.directory, name)) {
        report.Failed(target.shown + name, WriteFailureText(errno));
        return false;
    }
    report.Saved(target.shown + name);
    return true;
}

// `path` is the file's as listed: its name, after its messages' names.
bool Extraction::SaveFile(const std::string& path, const File& file, Target& target)
{
    const std::string saveName = SaveNameOf(file.name.c_str());
    // The checks run from the state of the data to the name to staging, so the first cause found
    // is the one reported. An incomplete file was never staged, as MaySave refuses it.
    if (!file.complete) {
        report.Failed(path, "the stream ends inside this attachment: not saved");
        return false;
    }
    if (options.strict && !file.checksumOk) {
        report.Failed(path, "checksum mismatch: not saved");
        return false;
    }
    if (saveName.empty()) {
        // A nested file can still be located by its path: an attachment with an empty name in
        // "fwd" is reported as "fwd/". At the top level there is nothing to show.
        report.Failed(target.nested ? path : std::string(), UnnamedText(file.size));
        if (file.staged >= 0)
            staged.Discard(file.staged);
        return false;
    }
    if (file.staged < 0) {
        report.Failed(target.shown + saveName, WriteFailureText(file.error));
        return false;
    }
    return Commit(file.staged, saveName, target);
}

// Saves the attachments of the message `path` into a folder of the target
// named after it and numbered among the target's names, and the messages
// among them into folders of their own.
bool Extraction::SaveMessage(const std::string& path, const ExtractedMessage& message, Target& target)
{
    // A message without attachments makes no folder.
    if (message.files.empty())
        return true;
    // A damaged embedded message gives nothing unless `partial` is set.
    if (MessageDoomed(message) && !options.partial) {
        Discard(message);
        return false;
    }
    const std::string base = FolderNameOf(path.c_str());
    // Folders and files draw on the same set of names, so a second "fwd" here becomes "fwd (2)"
    // whether the first was a file or a folder.
    const std::string folderName = target.names.Claim(base.empty() ? UnnamedFolder : base);
    const int folder = OpenFolder(target.directory, folderName);
    if (folder < 0) {
        report.Failed(target.shown + folderName,
            errno == ENOTDIR ? "is not a directory, not replaced" : WriteFailureText(errno));
        // The files below were staged already, so the whole subtree has to be dropped when its
        // folder cannot be opened.
        Discard(message);
        return false;
    }
    // Each folder starts with an empty set of names, so numbering begins afresh. No staged names
    // need reserving, as those files lie in the target directory.
    Target inside { folder, target.shown + folderName + "/", {}, true };
    bool ok = true;
    for (const File& file : message.files) {
        const std::string filePath = path + "/" + file.name;
        if (!SaveFile(filePath, file, inside))
            ok = false;
        if (file.message && !SaveMessage(filePath, *file.message, inside))
            ok = false;
    }
    ::close(folder);
    return ok;
}

bool Extraction::SaveMade(const MadeFile& made, long index, int error, Target& target)
{
    // Tested first because Finish staged nothing for such a file: its index is -1 with error 0,
    // which would otherwise be reported as a write failure.
    if (options.strict && !made.checksumOk) {
        report.Failed(made.name, "checksum mismatch: not saved");
        return false;
    }
    if (index < 0) {
        report.Failed(target.shown + made.name, WriteFailureText(error));
        return false;
    }
    return Commit(index, made.name, target);
}
