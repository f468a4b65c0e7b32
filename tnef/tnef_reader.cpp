#include "tnef/tnef_reader.h"

#include "tnef/attachment_files.h"
#include "tnef/mapi_properties.h"
#include "tnef/message.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>

namespace {

constexpr uint8_t LevelMessage = TnefLevelMessage;
constexpr uint8_t LevelAttachment = TnefLevelAttachment;

constexpr uint16_t TagAttachRenddata = 0x9002;
constexpr uint16_t TagAttachData = 0x800F;
constexpr uint16_t TagAttachTitle = 0x8010;
constexpr uint16_t TagAttachment = 0x9005;
constexpr uint16_t TagOemCodepage = 0x9007;

// Larger streams are read attribute by attribute.
constexpr uint64_t MaxWholeStream = 1024u * 1024 * 1024;
// An attribute was read whole (every other answer ends the stream).
constexpr int AttributeRead = 1;
// A property list's fields are at most a GUID long.
constexpr uint32_t MaxFieldSize = 20;
// The object form of PR_ATTACH_DATA starts with its interface identifier.
constexpr uint32_t InterfaceIdSize = 16;
// The name of an item that has no display name.
constexpr const char* ItemFallbackName = "message";

// The first bytes of a text found in a held block: a share of it.
TnefShare HeldText(const TnefShare& block, const MapiBlockValue& value)
{
    return block.Slice(value.offset, value.length < MaxRawNameBytes ? value.length : MaxRawNameBytes);
}

// PR_ATTACH_FLAGS: the HTML body refers to the attachment and renders it.
constexpr uint32_t AttachRenderedInBody = 0x4;

// A MIME type or content id from its raw bytes: only printable ASCII can
// stand in a header (both are ASCII by their own rules), so text with any
// other character, or longer than a header line carries, is dropped.
void HeaderTextFrom(const TnefShare& raw, uint16_t type, uint32_t codePage, std::string& out)
{
    if (type == MapiTypeUnicode)
        NameFromUtf16(raw.Data(), raw.Length(), out);
    else
        NameFromCodePage(raw.Data(), raw.Length(), codePage, out);
    const std::size_t first = out.find_first_not_of(' ');
    const std::size_t last = out.find_last_not_of(' ');
    out = first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
    for (const char c : out) {
        if (c < 0x20 || c > 0x7E) {
            out.clear();
            return;
        }
    }
    if (out.size() > MaxHeaderTextBytes)
        out.clear();
}

// A content id as a header writes it, "<id>", is kept as the id alone.
void StripAngleBrackets(std::string& id)
{
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
        id = id.substr(1, id.size() - 2);
    if (id.find_first_of("<> ") != std::string::npos)
        id.clear();
}

} // namespace

// A property list as it streams past: fields and the values a consumer
// takes are read into buffers of their own, the rest passes.
class TnefReader::StreamedList : public MapiListInput {
public:
    explicit StreamedList(TnefFramer& attributeFramer)
        : framer(attributeFramer)
    {
    }
    uint32_t Left() const override { return framer.DataLeft(); }
    const uint8_t* Field(uint32_t count) override
    {
        return count <= MaxFieldSize && framer.Read(field, count) == TnefOk ? field : nullptr;
    }
    const uint8_t* Value(uint32_t count) override
    {
        value.resize(count);
        return framer.Read(value.data(), count) == TnefOk ? reinterpret_cast<const uint8_t*>(value.data())
                                                          : nullptr;
    }
    uint32_t Piece(const uint8_t*& at, uint32_t most) override { return framer.Piece(at, most); }
    bool Pass(uint32_t count) override { return framer.Pass(count) == TnefOk; }

private:
    TnefFramer& framer;
    uint8_t field[MaxFieldSize];
    std::string value;
};

