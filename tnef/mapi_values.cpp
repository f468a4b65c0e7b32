/*
 * Turns walked property values into text, file times and byte strings, and gathers attributes and
 * properties with copies of their bytes. Text takes two steps: raw bytes are copied with a UTF-16
 * flag, then decoded to UTF-8, so the code page matters only in the second.
 */
#include "tnef/mapi_values.h"

#include "tnef/tnef_names.h"

namespace {

constexpr uint32_t FileTimeSize = 8;

} // namespace

std::optional<std::string> MapiTextValue(
    const MapiPropertyHead& head, const MapiValue& value, uint32_t codePage)
{
    return MapiTextOf(MapiRawTextValue(head, value), codePage);
}

std::optional<uint64_t> MapiFileTimeValue(const MapiPropertyHead& head, const MapiValue& value)
{
    // Other sizes must stop here: MapiFixedValue would answer 0 or a 4-byte number, which would
    // pass for a time.
    if (head.type != MapiTypeSystime || value.length != FileTimeSize)
        return std::nullopt;
    return MapiFixedValue(head, value);
}

// `data` must hold `length` bytes; a value taken by pieces has a length but no data.
std::string MapiBinaryValue(const MapiValue& value)
{
    return std::string(reinterpret_cast<const char*>(value.data), value.length);
}

std::optional<MapiRawText> MapiRawTextValue(const MapiPropertyHead& head, const MapiValue& value)
{
    if (head.type != MapiTypeUnicode && head.type != MapiTypeString8)
        return std::nullopt;
    return MapiRawText { MapiBinaryValue(value), head.type == MapiTypeUnicode };
}

std::string MapiTextOf(const MapiRawText& text, uint32_t codePage)
{
    std::string utf8;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.bytes.data());
    if (text.unicode)
        NameFromUtf16(bytes, text.bytes.size(), utf8);
    else
        NameFromCodePage(bytes, text.bytes.size(), codePage, utf8);
    return utf8;
}

std::optional<std::string> MapiTextOf(const std::optional<MapiRawText>& text, uint32_t codePage)
{
    return text ? std::optional<std::string>(MapiTextOf(*text, codePage)) : std::nullopt;
}

MapiTaken& MapiTakenList::AddAttribute(uint16_t tag, const uint8_t* data, uint32_t length)
{
    MapiTaken& taken = items.emplace_back();
    taken.tag = tag;
    taken.length = length;
    if (data)
        taken.bytes.assign(reinterpret_cast<const char*>(data), length);
    return taken;
}

MapiTaken& MapiTakenList::AddProperty(const MapiPropertyHead& head, const MapiValue& value)
{
    MapiTaken& taken = items.emplace_back();
    taken.property = true;
    taken.head = head;
    taken.count = value.count;
    taken.length = value.length;
    // Without data (taken by pieces or value by value) `bytes` stays unassigned, though `length`
    // is still recorded.
    if (value.data)
        taken.bytes.assign(reinterpret_cast<const char*>(value.data), value.length);
    return taken;
}

// Settles what was added since the last End: with 3 kept and 5 held, an incomplete end drops the
// last 2, a complete one keeps all 5.
void MapiTakenList::End(bool complete)
{
    if (!complete)
        items.resize(kept);
    kept = items.size();
}

void MapiTakenList::Clear()
{
    items.clear();
    kept = 0;
}
