#include "tnef/tnef_reader.h"

#include "foundation/heap.h"
#include "tnef/attachment_files.h"
#include "tnef/mapi_properties.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint8_t LevelMessage = 1;
constexpr uint8_t LevelAttachment = 2;

constexpr uint16_t TagAttachRenddata = 0x9002;
constexpr uint16_t TagAttachData = 0x800F;
constexpr uint16_t TagAttachTitle = 0x8010;
constexpr uint16_t TagAttachment = 0x9005;
constexpr uint16_t TagOemCodepage = 0x9007;

// Property blocks this short carry no usable long name.
constexpr uint32_t LongNameGuard = 80;
// Names are kept to 255 bytes of UTF-8; no more raw bytes than this can be
// needed to make them.
constexpr uint32_t MaxRawNameBytes = 1024;
// Larger streams are read attribute by attribute.
constexpr uint64_t MaxWholeStream = 1024u * 1024 * 1024;
// A property list's own fields: its count, a property's tag, a value's length.
constexpr uint32_t ListFieldSize = 4;
constexpr uint32_t NameKindString = 1;
// A consumer's property named by a string longer than this is passed by.
constexpr uint32_t MaxKeptNameLength = 1024;
// Where a property list being filtered stops making sense.
constexpr int ListEnds = -1;
// An attribute was read whole (every other answer ends the stream).
constexpr int AttributeRead = 1;

uint32_t Padded(uint32_t length) { return (length + 3) & ~uint32_t(3); }

} // namespace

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
    int result = framer.ReadHeader();
    if (result == TnefOk) {
        legacyKey = framer.LegacyKey();
        if (!completionHook && keepData && !sourceFile && !source.LoadWhole(MaxWholeStream))
            result = TnefNoMemory;
    }
    if (result == TnefOk)
        result = ReadAttributes(list);
    readError = source.ReadError();
    source.Close();
    return result;
}

int TnefReader::ReadEmbedded(const TnefAttachment& message, TnefAttachmentList& list)
{
    sourceFile.reset();
    readError = 0;
    // The attachment's block is the stream's: attributes share it from here.
    TnefBlock* block = message.data.RetainedBlock();
    source.OpenMemory(block, message.Data(), message.Data() ? message.Size() : 0);
    if (block)
        block->Release();
    int result = framer.ReadHeader();
    if (result == TnefOk) {
        legacyKey = framer.LegacyKey();
        result = ReadAttributes(list);
    }
    source.Close();
    return result;
}

// Reads the attributes after the header, to the end of the stream.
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
            if (messageConsumer && messageUse != TnefAttributeUse::Skip)
                messageConsumer->Take(attribute);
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
    list.Append(attachment);
    if (completionHook)
        completionHook(*attachment);
}

// As holding the data, for bytes that are a TNEF stream; others only pass through.
int TnefReader::ReadDataIfMessage(uint32_t length, TnefShare& share)
{
    uint8_t head[TnefHeaderSize];
    if (length < TnefHeaderSize)
        return framer.Pass(length);
    if (framer.Read(head, sizeof head) != TnefOk)
        return framer.Result();
    if (!IsTnefStream(head, sizeof head))
        return framer.Pass(length - uint32_t(sizeof head));
    TnefBlock* block = TnefBlock::Create(length);
    if (!block)
        return TnefNoMemory;
    std::memcpy(block->Bytes(), head, sizeof head);
    share = TnefShare(block, block->Bytes(), length);
    return framer.Read(block->Bytes() + sizeof head, length - uint32_t(sizeof head));
}

// Makes the window hold the block's bytes [from, to) of the attribute being
// walked; `from` never lies before what the window held last.
int TnefReader::WindowOver(uint32_t from, uint32_t to)
{
    if (from > windowEnd) {
        if (framer.Pass(from - windowEnd) != TnefOk)
            return framer.Result();
        windowStart = windowEnd = from;
    } else if (from > windowStart) {
        std::memmove(window, window + (from - windowStart), windowEnd - from);
        windowStart = from;
    }
    if (to > windowEnd) {
        uint8_t* at = window + (windowEnd - windowStart);
        if (framer.Read(at, to - windowEnd) != TnefOk)
            return framer.Result();
        windowEnd = to;
    }
    return TnefOk;
}