// An attachment's property block as it streams past: a window over the
// bytes the lookups still look at (a property's head, at most the first
// bytes of a long name), the rest passing.
class TnefReader::StreamedBlock : public MapiBlockInput {
public:
    StreamedBlock(TnefFramer& attributeFramer, TnefShare& nameBytes, TnefShare& displayNameBytes,
        TnefShare& mimeTypeBytes, TnefShare& contentIdBytes)
        : framer(attributeFramer)
        , name(nameBytes)
        , displayName(displayNameBytes)
        , mimeType(mimeTypeBytes)
        , contentId(contentIdBytes)
    {
    }
    const uint8_t* Over(uint32_t from, uint32_t to) override;
    void LongName(const MapiBlockValue& value, const uint8_t* bytes) override { Keep(value, bytes, name); }
    void DisplayName(const MapiBlockValue& value, const uint8_t* bytes) override
    {
        Keep(value, bytes, displayName);
    }
    void HeaderText(uint16_t id, const MapiBlockValue& value, const uint8_t* bytes) override
    {
        Keep(value, bytes, id == MapiPropAttachMimeTag ? mimeType : contentId, MaxRawHeaderTextBytes);
    }
    bool OutOfMemory() const { return outOfMemory; }

private:
    void Keep(
        const MapiBlockValue& value, const uint8_t* bytes, TnefShare& kept, uint32_t most = MaxRawNameBytes);

    static constexpr std::size_t WindowSize = 2048;
    static_assert(WindowSize >= 12 + MaxRawHeaderTextBytes && WindowSize >= 12 + MaxRawNameBytes);
    TnefFramer& framer;
    TnefShare& name;
    TnefShare& displayName;
    TnefShare& mimeType;
    TnefShare& contentId;
    uint8_t window[WindowSize];
    uint32_t windowStart = 0;
    uint32_t windowEnd = 0;
    bool outOfMemory = false;
};

const uint8_t* TnefReader::StreamedBlock::Over(uint32_t from, uint32_t to)
{
    if (from > windowEnd) {
        if (framer.Pass(from - windowEnd) != TnefOk)
            return nullptr;
        windowStart = windowEnd = from;
    } else if (from > windowStart) {
        std::memmove(window, window + (from - windowStart), windowEnd - from);
        windowStart = from;
    }
    if (to > windowEnd) {
        if (framer.Read(window + (windowEnd - windowStart), to - windowEnd) != TnefOk)
            return nullptr;
        windowEnd = to;
    }
    return window + (from - windowStart);
}

void TnefReader::StreamedBlock::Keep(
    const MapiBlockValue& value, const uint8_t* bytes, TnefShare& kept, uint32_t most)
{
    const uint32_t length = value.length < most ? value.length : most;
    TnefBlock* copy = TnefBlock::Create(length);
    if (!copy) {
        outOfMemory = true;
        return;
    }
    std::memcpy(copy->Bytes(), bytes, length);
    kept = TnefShare(copy, copy->Bytes(), length);
}

bool TnefAttachment::ChecksumOk() const
{
    if (dataCheckPending) {
        dataMatched = uint16_t(TnefChecksumAdd(0, data.Data(), data.Length())) == dataChecksum;
        dataCheckPending = false;
    }
    return dataMatched && nameMatched;
}

FileBytes TnefAttachment::Bytes() const
{
    FileBytes bytes = HeldBytes(data.Data(), size);
    if (!bytes.data && file) {
        bytes.fd = file->Descriptor();
        bytes.offset = fileOffset;
    }
    return bytes;
}

bool TnefAttachment::SaveTo(const char* path) const
{
    if (!complete || (size && !Data() && !file)) {
        errno = EIO;
        return false;
    }
    return WriteRegularFile(AT_FDCWD, path, Bytes());
}

int TnefReader::Read(std::FILE* stream, TnefAttachmentList& list)
{
    source.OpenFile(stream);
    sourceFile = dataLeftInFile ? source.RangeFile() : nullptr;
    return ReadStream(list);
}

int TnefReader::ReadMemory(TnefBlock* block, const uint8_t* bytes, std::size_t size, TnefAttachmentList& list)
{
    source.OpenMemory(block, bytes, bytes ? size : 0);
    sourceFile.reset();
    return ReadStream(list);
}

int TnefReader::ReadEmbedded(const TnefAttachment& message, TnefAttachmentList& list)
{
    // The attachment's block is the stream's: attributes share it from here.
    TnefBlock* block = message.data.RetainedBlock();
    int result = ReadMemory(block, message.Data(), message.Size(), list);
    if (block)
        block->Release();
    return result;
}

