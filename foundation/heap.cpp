/*
 * Both allocators run one shared failure countdown before touching the C heap.
 */
#include "foundation/heap.h"

#include <cstdlib>

namespace {
unsigned failCountdown = 0;

bool ShouldFail()
{
    if (failCountdown == 0)
        return false;
    // From 2, the first call succeeds, the second fails, then the countdown rests at 0.
    return --failCountdown == 0;
}
} // namespace

void* HeapAllocate(std::size_t size)
{
    if (ShouldFail())
        return nullptr;
    // malloc(0) may return null, which would read as out of memory.
    return std::malloc(size ? size : 1);
}

void* HeapAllocateZeroed(std::size_t size)
{
    if (ShouldFail())
        return nullptr;
    return std::calloc(size ? size : 1, 1);
}

void HeapRelease(void* block) { std::free(block); }

void HeapFailAfter(unsigned countdown) { failCountdown = countdown; }
