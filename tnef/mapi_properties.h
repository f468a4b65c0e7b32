#pragma once

#include <cstdint>
#include <string>

// The MAPI property lists that TNEF carries (attMsgProps, attAttachment, the
// rows of attRecipTable): a u32 count, then per property a tag (type, id),
// for ids from 0x8000 on a property name (set GUID, kind, number or UTF-16
// name), and its values. Fixed values are padded to 4 bytes; strings,
// binaries, objects and every multi-valued property carry a value count,
// and each variable value its own length before its padded bytes. This is
// the only code that knows that layout and the sizes of the types.

constexpr uint16_t MapiTypeShort = 0x0002;
constexpr uint16_t MapiTypeLong = 0x0003;
constexpr uint16_t MapiTypeBoolean = 0x000B;
constexpr uint16_t MapiTypeObject = 0x000D;
constexpr uint16_t MapiTypeString8 = 0x001E;
constexpr uint16_t MapiTypeUnicode = 0x001F;
constexpr uint16_t MapiTypeSystime = 0x0040;
constexpr uint16_t MapiTypeBinary = 0x0102;
constexpr uint16_t MapiMultiValued = 0x1000;
constexpr uint16_t MapiFirstNamedId = 0x8000;
constexpr uint32_t MapiGuidSize = 16;

// Bytes one value of a fixed-size type takes, padding included; 0 for the
// types whose values carry their own length (and for unknown types).
uint32_t MapiFixedValueSize(uint16_t type);
// Whether values of the type carry their own length (strings, binaries, objects).
bool MapiIsVariableType(uint16_t type);

// A property's tag and, for a named one, its name: what a walk's sink is
// asked about before the property's values are read.
struct MapiPropertyHead {
    uint16_t type = 0; // without the multi-valued flag
    uint16_t id = 0;
    bool multiValued = false;
    bool named = false;
    uint8_t guid[MapiGuidSize] = {};
    bool nameIsNumber = false;
    uint32_t nameNumber = 0; // 0 for a name given as a string
};

// Whether a named property's name is `number` in the set `guid` (16 bytes
// in their stored order).
bool MapiNameIs(const MapiPropertyHead& head, const uint8_t* guid, uint32_t number);

// What a sink takes of a property: nothing, its first value whole, its
// first value piece by piece as the bytes arrive (for values that may be
// large, such as bodies), or every value in turn (the members of a list).
enum class MapiTake { Skip, First, Pieces, Each };

// One property as a sink is given it: its head, how many values it has and
// its first value (for one taken by pieces, only the value's length; the
// bytes came as pieces).
struct MapiValue {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t count = 0;
};

class MapiPropertySink {
public:
    virtual ~MapiPropertySink() = default;
    virtual MapiTake Wants(const MapiPropertyHead& head) = 0;
    // A property taken, once all its values have been walked.
    virtual void Property(const MapiPropertyHead& head, const MapiValue& value) = 0;
    // Bytes [offset, offset + count) of the first value of a property taken
    // by pieces, `length` bytes long in all; before its Property call.
    virtual void Piece(const MapiPropertyHead&, const uint8_t*, uint32_t, uint32_t, uint32_t) { }
    // Value `index` of a property taken value by value, valid for the call;
    // before its Property call (whose value then holds no bytes).
    virtual void EachValue(const MapiPropertyHead&, uint32_t, const uint8_t*, uint32_t) { }
};

// The bytes of a property list, read in order: held in memory, or an
// attribute's data as it streams past.
class MapiListInput {
public:
    virtual ~MapiListInput() = default;
    // Bytes of the list not read yet.
    virtual uint32_t Left() const = 0;
    // The next `count` bytes (at most Left()): a field of at most 20 bytes,
    // valid until the next field; or a value, valid until the next value.
    // Null when the bytes cannot be had (the stream ended).
    virtual const uint8_t* Field(uint32_t count) = 0;
    virtual const uint8_t* Value(uint32_t count) = 0;
    // Up to `most` of the next bytes where they stand; 0 when the stream ended.
    virtual uint32_t Piece(const uint8_t*& at, uint32_t most) = 0;
    virtual bool Pass(uint32_t count) = 0;
};

// A list held in memory.
class MapiHeldList : public MapiListInput {
public:
    MapiHeldList(const uint8_t* bytes, uint32_t length)
        : list(bytes)
        , size(length)
    {
    }
    uint32_t Left() const override { return size - position; }
    const uint8_t* Field(uint32_t count) override { return Take(count); }
    const uint8_t* Value(uint32_t count) override { return Take(count); }
    uint32_t Piece(const uint8_t*& at, uint32_t most) override;
    bool Pass(uint32_t count) override { return Take(count) != nullptr; }
    uint32_t Position() const { return position; }

private:
    const uint8_t* Take(uint32_t count);

    const uint8_t* list;
    uint32_t size;
    uint32_t position = 0;
};

// How a walk of one list ended.
enum class MapiWalkEnd {
    Complete, // every property the count promised was read
    Stopped, // the list stopped making sense (a count, length, name or type)
    Failed, // the bytes could not be read (the stream ended)
};