int TnefReader::ReadStream(TnefAttachmentList& list)
{
    trailingBytes = 0;
    int result = framer.ReadHeader();
    if (result == TnefOk) {
        legacyKey = framer.LegacyKey();
        if (!completionHook && keepData && !sourceFile && !source.LoadWhole(MaxWholeStream))
            result = TnefNoMemory;
    }
    if (result == TnefOk)
        result = ReadAttributes(list);
    readError = source.ReadError();
    streamBytes = source.Consumed();
    sourceFile.reset();
    source.Close();
    return result;
}

int TnefReader::ReadAttributes(TnefAttachmentList& list)
{
    codePage = 0;
    codePageSeen = false;
    trailingBytes = 0;
    uint32_t countBefore = list.Count();
    TnefAttachment* current = nullptr;
    int result;
    for (;;) {
        result = ReadAttribute();
        if (result != AttributeRead)
            break;
        if (attribute.level == LevelMessage) {
            // The first code page named counts, wherever it stands.
            if (attribute.tag == TagOemCodepage && attribute.length >= 4 && !codePageSeen) {
                codePage = ReadLe32(attribute.data.Data());
                codePageSeen = true;
            }
            continue;
        }
        if (attribute.tag == TagAttachRenddata) {
            Complete(current, list);
            current = new (std::nothrow) TnefAttachment;
            if (!current) {
                result = TnefNoMemory;
                break;
            }
        }
        if (!current) {
            result = TnefNoAttachment;
            break;
        }
        ApplyAttribute(*current);
    }
    // The attachment a damaged stream broke off lacks one of its own
    // attributes. A message-level attribute failing after it, or the one
    // that would begin the next attachment, took nothing from it.
    const TnefAttributeHead& last = framer.Head();
    bool nextBegun = last.identified && last.tag == TagAttachRenddata;
    if (current && result != TnefOk && last.level == LevelAttachment && !nextBegun)
        current->complete = false;
    Complete(current, list);
    attribute.data.Reset();
    trailingBytes = framer.TrailingBytes();
    sourceFile.reset();

    for (TnefAttachment* a = list.At(countBefore + 1); a && countBefore < list.Count(); a = list.Next(a))
        FinishName(*a);
    return result;
}

void TnefReader::Complete(TnefAttachment* attachment, TnefAttachmentList& list)
{
    if (!attachment)
        return;
    FinishData(*attachment);
    // Names that cannot depend on a code page still to come are final now.
    if (codePageSeen || attachment->pendingIsUtf16 || attachment->pendingName.Length() == 0)
        FinishName(*attachment);
    if (messageConsumer)
        messageConsumer->AttachmentRead(*attachment);
    if (attachment->heldForConsumer) {
        attachment->data.Reset();
        attachment->heldForConsumer = false;
    }
    list.Append(attachment);
    if (completionHook)
        completionHook(*attachment);
}

// Reads the next attribute whole: AttributeRead, or how the stream ended.
int TnefReader::ReadAttribute()
{
    attribute.data.Reset();
    attribute.length = 0;
    attribute.inFile = false;
    attribute.written = false;
    attribute.checksumOk = true;
    attribute.checksumPending = false;
    attribute.streamed = false;
    attribute.heldForConsumer = false;
    messageUse = TnefAttributeUse::Skip;
    if (!framer.Next())
        return framer.Result();
    const TnefAttributeHead& head = framer.Head();
    attribute.level = head.level;
    attribute.tag = head.tag;
    attribute.length = head.length;
    if (head.level == LevelMessage && messageConsumer)
        messageUse = messageConsumer->Use(head.tag, head.length);
    int result = ReadAttributeData(head.length);
    if (result == TnefOk)
        result = framer.End();
    const bool taken = messageUse != TnefAttributeUse::Skip;
    if (result != TnefOk) {
        if (taken)
            messageConsumer->AttributeEnd(false, false);
        return result;
    }
    attribute.checksum = framer.Checksum();
    attribute.checksumPending = framer.SumDeferred();
    attribute.checksumOk = framer.ChecksumOk();
    if (messageUse == TnefAttributeUse::Whole || messageUse == TnefAttributeUse::Seen)
        messageConsumer->Attribute(head.tag, attribute.data.Data(), attribute.length);
    if (taken)
        messageConsumer->AttributeEnd(true, attribute.checksumOk);
    return AttributeRead;
}