// The property walks of FindProperties, made over a block of `length` bytes
// as it streams past: the long name's walk (limit length - 16) and the
// data's walk (limit length) visit the same offsets while both go on.
int TnefReader::WalkStreamedProperties(uint32_t length)
{
    finds = TnefPropertyFinds();
    windowStart = windowEnd = 0;
    const uint32_t nameLimit = length - 16;
    bool nameWalk = length > LongNameGuard;
    bool dataWalk = true;
    uint32_t p = 4;
    int result = TnefOk;
    while (result == TnefOk) {
        nameWalk = nameWalk && p < nameLimit && nameLimit - p >= 4;
        dataWalk = dataWalk && p < length && length - p >= 4;
        if (!nameWalk && !dataWalk)
            break;
        const uint32_t top = dataWalk ? length : nameLimit;
        const uint32_t headEnd = top - p < 12 ? top : p + 12;
        result = WindowOver(p, headEnd);
        if (result != TnefOk)
            break;
        uint64_t nameStep = 0;
        uint64_t dataStep = 0;
        if (nameWalk)
            nameWalk = StepStreamedWalk(p, nameLimit, PropLongFilename, nameStep, result);
        if (dataWalk && result == TnefOk)
            dataWalk = StepStreamedWalk(p, length, PropAttachData, dataStep, result);
        p += uint32_t(dataWalk ? dataStep : nameStep);
    }
    if (result == TnefOk && windowEnd < length)
        result = framer.Pass(length - windowEnd);
    return result;
}

// One step of a streamed walk at offset p (its header is in the window):
// notes a find, or answers the step to the next property; false when this
// walk is over.
bool TnefReader::StepStreamedWalk(uint32_t p, uint32_t limit, uint16_t id, uint64_t& step, int& result)
{
    const uint8_t* head = window + (p - windowStart);
    if (ReadLe16(head + 2) == id) {
        if (limit - p < 12)
            return false;
        uint32_t n = ReadLe32(head + 8);
        if (n != 0) {
            if (uint64_t(p) + 12 + n > limit)
                return false;
            TnefPropertyValue value { ReadLe16(head), p + 12, n };
            if (id == PropAttachData) {
                finds.hasData = true;
                finds.data = value;
                return false;
            }
            uint32_t kept = n < MaxRawNameBytes ? n : MaxRawNameBytes;
            result = WindowOver(p, p + 12 + kept);
            TnefBlock* copy = result == TnefOk ? TnefBlock::Create(kept) : nullptr;
            if (copy) {
                std::memcpy(copy->Bytes(), window + (p + 12 - windowStart), kept);
                finds.hasName = true;
                finds.nameType = value.type;
                finds.nameBytes = TnefShare(copy, copy->Bytes(), kept);
            } else if (result == TnefOk) {
                result = TnefNoMemory;
            }
            return false;
        }
    }
    uint64_t size = TnefEncodedSize(head, p, limit);
    step = size == 0 ? 4 : size;
    return step <= limit - p;
}

// The attributes whose data the reader uses; the others only pass through.
bool TnefReader::IsKept(uint8_t level, uint16_t tag) const
{
    if (level == LevelMessage)
        return tag == TagOemCodepage || messageUse == TnefAttributeUse::Whole;
    return tag == TagAttachTitle || tag == TagAttachment || (tag == TagAttachData && keepData);
}

// Reads the next attribute whole: AttributeRead, or how the stream ended.
int TnefReader::ReadAttribute()
{
    attribute.data.Reset();
    attribute.length = 0;
    attribute.inFile = false;
    attribute.checksumOk = true;
    attribute.checksumPending = false;
    attribute.streamed = false;
    messageUse = TnefAttributeUse::Skip;
    if (!framer.Next())
        return framer.Result();
    const TnefAttributeHead& head = framer.Head();
    attribute.level = head.level;
    attribute.type = head.type;
    attribute.tag = head.tag;
    attribute.identified = true;
    if (head.level == LevelMessage && messageConsumer)
        messageUse = messageConsumer->Use(head.tag, head.length);
    int result = ReadAttributeData(head.length);
    if (result == TnefOk)
        result = framer.End();
    if (result != TnefOk)
        return result;
    if (!attribute.streamed && messageUse != TnefAttributeUse::Properties)
        attribute.length = head.length;
    attribute.checksum = framer.Checksum();
    attribute.checksumPending = !framer.ChecksumChecked();
    attribute.checksumOk = framer.ChecksumOk();
    return AttributeRead;
}

// Reads, keeps or passes over the data of the attribute whose head was just
// read.
int TnefReader::ReadAttributeData(uint32_t length)
{
    const uint8_t level = attribute.level;
    const uint16_t tag = attribute.tag;
    if (messageUse == TnefAttributeUse::Properties)
        return ReadKeptProperties(length);
    if (framer.Shares() && length) {
        // Shared from the stream read whole: no copy; attachment bytes are
        // summed only when their checksum is asked for.
        return framer.Hold(length, attribute.data, !(level == LevelAttachment && tag == TagAttachData));
    }
    if (!keepData && !keepMessages && level == LevelAttachment && tag == TagAttachment
        && length > streamedBlockLimit) {
        // Only counted, so the block is walked as it streams past. (A message
        // in a block is only found when the block is held.)
        attribute.streamed = true;
        attribute.length = length;
        return WalkStreamedProperties(length);
    }
    if (sourceFile && level == LevelAttachment && tag == TagAttachData) {
        // Left in the file unless it is a message, whose bytes are read in turn.
        attribute.fileOffset = framer.FileOffset();
        int result = ReadDataIfMessage(length, attribute.data);
        attribute.inFile = !attribute.data.Data();
        return result;
    }
    if (IsKept(level, tag))
        return framer.Hold(length, attribute.data, true);
    if (keepMessages && level == LevelAttachment && tag == TagAttachData)
        return ReadDataIfMessage(length, attribute.data);
    return framer.Pass(length);
}

