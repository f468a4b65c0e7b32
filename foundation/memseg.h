#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The MemSeg allocator: a sub-allocator for many small, short-lived pieces
// (display lists, vertex lists). It takes blocks from the heap, carves them
// into segments kept in address order, merges neighbours on release, gives a
// block back as soon as its last segment is freed, checks every release and
// reports what is left allocated at exit.
//
// Headers keep their 32-bit layout on every platform: every link inside a
// block is an offset from the block's start (0 = none, since offset 0 is the
// block header itself), and the link from one block to the next is a handle
// into the pool's block table (see MemPool). Header words are read and
// written byte-wise, so no access depends on alignment; split points are also
// rounded up to 4, which keeps headers and data of shared blocks 4-aligned.

namespace memseg_detail {
inline uint32_t LoadWord(const unsigned char* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline void StoreWord(unsigned char* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }
} // namespace memseg_detail

// View of the 12-byte header in front of each piece: size (data bytes that
// follow), next (offset of the next segment in the same free or used list)
// and requested (the size asked for; 0 while free). A view with offset 0 is
// the null segment.
class MemSeg {
public:
    static constexpr uint32_t HeaderSize = 12;

    MemSeg() = default;
    MemSeg(unsigned char* blockStart, uint32_t segmentOffset)
        : block(blockStart)
        , offset(segmentOffset)
    {
    }

    explicit operator bool() const { return offset != 0; }
    uint32_t GetOffset() const { return offset; }

    uint32_t GetSize() const { return memseg_detail::LoadWord(Header()); }
    void SetSize(uint32_t size) { memseg_detail::StoreWord(Header(), size); }
    uint32_t GetNextOffset() const { return memseg_detail::LoadWord(Header() + 4); }
    void SetNextOffset(uint32_t next) { memseg_detail::StoreWord(Header() + 4, next); }
    uint32_t GetRequested() const { return memseg_detail::LoadWord(Header() + 8); }
    void SetRequested(uint32_t requested) { memseg_detail::StoreWord(Header() + 8, requested); }

    MemSeg Next() const { return MemSeg(block, GetNextOffset()); }
    unsigned char* GetData() const { return Header() + HeaderSize; }
    // Offset just past the data, where a following neighbour's header starts.
    uint32_t GetEnd() const { return offset + HeaderSize + GetSize(); }

    // First fit in address order, walking on from this segment: the first
    // free segment of at least `size` bytes. When none fits, stores
    // "Internal error in MemSeg::FindFit()." and answers the null segment.
    // `previous` receives the segment before the one found (null if first).
    MemSeg FindFit(uint32_t size, MemSeg* previous = nullptr) const;

private:
    unsigned char* Header() const { return block + offset; }

    unsigned char* block = nullptr;
    uint32_t offset = 0;
};

// View of the 20-byte header at the start of each heap area: total size,
// largest free, free list, used list (offsets of the first segments) and
// next (the handle of the next block of the same family in the pool's table).
class MemBlock {
public:
    static constexpr uint32_t HeaderSize = 20;
    // A new block's one free segment starts right behind the header, so its
    // data starts this far into the block.
    static constexpr uint32_t DataOffset = HeaderSize + MemSeg::HeaderSize;

    MemBlock() = default;
    explicit MemBlock(unsigned char* blockStart)
        : start(blockStart)
    {
    }

    explicit operator bool() const { return start != nullptr; }
    unsigned char* GetStart() const { return start; }
    uintptr_t GetAddress() const { return reinterpret_cast<uintptr_t>(start); }
    uintptr_t GetEndAddress() const { return GetAddress() + GetTotalSize(); }

    uint32_t GetTotalSize() const { return memseg_detail::LoadWord(start); }
    uint32_t GetLargestFree() const { return memseg_detail::LoadWord(start + 4); }
    MemSeg GetFreeList() const { return MemSeg(start, memseg_detail::LoadWord(start + 8)); }
    MemSeg GetUsedList() const { return MemSeg(start, memseg_detail::LoadWord(start + 12)); }
    uint32_t GetNextHandle() const { return memseg_detail::LoadWord(start + 16); }

private:
    // Blocks are changed only by their pool, which keeps copies of some
    // header words in its block table.
    friend class MemPool;

    // Lays out a zero-filled area as a block with one free segment.
    void Initialise(uint32_t totalSize);
    // Takes a used segment for `request` bytes from the free list (first
    // fit, split when the rest can hold a useful segment); null on failure.
    MemSeg TakeSegment(uint32_t request);
    // Moves a used segment (whose used-list predecessor is `previous`) to the
    // free list, merging it with free neighbours.
    void ReleaseSegment(MemSeg segment, MemSeg previous);

    void SetTotalSize(uint32_t size) { memseg_detail::StoreWord(start, size); }
    void SetLargestFree(uint32_t size) { memseg_detail::StoreWord(start + 4, size); }
    void SetFreeList(uint32_t offset) { memseg_detail::StoreWord(start + 8, offset); }
    void SetUsedList(uint32_t offset) { memseg_detail::StoreWord(start + 12, offset); }
    void SetNextHandle(uint32_t handle) { memseg_detail::StoreWord(start + 16, handle); }