// Reads, keeps or passes over the data of the attribute whose head was just
// read.
int TnefReader::ReadAttributeData(uint32_t length)
{
    return attribute.level == LevelMessage ? ReadMessageData(length) : ReadAttachmentData(length);
}

// Passes over data nobody keeps: summed when the attachments' checksums
// are checked.
int TnefReader::PassData(uint32_t length)
{
    return checkAttachments ? framer.Pass(length) : framer.Skip(length);
}

int TnefReader::ReadMessageData(uint32_t length)
{
    if (messageUse == TnefAttributeUse::Properties)
        return ReadMessageProperties(length);
    if (attribute.tag == TagOemCodepage || messageUse == TnefAttributeUse::Whole)
        return framer.Hold(length, attribute.data, true);
    // Nobody reads a message-level attribute's checksum unless it is taken.
    return framer.Skip(length);
}

// Offers each property of a message-level list to the consumer, walked over
// the stream in memory where it is, else as it streams past.
int TnefReader::ReadMessageProperties(uint32_t length)
{
    MapiWalkEnd end;
    if (framer.Shares()) {
        TnefShare list;
        if (framer.Hold(length, list, true) != TnefOk)
            return framer.Result();
        MapiHeldList held(list.Data(), list.Length());
        end = WalkMapiList(held, *messageConsumer);
    } else {
        StreamedList streamed(framer);
        end = WalkMapiList(streamed, *messageConsumer);
    }
    // Where the list stops making sense, the rest of the attribute passes.
    return end == MapiWalkEnd::Failed ? framer.Result() : TnefOk;
}

int TnefReader::ReadAttachmentData(uint32_t length)
{
    const uint16_t tag = attribute.tag;
    if (framer.Shares() && length) {
        // Shared from the stream read whole: no copy; attachment bytes are
        // summed only when their checksum is asked for.
        return framer.Hold(length, attribute.data, tag != TagAttachData);
    }
    if (!keepData && !keepMessages && tag == TagAttachment && length > streamedBlockLimit) {
        // Only counted, so the block is walked as it streams past. (A message
        // in a block is only found when the block is held.)
        attribute.streamed = true;
        return WalkStreamedBlock(length);
    }
    const bool heldAnyway = keepData && !sourceFile;
    if (tag == TagAttachData && !heldAnyway && ConsumerWants(length)) {
        // Held for the consumer until the attachment ends; where it stands
        // in the file is kept too, for the bytes' later readers.
        attribute.heldForConsumer = true;
        attribute.inFile = sourceFile != nullptr;
        attribute.fileOffset = sourceFile ? framer.FileOffset() : 0;
        return framer.Hold(length, attribute.data, true);
    }
    if (sourceFile && tag == TagAttachData) {
        // Left in the file unless it is a message, whose bytes are read in turn.
        attribute.fileOffset = framer.FileOffset();
        int result = ReadDataIfMessage(length, attribute.data, dataWriter);
        attribute.inFile = !attribute.data.Data();
        return result;
    }
    if (tag == TagAttachTitle || tag == TagAttachment || (tag == TagAttachData && keepData))
        return framer.Hold(length, attribute.data, true);
    if (keepMessages && tag == TagAttachData)
        return ReadDataIfMessage(length, attribute.data, nullptr);
    return PassData(length);
}

// Whether the message consumer wants to see attachment bytes of `length`.
bool TnefReader::ConsumerWants(uint32_t length) const
{
    return messageConsumer && length <= messageConsumer->AttachmentBytesWanted();
}

// Runs the property block's lookups as it streams past.
int TnefReader::WalkStreamedBlock(uint32_t length)
{
    findsName.Reset();
    findsDisplayName.Reset();
    findsMimeType.Reset();
    findsContentId.Reset();
    StreamedBlock block(framer, findsName, findsDisplayName, findsMimeType, findsContentId);
    if (!FindAttachmentProperties(block, length, finds))
        return framer.Result();
    return block.OutOfMemory() ? TnefNoMemory : TnefOk;
}

