#pragma once

#include "tnef/attachment_files.h"
#include "tnef/staged_files.h"
#include "tnef/tnef_reader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How attached Outlook items are saved: in the form their users open them
// in, made from the item's stream while its bytes are held.
class ItemForms {
public:
    virtual ~ItemForms() = default;
    // The bytes of the item's form and the extension its name takes; false
    // saves the item as its stream.
    virtual bool Make(const TnefAttachment& item, std::string& bytes, std::string& extension) = 0;
};

// The name a file is saved under that takes `extension`: the name, with the
// extension appended unless it ends in it already (in any case).
std::string NameWithExtension(const std::string& name, const std::string& extension);

// The rules every program saves attachments by. A name is reduced to its
// last path component with its controls made "_" (SaveNameOf); a name this
// run used already is numbered ("a (2).txt"); each file is written under a
// hidden staged name first and renamed over whatever regular file had its
// name (links and other kinds of file are refused), and a signal removes
// the staged files (StagedFiles).

// How one extraction treats the stream and which attachments it wants.
struct ExtractionOptions {
    bool partial = false; // from a damaged stream, still save what was read whole
    bool strict = false; // a checksum mismatch counts as damage
    bool recursive = false; // a message among the attachments gives its own, in a folder
    std::vector<std::string> names; // the attachments asked for; none: every one
};

// Where an extraction says what became of each file: the path it was saved
// under (as shown: the target directory as given, then the name), or what
// failed and why. `about` is empty for a file with no name to show.
class ExtractionReport {
public:
    virtual ~ExtractionReport() = default;
    virtual void Saved(const std::string& shownPath) = 0;
    virtual void Failed(const std::string& about, const std::string& reason) = 0;
};

// A file made from the message rather than carried in it (the calendar file
// of a meeting request), saved after the attachments and numbered as they are.
struct MadeFile {
    std::string name;
    FileBytes bytes;
    bool checksumOk = true; // of the attributes it was made from
};

// Whether `wanted` (as a user gives it) names the attachment: its name as
// stored, or the name it is saved under.
bool NameMatches(const std::string& wanted, const char* attachmentName);

// The names asked for that match neither an attachment of the list nor a
// made file, in the order given.
std::vector<std::string> NamesNotFound(const std::vector<std::string>& wanted, const TnefAttachmentList& list,
    const std::vector<MadeFile>& made);

// The bytes of an attachment to save; false (errno EIO) for one the stream
// broke off or whose bytes are no longer held.
bool SavableBytes(const TnefAttachment& attachment, FileBytes& bytes);

// Files saved one by one into a directory that is already complete (the
// window's attachments, read before): every file of the run staged in one
// set, then renamed at once, under names numbered within the run.
class DirectorySaver {
public:
    explicit DirectorySaver(int directoryFd);

    // The name the next file saved as `saveName` gets in this run.
    std::string Claim(const std::string& saveName) { return names.Claim(saveName); }
    // Writes the bytes under a claimed name; false with errno set.
    bool Save(const std::string& claimedName, const FileBytes& bytes);

private:
    StagedFiles staged;
    RunFileNames names;
};

class Extraction;

// The attachments of one message as an extraction sees them while the
// stream is read: the stream's own, or those of a message among them.
class ExtractedMessage {
public:
    // Takes an attachment as soon as its bytes are complete, while they are
    // held: writes it to a staged file when it may be saved. Answers where
    // its own attachments go when it is a message whose attachments are to
    // be read in turn (from its bytes, before they are let go), else null.
    ExtractedMessage* Take(TnefAttachment& attachment);
    // Once a message among the attachments is read: how its stream ended,
    // and its attachments' final names (those of the list, in order).
    void End(int result, uint64_t trailingBytes, const TnefAttachmentList& list);

private:
    friend class Extraction;

    struct File {
        const TnefAttachment* source = nullptr; // of the stream's own, for its final name
        std::string name;
        uint32_t size = 0;
        bool complete = true;
        bool checksumOk = true;
        std::string extension; // an item saved in its form: the form's, appended to its name
        long staged = -1; // index in the run's staged files, or -1
        int error = 0; // why staging failed, or 0
        std::unique_ptr<ExtractedMessage> message; // its own attachments, when read
    };

