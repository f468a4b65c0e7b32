#pragma once

#include <cstdint>
#include <string>

// Builds TNEF streams for tests, attribute by attribute, with correct
// checksums unless told otherwise. Bytes are kept in a std::string.

// A MAPI property block, as carried by an attAttachment attribute.
class TnefPropertyBlock {
public:
    TnefPropertyBlock& AddLong(uint16_t id, uint32_t value);
    TnefPropertyBlock& AddString8(uint16_t id, const std::string& text); // with its NUL
    TnefPropertyBlock& AddUnicode(uint16_t id, const std::u16string& text); // with its NUL
    TnefPropertyBlock& AddBinary(uint16_t id, const std::string& bytes);
    TnefPropertyBlock& AddObject(uint16_t id, const std::string& bytes); // after a 16-byte interface id
    TnefPropertyBlock& AddRaw(const std::string& bytes);
    std::string Bytes() const;

private:
    TnefPropertyBlock& AddCounted(uint16_t type, uint16_t id, const std::string& value);
    std::string body;
    uint32_t count = 0;
};

class TnefWriter {
public:
    static constexpr uint32_t AttachRenddata = 0x00069002;
    static constexpr uint32_t AttachData = 0x0006800F;
    static constexpr uint32_t AttachTitle = 0x00018010;
    static constexpr uint32_t Attachment = 0x00069005;
    static constexpr uint32_t OemCodepage = 0x00069007;
    static constexpr uint32_t TnefVersion = 0x00089006;
    static constexpr uint32_t MessageClass = 0x00078008;

    explicit TnefWriter(uint16_t key = 0x1234);

    TnefWriter& Attribute(uint8_t level, uint32_t id, const std::string& data);
    TnefWriter& AttributeWithChecksum(uint8_t level, uint32_t id, const std::string& data, uint16_t checksum);
    TnefWriter& Raw(const std::string& bytes);

    // The usual message-level opening: version, code page, message class.
    TnefWriter& MessageHeader(uint32_t codePage = 1252);
    TnefWriter& BeginAttachment();
    TnefWriter& Data(const std::string& bytes);
    TnefWriter& Title(const std::string& name); // with its NUL
    TnefWriter& Properties(const TnefPropertyBlock& block);
    // A whole attachment in the usual order: start, title, data, properties.
    TnefWriter& File(const std::string& name, const std::string& bytes,
        const TnefPropertyBlock* properties = nullptr);

    const std::string& Bytes() const { return bytes; }
    bool WriteTo(const std::string& path) const;

private:
    std::string bytes;
};

std::string Le16(uint16_t value);
std::string Le32(uint32_t value);