// As holding the data, for bytes that are a TNEF stream; others only pass
// through, handed to `writer` when there is one.
int TnefReader::ReadDataIfMessage(uint32_t length, TnefShare& share, TnefDataWriter* writer)
{
    uint8_t head[TnefHeaderSize];
    const uint32_t headSize = length < TnefHeaderSize ? length : uint32_t(TnefHeaderSize);
    if (framer.Read(head, headSize) != TnefOk)
        return framer.Result();
    if (!IsTnefStream(head, headSize))
        return writer ? WriteData(head, headSize, length) : PassData(length - headSize);
    TnefBlock* block = TnefBlock::Create(length);
    if (!block)
        return TnefNoMemory;
    std::memcpy(block->Bytes(), head, sizeof head);
    share = TnefShare(block, block->Bytes(), length);
    return framer.Read(block->Bytes() + sizeof head, length - uint32_t(sizeof head));
}

// Hands the data writer the attachment's bytes, `head` (already read) and
// the rest as each piece is read and summed; passes them when it declines.
int TnefReader::WriteData(const uint8_t* head, uint32_t headSize, uint32_t length)
{
    uint32_t left = length - headSize;
    if (!dataWriter->Begin(length))
        return PassData(left);
    attribute.written = true;
    if (headSize)
        dataWriter->Write(head, headSize);
    while (left) {
        const uint8_t* at;
        const uint32_t got = framer.Piece(at, left);
        if (got == 0)
            break;
        dataWriter->Write(at, got);
        left -= got;
    }
    dataWriter->End(left == 0);
    return left == 0 ? TnefOk : framer.Result();
}

void TnefReader::ApplyAttribute(TnefAttachment& attachment)
{
    switch (attribute.tag) {
    case TagAttachData: {
        // Beside an item stands only a placeholder text.
        if (attachment.item)
            break;
        // Bytes held for the consumer that are a message stay held, as a
        // message's always are.
        const bool message
            = (keepMessages || sourceFile) && IsTnefStream(attribute.data.Data(), attribute.length);
        if (attribute.heldForConsumer && message)
            attribute.inFile = false;
        attachment.heldForConsumer = attribute.heldForConsumer && !message;
        attachment.data = std::move(attribute.data);
        attachment.file = attribute.inFile ? sourceFile : nullptr;
        attachment.fileOffset = attribute.fileOffset;
        attachment.bytesWritten = attribute.written;
        attachment.size = attribute.length;
        attachment.hasAttachData = true;
        attachment.dataMatched = attribute.checksumOk;
        attachment.dataCheckPending = attribute.checksumPending;
        attachment.dataChecksum = attribute.checksum;
        attachment.propertyData.Reset();
        break;
    }
    case TagAttachTitle: {
        if (attachment.item)
            break;
        const uint8_t* bytes = attribute.data.Data();
        uint32_t length = 0;
        while (length < attribute.length && length < MaxRawNameBytes && bytes[length])
            ++length;
        attachment.pendingName = attribute.data.Slice(0, length);
        attachment.pendingIsUtf16 = false;
        attachment.nameMatched = attribute.checksumOk;
        break;
    }
    case TagAttachment:
        TakeProperties(attachment);
        break;
    default:
        break;
    }
}

// Takes the long file name, and, when the attachment has no data yet, the
// block's PR_ATTACH_DATA value (the bytes of an object without its 16-byte
// interface id), since its bytes may be a property of the block. A block
// whose object is a message makes the attachment an item.
void TnefReader::TakeProperties(TnefAttachment& attachment)
{
    if (!attribute.streamed) {
        // A block held whole: the name is a share of it.
        MapiHeldBlock block(attribute.data.Data());
        FindAttachmentProperties(block, attribute.length, finds);
        if (finds.hasName)
            findsName = HeldText(attribute.data, finds.name);
        if (finds.hasDisplayName)
            findsDisplayName = HeldText(attribute.data, finds.displayName);
        if (finds.hasMimeType)
            findsMimeType = attribute.data.Slice(finds.mimeType.offset, finds.mimeType.length);
        if (finds.hasContentId)
            findsContentId = attribute.data.Slice(finds.contentId.offset, finds.contentId.length);
    }
    TakeDetails(attachment);
    if (finds.dataIsMessage) {
        TakeItem(attachment);
    } else if (!attachment.item) {
        if (finds.hasName)
            TakeName(attachment, findsName, finds.name.type);
        if (!attachment.hasAttachData)
            TakePropertyData(attachment);
    }
    findsName.Reset();
    findsDisplayName.Reset();
    findsMimeType.Reset();
    findsContentId.Reset();
}

