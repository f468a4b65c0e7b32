/*
 * Turns a property's bytes into text, a file time or a plain byte string, each read at the offset
 * and length that the reader of the same list put in the property.
 */
#include "tnef/mapi_values.h"

#include "tnef/tnef_names.h"

namespace {

constexpr uint32_t FileTimeSize = 8;

} // namespace

std::optional<std::string> MapiTextValue(const uint8_t* list, const MapiProperty& property, uint32_t codePage)
{
    const uint8_t* value = list + property.valueOffset;
    std::string text;
    if (property.type == MapiTypeUnicode)
        NameFromUtf16(value, property.valueLength, text);
    else if (property.type == MapiTypeString8)
        NameFromCodePage(value, property.valueLength, codePage, text);
    else
        return std::nullopt;
    return text;
}

std::optional<uint64_t> MapiFileTimeValue(const uint8_t* list, const MapiProperty& property)
{
    // The length is tested with the type, since eight bytes are about to be read as one number.
    if (property.type != MapiTypeSystime || property.valueLength != FileTimeSize)
        return std::nullopt;
    return MapiFixedValue(list, property);
}

std::string MapiBinaryValue(const uint8_t* list, const MapiProperty& property)
{
    return std::string(reinterpret_cast<const char*>(list + property.valueOffset), property.valueLength);
}
