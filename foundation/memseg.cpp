#include "foundation/memseg.h"

#include "foundation/heap.h"
#include "foundation/report_error.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A free segment is split only when the rest can hold a header and 32 bytes.
constexpr uint32_t SplitMargin = 44;
// Requests up to block size - 100 share blocks; larger ones get their own.
constexpr uint32_t SharedMargin = 100;

constexpr uint32_t RoundUpToFour(uint32_t size) { return (size + 3) & ~uint32_t(3); }

} // namespace

// --- MemSeg ---------------------------------------------------------------

MemSeg MemSeg::FindFit(uint32_t size, MemSeg* previous) const
{
    MemSeg before;
    for (MemSeg segment = *this; segment; before = segment, segment = segment.Next()) {
        if (segment.GetSize() >= size) {
            if (previous)
                *previous = before;
            return segment;
        }
    }
    ReportError(ErrSet, "Internal error in MemSeg::FindFit().");
    return MemSeg();
}

// --- MemBlock -------------------------------------------------------------

void MemBlock::Initialise(uint32_t totalSize)
{
    SetTotalSize(totalSize);
    SetLargestFree(totalSize - DataOffset);
    SetFreeList(HeaderSize);
    SetUsedList(0);
    SetNextHandle(0);
    MemSeg first(start, HeaderSize);
    first.SetSize(totalSize - DataOffset);
    first.SetNextOffset(0);
    first.SetRequested(0);
}

void MemBlock::RecomputeLargestFree()
{
    uint32_t largest = 0;
    for (MemSeg segment = GetFreeList(); segment; segment = segment.Next()) {
        if (segment.GetSize() > largest)
            largest = segment.GetSize();
    }
    SetLargestFree(largest);
}

void MemBlock::LinkUsed(MemSeg segment)
{
    MemSeg before;
    MemSeg after = GetUsedList();
    while (after && after.GetOffset() < segment.GetOffset()) {
        before = after;
        after = after.Next();
    }
    segment.SetNextOffset(after.GetOffset());
    if (before)
        before.SetNextOffset(segment.GetOffset());
    else
        SetUsedList(segment.GetOffset());
}

MemSeg MemBlock::TakeSegment(uint32_t request)
{
    MemSeg previous;
    MemSeg found = GetFreeList().FindFit(request, &previous);
    if (!found)
        return found;
    const uint32_t foundSize = found.GetSize();

    // Split behind the request's data; the split point is rounded up to 4 so
    // the new header stays aligned.
    const uint32_t kept = RoundUpToFour(request);
    uint32_t replacement = found.GetNextOffset();
    if (foundSize >= kept + SplitMargin) {
        MemSeg rest(start, found.GetOffset() + MemSeg::HeaderSize + kept);
        rest.SetSize(foundSize - kept - MemSeg::HeaderSize);
        rest.SetNextOffset(found.GetNextOffset());
        rest.SetRequested(0);
        replacement = rest.GetOffset();
        found.SetSize(kept);
    }
    if (previous)
        previous.SetNextOffset(replacement);
    else
        SetFreeList(replacement);

    found.SetRequested(request);
    LinkUsed(found);
    // Only taking the largest segment can lower the largest free size.
    if (foundSize >= GetLargestFree())
        RecomputeLargestFree();
    return found;
}

void MemBlock::ReleaseSegment(MemSeg segment, MemSeg previous)
{
    // Unlink from the used list.
    if (previous)
        previous.SetNextOffset(segment.GetNextOffset());
    else
        SetUsedList(segment.GetNextOffset());
    segment.SetRequested(0);

    // Find the free neighbours in address order.
    MemSeg before;
    MemSeg after = GetFreeList();
    while (after && after.GetOffset() < segment.GetOffset()) {
        before = after;
        after = after.Next();
    }

    // Merge with the one before, or link in behind it.
    MemSeg merged = segment;
    if (before && before.GetEnd() == segment.GetOffset()) {
        before.SetSize(before.GetSize() + MemSeg::HeaderSize + segment.GetSize());
        merged = before;
    } else {
        segment.SetNextOffset(after.GetOffset());
        if (before)
            before.SetNextOffset(segment.GetOffset());
        else
            SetFreeList(segment.GetOffset());
    }
    // Then with the one after.
    if (after && merged.GetEnd() == after.GetOffset()) {
        merged.SetSize(merged.GetSize() + MemSeg::HeaderSize + after.GetSize());
        merged.SetNextOffset(after.GetNextOffset());
    }
    // Free segments only grow or appear, so the new largest is known.
    if (merged.GetSize() > GetLargestFree())
        SetLargestFree(merged.GetSize());
}