    ExtractedMessage(Extraction& owner, bool isTopLevel);

    Extraction& run;
    bool topLevel;
    int result = 0;
    uint64_t trailingBytes = 0;
    std::vector<File> files;
};

// One extraction of a stream into a directory: the attachments asked for are
// staged as the reader completes them, and take their names only once the
// whole stream has read (Finish), so a damaged stream writes nothing unless
// `partial` is set, and then only the attachments read whole. Messages among
// the attachments (with `recursive`) save theirs into a folder named after
// them ("fwd/", "message/" for one without a usable name, numbered as a file
// is: "fwd (2)/"), where the same rules hold.
//
// As the reader's data writer, it stages the bytes of every attachment as
// they are read (when every attachment is asked for), so they are read
// from the stream once; an attachment that proves not to be saved is then
// discarded at Take, and one whose writing failed is staged again from
// the file, where a second failure is reported.
class Extraction : public TnefDataWriter {
public:
    // `directory` is empty for the current one; a directory that cannot be
    // opened is reported, and the extraction is then not ready.
    Extraction(const std::string& directory, const ExtractionOptions& options, ExtractionReport& report);
    // Saves into the directory open as `directoryFd` (taken over), whose
    // path is shown as `shown`.
    Extraction(int directoryFd, const std::string& shown, const ExtractionOptions& options,
        ExtractionReport& report);
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    bool IsReady() const { return directory.fd != -1; }

    // Items are saved in the forms `forms` makes (held by the caller for the
    // run); without, as their streams.
    void SetItemForms(ItemForms* forms) { itemForms = forms; }

    // For the reader's completion hook: see ExtractedMessage::Take.
    ExtractedMessage* Take(TnefAttachment& attachment) { return top.Take(attachment); }

    bool Begin(uint32_t size) override;
    void Write(const uint8_t* bytes, std::size_t count) override;
    void End(bool whole) override;

    // Once the stream is read, with the reader's result: names the staged
    // files (then the made files, after them), or discards them all when the
    // stream is damaged and `partial` is not set. Answers whether every
    // file asked for was saved from a sound stream.
    bool Finish(int result, const std::vector<MadeFile>& made = {});

private:
    friend class ExtractedMessage;
    using File = ExtractedMessage::File;

    // A directory being saved into: its descriptor, how its path is shown,
    // the names this run gave in it, and whether it is a message's folder.
    struct Target {
        int directory;
        std::string shown;
        RunFileNames names;
        bool nested;
    };

    bool MaySave(const TnefAttachment& attachment) const;
    bool Doomed() const;
    bool MessageDoomed(const ExtractedMessage& message) const;
    bool IsRequested(const char* name) const;
    bool IsRequestedFile(const File& file) const;
    bool StageItemForm(File& file, const TnefAttachment& attachment);
    bool IsRequestedMade(const std::string& name) const;
    void Stage(File& file, const FileBytes& bytes);
    void StageAttachment(File& file, const TnefAttachment& attachment);
    void DropWritten();
    void ReserveStagedNames(const ExtractedMessage& message, RunFileNames& names) const;
    void Discard(const ExtractedMessage& message);
    bool SaveFile(const std::string& path, const File& file, Target& target);
    bool SaveMessage(const std::string& path, const ExtractedMessage& message, Target& target);
    bool SaveMade(const MadeFile& made, long index, int error, Target& target);
    bool Commit(long staged, const std::string& saveName, Target& target);

    // The target directory's descriptor, closed after the staged files go.
    struct Directory {
        explicit Directory(int descriptor)
            : fd(descriptor)
        {
        }
        ~Directory();
        Directory(const Directory&) = delete;
        Directory& operator=(const Directory&) = delete;
        int fd;
    };

    ExtractionOptions options;
    ExtractionReport& report;
    std::string shownDirectory; // the directory as given, ending in "/", or empty
    Directory directory;
    StagedFiles staged;
    ExtractedMessage top;
    ItemForms* itemForms = nullptr;
    long written = -1; // the staged file the data writer filled last, or -1
    int writtenFd = -1; // while it is being written
    bool mismatch = false; // a checksum mismatch among the stream's own
    int streamResult = 0; // known once the stream is read
};
