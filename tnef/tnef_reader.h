#pragma once

#include "foundation/cstring.h"
#include "tnef/attachment_files.h"
#include "tnef/attribute_framer.h"
#include "tnef/byte_source.h"
#include "tnef/item_kind.h"
#include "tnef/mapi_properties.h"
#include "tnef/node_list.h"
#include "tnef/tnef_block.h"
#include "tnef/tnef_properties.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// Result codes of TnefReader::Read.
enum TnefResult : int {
    TnefOk = 0,
    TnefNoSignature = 2,
    TnefBadSignature = 3,
    TnefNoKey = 4,
    TnefTooLong = 25,
    TnefTruncated = 26,
    TnefNoMemory = 27,
    TnefBadLevel = 28,
    TnefNoAttachment = 29,
};

// Whether `code` is one of the results above (a reader gives no other).
inline bool IsTnefResult(int code)
{
    switch (code) {
    case TnefOk:
    case TnefNoSignature:
    case TnefBadSignature:
    case TnefNoKey:
    case TnefTooLong:
    case TnefTruncated:
    case TnefNoMemory:
    case TnefBadLevel:
    case TnefNoAttachment:
        return true;
    default:
        return false;
    }
}

// Whether the stream's header was read: without it there is no message to
// speak of, only a file that is no TNEF stream.
inline bool TnefHeaderRead(int result)
{
    return result != TnefNoSignature && result != TnefBadSignature && result != TnefNoKey;
}

// One attachment of the stream: its name (UTF-8) and its bytes. The bytes
// are never copied: they are the attAttachData attribute's data, or, for an
// attachment stored only as a MAPI property, a part of its property block;
// or, when the reader was told to leave them in the file, they stay there.
class TnefAttachment : public CListNode {
public:
    TnefAttachment() = default;

    const char* Name() const { return name.GetText(); }
    uint32_t Size() const { return size; }
    // Null when the reader was told not to keep bytes or to leave them in
    // the file, or they were released.
    const uint8_t* Data() const { return data.Data(); }
    // The bytes for writing: held, or where they stand in the file read.
    FileBytes Bytes() const;
    // Whether the stream held all of this attachment's attributes (false for
    // the one a damaged stream broke off).
    bool IsComplete() const { return complete; }
    // Whether the attributes its bytes and its name came from matched their
    // checksums.
    bool ChecksumOk() const;
    // Whether it is an attached Outlook item (a message, appointment, task,
    // contact...): its bytes are then the item's own TNEF stream, never the
    // placeholder text written beside it.
    bool IsItem() const { return item; }
    // An item's kind, by the class its stream names (a message when its
    // stream was not held to be looked into).
    TnefItemKind ItemKind() const { return itemKind; }
    // Whether its bytes are the last the reader's data writer took (so that
    // writer holds them already).
    bool BytesWritten() const { return bytesWritten; }
    // Whether Name() is final; otherwise it is set when the stream ends.
    bool HasFinalName() const { return nameFinal; }
    // PR_ATTACH_MIME_TAG as the stream gives it (such as "image/png"); empty
    // when absent or not a text a header can carry. Set with the name.
    const std::string& MimeType() const { return mimeType; }
    // PR_ATTACH_CONTENT_ID without its angle brackets, by which an HTML body
    // refers to the attachment ("cid:..."); empty as MimeType().
    const std::string& ContentId() const { return contentId; }
    // Whether the stream says the attachment is shown in place in the body:
    // the flags say the HTML body renders it, or it is hidden from the list
    // of attachments while the body can refer to it by its content id.
    bool IsInline() const { return renderedInBody || (hidden && !contentId.empty()); }
    // Whether it is a contact's photo (PR_ATTACHMENT_CONTACTPHOTO).
    bool IsContactPhoto() const { return contactPhoto; }
    // Writes the bytes to `path`; refuses (EIO) an incomplete attachment or
    // one whose bytes are not held.
    bool SaveTo(const char* path) const;
    // Lets go of the bytes once they have been used (Size stays).
    void ReleaseData()
    {
        data.Reset();
        file.reset();
    }

private:
    friend class TnefReader;

    TnefShare data;
    std::shared_ptr<TnefSourceFile> file; // when the bytes were left in it
    uint64_t fileOffset = 0;
    uint32_t size = 0;
    CString name;
    bool complete = true;
    bool bytesWritten = false;
    bool nameFinal = false;
    bool item = false;
    TnefItemKind itemKind = TnefItemKind::Message;
    std::string itemSubject; // an item's name when it has no display name
    std::string mimeType;
    std::string contentId;
    bool renderedInBody = false;
    bool hidden = false;
    bool contactPhoto = false;
    bool nameMatched = true;
    mutable bool dataMatched = true;
    // A stream read whole checks its attachments' bytes only when asked.
    mutable bool dataCheckPending = false;
    uint16_t dataChecksum = 0;

