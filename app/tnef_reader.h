#pragma once

#include "app/node_list.h"
#include "foundation/cstring.h"

#include <cstdint>
#include <cstdio>

// Result codes of TnefReader::Read.
enum TnefResult : int {
    TnefOk = 0,
    TnefAttributeRead = 1, // internal: one attribute read
    TnefNoSignature = 2,
    TnefBadSignature = 3,
    TnefNoKey = 4,
    TnefTooLong = 25,
    TnefTruncated = 26,
    TnefNoMemory = 27,
    TnefBadLevel = 28,
    TnefNoAttachment = 29,
};

constexpr uint32_t TnefSignature = 0x223E9F78;
// Attributes longer than this are refused; shorter ones are checked against
// the bytes the file still holds before anything is allocated.
constexpr uint32_t TnefMaxAttributeLength = 512u * 1024 * 1024;

// One attachment of the stream: its name (UTF-8) and its bytes. The bytes
// are never copied: they are the attAttachData attribute's block, or, for an
// attachment stored only as a MAPI property, a part of its property block.
class TnefAttachment : public CListNode {
public:
    TnefAttachment() = default;
    ~TnefAttachment() override;

    const char* Name() const { return name.GetText(); }
    uint32_t Size() const { return size; }
    const uint8_t* Data() const { return data; }
    bool SaveTo(const char* path) const;

private:
    friend class TnefReader;
    void TakeData(uint8_t* block, const uint8_t* start, uint32_t length);
    void FreeData();

    uint8_t* block = nullptr;       // owned
    const uint8_t* data = nullptr;  // inside block
    uint32_t size = 0;
    CString name;

    // Reader state kept until the stream ends, when names are converted with
    // the stream's code page and property-only data is found.
    CString pendingName;
    bool pendingIsUtf8 = false;
    bool hasAttachData = false;
    uint8_t* properties = nullptr;  // owned attAttachment block, kept while no data arrived
    uint32_t propertiesLength = 0;
};

class TnefAttachmentList : public CNodeList {
public:
    TnefAttachment* First() const { return static_cast<TnefAttachment*>(CNodeList::First()); }
    TnefAttachment* Next(const TnefAttachment* node) const
    {
        return static_cast<TnefAttachment*>(CNodeList::Next(node));
    }
    TnefAttachment* At(uint32_t index) const { return static_cast<TnefAttachment*>(CNodeList::At(index)); }
};

// One attribute record, reused for every attribute of a stream.
struct TnefAttribute {
    uint8_t level = 0;
    uint16_t type = 0;
    uint16_t tag = 0;
    uint32_t length = 0;
    uint8_t* data = nullptr; // owned
    uint16_t checksum = 0;

    ~TnefAttribute() { Free(); }
    void Free();
    uint8_t* TakeData();
};

class TnefReader {
public:
    // Reads a whole stream from a file open for binary reading at its start.
    int Read(std::FILE* file, TnefAttachmentList& list);

    uint16_t LegacyKey() const { return legacyKey; }
    uint32_t CodePage() const { return codePage; }

private:
    int ReadAttribute();
    void ApplyAttribute(TnefAttachment& attachment);
    void TakeProperties(TnefAttachment& attachment);
    void Finish(TnefAttachment& attachment) const;
    bool ReadBytes(void* to, std::size_t count);
    bool TrailingPaddingOnly(uint8_t first);

    std::FILE* file = nullptr;
    uint64_t bytesLeft = 0;
    bool sizeKnown = false;
    TnefAttribute attribute;
    uint16_t legacyKey = 0;
    uint32_t codePage = 0;
};

// Answers a plain-words reason for a reader result code.
const char* TnefResultText(int code);