// Takes what the block says of how the attachment is shown; a later block
// that says it again replaces it.
void TnefReader::TakeDetails(TnefAttachment& attachment)
{
    if (finds.hasMimeType) {
        attachment.pendingMimeType = std::move(findsMimeType);
        attachment.pendingMimeTypeType = finds.mimeType.type;
    }
    if (finds.hasContentId) {
        attachment.pendingContentId = std::move(findsContentId);
        attachment.pendingContentIdType = finds.contentId.type;
    }
    if (finds.hasFlags)
        attachment.renderedInBody = (finds.flags & AttachRenderedInBody) != 0;
    if (finds.hasHidden)
        attachment.hidden = finds.hidden;
    if (finds.hasContactPhoto)
        attachment.contactPhoto = finds.contactPhoto;
}

// Converts the MIME type and content id with the name, in the stream's
// code page.
void TnefReader::FinishDetails(TnefAttachment& attachment)
{
    const uint32_t page = codePage ? codePage : DefaultCodePage;
    if (attachment.pendingMimeType.Length()) {
        HeaderTextFrom(attachment.pendingMimeType, attachment.pendingMimeTypeType, page, attachment.mimeType);
        attachment.pendingMimeType.Reset();
    }
    if (attachment.pendingContentId.Length()) {
        HeaderTextFrom(
            attachment.pendingContentId, attachment.pendingContentIdType, page, attachment.contentId);
        StripAngleBrackets(attachment.contentId);
        attachment.pendingContentId.Reset();
    }
}

// Takes a non-empty name for the attachment from its raw bytes.
void TnefReader::TakeName(TnefAttachment& attachment, TnefShare& bytes, uint16_t type)
{
    const uint8_t* raw = bytes.Data();
    uint32_t n = bytes.Length();
    bool isUtf16 = type == MapiTypeUnicode;
    // An empty name would only hide the one there is.
    bool isEmpty = isUtf16 ? (n < 2 || (raw[0] == 0 && raw[1] == 0)) : raw[0] == 0;
    if (!isEmpty) {
        attachment.pendingName = std::move(bytes);
        attachment.pendingIsUtf16 = isUtf16;
        attachment.nameMatched = attribute.checksumOk;
    }
}

// An item's bytes are its stream, after the object's interface id, whatever
// attAttachData held; its name is its display name.
void TnefReader::TakeItem(TnefAttachment& attachment)
{
    MapiBlockValue value = finds.data;
    value.offset += InterfaceIdSize;
    value.length -= InterfaceIdSize;
    attachment.item = true;
    attachment.hasAttachData = true;
    attachment.hasPropertyData = false;
    attachment.propertyData.Reset();
    attachment.file.reset();
    attachment.bytesWritten = false;
    attachment.data.Reset();
    attachment.heldForConsumer = false;
    if (!attribute.streamed) {
        TnefShare stream = attribute.data.Slice(value.offset, value.length);
        if (lookIntoItems)
            LookIntoItem(attachment, stream);
        if (keepData || keepMessages)
            attachment.data = std::move(stream);
    }
    attachment.size = value.length;
    attachment.dataMatched = attribute.checksumOk;
    attachment.dataCheckPending = false;
    attachment.pendingName.Reset();
    attachment.pendingIsUtf16 = false;
    attachment.nameMatched = true;
    if (finds.hasDisplayName)
        TakeName(attachment, findsDisplayName, finds.displayName.type);
}

