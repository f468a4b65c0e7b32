#pragma once

#include "tnef/mapi_properties.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Values of single-valued properties read by the message and calendar
// readers.

// A string property (8-bit in `codePage`, or UTF-16) as UTF-8; nothing for a
// property of another type.
std::optional<std::string> MapiTextValue(
    const MapiPropertyHead& head, const MapiValue& value, uint32_t codePage);

// A time property's file time (100 ns since 1601); nothing for another type.
std::optional<uint64_t> MapiFileTimeValue(const MapiPropertyHead& head, const MapiValue& value);

// A property's bytes as they stand.
std::string MapiBinaryValue(const MapiValue& value);

// A string property's bytes kept as they stand until the code page they
// may be in is known (it may be named anywhere in the stream).
struct MapiRawText {
    std::string bytes;
    bool unicode = false;
};

// The raw text of a string property; nothing for a property of another type.
std::optional<MapiRawText> MapiRawTextValue(const MapiPropertyHead& head, const MapiValue& value);
// A raw text as UTF-8.
std::string MapiTextOf(const MapiRawText& text, uint32_t codePage);
std::optional<std::string> MapiTextOf(const std::optional<MapiRawText>& text, uint32_t codePage);

// What a consumer took of a stream's message-level attributes, in stream
// order, kept until the stream has been read (texts can only be converted
// once the code page is known): whole attributes, and properties with
// their first value as the consumer kept it. What an attribute gave counts
// only once the stream held it whole.
struct MapiTaken {
    bool property = false; // else a whole attribute
    uint16_t tag = 0; // the attribute's
    MapiPropertyHead head;
    uint32_t count = 0; // of the property's values
    uint32_t length = 0; // of the first value, or of the attribute's data
    std::string bytes; // the data, or the first value as kept
    int status = 0; // what the consumer made of a value taken by pieces
    MapiValue Value() const
    {
        return { reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), count };
    }
};

class MapiTakenList {
public:
    MapiTaken& AddAttribute(uint16_t tag, const uint8_t* data, uint32_t length);
    MapiTaken& AddProperty(const MapiPropertyHead& head, const MapiValue& value);
    // After each attribute: keeps what it gave when it was read whole.
    void End(bool complete);
    void Clear();
    bool Empty() const { return items.empty(); }
    // What attributes read whole gave.
    const std::vector<MapiTaken>& Items() const { return items; }

private:
    std::vector<MapiTaken> items;
    std::size_t kept = 0;
};
