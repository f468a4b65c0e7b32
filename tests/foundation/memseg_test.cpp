/*
 * Tests MemPool, which takes blocks from the heap and cuts them into segments kept in one free and
 * one used list per block. Helpers walk these lists to find the block or segment of a pointer, or
 * to record the whole pool for a comparison. The expected numbers follow from the layout: the
 * first segment starts at offset 20 of its block and has a 12-byte header, so the first data lies
 * at offset 32. Refusals are checked through the message in ReportError. Reports made at program
 * exit need a separate program, whose output is captured in files.
 */
#include "foundation/memseg.h"

#include "foundation/heap.h"
#include "foundation/report_error.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Private pools keep these tests apart from the program's global pool.

struct SegmentInfo {
    uintptr_t block;
    // Where the segment's header starts, counted from the start of the block.
    uint32_t offset;
    uint32_t size;
    // The size asked for after rounding; size can be larger when a free segment was taken whole.
    uint32_t requested;
    bool isUsed;
    // Lets two snapshots be compared as whole vectors.
    bool operator==(const SegmentInfo&) const = default;
};

// Every segment of every block, blocks in list order, segments by address.
std::vector<SegmentInfo> Snapshot(const MemPool& pool)
{
    std::vector<SegmentInfo> segments;
    for (int kind : { MemPool::Fast, MemPool::Chip }) {
        for (MemBlock block = pool.FirstBlock(kind); block; block = pool.NextBlock(block)) {
            const std::size_t first = segments.size();
            for (MemSeg s = block.GetFreeList(); s; s = s.Next())
                segments.push_back(
                    { block.GetAddress(), s.GetOffset(), s.GetSize(), s.GetRequested(), false });
            for (MemSeg s = block.GetUsedList(); s; s = s.Next())
                segments.push_back(
                    { block.GetAddress(), s.GetOffset(), s.GetSize(), s.GetRequested(), true });
            // Free and used segments come from separate lists; sorting from first on merges them
            // by address within this block and leaves earlier blocks alone.
            std::sort(segments.begin() + first, segments.end(),
                [](const SegmentInfo& a, const SegmentInfo& b) { return a.offset < b.offset; });
        }
    }
    return segments;
}

int CountBlocks(const MemPool& pool, int kind)
{
    int count = 0;
    for (MemBlock block = pool.FirstBlock(kind); block; block = pool.NextBlock(block))
        ++count;
    return count;
}

MemBlock BlockHolding(const MemPool& pool, const void* data)
{
    const auto address = reinterpret_cast<uintptr_t>(data);
    for (int kind : { MemPool::Fast, MemPool::Chip }) {
        for (MemBlock block = pool.FirstBlock(kind); block; block = pool.NextBlock(block)) {
            // The end address is exclusive: a pointer right behind a block does not belong to it.
            if (address >= block.GetAddress() && address < block.GetEndAddress())
                return block;
        }
    }
    // An empty handle, which tests as false, says that no block holds the address.
    return MemBlock();
}

MemSeg UsedSegmentOf(const MemPool& pool, const void* data)
{
    for (MemSeg s = BlockHolding(pool, data).GetUsedList(); s; s = s.Next()) {
        // Matches the exact start of the data; a pointer into the middle of a segment finds
        // nothing.
        if (s.GetData() == data)
            return s;
    }
    return MemSeg();
}

std::string Address(const void* pointer)
{
    char text[32];
    // At least 8 lower-case hex digits, padded with zeros; longer addresses are printed in full,
    // as in the pool's messages.
    std::snprintf(
        text, sizeof text, "%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
}

// Builds the text the pool is expected to store: the message, the address and the size as it was
// passed or requested.
std::string MemText(const char* message, const void* pointer, uint32_t size)
{
    return std::string(message) + " at " + Address(pointer) + ", " + std::to_string(size) + " bytes.";
}

std::string StoredText()
{
    const char* text = ReportError(ErrGet);
    return text ? text : "<none>";
}

// A pointer value that is only compared, never dereferenced.
void* Shifted(const void* pointer, intptr_t delta)
{
    // The sum is formed on integers because pointer arithmetic outside an object is undefined; a
    // negative delta wraps to the right address.
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(pointer) + delta);
}

} // namespace

