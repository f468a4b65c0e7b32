#pragma once

#include "tnef/mapi_properties.h"
#include "tnef/tnef_properties.h"
#include "tnef/tnef_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Values of single-valued properties read by the message and calendar
// passes, and the walk over a stream's message-level attributes they share.

// A string property (8-bit in `codePage`, or UTF-16) as UTF-8; nothing for a
// property of another type.
std::optional<std::string> MapiTextValue(
    const uint8_t* list, const MapiProperty& property, uint32_t codePage);

// A time property's file time (100 ns since 1601); nothing for another type.
std::optional<uint64_t> MapiFileTimeValue(const uint8_t* list, const MapiProperty& property);

// A property's bytes as they stand.
std::string MapiBinaryValue(const uint8_t* list, const MapiProperty& property);

// Calls visit(tag, data, length) for each message-level attribute of a TNEF
// stream, in order, until the stream stops making sense. Message attributes
// may follow attachments too; an attachment's attribute before any
// attachment began ends the stream, as it ends the attachment reader.
template <class Visit> void ForEachMessageAttribute(const uint8_t* bytes, std::size_t size, Visit&& visit)
{
    constexpr uint8_t LevelMessage = 1;
    constexpr uint8_t LevelAttachment = 2;
    constexpr std::size_t StreamHeaderSize = 6;
    constexpr std::size_t AttributeHeaderSize = 9; // level, identifier, length
    constexpr std::size_t ChecksumSize = 2;
    constexpr uint16_t TagAttachRenddata = 0x9002;

    if (size < StreamHeaderSize || ReadLe32(bytes) != TnefSignature)
        return;
    std::size_t pos = StreamHeaderSize;
    bool inAttachment = false;
    while (size - pos >= AttributeHeaderSize) {
        uint8_t level = bytes[pos];
        if (level != LevelMessage && level != LevelAttachment)
            break;
        uint16_t tag = ReadLe16(bytes + pos + 1);
        uint32_t length = ReadLe32(bytes + pos + 5);
        if (length > size - pos - AttributeHeaderSize
            || size - pos - AttributeHeaderSize - length < ChecksumSize)
            break;
        inAttachment = inAttachment || (level == LevelAttachment && tag == TagAttachRenddata);
        if (level == LevelAttachment && !inAttachment)
            break;
        if (level == LevelMessage)
            visit(tag, bytes + pos + AttributeHeaderSize, length);
        pos += AttributeHeaderSize + length + ChecksumSize;
    }
}