// Walks one property list from where the input stands, offering each
// property to the sink. A list that stops making sense ends the walk there;
// what follows is left unread. After Complete the input stands where the
// list ends (where the next row of a table begins).
MapiWalkEnd WalkMapiList(MapiListInput& input, MapiPropertySink& sink);

// The value of a fixed-size property read as an unsigned integer of its
// width (a short, long, boolean or 64-bit time).
uint64_t MapiFixedValue(const MapiPropertyHead& head, const MapiValue& value);

// The attachment property block (attAttachment) as the attachment reader
// looks into it, by the rules of its lookups rather than as a list: from
// offset 4 each property is stepped over by its tag's type alone (names
// and multi-valued flags are not read; a type of unknown size steps 4
// bytes), and the first non-empty value of the id that lies wholly before
// the lookup's limit is found; a value that would run past it ends that
// lookup unfound. The long name (PR_ATTACH_LONG_FILENAME) is looked for
// only in a block longer than LongNameGuard, before its last 16 bytes; the
// attachment's bytes (PR_ATTACH_DATA) in the whole block.
constexpr uint16_t MapiPropLongFilename = 0x3707;
constexpr uint16_t MapiPropAttachData = 0x3701;
constexpr uint16_t MapiPropDisplayName = 0x3001;
// Property blocks this short carry no usable long name.
constexpr uint32_t LongNameGuard = 80;
// Names are kept to 255 bytes of UTF-8; no more raw bytes than this can be
// needed to make them.
constexpr uint32_t MaxRawNameBytes = 1024;

// What the block says of how the attachment is shown, looked for in the
// whole block, before or after the data: the first non-empty value of each.
constexpr uint16_t MapiPropAttachMimeTag = 0x370E;
constexpr uint16_t MapiPropAttachContentId = 0x3712;
constexpr uint16_t MapiPropAttachFlags = 0x3714;
constexpr uint16_t MapiPropAttachmentHidden = 0x7FFE;
constexpr uint16_t MapiPropAttachmentContactPhoto = 0x7FFF;
// A MIME type or content id ends up on one header line of at most 998
// octets, its field name and brackets besides; a longer value is dropped.
constexpr uint32_t MaxHeaderTextBytes = 960;
// The raw bytes such a value can take (UTF-16 doubles them, a NUL ends it).
constexpr uint32_t MaxRawHeaderTextBytes = 2 * (MaxHeaderTextBytes + 1);

// Where a found value lies in the block.
struct MapiBlockValue {
    uint16_t type = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// The block's bytes as a lookup reads them, in order.
class MapiBlockInput {
public:
    virtual ~MapiBlockInput() = default;
    // Bytes [from, to) of the block; `from` never lies before an earlier
    // call's, and a span is at most 12 + MaxRawHeaderTextBytes long. Null
    // when they cannot be had (the stream ended).
    virtual const uint8_t* Over(uint32_t from, uint32_t to) = 0;
    // The long name was found: its first bytes (at most MaxRawNameBytes).
    virtual void LongName(const MapiBlockValue& value, const uint8_t* bytes) = 0;
    // The display name the data lookup passed before the data, as LongName.
    virtual void DisplayName(const MapiBlockValue&, const uint8_t*) { }
    // The MIME type or the content id (`id`) was found: its bytes whole.
    virtual void HeaderText(uint16_t, const MapiBlockValue&, const uint8_t*) { }
};

struct MapiBlockFinds {
    bool hasName = false;
    MapiBlockValue name;
    bool hasData = false;
    MapiBlockValue data;
    // The data is an object whose interface is IID_IMessage and whose bytes
    // after it begin a TNEF stream: an attached Outlook item.
    bool dataIsMessage = false;
    // PR_DISPLAY_NAME, the first one before the data (strings only).
    bool hasDisplayName = false;
    MapiBlockValue displayName;
    // PR_ATTACH_MIME_TAG and PR_ATTACH_CONTENT_ID (strings of at most
    // MaxRawHeaderTextBytes), PR_ATTACH_FLAGS, PR_ATTACHMENT_HIDDEN and
    // PR_ATTACHMENT_CONTACTPHOTO, wherever they stand.
    bool hasMimeType = false;
    MapiBlockValue mimeType;
    bool hasContentId = false;
    MapiBlockValue contentId;
    bool hasFlags = false;
    uint32_t flags = 0;
    bool hasHidden = false;
    bool hidden = false;
    bool hasContactPhoto = false;
    bool contactPhoto = false;
};

// Runs both lookups over a block of `length` bytes in one walk, and goes on
// past the data to the block's end for the properties of how the
// attachment is shown (stepping as the data lookup does); false when the
// input failed.
bool FindAttachmentProperties(MapiBlockInput& input, uint32_t length, MapiBlockFinds& finds);

// A block held in memory.
class MapiHeldBlock : public MapiBlockInput {
public:
    explicit MapiHeldBlock(const uint8_t* bytes)
        : block(bytes)
    {
    }
    const uint8_t* Over(uint32_t from, uint32_t) override { return block + from; }
    void LongName(const MapiBlockValue&, const uint8_t*) override { }

private:
    const uint8_t* block;
};