TEST(MemSeg, PublicRequestsAreRoundedToEvenAndDataStaysAligned)
{
    const struct {
        std::size_t size;
        // The size rounded up to even: 7 becomes 8 and 6 stays 6. A request of 0 keeps 0 but still
        // gets a segment of its own.
        uint32_t requested;
    } cases[] = { { 7, 8 }, { 1, 2 }, { 6, 6 }, { 10, 10 }, { 55, 56 }, { 0, 0 } };
    for (const auto& c : cases) {
        MemPool pool;
        void* data = pool.AllocPublic(c.size);
        ASSERT_NE(data, nullptr) << c.size;
        MemBlock block = pool.FirstBlock(MemPool::Fast);
        ASSERT_TRUE(block);
        EXPECT_EQ(block.GetTotalSize(), 8192u);
        // Offset 20 for the first segment plus its 12-byte header.
        EXPECT_EQ(static_cast<unsigned char*>(data) - block.GetStart(), 32) << c.size;
        EXPECT_EQ(UsedSegmentOf(pool, data).GetRequested(), c.requested) << c.size;
        // The next request starts on a 4-byte boundary whatever the even size.
        void* next = pool.AllocPublic(4);
        // If 6 bytes were taken as they are, the next data would start at 32 + 6 + 12 = 50, so the
        // pool has to pad the segment beyond the requested size.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(next) % 4, 0u) << c.size;
        EXPECT_TRUE(pool.CheckIntegrity());
        // A size handed to Free must equal the rounded request; leaving it out, or passing 0,
        // skips that check.
        EXPECT_TRUE(pool.Free(data, c.requested));
        EXPECT_TRUE(pool.Free(next));
    }
}

TEST(MemSeg, RequestAtTheSharedLimitSharesABlock)
{
    MemPool pool;
    // The largest request that still shares a block of 8192 bytes; two bytes more take the path of
    // the next test.
    void* large = pool.AllocPublic(8092);
    ASSERT_NE(large, nullptr);
    MemBlock block = pool.FirstBlock(MemPool::Fast);
    EXPECT_EQ(block.GetTotalSize(), 8192u);
    // 8160 - 8092 - 12 = 56 bytes are left as a free segment ...
    EXPECT_EQ(block.GetLargestFree(), 56u);
    // ... which the next small request takes from the same block.
    void* small = pool.AllocPublic(40);
    ASSERT_NE(small, nullptr);
    // 40 of the 56 free bytes are enough, so no second block is fetched.
    EXPECT_EQ(CountBlocks(pool, MemPool::Fast), 1);
    EXPECT_EQ(BlockHolding(pool, small).GetStart(), block.GetStart());
    EXPECT_TRUE(pool.CheckIntegrity());
    EXPECT_TRUE(pool.Free(large));
    EXPECT_TRUE(pool.Free(small));
}

TEST(MemSeg, LargerRequestGetsADedicatedBlockThatIsNeverSplit)
{
    MemPool pool;
    void* large = pool.AllocPublic(8093);
    ASSERT_NE(large, nullptr);
    MemBlock block = BlockHolding(pool, large);
    // 8093 is rounded to 8094, and the 32 bytes in front of the data make 8126: the block is
    // exactly as large as its one segment needs.
    EXPECT_EQ(block.GetTotalSize(), 8126u);
    MemSeg segment = UsedSegmentOf(pool, large);
    EXPECT_EQ(segment.GetSize(), 8094u);
    EXPECT_EQ(segment.GetRequested(), 8094u);
    EXPECT_FALSE(block.GetFreeList());
    // A largest free size of 0 is what keeps later requests out of this block.
    EXPECT_EQ(block.GetLargestFree(), 0u);

    // A small request does not go into the dedicated block.
    void* small = pool.AllocPublic(8);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(BlockHolding(pool, small).GetStart(), block.GetStart());
    EXPECT_EQ(CountBlocks(pool, MemPool::Fast), 2);
    EXPECT_TRUE(pool.CheckIntegrity());

    // The release has to name the rounded 8094, not the 8093 that was asked for.
    EXPECT_TRUE(pool.Free(large, 8094));
    // The dedicated block goes back to the heap with its segment, and just the shared one is left.
    EXPECT_EQ(CountBlocks(pool, MemPool::Fast), 1);
    EXPECT_TRUE(pool.Free(small));
}