    // Reader state kept until the attachment ends (property-only data) or
    // the stream ends (names wait for the stream's code page).
    TnefShare pendingName; // raw bytes of the title or long name
    bool pendingIsUtf16 = false;
    TnefShare pendingMimeType; // raw bytes, converted with the name
    uint16_t pendingMimeTypeType = 0;
    TnefShare pendingContentId;
    uint16_t pendingContentIdType = 0;
    bool hasAttachData = false;
    bool heldForConsumer = false; // bytes held only for the message consumer
    bool hasPropertyData = false;
    bool propertyDataMatched = true;
    bool propertyDataForConsumer = false;
    uint32_t propertyDataSize = 0;
    TnefShare propertyData; // PR_ATTACH_DATA from the last property block
};

class TnefAttachmentList : public CNodeList {
public:
    TnefAttachment* First() const { return static_cast<TnefAttachment*>(CNodeList::First()); }
    TnefAttachment* Next(const TnefAttachment* node) const
    {
        return static_cast<TnefAttachment*>(CNodeList::Next(node));
    }
    TnefAttachment* At(uint32_t index) const { return static_cast<TnefAttachment*>(CNodeList::At(index)); }
};

// What a message consumer takes of a message-level attribute, asked before
// its data is read.
enum class TnefAttributeUse {
    Skip, // passes through unheld; the consumer does not see it
    Whole, // held whole for the consumer
    Seen, // passes through unheld; the consumer is told it was there
    Properties, // a property list: walked as it streams past, each property
                // offered to the consumer, only those it takes held
};

// Sees the message-level attributes as they are read, holding only what it
// asks for. The properties of a list it takes come through its property
// sink while the list is walked, before the attribute is known to be whole.
class TnefMessageConsumer : public MapiPropertySink {
public:
    virtual TnefAttributeUse Use(uint16_t tag, uint32_t length) = 0;
    // An attribute taken whole, its data held for the call (none for one
    // only seen).
    virtual void Attribute(uint16_t, const uint8_t*, uint32_t) { }
    // After each attribute taken whole or by properties: whether the stream
    // held it whole (only then do its properties count) and whether it
    // matched its checksum.
    virtual void AttributeEnd(bool, bool) { }
    // Attachments whose bytes are at most this long (0: none) are held until
    // they end, so AttachmentRead sees their bytes even when the reader
    // keeps none; asked at each attachment's data.
    virtual uint32_t AttachmentBytesWanted() const { return 0; }
    // Each attachment as it ends, its bytes held (Data()) when it keeps them
    // or they were wanted, valid for the call. Its name and MIME type are
    // final when the stream named its code page before it, as Outlook's do.
    virtual void AttachmentRead(const TnefAttachment&) { }
};

// Takes attachments' bytes as they stream past, from the buffer they were
// read and summed in, so they are read once: for bytes a reader would
// otherwise leave in the file (SetDataLeftInFile). The bytes stay in the
// file all the same.
class TnefDataWriter {
public:
    virtual ~TnefDataWriter() = default;
    // As an attachment's bytes of `size` begin: whether to take them. (Its
    // name, and whether it is an item, may come only after them.)
    virtual bool Begin(uint32_t size) = 0;
    // The bytes in order, in pieces, while they are held.
    virtual void Write(const uint8_t* bytes, std::size_t count) = 0;
    // After the last piece: whether the stream held every byte. Their
    // checksum is the attachment's to tell (ChecksumOk).
    virtual void End(bool whole) = 0;
};

// Whether the attachment's bytes are held and are a TNEF stream themselves.
inline bool IsEmbeddedMessage(const TnefAttachment& attachment)
{
    return IsTnefStream(attachment.Data(), attachment.Size());
}

class TnefReader {
public:
    // Reads a whole stream from a file open for binary reading at its start.
    // A file with a descriptor is read through it (bytes from a pipe are
    // taken as they arrive) unless the FILE has read ahead.
    int Read(std::FILE* file, TnefAttachmentList& list);

    // Reads the stream an attachment's held bytes are (an embedded message).
    // Its attachments' bytes are shares of the same block, never copies, so
    // reading it takes no more memory than the attachment already does.
    int ReadEmbedded(const TnefAttachment& message, TnefAttachmentList& list);

    // Called with each attachment as soon as its bytes are complete, before
    // the rest of the stream is read (its name is set only when Read ends).
    // With a hook the stream is read attribute by attribute, so a hook that
    // releases the bytes keeps memory to one attachment at a time.
    void SetCompletionHook(std::function<void(TnefAttachment&)> hook) { completionHook = std::move(hook); }

    // With false, attachments' bytes are counted and checked as they stream
    // through a small buffer but not kept (Data() stays null), so listing a
    // stream of any size takes little memory. Kept by default.
    void SetDataKept(bool keep) { keepData = keep; }
    // Without kept data, still keep the bytes of the attachments that are
    // TNEF streams themselves, so their own attachments can be read in turn.
    // Property blocks are then held while they are read, not walked.
    void SetMessagesKept(bool keep) { keepMessages = keep; }
    // Without kept data, property blocks longer than this are walked as
    // they stream past instead of being held (a seam for tests).
    void SetStreamedBlockLimit(uint32_t limit) { streamedBlockLimit = limit; }