// --- MemPool --------------------------------------------------------------

MemPool::~MemPool() { ReportLeaksAndRelease(); }

void MemPool::ReportMemError(const char* message, const void* pointer, uint32_t size)
{
    char tail[64];
    std::snprintf(tail, sizeof tail, " at %08lx, %" PRIu32 " bytes.",
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer)), size);
    ReportError(ErrSet, message);
    ReportError(ErrAppend, tail);
}

void* MemPool::AllocPublic(std::size_t size)
{
    if (size <= LargestRequest) {
        const std::size_t even = (size + 1) & ~std::size_t(1);
        if (void* data = Alloc(even, Fast))
            return data;
        if (void* data = Alloc(even, Chip))
            return data;
    }
    ReportError(ErrNoPublicMemory);
    return nullptr;
}

void* MemPool::Alloc(std::size_t size, int kind)
{
    if (size > LargestRequest)
        return nullptr;
    const uint32_t request = static_cast<uint32_t>(size);

    uint32_t handle = 0;
    bool isNew = false;
    if (request <= blockSize - SharedMargin) {
        // First block in address order with room enough, else a new one. A
        // full block has a largest free of 0, so a request of 0 bytes also
        // needs a free segment to be there.
        for (handle = Head(kind); handle; handle = Entry(handle).next) {
            if (Entry(handle).largestFree >= request && (request || BlockAt(handle).GetFreeList()))
                break;
        }
        if (!handle) {
            handle = NewBlock(kind, blockSize);
            isNew = true;
        }
    } else {
        // A dedicated block that serves this one request.
        handle = NewBlock(kind, request + MemBlock::DataOffset);
        isNew = true;
    }
    if (!handle)
        return nullptr;

    MemBlock block = BlockAt(handle);
    MemSeg segment = block.TakeSegment(request);
    Entry(handle).largestFree = block.GetLargestFree();
    if (!segment) {
        // A new block always fits its request; this only guards a block
        // whose bookkeeping promised more than it holds.
        if (isNew)
            Unlink(kind, RefOf(kind, handle));
        return nullptr;
    }
    return segment.GetData();
}

uint32_t MemPool::NewBlock(int kind, uint32_t totalSize)
{
    auto* start = static_cast<unsigned char*>(HeapAllocateZeroed(totalSize));
    if (!start)
        return 0;
    const uint32_t handle = AcquireHandle(start);
    if (!handle) {
        HeapRelease(start);
        return 0;
    }
    MemBlock block(start);
    block.Initialise(totalSize);
    Entry(handle) = { start, totalSize, block.GetLargestFree(), 0 };

    // Insert at its address position.
    const uintptr_t address = block.GetAddress();
    uint32_t previous = 0;
    uint32_t next = Head(kind);
    while (next && reinterpret_cast<uintptr_t>(Entry(next).start) < address) {
        previous = next;
        next = Entry(next).next;
    }
    SetNext(handle, next);
    if (previous)
        SetNext(previous, handle);
    else
        Head(kind) = handle;
    return handle;
}

void MemPool::SetNext(uint32_t handle, uint32_t next)
{
    BlockAt(handle).SetNextHandle(next);
    Entry(handle).next = next;
}

uint32_t MemPool::AcquireHandle(unsigned char* start)
{
    for (uint32_t index = 0; index < tableCount; ++index) {
        if (!table[index].start) {
            table[index].start = start;
            return index + 1;
        }
    }
    const uint32_t grown = tableCount ? tableCount * 2 : 16;
    auto* entries = static_cast<BlockEntry*>(HeapAllocateZeroed(grown * sizeof(BlockEntry)));
    if (!entries)
        return 0;
    if (tableCount)
        std::memcpy(entries, table, tableCount * sizeof(BlockEntry));
    HeapRelease(table);
    table = entries;
    const uint32_t index = tableCount;
    table[index].start = start;
    tableCount = grown;
    return index + 1;
}

void MemPool::Unlink(int kind, BlockRef ref)
{
    const uint32_t next = Entry(ref.handle).next;
    if (ref.previous)
        SetNext(ref.previous, next);
    else
        Head(kind) = next;
    HeapRelease(Entry(ref.handle).start);
    Entry(ref.handle) = BlockEntry();
}

MemPool::BlockRef MemPool::RefOf(int kind, uint32_t handle) const
{
    BlockRef ref = { Head(kind), 0 };
    while (ref.handle && ref.handle != handle)
        ref = { Entry(ref.handle).next, ref.handle };
    return ref;
}