void TnefReader::TakePropertyData(TnefAttachment& attachment)
{
    attachment.hasPropertyData = false;
    attachment.propertyData.Reset();
    if (!finds.hasData)
        return;
    MapiBlockValue value = finds.data;
    if (value.type == MapiTypeObject && value.length >= InterfaceIdSize) {
        value.offset += InterfaceIdSize;
        value.length -= InterfaceIdSize;
    } else if (value.type != MapiTypeBinary) {
        return;
    }
    attachment.hasPropertyData = true;
    attachment.propertyDataSize = value.length;
    attachment.propertyDataMatched = attribute.checksumOk;
    const uint8_t* bytes = attribute.data.Data() ? attribute.data.Data() + value.offset : nullptr;
    const bool kept = keepData || (keepMessages && IsTnefStream(bytes, value.length));
    if (kept || (bytes && ConsumerWants(value.length)))
        attachment.propertyData = attribute.data.Slice(value.offset, value.length);
    attachment.propertyDataForConsumer = !kept;
}

void TnefReader::FinishData(TnefAttachment& attachment)
{
    if (!attachment.hasAttachData && attachment.hasPropertyData) {
        attachment.data = std::move(attachment.propertyData);
        attachment.size = attachment.propertyDataSize;
        attachment.dataMatched = attachment.propertyDataMatched;
        attachment.heldForConsumer = attachment.propertyDataForConsumer;
    }
    attachment.propertyData.Reset();
}

// Reads the item's class and subject from its stream, its own attachments
// only passing through (and their items not looked into).
void TnefReader::LookIntoItem(TnefAttachment& attachment, const TnefShare& stream)
{
    auto reader = std::make_unique<TnefReader>();
    reader->lookIntoItems = false;
    reader->SetDataKept(false);
    reader->SetAttachmentChecksums(false);
    TnefMessageReader heading(MessageBodies { false, false, false });
    reader->SetMessageConsumer(&heading);
    TnefBlock* block = stream.RetainedBlock();
    TnefAttachmentList list;
    reader->ReadMemory(block, stream.Data(), stream.Length(), list);
    if (block)
        block->Release();
    TnefMessage message;
    heading.Finish(message);
    attachment.itemKind = ItemKindOfClass(message.messageClass.value_or(std::string()));
    attachment.itemSubject = message.subject.value_or(std::string());
}

// An item without a display name is named by its subject, else "message".
void TnefReader::SetItemName(TnefAttachment& attachment)
{
    name = attachment.itemSubject.empty() ? std::string(ItemFallbackName) : attachment.itemSubject;
    CutNameKeepingExtension(name, MaxNameBytes);
    attachment.name.Set(name.c_str(), uint32_t(name.size()));
    attachment.itemSubject.clear();
}

// Names are converted once the whole stream is read, since the code page
// may be named anywhere in it.
void TnefReader::FinishName(TnefAttachment& attachment)
{
    FinishDetails(attachment);
    const TnefShare& pending = attachment.pendingName;
    if (pending.Length() == 0) {
        if (attachment.item && !attachment.nameFinal)
            SetItemName(attachment);
        attachment.nameFinal = true;
        return;
    }
    if (attachment.pendingIsUtf16)
        NameFromUtf16(pending.Data(), pending.Length(), name);
    else
        NameFromCodePage(pending.Data(), pending.Length(), codePage ? codePage : DefaultCodePage, name);
    CutNameKeepingExtension(name, MaxNameBytes);
    attachment.name.Set(name.c_str(), uint32_t(name.size()));
    attachment.pendingName.Reset();
    attachment.nameFinal = true;
}

const char* TnefResultText(int code)
{
    switch (code) {
    case TnefOk:
        return "read cleanly";
    case TnefNoSignature:
        return "not a TNEF stream (shorter than its signature)";
    case TnefBadSignature:
        return "not a TNEF stream";
    case TnefNoKey:
        return "the file ends inside the TNEF header";
    case TnefTooLong:
        return "an attribute is longer than 512 MiB";
    case TnefTruncated:
        return "the file ends inside an attribute";
    case TnefNoMemory:
        return "out of memory";
    case TnefBadLevel:
        return "damaged stream: an attribute has an unknown level";
    case TnefNoAttachment:
        return "damaged stream: attachment data comes before any attachment";
    default:
        return "unknown error";
    }
}