TEST(MemSeg, ZeroByteRequestSkipsFullBlocks)
{
    // A full block's largest free is 0; a request of 0 bytes must still go
    // to a block that has a free segment.
    MemPool pool;
    void* full = pool.AllocPublic(8093);
    ASSERT_NE(full, nullptr);
    ReportError(ErrClear);
    // Comparing sizes alone would pick the full block, because its largest free size of 0 is not
    // less than a request of 0.
    void* empty = pool.Alloc(0, MemPool::Fast);
    ASSERT_NE(empty, nullptr) << StoredText();
    EXPECT_NE(BlockHolding(pool, empty).GetStart(), BlockHolding(pool, full).GetStart());
    EXPECT_EQ(UsedSegmentOf(pool, empty).GetRequested(), 0u);
    EXPECT_TRUE(pool.CheckIntegrity());
    EXPECT_TRUE(pool.Free(empty));
    EXPECT_TRUE(pool.Free(full));
}

TEST(MemSeg, SplitsAFreeSegmentOnlyWhenTheRestHoldsASegment)
{
    const struct {
        uint32_t request;
        // Size of the resulting used segment. It grows to the whole free segment when nothing is
        // split off, while GetRequested still reports the request.
        uint32_t usedSize;
        bool isSplit;
    } cases[] = {
        { 56, 56, true }, // 100 - 56 - 12 = 32 bytes stay free behind it
        { 58, 100, false }, // the rest would be too small: the whole 100 bytes
    };
    for (const auto& c : cases) {
        MemPool pool;
        // A free segment of exactly 100 bytes at the block's start, kept
        // apart from the free tail by a used guard.
        void* hundred = pool.AllocPublic(100);
        // Without this guard the released 100 bytes would merge with the free tail, and the exact
        // size would be lost.
        void* guard = pool.AllocPublic(16);
        ASSERT_TRUE(hundred && guard);
        ASSERT_TRUE(pool.Free(hundred));
        MemBlock block = pool.FirstBlock(MemPool::Fast);
        ASSERT_EQ(block.GetFreeList().GetOffset(), 20u);
        ASSERT_EQ(block.GetFreeList().GetSize(), 100u);

        void* data = pool.AllocPublic(c.request);
        ASSERT_EQ(data, hundred) << c.request; // first fit in address order
        MemSeg used = UsedSegmentOf(pool, data);
        EXPECT_EQ(used.GetSize(), c.usedSize) << c.request;
        EXPECT_EQ(used.GetRequested(), c.request) << c.request;
        MemSeg firstFree = block.GetFreeList();
        if (c.isSplit) {
            // The rest starts right behind the used segment: its header at 20, 12 bytes of header
            // and 56 bytes of data give offset 88.
            EXPECT_EQ(firstFree.GetOffset(), 20u + 12 + 56);
            EXPECT_EQ(firstFree.GetSize(), 32u);
        } else {
            // Nothing was split off, so the first free segment left is the tail behind the guard.
            EXPECT_GT(firstFree.GetOffset(), UsedSegmentOf(pool, guard).GetOffset());
        }
        EXPECT_TRUE(pool.CheckIntegrity());
        EXPECT_TRUE(pool.Free(data));
        EXPECT_TRUE(pool.Free(guard));
    }
}

