/*
 * Keeps a reference count and its bytes in one heap allocation, and hands out ranges of those
 * bytes as shares. Each non-empty share owns one reference, and the last release frees the block.
 */
#include "tnef/tnef_block.h"

#include "foundation/heap.h"

#include <new>
#include <utility>

TnefBlock* TnefBlock::Create(std::size_t size)
{
    void* area = HeapAllocate(sizeof(TnefBlock) + size);
    return area ? new (area) TnefBlock : nullptr;
}

void TnefBlock::Release()
{
    if (--references == 0) {
        this->~TnefBlock();
        HeapRelease(this);
    }
}

TnefShare::TnefShare(TnefBlock* sharedBlock, const uint8_t* bytes, uint32_t byteCount)
    : block(sharedBlock)
    , data(bytes)
    , length(byteCount)
{
}

TnefShare::TnefShare(TnefShare&& other) noexcept
    : block(other.block)
    , data(other.data)
    , length(other.length)
{
    other.block = nullptr;
    other.data = nullptr;
    other.length = 0;
}

TnefShare& TnefShare::operator=(TnefShare&& other) noexcept
{
    if (this != &other) {
        Reset();
        // Reset left this share empty, so swapping also empties `other`.
        std::swap(block, other.block);
        std::swap(data, other.data);
        std::swap(length, other.length);
    }
    return *this;
}

void TnefShare::Reset()
{
    if (block)
        block->Release();
    block = nullptr;
    data = nullptr;
    length = 0;
}

TnefShare TnefShare::Slice(uint32_t offset, uint32_t sliceLength) const
{
    // Subtracting avoids the wrap that offset + sliceLength could have: of 10 bytes, offset 8 with
    // length 3 fails, since 3 > 2.
    if (!block || offset > length || sliceLength > length - offset)
        return {};
    // The constructor adopts a reference without adding one.
    block->Retain();
    return TnefShare(block, data + offset, sliceLength);
}