    void RecomputeLargestFree();
    void LinkUsed(MemSeg segment);

    unsigned char* start = nullptr;
};

// The pool: two families of blocks (fast and chip), each a singly linked
// list in ascending address order. A block's next link is a 32-bit handle,
// h, naming entry h - 1 of the pool's block table, which holds the block's
// address; 0 ends the list. The table grows by doubling through the heap and
// a block's entry is cleared when the block goes back to the heap. Each entry
// also keeps a copy of the header words that list walks read (total size,
// largest free, next), refreshed wherever the pool changes them, so a walk
// stays inside this small array instead of visiting every block.
class MemPool {
public:
    static constexpr uint32_t GlobalBlockSize = 8192;
    // Larger requests are refused, so that size + 32 and the rounding up to
    // an even size cannot wrap.
    static constexpr uint32_t LargestRequest = 0x7FFFFF00;
    static constexpr int Fast = 1;
    static constexpr int Chip = 2;

    // Block sizes are kept at least 128 bytes and a multiple of 4.
    explicit constexpr MemPool(uint32_t requestedBlockSize = GlobalBlockSize)
        : blockSize(requestedBlockSize < 128 ? 128 : (requestedBlockSize + 3) & ~uint32_t(3))
    {
    }
    // Runs the leak report and gives everything back.
    ~MemPool();
    MemPool(const MemPool&) = delete;
    MemPool& operator=(const MemPool&) = delete;

    // Rounds size up to an even number and takes fast memory, else chip
    // memory; when both fail stores "Insufficient public memory.".
    void* AllocPublic(std::size_t size);
    // kind Chip takes chip memory, any other value fast memory. Null without a
    // message when the heap cannot supply a block.
    void* Alloc(std::size_t size, int kind);
    // size 0 skips the comparison with the requested size. A bad release
    // stores its message, changes nothing and answers false.
    bool Free(void* pointer, uint32_t size);
    bool Free(void* pointer) { return Free(pointer, 0); }

    // True when nothing is allocated. Otherwise stores "Fast memory not
    // freed" or "Chip memory not freed." for the first used segment found and
    // answers false. Every block goes back to the heap either way.
    bool CheckLeaks();
    // CheckLeaks, writing the stored text and an empty line to standard error
    // when something was left; the pool stays usable (and empty) afterwards.
    void ReportLeaksAndRelease();

    // Stores message + " at <address>, <size> bytes.".
    static void ReportMemError(const char* message, const void* pointer, uint32_t size);

    uint32_t GetBlockSize() const { return blockSize; }
    MemBlock FirstBlock(int kind) const { return BlockAt(Head(kind)); }
    MemBlock NextBlock(MemBlock block) const { return BlockAt(block.GetNextHandle()); }

    // Debug checker for tests and fuzzing: block lists sorted and disjoint,
    // the block table consistent, every block tiled exactly by its address-
    // ordered free and used segments, no two free neighbours, each block
    // holding a used segment, largest free correct.
    bool CheckIntegrity() const;

private:
    struct BlockRef {
        uint32_t handle = 0;
        uint32_t previous = 0; // handle of the block before it, 0 if first
    };

    static int Family(int kind) { return kind == Chip ? Chip : Fast; }
    uint32_t Head(int kind) const { return Family(kind) == Chip ? chipList : fastList; }
    uint32_t& Head(int kind) { return Family(kind) == Chip ? chipList : fastList; }
    struct BlockEntry {
        unsigned char* start = nullptr; // null: a free entry
        uint32_t totalSize = 0;
        uint32_t largestFree = 0;
        uint32_t next = 0;
    };

    BlockEntry& Entry(uint32_t handle) const { return table[handle - 1]; }
    MemBlock BlockAt(uint32_t handle) const
    {
        return handle ? MemBlock(table[handle - 1].start) : MemBlock();
    }

    uint32_t NewBlock(int kind, uint32_t totalSize);
    uint32_t AcquireHandle(unsigned char* start);
    void SetNext(uint32_t handle, uint32_t next);
    void Unlink(int kind, BlockRef ref);
    void ReleaseFamily(int kind);
    void ReleaseTable();
    BlockRef RefOf(int kind, uint32_t handle) const;
    BlockRef FindBlock(int kind, const void* pointer, uint32_t size) const;
    bool CheckFamily(int kind, std::size_t& blocksSeen, unsigned char* seen) const;

    uint32_t blockSize;
    uint32_t fastList = 0;
    uint32_t chipList = 0;
    BlockEntry* table = nullptr;
    uint32_t tableCount = 0;
};

// The program's pool (block size 8192). It is usable from any static
// initialiser and is shut down after every ordinary global has been
// destroyed; see memseg.cpp for the ordering rules.
MemPool& GlobalMemPool();