TEST(MemSeg, AdjacentReleasesMergeInAnyOrder)
{
    const uint32_t sizes[3] = { 24, 40, 64 };
    // next_permutation ends after the last order in sorted sequence, so starting from the sorted
    // one covers all 6 orders.
    std::array<int, 3> order = { 0, 1, 2 };
    do {
        MemPool pool;
        void* pieces[3];
        for (int i = 0; i < 3; ++i)
            pieces[i] = pool.AllocPublic(sizes[i]);
        void* guard = pool.AllocPublic(8); // keeps the free tail apart
        for (int index : order) {
            ASSERT_TRUE(pool.Free(pieces[index], sizes[index]));
            // Checked after each release, so a merge that breaks the lists is caught at the step
            // that did it.
            ASSERT_TRUE(pool.CheckIntegrity());
        }
        // One free segment covers the three pieces and two of their headers.
        MemSeg merged = pool.FirstBlock(MemPool::Fast).GetFreeList();
        EXPECT_EQ(merged.GetOffset(), 20u);
        EXPECT_EQ(merged.GetSize(), 24u + 40 + 64 + 2 * 12) << "order " << order[0] << order[1] << order[2];
        // The pieces start at 20, 56 and 108, the guard at 184; the merged segment has to reach
        // exactly that far, with 152 bytes behind its 12-byte header.
        EXPECT_EQ(merged.GetEnd(), UsedSegmentOf(pool, guard).GetOffset());
        EXPECT_TRUE(pool.Free(guard));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(MemSeg, FreeingTheLastSegmentReturnsTheBlockToTheHeap)
{
    MemPool pool;
    void* first = pool.Alloc(16, MemPool::Fast);
    void* second = pool.Alloc(16, MemPool::Fast);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(pool.Free(first));
    // The block stays as long as one of its segments is in use.
    EXPECT_EQ(CountBlocks(pool, MemPool::Fast), 1);
    EXPECT_TRUE(pool.Free(second));
    EXPECT_EQ(CountBlocks(pool, MemPool::Fast), 0);

    // No empty block is kept: the next request needs the heap again, and
    // fails without a message when the heap refuses.
    ReportError(ErrClear);
    // A block kept in reserve would serve the request without the heap and so escape this failure.
    HeapFailAfter(1);
    EXPECT_EQ(pool.Alloc(16, MemPool::Fast), nullptr);
    HeapFailAfter(0);
    EXPECT_EQ(ReportError(ErrGet), nullptr);
    EXPECT_EQ(CountBlocks(pool, MemPool::Fast), 0);

    void* again = pool.Alloc(16, MemPool::Fast);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(again) - pool.FirstBlock(MemPool::Fast).GetStart(), 32);
    EXPECT_TRUE(pool.Free(again));
}

TEST(MemSeg, PublicRequestFallsBackToChipMemory)
{
    MemPool pool;
    HeapFailAfter(1); // the fast block cannot be had
    void* data = pool.AllocPublic(20);
    HeapFailAfter(0);
    // Just one heap request fails, so the second try, for a chip block, gets through.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(CountBlocks(pool, MemPool::Fast), 0);
    EXPECT_EQ(BlockHolding(pool, data).GetStart(), pool.FirstBlock(MemPool::Chip).GetStart());
    // Kinds other than chip mean fast.
    void* fast = pool.Alloc(20, 7);
    EXPECT_EQ(BlockHolding(pool, fast).GetStart(), pool.FirstBlock(MemPool::Fast).GetStart());
    EXPECT_TRUE(pool.Free(data, 20));
    EXPECT_TRUE(pool.Free(fast, 20));
    EXPECT_EQ(CountBlocks(pool, MemPool::Chip), 0);
}

TEST(MemSeg, RefusesSizesWhoseBlockSizeWouldWrap)
{
    // Each size breaks 32-bit arithmetic in its own way: rounding 0xFFFFFFFF up to even would wrap
    // to 0, and 2^32 + 8 cut to 32 bits would pass as a request of 8 bytes.
    const std::size_t sizes[] = { 0x7FFFFF01u, 0xFFFFFFFFu, (std::size_t(1) << 32) + 8 };
    for (std::size_t size : sizes) {
        MemPool pool;
        ReportError(ErrClear);
        EXPECT_EQ(pool.Alloc(size, MemPool::Fast), nullptr) << size;
        EXPECT_EQ(pool.Alloc(size, MemPool::Chip), nullptr) << size;
        EXPECT_EQ(pool.AllocPublic(size), nullptr) << size;
        // The message comes from AllocPublic; a plain Alloc that fails stores none.
        EXPECT_EQ(StoredText(), "Insufficient public memory.");
        EXPECT_EQ(CountBlocks(pool, MemPool::Fast) + CountBlocks(pool, MemPool::Chip), 0);
    }
}

TEST(MemSeg, OutOfMemoryWhileRecordingANewBlockLeavesThePoolEmpty)
{
    MemPool pool;
    HeapFailAfter(2); // the block itself comes, its entry in the block table not
    EXPECT_EQ(pool.Alloc(16, MemPool::Fast), nullptr);
    HeapFailAfter(0);
    // The block whose entry could not be stored must not stay behind in the pool's list.
    EXPECT_EQ(CountBlocks(pool, MemPool::Fast), 0);
    EXPECT_TRUE(pool.CheckIntegrity());
    // The failure leaves nothing broken: the same request succeeds once the heap gives memory
    // again.
    void* data = pool.Alloc(16, MemPool::Fast);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(pool.Free(data));
}

TEST(MemSeg, BadReleasesStoreTheirMessageAndChangeNothing)
{
    // One fast block laid out as:
    //   used(24) | free(32, freed earlier) | used(40) | free tail
    MemPool pool;
    void* used = pool.AllocPublic(24);
    void* freed = pool.AllocPublic(32);
    void* other = pool.AllocPublic(40);
    ASSERT_TRUE(used && freed && other);
    ASSERT_TRUE(pool.Free(freed));
    MemBlock block = pool.FirstBlock(MemPool::Fast);
    // The free list runs by address, so the hole left by freed comes first and the tail second.
    MemSeg tail = block.GetFreeList().Next();
    ASSERT_TRUE(tail);

    const struct {
        const char* what;
        void* pointer;
        uint32_t size;
        // A pointer to a free segment's data start counts as already freed. One elsewhere in a
        // used segment, its header included, is a wrong byte, and the end of the data still
        // belongs to it: used spans 32 to 56, and 56 gets this message although the next header
        // starts there. Other places in a block are bad pointers, and the rest lies in no block.
        const char* message;
    } cases[] = {
        { "released twice", freed, 0, "Freeing already freed memory segment" },
        { "free tail's data", tail.GetData(), 0, "Freeing already freed memory segment" },
        { "4 bytes into a used segment", Shifted(used, 4), 0, "Pointer points to wrong byte in segment" },
        { "into a used segment's header", Shifted(other, -4), 8, "Pointer points to wrong byte in segment" },
        { "at a used segment's data end", Shifted(used, 24), 0, "Pointer points to wrong byte in segment" },
        { "size differs from requested", used, 10, "Size mismatch" },
        { "4 bytes into a free segment", Shifted(freed, 4), 0, "Freeing memory from bad pointer" },
        // passes "Pointer comes before root segment"
        { "inside the block header", block.GetStart() + 4, 0, "Freeing memory from bad pointer" },
        // passes "Pointer comes after last segment"
        { "behind the last used segment", Shifted(tail.GetData(), 8), 0, "Freeing memory from bad pointer" },
        { "behind every block", Shifted(block.GetStart(), block.GetTotalSize() + 64), 0,
            "Freeing memory not in blocks" },
        // passes "Pointer comes before root block"
        { "null", nullptr, 0, "Freeing memory not in blocks" },
    };
    // Taken once before all cases, so that damage done by one refused release also shows in the
    // cases after it.
    const std::vector<SegmentInfo> before = Snapshot(pool);
    for (const auto& c : cases) {
        ReportError(ErrClear);
        EXPECT_FALSE(pool.Free(c.pointer, c.size)) << c.what;
        // The text quotes the size as passed, 0 when none was given, and not the segment's own
        // size.
        EXPECT_EQ(StoredText(), MemText(c.message, c.pointer, c.size)) << c.what;
        EXPECT_EQ(Snapshot(pool), before) << c.what;
    }
    EXPECT_TRUE(pool.CheckIntegrity());
    // The refused releases have not touched the segment, so the proper one still succeeds with its
    // size.
    EXPECT_TRUE(pool.Free(used, 24));
    EXPECT_TRUE(pool.Free(other, 40));
}

TEST(MemSeg, DoubleReleaseAfterTheBlockWentBackIsOutsideEveryBlock)
{
    MemPool pool;
    void* data = pool.AllocPublic(12);
    ASSERT_TRUE(pool.Free(data));
    // The first release emptied the block and returned it, so the pointer now lies in no block and
    // gets another message than a double release inside a living block.
    EXPECT_FALSE(pool.Free(data));
    EXPECT_EQ(StoredText(), MemText("Freeing memory not in blocks", data, 0));
}

TEST(MemSeg, ChipBlocksBetweenOrBelowFastBlocksAreReleased)
{
    // Dedicated blocks of both kinds, so that the two address-ordered lists
    // interleave: a chip pointer may lie below the first fast block or in the
    // gap between two fast blocks, and must still be found.
    MemPool pool(256);
    std::vector<void*> fast;
    std::vector<void*> chip;
    for (int i = 0; i < 24; ++i) {
        // Both kinds are taken in turn, which makes it likely that the heap places their blocks
        // between one another.
        chip.push_back(pool.Alloc(200, MemPool::Chip));
        fast.push_back(pool.Alloc(200, MemPool::Fast));
    }
    ASSERT_TRUE(pool.CheckIntegrity());
    auto address = [](void* p) { return reinterpret_cast<uintptr_t>(p); };
    auto byAddress = [&](void* a, void* b) { return address(a) < address(b); };
    std::sort(fast.begin(), fast.end(), byAddress);
    std::sort(chip.begin(), chip.end(), byAddress);

    // Make the lowest chip block lie below every fast block.
    while (fast.size() > 2 && address(fast.front()) < address(chip.front())) {
        // Fast blocks below the lowest chip block are given up one by one; the loop stops at two
        // so that a gap between fast blocks can remain.
        EXPECT_TRUE(pool.Free(fast.front(), 200));
        fast.erase(fast.begin());
    }
    if (address(fast.front()) < address(chip.front()))
        GTEST_SKIP() << "the heap placed every chip block above the fast blocks";
    EXPECT_TRUE(pool.Free(chip.front(), 200)) << StoredText();
    chip.erase(chip.begin());

    int inGap = 0;
    // Taken by reference: released entries become null here, and the last loop passes over them.
    for (void*& p : chip) {
        if (address(p) > address(fast.front()) && address(p) < address(fast.back())) {
            EXPECT_TRUE(pool.Free(p, 200)) << StoredText();
            p = nullptr;
            ++inGap;
        }
    }
    EXPECT_TRUE(pool.CheckIntegrity());
    for (void* p : fast)
        EXPECT_TRUE(pool.Free(p, 200));
    for (void* p : chip) {
        if (p) {
            EXPECT_TRUE(pool.Free(p, 200));
        }
    }
    EXPECT_EQ(CountBlocks(pool, MemPool::Fast) + CountBlocks(pool, MemPool::Chip), 0);
    // Skipped this late so that the releases and the final block count are checked in either case.
    if (inGap == 0)
        GTEST_SKIP() << "the heap placed no chip block between fast blocks";
}

TEST(MemSeg, CheckLeaksNamesTheFirstLeakAndReleasesEverything)
{
    const struct {
        const char* what;
        bool leaksFast;
        bool leaksChip;
        const char* message;
    } cases[] = {
        { "fast", true, false, "Fast memory not freed" },
        { "chip", false, true, "Chip memory not freed." },
        { "both", true, true, "Fast memory not freed" },
    };
    for (const auto& c : cases) {
        MemPool pool;
        void* named = nullptr;
        // The chip leak is made first and its pointer overwritten when a fast one follows, because
        // a pool with both reports the fast segment.
        if (c.leaksChip) {
            void* gone = pool.Alloc(10, MemPool::Chip);
            named = pool.Alloc(14, MemPool::Chip);
            ASSERT_TRUE(pool.Free(gone));
        }
        if (c.leaksFast) {
            // The first used segment of the first block is named, here the
            // second piece taken, once the first is gone.
            void* gone = pool.AllocPublic(30);
            named = pool.AllocPublic(14);
            // Leaked on purpose without keeping the pointer: the report names one segment, but
            // this one must be released too.
            pool.AllocPublic(50);
            ASSERT_TRUE(pool.Free(gone));
        }
        ReportError(ErrClear);
        EXPECT_FALSE(pool.CheckLeaks()) << c.what;
        EXPECT_EQ(StoredText(), MemText(c.message, named, 14)) << c.what;
        // After a leak report no block is left, although the leaked segments were never freed by
        // their owner.
        EXPECT_EQ(CountBlocks(pool, MemPool::Fast) + CountBlocks(pool, MemPool::Chip), 0) << c.what;

        // A check that finds nothing must leave an earlier message in place.
        ReportError(ErrSet, "kept");
        EXPECT_TRUE(pool.CheckLeaks()) << c.what;
        EXPECT_EQ(StoredText(), "kept") << c.what;
        // The pool stays usable after its leak check.
        void* again = pool.AllocPublic(8);
        EXPECT_TRUE(pool.Free(again, 8));
    }
}

TEST(MemSeg, DestroyingAPoolWithALeakWritesTheReport)
{
    // Declared outside the inner scope, since the address is needed after the pool is gone.
    void* leaked = nullptr;
    testing::internal::CaptureStderr();
    {
        MemPool pool;
        leaked = pool.AllocPublic(21);
    }
    const std::string written = testing::internal::GetCapturedStderr();
    // The 21 bytes are reported as 22, the rounded request, and the report ends with an empty
    // line.
    EXPECT_EQ(written, MemText("Fast memory not freed", leaked, 22) + "\n\n");

    testing::internal::CaptureStderr();
    {
        MemPool pool;
        // With its one segment returned, the pool is destroyed without writing anything.
        pool.Free(pool.AllocPublic(21));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(MemSeg, RandomWorkloadKeepsBlocksTiledAndDataIntact)
{
    // Small blocks so that shared, dedicated and returned blocks all occur.
    MemPool pool(1024);
    struct Piece {
        unsigned char* data;
        uint32_t size;
        unsigned char fill;
    };
    std::vector<Piece> live;
    // A fixed seed gives the same sequence in each run, so a failing step can be repeated.
    uint32_t seed = 12345;
    // Unsigned overflow wraps by definition. The result drops the low 8 bits, which repeat after
    // short periods in a generator of this form.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int step = 0; step < 4000; ++step) {
        // Pieces are released in about one step of three, so the number of live ones grows over
        // the run.
        if (live.empty() || next() % 3 != 0) {
            // About one request in seven may reach 2999 bytes, beyond a block of 1024; the others
            // stay below 200 and share blocks.
            const uint32_t size = next() % 7 == 0 ? next() % 3000 : next() % 200;
            auto* data = static_cast<unsigned char*>(pool.AllocPublic(size));
            ASSERT_NE(data, nullptr);
            // The low byte of the step number marks the piece, so a neighbour writing over it is
            // very likely to leave a different value.
            const auto fill = static_cast<unsigned char>(step);
            std::fill(data, data + size, fill);
            live.push_back({ data, size, fill });
        } else {
            const std::size_t index = next() % live.size();
            const Piece piece = live[index];
            ASSERT_TRUE(std::all_of(
                piece.data, piece.data + piece.size, [&](unsigned char b) { return b == piece.fill; }))
                << "step " << step;
            // The same rounding as in AllocPublic, since Free compares with the rounded size: 55
            // gives 56, 6 stays 6.
            const uint32_t even = (piece.size + 1) & ~1u;
            ASSERT_TRUE(pool.Free(piece.data, even)) << StoredText();
            // The last piece fills the hole; the order of live pieces does not matter because they
            // are picked at random.
            live[index] = live.back();
            live.pop_back();
        }
        ASSERT_TRUE(pool.CheckIntegrity()) << "step " << step;
    }
    for (const Piece& piece : live)
        ASSERT_TRUE(pool.Free(piece.data));
    // With all pieces released, not one block may remain.
    EXPECT_EQ(CountBlocks(pool, MemPool::Fast), 0);
    EXPECT_TRUE(pool.CheckLeaks());
}

namespace {

struct ProgramRun {
    // The value std::system returned; 0 means that the program ran and exited with 0.
    int status;
    std::string out;
    std::string err;
};

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // Inserting an empty file sets the fail bit of text, but str() still returns an empty string.
    text << file.rdbuf();
    return text.str();
}

ProgramRun RunLeakProgram(const char* mode)
{
    // Named per run: CTest runs the tests of this program side by side.
    const std::string stem = testing::TempDir() + "memseg_leak_" + mode + "_" + std::to_string(getpid());
    const std::string out = stem + "_out.txt";
    const std::string err = stem + "_err.txt";
    // The quotes keep paths with spaces whole in the shell, and the two streams go to separate
    // files so that each can be compared exactly.
    const std::string command
        = std::string("'") + MEMSEG_LEAK_PROGRAM + "' " + mode + " >'" + out + "' 2>'" + err + "'";
    // Waits for the program to end, so whatever it writes while its globals are destroyed is in
    // the files too.
    const int status = std::system(command.c_str());
    return { status, ReadWhole(out), ReadWhole(err) };
}

} // namespace

TEST(MemSeg, ProgramExitReportsTheLeakedFastSegment)
{
    const ProgramRun run = RunLeakProgram("leak");
    // A leak is reported but does not change the exit status.
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    // The program's first output line is the leaked address, which differs from run to run and so
    // cannot be written into the test.
    const std::string address = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(run.err, "Fast memory not freed at " + address + ", 30 bytes.\n\n");
}

TEST(MemSeg, GlobalsReleasingAfterMainAreDestroyedBeforeThePool)
{
    const ProgramRun run = RunLeakProgram("global-frees");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    // Empty error output shows that the late release was accepted and that no leak was left to
    // report.
    EXPECT_EQ(run.err, "");
}