// Reads `count` bytes of a property list being filtered, appending them
// to `to`; ListEnds when the attribute holds fewer.
int TnefReader::ReadListField(uint32_t count, uint32_t& left, std::string& to)
{
    if (count > left)
        return ListEnds;
    std::size_t at = to.size();
    to.resize(at + count);
    left -= count;
    return framer.Read(to.data() + at, count);
}

// Passes over `count` bytes of a property list being filtered; ListEnds
// when the attribute holds fewer.
int TnefReader::PassListBytes(uint32_t count, uint32_t& left)
{
    if (count > left)
        return ListEnds;
    left -= count;
    return framer.Pass(count);
}

// Reads a property list as it streams past and holds only the properties
// the message consumer keeps: the attribute's data becomes a list of them.
// Where the list stops making sense (as a property reader would find), the
// rest of the attribute passes unread by the filter.
int TnefReader::ReadKeptProperties(uint32_t length)
{
    std::string kept(ListFieldSize, '\0');
    uint32_t keptCount = 0;
    uint32_t left = length;
    std::string field;
    auto le32 = [](const std::string& bytes, std::size_t at) {
        return ReadLe32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    };
    int result = ReadListField(ListFieldSize, left, field);
    uint32_t count = result == TnefOk ? le32(field, 0) : 0;
    for (; result == TnefOk && count > 0; --count) {
        std::string property;
        TnefPropertyHead head;
        bool tooLongName = false;
        result = ReadListField(ListFieldSize, left, property);
        if (result != TnefOk)
            break;
        head.type = ReadLe16(reinterpret_cast<const uint8_t*>(property.data()));
        head.id = ReadLe16(reinterpret_cast<const uint8_t*>(property.data()) + 2);
        head.named = head.id >= MapiFirstNamedId;
        if (head.named) {
            result = ReadListField(MapiGuidSize + 2 * ListFieldSize, left, property);
            if (result != TnefOk)
                break;
            std::memcpy(head.guid, property.data() + ListFieldSize, MapiGuidSize);
            uint32_t kind = le32(property, ListFieldSize + MapiGuidSize);
            uint32_t value = le32(property, 2 * ListFieldSize + MapiGuidSize);
            head.nameIsNumber = kind != NameKindString;
            head.nameNumber = head.nameIsNumber ? value : 0;
            if (kind == NameKindString && value <= left) {
                // A name too long for any property a consumer wants is passed by.
                tooLongName = value > MaxKeptNameLength;
                result = tooLongName ? PassListBytes(Padded(value), left)
                                     : ReadListField(Padded(value), left, property);
            } else if (kind != 0) {
                result = ListEnds;
            }
            if (result != TnefOk)
                break;
        }
        const uint16_t type = head.type & ~MapiMultiValued;
        const uint32_t fixedSize = MapiFixedValueSize(type);
        const bool variable = MapiIsVariableType(type);
        if (!fixedSize && !variable) {
            result = ListEnds; // a type whose size is unknown ends the walk
            break;
        }
        const bool keep = !tooLongName && messageConsumer->KeepsProperty(head);
        uint32_t values = 1;
        if ((head.type & MapiMultiValued) || variable) {
            result = ReadListField(ListFieldSize, left, property);
            if (result != TnefOk)
                break;
            values = le32(property, property.size() - ListFieldSize);
        }
        std::size_t firstValue = 0;
        uint32_t firstLength = 0;
        for (uint32_t i = 0; i < values && result == TnefOk; ++i) {
            uint32_t valueLength = fixedSize;
            if (variable) {
                result = ReadListField(ListFieldSize, left, property);
                if (result != TnefOk)
                    break;
                valueLength = le32(property, property.size() - ListFieldSize);
            }
            if (valueLength > left) {
                result = ListEnds;
                break;
            }
            // Padding may be missing after the last value of the list.
            const uint32_t padding = Padded(valueLength) - valueLength;
            const uint32_t taken
                = valueLength + (padding < left - valueLength ? padding : left - valueLength);
            if (i == 0) {
                firstValue = property.size();
                firstLength = valueLength;
            }
            result = keep ? ReadListField(taken, left, property) : PassListBytes(taken, left);
        }
        if (result != TnefOk)
            break;
        if (keep) {
            messageConsumer->PropertyRead(
                head, reinterpret_cast<const uint8_t*>(property.data()) + firstValue, firstLength);
            kept += property;
            ++keptCount;
        }
    }
    if (result == ListEnds || result == TnefOk)
        result = framer.Pass(left);
    if (result != TnefOk)
        return result;
    for (int i = 0; i < 4; ++i)
        kept[std::size_t(i)] = char(uint8_t(keptCount >> (8 * i)));
    TnefBlock* block = TnefBlock::Create(kept.size());
    if (!block)
        return TnefNoMemory;
    std::memcpy(block->Bytes(), kept.data(), kept.size());
    attribute.data = TnefShare(block, block->Bytes(), uint32_t(kept.size()));
    attribute.length = uint32_t(kept.size());
    return TnefOk;
}

