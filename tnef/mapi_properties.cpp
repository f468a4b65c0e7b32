#include "tnef/mapi_properties.h"

#include "tnef/tnef_properties.h"

#include <cstring>

namespace {

constexpr uint32_t NameKindNumber = 0;
constexpr uint32_t NameKindString = 1;

uint32_t Padded(uint32_t length) { return (length + 3) & ~uint32_t(3); }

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

MapiPropertyReader::MapiPropertyReader(const uint8_t* block, uint32_t blockLength)
    : list(block)
    , length(blockLength)
{
    if (!TakeLe32(remaining)) {
        remaining = 0;
        failed = true;
    }
}

bool MapiPropertyReader::Take(uint32_t count, uint32_t& offset)
{
    if (count > length - position)
        return false;
    offset = position;
    position += count;
    return true;
}

bool MapiPropertyReader::TakeLe32(uint32_t& value)
{
    uint32_t at;
    if (!Take(4, at))
        return false;
    value = ReadLe32(list + at);
    return true;
}

bool MapiPropertyReader::ReadName(MapiProperty& property)
{
    uint32_t at;
    uint32_t kind;
    if (!Take(MapiGuidSize, at) || !TakeLe32(kind))
        return false;
    property.nameGuidOffset = at;
    uint32_t value;
    if (!TakeLe32(value))
        return false;
    if (kind == NameKindNumber) {
        property.nameIsNumber = true;
        property.nameNumber = value;
        return true;
    }
    // A string name: `value` is its length in bytes, padded in the list.
    return kind == NameKindString && value <= length - position && Take(Padded(value), at);
}

bool MapiPropertyReader::ReadValues(MapiProperty& property)
{
    uint32_t fixedSize = MapiFixedValueSize(property.type);
    bool variable = MapiIsVariableType(property.type);
    if (!fixedSize && !variable)
        return false; // a type whose size is unknown ends the walk
    property.valueCount = 1;
    if ((property.multiValued || variable) && !TakeLe32(property.valueCount))
        return false;
    for (uint32_t i = 0; i < property.valueCount; ++i) {
        uint32_t valueLength = fixedSize;
        if (variable && !TakeLe32(valueLength))
            return false;
        uint32_t at;
        if (!Take(valueLength, at))
            return false;
        // Padding may be missing after the last value of the list.
        uint32_t padding = Padded(valueLength) - valueLength;
        position += padding <= length - position ? padding : length - position;
        if (i == 0) {
            property.valueOffset = at;
            property.valueLength = valueLength;
        }
    }
    return true;
}

bool MapiPropertyReader::Next(MapiProperty& property)
{
    if (remaining == 0)
        return false;
    --remaining;
    uint32_t at;
    if (!Take(4, at)) {
        remaining = 0;
        failed = true;
        return false;
    }
    property = MapiProperty {};
    uint16_t type = ReadLe16(list + at);
    property.type = type & ~MapiMultiValued;
    property.multiValued = (type & MapiMultiValued) != 0;
    property.id = ReadLe16(list + at + 2);
    property.named = property.id >= MapiFirstNamedId;
    if ((property.named && !ReadName(property)) || !ReadValues(property)) {
        remaining = 0;
        failed = true;
        return false;
    }
    return true;
}

uint64_t MapiFixedValue(const uint8_t* list, const MapiProperty& property)
{
    const uint8_t* value = list + property.valueOffset;
    switch (property.valueLength) {
    case 4:
        return property.type == MapiTypeShort || property.type == 0x000B ? ReadLe16(value) : ReadLe32(value);
    case 8:
        return ReadLe32(value) | (uint64_t(ReadLe32(value + 4)) << 32);
    default:
        return 0;
    }
}

bool MapiNameIs(const uint8_t* list, const MapiProperty& property, const uint8_t* guid, uint32_t number)
{
    return property.named && property.nameIsNumber && property.nameNumber == number
        && std::memcmp(list + property.nameGuidOffset, guid, MapiGuidSize) == 0;
}
