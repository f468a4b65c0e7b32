#include "tnef/mapi_properties.h"

#include "tnef/attribute_framer.h"
#include "tnef/tnef_properties.h"

#include <cstring>

namespace {

constexpr uint32_t NameKindNumber = 0;
constexpr uint32_t NameKindString = 1;
// A list's own fields: its count, a property's tag, a value's length.
constexpr uint32_t FieldSize = 4;
// A property's tag, value count and first length, as the block lookups read them.
constexpr uint32_t BlockHeadSize = 12;
// The block lookups never look at the last bytes of a block for a long name.
constexpr uint32_t LongNameTailSize = 16;

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8. Lengths from 0xFFFFFFFD up wrap to 0, so
// callers check the length against the list first.
uint32_t Padded(uint32_t length) { return (length + 3) & ~uint32_t(3); }

bool ReadField(MapiListInput& input, uint32_t& value, bool& failed)
{
    if (input.Left() < FieldSize)
        return false;
    const uint8_t* bytes = input.Field(FieldSize);
    failed = bytes == nullptr;
    if (bytes)
        value = ReadLe32(bytes);
    return bytes != nullptr;
}

// Reads a named property's name; false where it stops making sense or the
// bytes cannot be had (`failed`). A string name is passed over.
bool ReadName(MapiListInput& input, MapiPropertyHead& head, bool& failed)
{
    if (input.Left() < MapiGuidSize)
        return false;
    const uint8_t* guid = input.Field(MapiGuidSize);
    if (!guid) {
        failed = true;
        return false;
    }
    std::memcpy(head.guid, guid, MapiGuidSize);
    uint32_t kind = 0;
    uint32_t value = 0;
    if (!ReadField(input, kind, failed) || !ReadField(input, value, failed))
        return false;
    if (kind == NameKindNumber) {
        head.nameIsNumber = true;
        head.nameNumber = value;
        return true;
    }
    // A string name: `value` is its length in bytes, padded in the list.
    if (kind != NameKindString || value > input.Left() || Padded(value) > input.Left())
        return false;
    failed = !input.Pass(Padded(value));
    return !failed;
}

// Hands the first value of a property taken by pieces to the sink.
bool PassPieces(MapiListInput& input, MapiPropertySink& sink, const MapiPropertyHead& head, uint32_t length)
{
    for (uint32_t done = 0; done < length;) {
        const uint8_t* at = nullptr;
        const uint32_t got = input.Piece(at, length - done);
        if (got == 0)
            return false;
        sink.Piece(head, at, got, done, length);
        done += got;
    }
    return true;
}

// Reads a property's values, the first as the sink takes it; false where
// they stop making sense or cannot be had (`failed`).
bool ReadValues(MapiListInput& input, MapiPropertySink& sink, const MapiPropertyHead& head, MapiValue& first,
    bool& failed)
{
    const uint32_t fixedSize = MapiFixedValueSize(head.type);
    const bool variable = MapiIsVariableType(head.type);
    if (!fixedSize && !variable)
        return false; // a type whose size is unknown ends the walk
    const MapiTake take = sink.Wants(head);
    first.count = 1;
    if ((head.multiValued || variable) && !ReadField(input, first.count, failed))
        return false;
    for (uint32_t i = 0; i < first.count; ++i) {
        uint32_t length = fixedSize;
        if (variable && !ReadField(input, length, failed))
            return false;
        if (length > input.Left())
            return false;
        // Padding may be missing after the last value of the list.
        const uint32_t padding = Padded(length) - length;
        const uint32_t taken = padding < input.Left() - length ? padding : input.Left() - length;
        bool read = true;
        if (i == 0 && take == MapiTake::First) {
            first.data = input.Value(length);
            first.length = length;
            read = (first.data || length == 0) && input.Pass(taken);
        } else if (i == 0 && take == MapiTake::Pieces) {
            first.length = length;
            read = PassPieces(input, sink, head, length) && input.Pass(taken);
        } else if (take == MapiTake::Each) {
            const uint8_t* data = input.Value(length);
            read = (data || length == 0) && input.Pass(taken);
            if (read)
                sink.EachValue(head, i, data, length);
            if (i == 0)
                first.length = length;
        } else {
            read = input.Pass(length + taken);
        }
        if (!read) {
            failed = true;
            return false;
        }
    }
    if (take != MapiTake::Skip)
        sink.Property(head, first);
    return true;
}

// Bytes the property whose tag is at `head` (offset p of a lookup bounded by
// `limit`) takes, tag included, by its type alone; 0 for a type whose size
// is not known. Reads the count and length after the tag only when 12 bytes
// remain before the limit.
uint64_t BlockStepSize(const uint8_t* head, uint32_t p, uint32_t limit)
{
    const uint16_t type = ReadLe16(head);
    if (const uint32_t fixed = MapiFixedValueSize(type))
        return FieldSize + fixed;
    if (!MapiIsVariableType(type))
        return 0;
    if (limit - p < BlockHeadSize)
        return limit - p;
    const uint64_t count = ReadLe32(head + 4);
    const uint64_t padded = (uint64_t(ReadLe32(head + 8)) + 3) & ~uint64_t(3);
    return BlockHeadSize + count * padded;
}

// The property at p with its first bytes (at most MaxRawNameBytes of its
// `n`), as a lookup reads a text.
const uint8_t* HeadAndText(MapiBlockInput& input, uint32_t p, uint32_t n)
{
    const uint32_t kept = n < MaxRawNameBytes ? n : MaxRawNameBytes;
    return input.Over(p, p + BlockHeadSize + kept);
}

// IID_IMessage {00020307-0000-0000-C000-000000000046}, as stored.
constexpr uint8_t MessageInterfaceId[MapiGuidSize]
    = { 0x07, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
// What an object's bytes must hold to be a message: the interface id and a
// TNEF stream's signature and key.
constexpr uint32_t MessageObjectHead = MapiGuidSize + 6;

// Whether the object of `n` bytes whose property is at p is a message.
bool ObjectIsMessage(MapiBlockInput& input, uint32_t p, uint32_t n, bool& failed)
{
    if (n < MessageObjectHead)
        return false;
    const uint8_t* bytes = input.Over(p, p + BlockHeadSize + MessageObjectHead);
    if (!bytes) {
        failed = true;
        return false;
    }
    const uint8_t* object = bytes + BlockHeadSize;
    return std::memcmp(object, MessageInterfaceId, MapiGuidSize) == 0
        && IsTnefStream(object + MapiGuidSize, MessageObjectHead - MapiGuidSize);
}

// Notes the first non-empty display name the data lookup steps over, with
// its count and length whole before the lookup's limit. False when the
// input failed.
bool NoteDisplayName(
    MapiBlockInput& input, const uint8_t* head, uint32_t p, uint32_t limit, MapiBlockFinds& finds)
{
    const uint16_t type = ReadLe16(head);
    if (finds.hasDisplayName || ReadLe16(head + 2) != MapiPropDisplayName
        || (type != MapiTypeString8 && type != MapiTypeUnicode) || limit - p < BlockHeadSize)
        return true;
    const uint32_t n = ReadLe32(head + 8);
    if (n == 0 || uint64_t(p) + BlockHeadSize + n > limit)
        return true;
    const uint8_t* bytes = HeadAndText(input, p, n);
    if (!bytes)
        return false;
    finds.hasDisplayName = true;
    finds.displayName = MapiBlockValue { type, p + BlockHeadSize, n };
    input.DisplayName(finds.displayName, bytes + BlockHeadSize);
    return true;
}

// One step of a block lookup for property `id` at offset p, bounded by
// `limit`: notes a find, or answers the step to the next property; false
// when this lookup is over. `failed` when the input failed.
bool StepLookup(MapiBlockInput& input, uint32_t p, uint32_t top, uint32_t limit, uint16_t id, uint64_t& step,
    MapiBlockFinds& finds, bool& failed)
{
    const uint32_t headEnd = top - p < BlockHeadSize ? top : p + BlockHeadSize;
    const uint8_t* head = input.Over(p, headEnd);
    if (!head) {
        failed = true;
        return false;
    }
    if (ReadLe16(head + 2) == id) {
        if (limit - p < BlockHeadSize)
            return false;
        const uint32_t n = ReadLe32(head + 8);
        if (n != 0) {
            if (uint64_t(p) + BlockHeadSize + n > limit)
                return false;
            const MapiBlockValue value { ReadLe16(head), p + BlockHeadSize, n };
            if (id == MapiPropAttachData) {
                finds.hasData = true;
                finds.data = value;
                finds.dataIsMessage = value.type == MapiTypeObject && ObjectIsMessage(input, p, n, failed);
                return false;
            }
            const uint8_t* bytes = HeadAndText(input, p, n);
            if (!bytes) {
                failed = true;
                return false;
            }
            finds.hasName = true;
            finds.name = value;
            input.LongName(value, bytes + BlockHeadSize);
            return false;
        }
    }
    const uint64_t size = BlockStepSize(head, p, limit);
    if (id == MapiPropAttachData && !NoteDisplayName(input, head, p, limit, finds)) {
        failed = true;
        return false;
    }
    step = size == 0 ? 4 : size;
    return step <= limit - p;
}

// Notes the first PR_ATTACH_FLAGS, PR_ATTACHMENT_HIDDEN and
// PR_ATTACHMENT_CONTACTPHOTO of their own types whose value lies before
// the limit.
void NoteFixedDetail(const uint8_t* head, uint32_t p, uint32_t limit, MapiBlockFinds& finds)
{
    if (limit - p < FieldSize + 4)
        return;
    const uint16_t type = ReadLe16(head);
    const uint16_t id = ReadLe16(head + 2);
    if (id == MapiPropAttachFlags && type == MapiTypeLong && !finds.hasFlags) {
        finds.hasFlags = true;
        finds.flags = ReadLe32(head + FieldSize);
    } else if (id == MapiPropAttachmentHidden && type == MapiTypeBoolean && !finds.hasHidden) {
        finds.hasHidden = true;
        finds.hidden = ReadLe16(head + FieldSize) != 0;
    } else if (id == MapiPropAttachmentContactPhoto && type == MapiTypeBoolean && !finds.hasContactPhoto) {
        finds.hasContactPhoto = true;
        finds.contactPhoto = ReadLe16(head + FieldSize) != 0;
    }
}

// Notes the first non-empty MIME type or content id, a string no longer
// than MaxRawHeaderTextBytes lying wholly before the limit, and hands its
// bytes to the input. False when the input failed.
bool NoteHeaderText(
    MapiBlockInput& input, const uint8_t* head, uint32_t p, uint32_t limit, MapiBlockFinds& finds)
{
    const uint16_t type = ReadLe16(head);
    const uint16_t id = ReadLe16(head + 2);
    bool* has = id == MapiPropAttachMimeTag ? &finds.hasMimeType
        : id == MapiPropAttachContentId     ? &finds.hasContentId
                                            : nullptr;
    if (!has || *has || (type != MapiTypeString8 && type != MapiTypeUnicode) || limit - p < BlockHeadSize)
        return true;
    const uint32_t n = ReadLe32(head + 8);
    if (n == 0 || n > MaxRawHeaderTextBytes || uint64_t(p) + BlockHeadSize + n > limit)
        return true;
    const uint8_t* bytes = input.Over(p, p + BlockHeadSize + n);
    if (!bytes)
        return false;
    MapiBlockValue& value = id == MapiPropAttachMimeTag ? finds.mimeType : finds.contentId;
    *has = true;
    value = MapiBlockValue { type, p + BlockHeadSize, n };
    input.HeaderText(id, value, bytes + BlockHeadSize);
    return true;
}

// One step of the lookup of how the attachment is shown, over the whole
// block (`limit` is its length): stepping as the data lookup does, and on
// past the data. False when it is over; `failed` when the input failed.
bool StepDetails(
    MapiBlockInput& input, uint32_t p, uint32_t limit, uint64_t& step, MapiBlockFinds& finds, bool& failed)
{
    const uint32_t headEnd = limit - p < BlockHeadSize ? limit : p + BlockHeadSize;
    const uint8_t* head = input.Over(p, headEnd);
    if (!head) {
        failed = true;
        return false;
    }
    const uint64_t size = BlockStepSize(head, p, limit);
    NoteFixedDetail(head, p, limit, finds);
    if (!NoteHeaderText(input, head, p, limit, finds)) {
        failed = true;
        return false;
    }
    step = size == 0 ? 4 : size;
    return step <= limit - p;
}

} // namespace

uint32_t MapiFixedValueSize(uint16_t type)
{
    switch (type) {
    case 0x0002: // 16-bit integer, padded
    case 0x0003: // 32-bit integer
    case 0x0004: // float
    case 0x000A: // error code
    case 0x000B: // boolean, padded
        return 4;
    case 0x0005: // double
    case 0x0006: // currency
    case 0x0007: // application time
    case 0x0014: // 64-bit integer
    case 0x0040: // system time
        return 8;
    case 0x0048: // class identifier
        return 16;
    default:
        return 0;
    }
}

bool MapiIsVariableType(uint16_t type)
{
    return type == MapiTypeString8 || type == MapiTypeUnicode || type == MapiTypeBinary
        || type == MapiTypeObject;
}

bool MapiNameIs(const MapiPropertyHead& head, const uint8_t* guid, uint32_t number)
{
    return head.named && head.nameIsNumber && head.nameNumber == number
        && std::memcmp(head.guid, guid, MapiGuidSize) == 0;
}

const uint8_t* MapiHeldList::Take(uint32_t count)
{
    if (count > size - position)
        return nullptr;
    const uint8_t* at = list + position;
    position += count;
    return at;
}

uint32_t MapiHeldList::Piece(const uint8_t*& at, uint32_t most)
{
    const uint32_t count = most < size - position ? most : size - position;
    at = list + position;
    position += count;
    return count;
}

MapiWalkEnd WalkMapiList(MapiListInput& input, MapiPropertySink& sink)
{
    bool failed = false;
    uint32_t remaining = 0;
    if (!ReadField(input, remaining, failed))
        return failed ? MapiWalkEnd::Failed : MapiWalkEnd::Stopped;
    for (; remaining > 0; --remaining) {
        uint32_t tag = 0;
        if (!ReadField(input, tag, failed))
            return failed ? MapiWalkEnd::Failed : MapiWalkEnd::Stopped;
        MapiPropertyHead head;
        head.type = uint16_t(tag) & ~MapiMultiValued;
        head.multiValued = (tag & MapiMultiValued) != 0;
        head.id = uint16_t(tag >> 16);
        head.named = head.id >= MapiFirstNamedId;
        MapiValue first;
        if ((head.named && !ReadName(input, head, failed)) || !ReadValues(input, sink, head, first, failed))
            return failed ? MapiWalkEnd::Failed : MapiWalkEnd::Stopped;
    }
    return MapiWalkEnd::Complete;
}

uint64_t MapiFixedValue(const MapiPropertyHead& head, const MapiValue& value)
{
    switch (value.length) {
    case 4:
        return head.type == MapiTypeShort || head.type == MapiTypeBoolean ? ReadLe16(value.data)
                                                                          : ReadLe32(value.data);
    case 8:
        return ReadLe32(value.data) | (uint64_t(ReadLe32(value.data + 4)) << 32);
    default:
        return 0;
    }
}

bool FindAttachmentProperties(MapiBlockInput& input, uint32_t length, MapiBlockFinds& finds)
{
    finds = MapiBlockFinds();
    const uint32_t nameLimit = length - LongNameTailSize;
    bool nameLookup = length > LongNameGuard;
    bool dataLookup = true;
    bool detailsLookup = true;
    bool failed = false;
    // The lookups visit the same offsets while they go on together.
    for (uint32_t p = FieldSize;;) {
        nameLookup = nameLookup && p < nameLimit && nameLimit - p >= FieldSize;
        dataLookup = dataLookup && p < length && length - p >= FieldSize;
        detailsLookup = detailsLookup && p < length && length - p >= FieldSize;
        if (!nameLookup && !dataLookup && !detailsLookup)
            return true;
        const uint32_t top = dataLookup || detailsLookup ? length : nameLimit;
        uint64_t nameStep = 0;
        uint64_t dataStep = 0;
        uint64_t detailsStep = 0;
        if (nameLookup)
            nameLookup = StepLookup(input, p, top, nameLimit, MapiPropLongFilename, nameStep, finds, failed);
        if (dataLookup && !failed)
            dataLookup = StepLookup(input, p, top, length, MapiPropAttachData, dataStep, finds, failed);
        if (detailsLookup && !failed)
            detailsLookup = StepDetails(input, p, length, detailsStep, finds, failed);
        if (failed)
            return false;
        p += uint32_t(dataLookup ? dataStep : detailsLookup ? detailsStep : nameStep);
    }
}