MemPool::BlockRef MemPool::FindBlock(int kind, const void* pointer, uint32_t size) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    uint32_t handle = Head(kind);
    if (!handle)
        return BlockRef();
    if (reinterpret_cast<uintptr_t>(Entry(handle).start) > address) {
        ReportMemError("Pointer comes before root block", pointer, size);
        return BlockRef();
    }
    uint32_t previous = 0;
    for (; handle; previous = handle, handle = Entry(handle).next) {
        const BlockEntry& entry = Entry(handle);
        const uintptr_t blockAddress = reinterpret_cast<uintptr_t>(entry.start);
        if (blockAddress + entry.totalSize >= address) {
            // A pointer in the gap before this block lies in no block of this
            // family; the other family may still hold it.
            if (blockAddress > address)
                return BlockRef();
            return { handle, previous };
        }
    }
    return BlockRef();
}

bool MemPool::Free(void* pointer, uint32_t size)
{
    // Find the block: fast memory first, then chip memory.
    int kind = Fast;
    BlockRef ref = FindBlock(Fast, pointer, size);
    if (!ref.handle) {
        kind = Chip;
        ref = FindBlock(Chip, pointer, size);
    }
    if (!ref.handle) {
        ReportMemError("Freeing memory not in blocks", pointer, size);
        return false;
    }
    MemBlock block = BlockAt(ref.handle);
    const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer) - block.GetAddress());

    // Find the used segment: the first whose data end is not below the
    // pointer. A pointer inside a used segment but not at its data, or with
    // the wrong size, is rejected as such; one outside every used segment is
    // looked up among the free segments below.
    MemSeg previous;
    MemSeg segment = block.GetUsedList();
    bool isOutsideUsed = false;
    if (segment && segment.GetOffset() > offset) {
        ReportMemError("Pointer comes before root segment", pointer, size);
        isOutsideUsed = true;
    } else {
        while (segment && segment.GetEnd() < offset) {
            previous = segment;
            segment = segment.Next();
        }
        if (!segment) {
            ReportMemError("Pointer comes after last segment", pointer, size);
            isOutsideUsed = true;
        } else if (offset != segment.GetOffset() + MemSeg::HeaderSize) {
            ReportMemError("Pointer points to wrong byte in segment", pointer, size);
            if (segment.GetOffset() > offset)
                isOutsideUsed = true;
            else
                return false;
        } else if (size && size != segment.GetRequested()) {
            ReportMemError("Size mismatch", pointer, size);
            return false;
        }
    }
    if (isOutsideUsed) {
        MemSeg freeSegment = block.GetFreeList();
        while (freeSegment && freeSegment.GetEnd() < offset)
            freeSegment = freeSegment.Next();
        if (freeSegment && offset == freeSegment.GetOffset() + MemSeg::HeaderSize)
            ReportMemError("Freeing already freed memory segment", pointer, size);
        else
            ReportMemError("Freeing memory from bad pointer", pointer, size);
        return false;
    }

    block.ReleaseSegment(segment, previous);
    if (!block.GetUsedList())
        Unlink(kind, ref);
    else
        Entry(ref.handle).largestFree = block.GetLargestFree();
    return true;
}

void MemPool::ReleaseFamily(int kind)
{
    while (Head(kind))
        Unlink(kind, { Head(kind), 0 });
}

void MemPool::ReleaseTable()
{
    HeapRelease(table);
    table = nullptr;
    tableCount = 0;
}

bool MemPool::CheckLeaks()
{
    const struct {
        int kind;
        const char* message;
    } families[] = {
        { Fast, "Fast memory not freed" },
        { Chip, "Chip memory not freed." },
    };
    bool isClean = true;
    for (const auto& family : families) {
        MemBlock first = FirstBlock(family.kind);
        if (isClean && first) {
            MemSeg used = first.GetUsedList();
            ReportMemError(
                family.message, used ? used.GetData() : first.GetStart(), used ? used.GetRequested() : 0);
            isClean = false;
        }
        ReleaseFamily(family.kind);
    }
    ReleaseTable();
    return isClean;
}

void MemPool::ReportLeaksAndRelease()
{
    if (!CheckLeaks()) {
        const char* text = ReportError(ErrGet);
        std::fprintf(stderr, "%s\n\n", text ? text : "");
    }
}

// --- Integrity check --------------------------------------------------------

