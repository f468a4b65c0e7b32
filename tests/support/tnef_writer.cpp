#include "tests/support/tnef_writer.h"

#include <fstream>

std::string Le16(uint16_t value)
{
    return std::string{char(value & 0xFF), char(value >> 8)};
}

std::string Le32(uint32_t value)
{
    return Le16(uint16_t(value)) + Le16(uint16_t(value >> 16));
}

namespace {
std::string Padded(std::string value)
{
    value.append((4 - value.size() % 4) % 4, '\0');
    return value;
}

uint16_t Checksum(const std::string& data)
{
    uint32_t sum = 0;
    for (unsigned char c : data)
        sum += c;
    return uint16_t(sum);
}
} // namespace

TnefPropertyBlock& TnefPropertyBlock::AddLong(uint16_t id, uint32_t value)
{
    body += Le16(0x0003) + Le16(id) + Le32(value);
    ++count;
    return *this;
}

TnefPropertyBlock& TnefPropertyBlock::AddCounted(uint16_t type, uint16_t id, const std::string& value)
{
    body += Le16(type) + Le16(id) + Le32(1) + Le32(uint32_t(value.size())) + Padded(value);
    ++count;
    return *this;
}

TnefPropertyBlock& TnefPropertyBlock::AddString8(uint16_t id, const std::string& text)
{
    return AddCounted(0x001E, id, text + '\0');
}

TnefPropertyBlock& TnefPropertyBlock::AddUnicode(uint16_t id, const std::u16string& text)
{
    std::string value;
    for (char16_t unit : text)
        value += Le16(uint16_t(unit));
    value += Le16(0);
    return AddCounted(0x001F, id, value);
}

TnefPropertyBlock& TnefPropertyBlock::AddBinary(uint16_t id, const std::string& bytes)
{
    return AddCounted(0x0102, id, bytes);
}

TnefPropertyBlock& TnefPropertyBlock::AddObject(uint16_t id, const std::string& bytes)
{
    return AddCounted(0x000D, id, std::string(16, '\x11') + bytes);
}

TnefPropertyBlock& TnefPropertyBlock::AddRaw(const std::string& bytes)
{
    body += bytes;
    return *this;
}

std::string TnefPropertyBlock::Bytes() const
{
    return Le32(count) + body;
}

TnefWriter::TnefWriter(uint16_t key)
{
    bytes = Le32(0x223E9F78) + Le16(key);
}

TnefWriter& TnefWriter::Attribute(uint8_t level, uint32_t id, const std::string& data)
{
    return AttributeWithChecksum(level, id, data, Checksum(data));
}

TnefWriter& TnefWriter::AttributeWithChecksum(uint8_t level, uint32_t id, const std::string& data,
    uint16_t checksum)
{
    bytes += char(level);
    bytes += Le32(id) + Le32(uint32_t(data.size())) + data + Le16(checksum);
    return *this;
}

TnefWriter& TnefWriter::Raw(const std::string& more)
{
    bytes += more;
    return *this;
}

TnefWriter& TnefWriter::MessageHeader(uint32_t codePage)
{
    Attribute(1, TnefVersion, Le32(0x00010000));
    Attribute(1, OemCodepage, Le32(codePage) + Le32(0));
    return Attribute(1, MessageClass, std::string("IPM.Microsoft Mail.Note") + '\0');
}

TnefWriter& TnefWriter::BeginAttachment()
{
    // attRenddata: type, position, width, height, flags.
    return Attribute(2, AttachRenddata, Le16(1) + Le32(0xFFFFFFFF) + Le16(0) + Le16(0) + Le32(0));
}

TnefWriter& TnefWriter::Data(const std::string& data)
{
    return Attribute(2, AttachData, data);
}

TnefWriter& TnefWriter::Title(const std::string& name)
{
    return Attribute(2, AttachTitle, name + '\0');
}

TnefWriter& TnefWriter::Properties(const TnefPropertyBlock& block)
{
    return Attribute(2, Attachment, block.Bytes());
}

TnefWriter& TnefWriter::File(const std::string& name, const std::string& data, const TnefPropertyBlock* properties)
{
    BeginAttachment();
    Title(name);
    Data(data);
    if (properties)
        Properties(*properties);
    return *this;
}

bool TnefWriter::WriteTo(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out.flush());
}
