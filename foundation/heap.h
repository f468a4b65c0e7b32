#pragma once

#include <cstddef>

// Heap blocks for the framework's exact-size storage. A null answer is an
// out-of-memory failure; a request for 0 bytes still answers a valid block.
void* HeapAllocate(std::size_t size);
void* HeapAllocateZeroed(std::size_t size);
void HeapRelease(void* block);

// Test seam: makes the allocation `countdown` calls from now fail (1 = the
// next one), so out-of-memory paths can be exercised. 0 turns it off.
void HeapFailAfter(unsigned countdown);
