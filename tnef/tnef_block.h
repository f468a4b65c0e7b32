#pragma once

#include <cstddef>
#include <cstdint>

// A heap block shared by counted references: one attribute's own data, or
// the whole stream read at once. Attachments hold shares of it, not copies.
class TnefBlock {
public:
    static TnefBlock* Create(std::size_t size); // one reference; null when out of memory
    void Retain() { ++references; }
    void Release();
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }

private:
    TnefBlock() = default;
    std::size_t references = 1;
};

// A range of bytes inside a TnefBlock, holding one reference to it.
class TnefShare {
public:
    TnefShare() = default;
    TnefShare(TnefBlock* block, const uint8_t* data, uint32_t length); // adopts one reference
    ~TnefShare() { Reset(); }
    TnefShare(TnefShare&& other) noexcept;
    TnefShare& operator=(TnefShare&& other) noexcept;
    TnefShare(const TnefShare&) = delete;
    TnefShare& operator=(const TnefShare&) = delete;

    void Reset();
    TnefShare Slice(uint32_t offset, uint32_t length) const;
    const uint8_t* Data() const { return data; }
    uint32_t Length() const { return length; }
    // The block, with one more reference for the caller; null when empty.
    TnefBlock* RetainedBlock() const
    {
        if (block)
            block->Retain();
        return block;
    }

private:
    TnefBlock* block = nullptr;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};