void TnefReader::ApplyAttribute(TnefAttachment& attachment)
{
    switch (attribute.tag) {
    case TagAttachData:
        attachment.data = std::move(attribute.data);
        attachment.file = attribute.inFile ? sourceFile : nullptr;
        attachment.fileOffset = attribute.fileOffset;
        attachment.size = attribute.length;
        attachment.hasAttachData = true;
        attachment.dataMatched = attribute.checksumOk;
        attachment.dataCheckPending = attribute.checksumPending;
        attachment.dataChecksum = attribute.checksum;
        attachment.propertyData.Reset();
        break;
    case TagAttachTitle: {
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

// Finds the long file name and the attachment's bytes in a property block
// held whole.
void TnefReader::FindProperties()
{
    finds = TnefPropertyFinds();
    const uint8_t* block = attribute.data.Data();
    uint32_t length = attribute.length;
    TnefPropertyValue value;
    if (length > LongNameGuard && FindTnefProperty(block, length - 16, PropLongFilename, value)) {
        finds.hasName = true;
        finds.nameType = value.type;
        finds.nameBytes = attribute.data.Slice(
            value.offset, value.length < MaxRawNameBytes ? value.length : MaxRawNameBytes);
    }
    if (FindTnefProperty(block, length, PropAttachData, value)) {
        finds.hasData = true;
        finds.data = value;
    }
}

// Takes the long file name, and, when the attachment has no data yet, the
// block's PR_ATTACH_DATA value (the bytes of an object without its 16-byte
// interface id), since its bytes may be a property of the block.
void TnefReader::TakeProperties(TnefAttachment& attachment)
{
    if (!attribute.streamed)
        FindProperties();
    if (finds.hasName) {
        const uint8_t* bytes = finds.nameBytes.Data();
        uint32_t n = finds.nameBytes.Length();
        bool isUtf16 = finds.nameType == PropTypeUnicode;
        // An empty long name would only hide the title.
        bool isEmpty = isUtf16 ? (n < 2 || (bytes[0] == 0 && bytes[1] == 0)) : bytes[0] == 0;
        if (!isEmpty) {
            attachment.pendingName = std::move(finds.nameBytes);
            attachment.pendingIsUtf16 = isUtf16;
            attachment.nameMatched = attribute.checksumOk;
        }
    }
    finds.nameBytes.Reset();
    if (!attachment.hasAttachData)
        TakePropertyData(attachment);
}

void TnefReader::TakePropertyData(TnefAttachment& attachment)
{
    attachment.hasPropertyData = false;
    attachment.propertyData.Reset();
    if (!finds.hasData)
        return;
    TnefPropertyValue value = finds.data;
    if (value.type == PropTypeObject && value.length >= 16) {
        value.offset += 16;
        value.length -= 16;
    } else if (value.type != PropTypeBinary) {
        return;
    }
    attachment.hasPropertyData = true;
    attachment.propertyDataSize = value.length;
    attachment.propertyDataMatched = attribute.checksumOk;
    const uint8_t* bytes = attribute.data.Data() ? attribute.data.Data() + value.offset : nullptr;
    if (keepData || (keepMessages && IsTnefStream(bytes, value.length)))
        attachment.propertyData = attribute.data.Slice(value.offset, value.length);
}

void TnefReader::FinishData(TnefAttachment& attachment)
{
    if (!attachment.hasAttachData && attachment.hasPropertyData) {
        attachment.data = std::move(attachment.propertyData);
        attachment.size = attachment.propertyDataSize;
        attachment.dataMatched = attachment.propertyDataMatched;
    }
    attachment.propertyData.Reset();
}

// Names are converted once the whole stream is read, since the code page
// may be named anywhere in it.
void TnefReader::FinishName(TnefAttachment& attachment)
{
    const TnefShare& pending = attachment.pendingName;
    if (pending.Length() == 0) {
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
