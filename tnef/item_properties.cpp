#include "tnef/item_properties.h"

#include "tnef/calendar_time.h"
#include "tnef/tnef_names.h"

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

bool IsSingle(const TnefPropertyHead& head, uint16_t type)
{
    return (head.type & MapiMultiValued) == 0 && head.type == type;
}

uint64_t Le64(const uint8_t* value) { return ReadLe32(value) | (uint64_t(ReadLe32(value + 4)) << 32); }

} // namespace

bool IsItemProperty(const TnefPropertyHead& head, const ItemPropertyKey& key)
{
    if (!key.set)
        return !head.named && head.id == key.number;
    return head.named && head.nameIsNumber && head.nameNumber == key.number
        && std::memcmp(head.guid, key.set, MapiGuidSize) == 0;
}

std::optional<std::string> ItemText(
    const TnefPropertyHead& head, const uint8_t* value, uint32_t length, uint32_t codePage)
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

std::optional<uint32_t> ItemLong(const TnefPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if (IsSingle(head, MapiTypeLong) && length == FixedLongSize)
        return ReadLe32(value);
    if (IsSingle(head, MapiTypeShort) && length == FixedShortSize)
        return ReadLe16(value);
    return std::nullopt;
}

std::optional<bool> ItemBoolean(const TnefPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if (!IsSingle(head, MapiTypeBoolean) || length != FixedShortSize)
        return std::nullopt;
    return ReadLe16(value) != 0;
}

std::optional<double> ItemDouble(const TnefPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if (!IsSingle(head, MapiTypeDouble) || length != FixedWideSize)
        return std::nullopt;
    uint64_t bits = Le64(value);
    double number;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

std::optional<std::string> ItemBinary(const TnefPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if ((head.type & ~MapiMultiValued) != MapiTypeBinary)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value), length);
}

std::optional<int64_t> ItemTime(const TnefPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if (!IsSingle(head, MapiTypeSystime) || length != FixedWideSize)
        return std::nullopt;
    std::optional<int64_t> seconds = UnixFromFileTime(Le64(value));
    if (seconds && CivilFromSeconds(*seconds).year >= FirstNoneYear)
        return std::nullopt;
    return seconds;
}

TnefPropertyHead ItemPropertyHead(const uint8_t* list, const MapiProperty& property)
{
    TnefPropertyHead head;
    head.type = uint16_t(property.type | (property.multiValued ? MapiMultiValued : 0));
    head.id = property.id;
    head.named = property.named;
    if (property.named) {
        std::memcpy(head.guid, list + property.nameGuidOffset, MapiGuidSize);
        head.nameIsNumber = property.nameIsNumber;
        head.nameNumber = property.nameNumber;
    }
    return head;
}
