/*
 * Decodes raw MAPI property values into C++ types and walks a property list to hand over its
 * values one by one. ForEachItemPropertyValue gives a visitor the head and bytes of each value;
 * the visitor can ask IsItemProperty which property it is and pass the same bytes to the decoder
 * it expects. A decoder gives nothing when the type does not fit, and those for fixed sizes check
 * the length before they read, so a wrong guess does no harm.
 */
#include "tnef/item_properties.h"

#include "tnef/calendar_time.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"

#include <cstring>

const uint8_t TaskPropertySet[MapiGuidSize]
    = { 0x03, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
const uint8_t AddressPropertySet[MapiGuidSize]
    = { 0x04, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
const uint8_t CommonPropertySet[MapiGuidSize]
    = { 0x08, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };

namespace {

constexpr uint32_t FixedShortSize = 4; // shorts and booleans are padded to 4 bytes
constexpr uint32_t FixedLongSize = 4;
constexpr uint32_t FixedWideSize = 8;
// Outlook's "none" for a date is 4501-01-01; nothing real lies that far.
constexpr int64_t FirstNoneYear = 4500;

bool IsSingle(const MapiPropertyHead& head, uint16_t type) { return !head.multiValued && head.type == type; }

// The low half comes first: 01 00 00 00 02 00 00 00 gives 0x0000000200000001.
uint64_t Le64(const uint8_t* value) { return ReadLe32(value) | (uint64_t(ReadLe32(value + 4)) << 32); }

} // namespace

// A key without a set is matched by property id. With a set, the set and number decide and the id
// is ignored, because ids of named properties differ from one message to another; a property named
// by a string never matches.
bool IsItemProperty(const MapiPropertyHead& head, const ItemPropertyKey& key)
{
    if (!key.set)
        return !head.named && head.id == key.number;
    return head.named && head.nameIsNumber && head.nameNumber == key.number
        && std::memcmp(head.guid, key.set, MapiGuidSize) == 0;
}

// The code page matters only for 8-bit strings. An empty string is still a value, unlike the
// nothing returned for another type.
std::optional<std::string> ItemText(
    const MapiPropertyHead& head, const uint8_t* value, uint32_t length, uint32_t codePage)
{
    std::string text;
    if (IsSingle(head, MapiTypeUnicode))
        NameFromUtf16(value, length, text);
    else if (IsSingle(head, MapiTypeString8))
        NameFromCodePage(value, length, codePage, text);
    else
        return std::nullopt;
    return text;
}

std::optional<uint32_t> ItemLong(const MapiPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if (IsSingle(head, MapiTypeLong) && length == FixedLongSize)
        return ReadLe32(value);
    // The length includes the padding, but only the first two bytes hold the number.
    if (IsSingle(head, MapiTypeShort) && length == FixedShortSize)
        return ReadLe16(value);
    return std::nullopt;
}

std::optional<bool> ItemBoolean(const MapiPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if (!IsSingle(head, MapiTypeBoolean) || length != FixedShortSize)
        return std::nullopt;
    return ReadLe16(value) != 0;
}

std::optional<double> ItemDouble(const MapiPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if (!IsSingle(head, MapiTypeDouble) || length != FixedWideSize)
        return std::nullopt;
    uint64_t bits = Le64(value);
    double number;
    // Copies the bit pattern, since a cast would convert the integer's value and reading it
    // through a double pointer would break the aliasing rules.
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

std::optional<std::string> ItemBinary(const MapiPropertyHead& head, const uint8_t* value, uint32_t length)
{
    // Only the type is asked for, so single values of a multi-valued property are taken too, which
    // the other decoders refuse. Zero bytes are kept, as the length is given.
    if (head.type != MapiTypeBinary)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value), length);
}

std::optional<int64_t> ItemTime(const MapiPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if (!IsSingle(head, MapiTypeSystime) || length != FixedWideSize)
        return std::nullopt;
    std::optional<int64_t> seconds = UnixFromFileTime(Le64(value));
    // Any date from the year 4500 on counts as not set, so 4501-01-01 gives nothing and the last
    // day of 4499 is still a date.
    if (seconds && CivilFromSeconds(*seconds).year >= FirstNoneYear)
        return std::nullopt;
    return seconds;
}

namespace {

// Hands every value of every property of a list to a visitor.
class EveryValue : public MapiPropertySink {
public:
    explicit EveryValue(const ItemValueVisitor& valueVisitor)
        : visit(valueVisitor)
    {
    }
    // Asks for values one at a time, so they arrive through EachValue and Property has nothing to
    // do.
    MapiTake Wants(const MapiPropertyHead&) override { return MapiTake::Each; }
    void Property(const MapiPropertyHead&, const MapiValue&) override { }
    void EachValue(const MapiPropertyHead& head, uint32_t, const uint8_t* data, uint32_t length) override
    {
        visit(head, data, length);
    }

private:
    // A reference, not a copy: the visitor has to outlive the sink, as it does in
    // ForEachItemPropertyValue, where the sink is local.
    const ItemValueVisitor& visit;
};

} // namespace

void ForEachItemPropertyValue(const uint8_t* list, uint32_t length, const ItemValueVisitor& visit)
{
    MapiHeldList input(list, length);
    EveryValue sink(visit);
    WalkMapiList(input, sink);
}
