#pragma once

#include "tnef/mapi_properties.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The properties of an Outlook item (a task, a contact, a distribution
// list) as its collector is given them: one value at a time, each with its
// head (type, id and, for a named property, its set and name). A
// multi-valued property comes as one call per value, in order, each with
// the same head.

constexpr uint16_t MapiTypeDouble = 0x0005;

// The property sets of the items, GUIDs as stored.
extern const uint8_t TaskPropertySet[MapiGuidSize]; // {00062003-0000-0000-C000-000000000046}
extern const uint8_t AddressPropertySet[MapiGuidSize]; // {00062004-0000-0000-C000-000000000046}
extern const uint8_t CommonPropertySet[MapiGuidSize]; // {00062008-0000-0000-C000-000000000046}

// A property a collector knows: a tagged one by its id (no set), or a named
// one by its set and the number of its name.
struct ItemPropertyKey {
    const uint8_t* set = nullptr;
    uint32_t number = 0;
};

bool IsItemProperty(const MapiPropertyHead& head, const ItemPropertyKey& key);

// One single value read as its type says; nothing for a multi-valued
// property, another type or a value of the wrong size.
std::optional<std::string> ItemText(
    const MapiPropertyHead& head, const uint8_t* value, uint32_t length, uint32_t codePage);
std::optional<uint32_t> ItemLong(const MapiPropertyHead& head, const uint8_t* value, uint32_t length);
std::optional<bool> ItemBoolean(const MapiPropertyHead& head, const uint8_t* value, uint32_t length);
std::optional<double> ItemDouble(const MapiPropertyHead& head, const uint8_t* value, uint32_t length);
// A binary value, single or one of a multi-valued property's.
std::optional<std::string> ItemBinary(const MapiPropertyHead& head, const uint8_t* value, uint32_t length);
// A time as UTC seconds since 1970; nothing for a time never set, past the
// year 9999, or from the year 4500 on, which Outlook stores for "none".
std::optional<int64_t> ItemTime(const MapiPropertyHead& head, const uint8_t* value, uint32_t length);

// Sets `field` to a value that was read. A value of another type than the
// property's is none of it: what an earlier one gave stays.
template <class T> void KeepRead(std::optional<T>& field, std::optional<T> value)
{
    if (value)
        field = std::move(value);
}

// Calls visit(head, value, length) for every value of every property of a
// held list, as a collector is fed, until the list stops making sense.
using ItemValueVisitor = std::function<void(const MapiPropertyHead&, const uint8_t*, uint32_t)>;
void ForEachItemPropertyValue(const uint8_t* list, uint32_t length, const ItemValueVisitor& visit);
