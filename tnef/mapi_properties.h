#pragma once

#include <cstdint>

// A reader of the MAPI property lists that TNEF carries in its attMsgProps
// and attAttachment attributes: a u32 count, then per property a tag (type,
// id), for ids from 0x8000 on a property name (set GUID, kind, number or
// UTF-16 name), and its values. Fixed values are padded to 4 bytes; strings,
// binaries, objects and every multi-valued property carry a value count,
// and each variable value its own length before its padded bytes.

constexpr uint16_t MapiTypeShort = 0x0002;
constexpr uint16_t MapiTypeLong = 0x0003;
constexpr uint16_t MapiTypeBoolean = 0x000B;
constexpr uint16_t MapiTypeSystime = 0x0040;
constexpr uint16_t MapiTypeString8 = 0x001E;
constexpr uint16_t MapiTypeUnicode = 0x001F;
constexpr uint16_t MapiTypeBinary = 0x0102;
constexpr uint16_t MapiTypeObject = 0x000D;
constexpr uint16_t MapiMultiValued = 0x1000;
constexpr uint16_t MapiFirstNamedId = 0x8000;

// One property: its tag and where its first value lies in the list.
struct MapiProperty {
    uint16_t type = 0; // without the multi-valued flag
    uint16_t id = 0;
    bool named = false;
    bool multiValued = false;
    uint32_t valueCount = 0;
    uint32_t valueOffset = 0; // first value's bytes
    uint32_t valueLength = 0;
    // A named property's name: where its set GUID lies, and its number
    // (for a name given as a number; a string name leaves it 0).
    uint32_t nameGuidOffset = 0;
    bool nameIsNumber = false;
    uint32_t nameNumber = 0;
};

constexpr uint32_t MapiGuidSize = 16;

class MapiPropertyReader {
public:
    MapiPropertyReader(const uint8_t* list, uint32_t length);

    // Moves to the next property; false at the end of the list or where it
    // stops making sense (a count, length or name running past its end).
    bool Next(MapiProperty& property);
    // Whether every property the count promised was read; then Position()
    // is where the list ends (the next row of a table begins there).
    bool Complete() const { return remaining == 0 && !failed; }
    uint32_t Position() const { return position; }

private:
    bool ReadName(MapiProperty& property);
    bool ReadValues(MapiProperty& property);
    bool Take(uint32_t count, uint32_t& offset);
    bool TakeLe32(uint32_t& value);

    const uint8_t* list;
    uint32_t length;
    uint32_t position = 0;
    uint32_t remaining = 0; // properties the count still promises
    bool failed = false;
};

// Bytes one value of a fixed-size type takes, padding included; 0 for the
// types whose values carry their own length (and for unknown types).
uint32_t MapiFixedValueSize(uint16_t type);
// Whether values of the type carry their own length (strings, binaries, objects).
bool MapiIsVariableType(uint16_t type);

// The value of a fixed-size property read as an unsigned integer of its
// width (a short, long, boolean or 64-bit time).
uint64_t MapiFixedValue(const uint8_t* list, const MapiProperty& property);

// Whether a named property's name is `number` in the set `guid` (16 bytes
// in their stored order).
bool MapiNameIs(const uint8_t* list, const MapiProperty& property, const uint8_t* guid, uint32_t number);