    // With true, the bytes of attachments read from a regular file stay in
    // it: summed as they pass, not held, written later by copying from the
    // file (Bytes()). Those that are TNEF streams are held all the same.
    void SetDataLeftInFile(bool leave) { dataLeftInFile = leave; }
    // With bytes left in the file, hands them to `writer` too as they pass
    // (those that are TNEF streams excepted).
    void SetDataWriter(TnefDataWriter* writer) { dataWriter = writer; }

    // Reads the stream `bytes` hold (an embedded message's, or any in
    // memory); attachments share `block` when it is given.
    int ReadMemory(TnefBlock* block, const uint8_t* bytes, std::size_t size, TnefAttachmentList& list);

    // With false, the bytes nobody keeps are passed over unsummed (a regular
    // file's are not even read), so the attachments' checksums are not
    // checked (ChecksumOk() answers true): for readers of the message alone.
    void SetAttachmentChecksums(bool check) { checkAttachments = check; }

    // Sees each message-level attribute it asks for as it is read; without
    // one their data only passes through.
    void SetMessageConsumer(TnefMessageConsumer* consumer) { messageConsumer = consumer; }

    // How many bytes after the last attribute could not begin one and were
    // left unread (0 when the stream ended cleanly or was damaged). A
    // stream with such a tail still reads as TnefOk.
    uint64_t TrailingBytes() const { return trailingBytes; }

    // The errno of a failed read from the file (0 when none): the stream then
    // looks cut short, and this names the real reason.
    int ReadError() const { return readError; }

    uint16_t LegacyKey() const { return legacyKey; }
    // How many bytes the stream took, a tail after it included.
    uint64_t StreamBytes() const { return streamBytes; }
    uint32_t CodePage() const { return codePage; }

private:
    // One attribute record, reused for every attribute of a stream.
    struct Attribute {
        uint8_t level = 0;
        uint16_t tag = 0;
        uint32_t length = 0;
        TnefShare data;
        uint16_t checksum = 0;
        bool checksumOk = true;
        bool checksumPending = false; // data shared from a whole stream, not summed yet
        bool streamed = false; // a property block walked as it streamed past, not kept
        bool inFile = false; // attachment bytes left in the file, at fileOffset
        bool heldForConsumer = false; // held only for the message consumer to see
        bool written = false; // attachment bytes taken by the data writer
        uint64_t fileOffset = 0;
    };
    class StreamedList;
    class StreamedBlock;

    int ReadStream(TnefAttachmentList& list);
    int ReadAttributes(TnefAttachmentList& list);
    int ReadAttribute();
    int ReadAttributeData(uint32_t length);
    int ReadMessageData(uint32_t length);
    int ReadMessageProperties(uint32_t length);
    int ReadAttachmentData(uint32_t length);
    int WalkStreamedBlock(uint32_t length);
    bool ConsumerWants(uint32_t length) const;
    int ReadDataIfMessage(uint32_t length, TnefShare& share, TnefDataWriter* writer);
    int WriteData(const uint8_t* head, uint32_t headSize, uint32_t length);
    int PassData(uint32_t length);
    void ApplyAttribute(TnefAttachment& attachment);
    void TakeProperties(TnefAttachment& attachment);
    void TakePropertyData(TnefAttachment& attachment);
    void TakeItem(TnefAttachment& attachment);
    void TakeName(TnefAttachment& attachment, TnefShare& bytes, uint16_t type);
    void TakeDetails(TnefAttachment& attachment);
    void FinishDetails(TnefAttachment& attachment);
    void LookIntoItem(TnefAttachment& attachment, const TnefShare& stream);
    void Complete(TnefAttachment* attachment, TnefAttachmentList& list);
    void FinishData(TnefAttachment& attachment);
    void FinishName(TnefAttachment& attachment);
    void SetItemName(TnefAttachment& attachment);

    TnefByteSource source;
    TnefFramer framer { source };
    Attribute attribute;
    uint16_t legacyKey = 0;
    uint32_t codePage = 0;
    bool codePageSeen = false;
    bool keepData = true;
    bool keepMessages = false;
    bool checkAttachments = true;
    bool lookIntoItems = true; // off for the reader that looks into one
    static constexpr uint32_t DefaultStreamedBlockLimit = 1024 * 1024;
    uint32_t streamedBlockLimit = DefaultStreamedBlockLimit;
    MapiBlockFinds finds;
    TnefShare findsName; // the long name's first bytes
    TnefShare findsDisplayName; // the display name's first bytes
    TnefShare findsMimeType;
    TnefShare findsContentId;
    int readError = 0;
    uint64_t trailingBytes = 0;
    uint64_t streamBytes = 0;
    bool dataLeftInFile = false;
    std::shared_ptr<TnefSourceFile> sourceFile; // while a stream leaves bytes in it
    TnefDataWriter* dataWriter = nullptr;
    std::string name; // reused while names are converted
    std::function<void(TnefAttachment&)> completionHook;
    TnefMessageConsumer* messageConsumer = nullptr;
    TnefAttributeUse messageUse = TnefAttributeUse::Skip; // of the attribute just read
};

// Answers a plain-words reason for a reader result code.
const char* TnefResultText(int code);