namespace {

// Walks the free and used lists of one block together in address order and
// checks that they tile it exactly.
bool CheckBlockTiling(MemBlock block)
{
    const uint64_t total = block.GetTotalSize();
    if (total < MemBlock::DataOffset || !block.GetUsedList())
        return false;
    MemSeg freeSegment = block.GetFreeList();
    MemSeg usedSegment = block.GetUsedList();
    uint64_t expected = MemBlock::HeaderSize;
    uint32_t largest = 0;
    bool wasFree = false;
    while (freeSegment || usedSegment) {
        const bool isFree
            = freeSegment && (!usedSegment || freeSegment.GetOffset() < usedSegment.GetOffset());
        MemSeg segment = isFree ? freeSegment : usedSegment;
        if (segment.GetOffset() != expected || expected + MemSeg::HeaderSize > total)
            return false;
        const uint64_t end = expected + MemSeg::HeaderSize + segment.GetSize();
        if (end > total)
            return false;
        if (isFree) {
            if (wasFree || segment.GetRequested() != 0)
                return false;
            if (segment.GetSize() > largest)
                largest = segment.GetSize();
            freeSegment = freeSegment.Next();
        } else {
            if (segment.GetRequested() > segment.GetSize())
                return false;
            usedSegment = usedSegment.Next();
        }
        // Each list must go on strictly upwards, or end.
        MemSeg next = isFree ? freeSegment : usedSegment;
        if (next && next.GetOffset() <= segment.GetOffset())
            return false;
        wasFree = isFree;
        expected = end;
    }
    return expected == total && largest == block.GetLargestFree();
}

} // namespace

bool MemPool::CheckFamily(int kind, std::size_t& blocksSeen, unsigned char* seen) const
{
    uintptr_t lowest = 0;
    for (uint32_t handle = Head(kind); handle; handle = BlockAt(handle).GetNextHandle()) {
        if (handle > tableCount || !Entry(handle).start || seen[handle - 1])
            return false;
        seen[handle - 1] = 1;
        ++blocksSeen;
        MemBlock block = BlockAt(handle);
        const BlockEntry& entry = Entry(handle);
        if (entry.totalSize != block.GetTotalSize() || entry.largestFree != block.GetLargestFree()
            || entry.next != block.GetNextHandle())
            return false;
        if (block.GetAddress() < lowest || !CheckBlockTiling(block))
            return false;
        lowest = block.GetEndAddress();
    }
    return true;
}

bool MemPool::CheckIntegrity() const
{
    std::vector<unsigned char> seen(tableCount, 0);
    std::size_t blocksSeen = 0;
    if (!CheckFamily(Fast, blocksSeen, seen.data()) || !CheckFamily(Chip, blocksSeen, seen.data()))
        return false;
    std::size_t entries = 0;
    for (uint32_t index = 0; index < tableCount; ++index)
        entries += table[index].start != nullptr;
    return entries == blocksSeen;
}

// --- The program's pool -----------------------------------------------------
//
// The pool is constant-initialised, so it exists before any dynamic
// initialiser runs and can be used from every static initialiser. Its
// storage is never destroyed by the runtime: the shutdown below runs the
// leak report and gives the blocks back, leaving an empty pool behind, so a
// release arriving even later fails cleanly ("Freeing memory not in blocks")
// instead of touching freed memory.
//
// The shutdown is registered with atexit by an initialiser of the earliest
// user priority, before any other global of the program is built. Exit
// handlers and static destructors run in reverse order of registration, so
// it runs after main has returned and after every other global (and every
// function-local static) has been destroyed.
//
// Later framework globals (ScreenList, CurrentBevel, the file-dialog
// strings, the class registry and whatever follows) are ordinary globals or
// function-local statics in their own files and need nothing more. Never
// give one an init_priority of 101 or lower, and register no other atexit
// handler from such an initialiser: anything that could still hold MemSeg
// memory must be destroyed before this shutdown runs.

namespace {

union GlobalPoolStorage {
    constexpr GlobalPoolStorage()
        : pool(MemPool::GlobalBlockSize)
    {
    }
    // Deliberately empty: the pool outlives every destructor (see above).
    ~GlobalPoolStorage() { }
    MemPool pool;
};

constinit GlobalPoolStorage globalPool;

void ShutDownGlobalPool() { globalPool.pool.ReportLeaksAndRelease(); }

struct GlobalPoolShutdown {
    GlobalPoolShutdown() { std::atexit(ShutDownGlobalPool); }
};

#if defined(__GNUC__) || defined(__clang__)
__attribute__((init_priority(101))) GlobalPoolShutdown globalPoolShutdown;
#else
GlobalPoolShutdown globalPoolShutdown;
#endif

} // namespace

MemPool& GlobalMemPool() { return globalPool.pool; }
