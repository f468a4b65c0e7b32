// Drives a private MemSeg pool with a sequence of allocations and releases
// taken from the input (shared, dedicated and refused sizes, both kinds,
// correct, wrong-size, misplaced and repeated releases, heap failures) and
// checks it against a simple model: every live piece keeps its bytes, bad
// releases fail and change nothing, the blocks stay exactly tiled, and in the
// end nothing is left.
#include "foundation/heap.h"
#include "foundation/memseg.h"
#include "foundation/report_error.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Stays active in builds with NDEBUG, unlike assert, and aborts so that the fuzzer records the
// input. The do/while makes it one statement, usable under an if without braces.
#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition);                     \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace {

class Input {
public:
    Input(const uint8_t* data, std::size_t size)
        : data(data)
        , size(size)
    {
    }
    bool IsEmpty() const { return at >= size; }
    // Past the end it yields 0, so an operation cut short still runs: a final byte 5 releases
    // live[0] with no size.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word16() { return Byte() | uint32_t(Byte()) << 8; }

private:
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// The model's record of one live allocation. For public memory, requested is the rounded-up size,
// since a sized release has to match that.
struct Piece {
    unsigned char* data;
    uint32_t requested;
    unsigned char fill;
};

// One free or used segment as Snapshot saw it. requested is 0 for a free segment and the real
// request plus 1 for a used one, so a used segment of request 0 still differs from a free one.
struct Segment {
    uintptr_t block;
    uint32_t offset, size, requested;
    bool operator==(const Segment&) const = default;
};

// Keeps the order in which the pool lists its blocks and segments. Comparing two snapshots
// therefore also catches a rejected release that merely reordered a list.
std::vector<Segment> Snapshot(const MemPool& pool)
{
    std::vector<Segment> all;
    for (int kind : { MemPool::Fast, MemPool::Chip }) {
        for (MemBlock block = pool.FirstBlock(kind); block; block = pool.NextBlock(block)) {
            for (MemSeg s = block.GetFreeList(); s; s = s.Next())
                all.push_back({ block.GetAddress(), s.GetOffset(), s.GetSize(), 0 });
            for (MemSeg s = block.GetUsedList(); s; s = s.Next())
                all.push_back({ block.GetAddress(), s.GetOffset(), s.GetSize(), s.GetRequested() + 1 });
        }
    }
    return all;
}

bool IsIntact(const Piece& piece)
{
    return std::all_of(
        piece.data, piece.data + piece.requested, [&](unsigned char b) { return b == piece.fill; });
}

bool StoredTextStartsWith(const char* prefix)
{
    const char* text = ReportError(ErrGet);
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsLiveData(const std::vector<Piece>& live, const void* pointer)
{
    return std::any_of(live.begin(), live.end(), [&](const Piece& p) { return p.data == pointer; });
}

// Kinds 0 to 3 give small sizes, 0 to 255. The upper five bits of the same byte vary kinds 5 and
// 7, so those read no further input.
std::size_t PickSize(Input& in, uint32_t blockSize)
{
    const uint8_t kind = in.Byte();
    switch (kind % 8) {
    case 4:
        return in.Word16() % 8200;
    case 5: // around the shared / dedicated limit
        // Runs from blockSize - 104 to blockSize - 96: for 8192, 8088 to 8096.
        return blockSize - 100 + (kind >> 3) % 9 - 4;
    case 6:
        return in.Word16() % 20000;
    case 7: { // refused outright
        // The last value is 0 in its low 32 bits, so a pool that narrowed the size before testing
        // it would wrongly accept it.
        const std::size_t refused[] = { 0x7FFFFF01u, 0xFFFFFFFFu, std::size_t(1) << 33 };
        return refused[(kind >> 3) % 3];
    }
    default:
        return in.Byte();
    }
}

// A release that must fail and leave the pool as it was.
void ExpectRejected(MemPool& pool, void* pointer, uint32_t size, const char* message)
{
    const std::vector<Segment> before = Snapshot(pool);
    // Cleared first, so the text found afterwards must come from this release.
    ReportError(ErrClear);
    CHECK(!pool.Free(pointer, size));
    CHECK(ReportError(ErrGet) != nullptr);
    if (message)
        CHECK(StoredTextStartsWith(message));
    CHECK(Snapshot(pool) == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Input in(data, size);
    const uint32_t blockSizes[] = { 8192, 256, 1024, 4096 };
    const uint8_t setup = in.Byte();
    MemPool pool(blockSizes[setup % 4]);
    const bool endsWithLeak = setup & 0x10;

    std::vector<Piece> live;
    // Addresses only, never read through. The pool may hand one out again, so a repeated release
    // must first make sure that the address is not live.
    std::vector<void*> released;
    // True from arming a heap failure until an allocation returns null. A successful allocation
    // leaves it set, because the countdown may not have run out yet.
    bool heapMayFail = false;
    // Cycles through 1 to 255, so pieces allocated one after another differ and zeroed memory
    // never passes for an intact piece of nonzero size.
    unsigned char fill = 1;

    while (!in.IsEmpty()) {
        const uint8_t op = in.Byte();
        switch (op % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: { // allocate
            const std::size_t request = PickSize(in, pool.GetBlockSize());
            const bool isPublic = op % 10 < 3;
            const int kind = op % 10 == 4 ? MemPool::Chip : MemPool::Fast;
            // Tested after PickSize, so a full model consumes the same input bytes as one with
            // room.
            if (live.size() >= 200)
                break;
            auto* piece = static_cast<unsigned char*>(
                isPublic ? pool.AllocPublic(request) : pool.Alloc(request, kind));
            if (!piece) {
                // A null answer is accepted only for an oversized request or while a heap failure
                // is armed; line by line below, both are then reset together.
                CHECK(request > MemPool::LargestRequest || heapMayFail);
                if (isPublic)
                    CHECK(StoredTextStartsWith("Insufficient public memory."));
                HeapFailAfter(0);
                heapMayFail = false;
                break;
            }
            CHECK(request <= MemPool::LargestRequest);
            // Public requests round up to even: 5 becomes 6, 6 stays 6. The whole rounded size is
            // filled and later verified.
            const uint32_t requested
                = isPublic ? uint32_t((request + 1) & ~std::size_t(1)) : uint32_t(request);
            CHECK(!IsLiveData(live, piece));
            std::memset(piece, fill, requested);
            live.push_back({ piece, requested, fill });
            fill = fill == 255 ? 1 : fill + 1;
            break;
        }
        case 5:
        case 6: { // release a live piece, with no size, its size or a wrong size
            if (live.empty())
                break;
            const std::size_t index = in.Byte() % live.size();
            // A copy, because the slot is overwritten below before the address goes into released.
            const Piece piece = live[index];
            CHECK(IsIntact(piece));
            const uint8_t mode = in.Byte() % 3;
            if (mode == 2) {
                // The size passed is at least 2, so it can't turn into the 0 that means no size
                // given. The piece stays live, and its bytes are checked again later.
                ExpectRejected(pool, piece.data, piece.requested + 2, "Size mismatch");
                break;
            }
            CHECK(pool.Free(piece.data, mode == 1 ? piece.requested : 0));
            // The last piece fills the gap; the order of live pieces carries no meaning.
            live[index] = live.back();
            live.pop_back();
            released.push_back(piece.data);
            break;
        }
        case 7: { // a pointer near a live piece that is not its data start
            if (live.empty())
                break;
            const Piece& piece = live[in.Byte() % live.size()];
            // Spans 24 bytes before the data to 23 past its end: for 10 requested bytes, -24 to
            // 33.
            const intptr_t delta = intptr_t(in.Word16() % (piece.requested + 48)) - 24;
            void* pointer = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(piece.data) + delta);
            // Offset 0, or the start of a neighbouring live piece, would be a valid release and
            // can't be expected to fail.
            if (delta == 0 || IsLiveData(live, pointer))
                break;
            // Within the header or the data (up to its end) is always a
            // wrong byte in that segment.
            const bool isInside = delta >= -12 && delta <= intptr_t(piece.requested);
            ExpectRejected(pool, pointer, 0, isInside ? "Pointer points to wrong byte in segment" : nullptr);
            break;
        }
        case 8: { // release again something released before
            if (released.empty())
                break;
            void* pointer = released[in.Byte() % released.size()];
            if (!IsLiveData(live, pointer))
                ExpectRejected(pool, pointer, 0, nullptr);
            break;
        }
        case 9: // the next heap request (or one soon after) fails
            HeapFailAfter(1 + in.Byte() % 3);
            heapMayFail = true;
            break;
        }
        // Runs after every operation, including those skipped by an early break.
        CHECK(pool.CheckIntegrity());
    }
    HeapFailAfter(0);

    for (const Piece& piece : live)
        CHECK(IsIntact(piece));
    if (endsWithLeak && !live.empty()) {
        // Read before CheckLeaks, which must also empty the pool, as the checks below confirm.
        // Fast leaks are reported ahead of Chip ones, so one Fast block decides the expected text.
        const bool hasFast = bool(pool.FirstBlock(MemPool::Fast));
        CHECK(!pool.CheckLeaks());
        CHECK(StoredTextStartsWith(hasFast ? "Fast memory not freed at " : "Chip memory not freed. at "));
    } else {
        for (const Piece& piece : live)
            CHECK(pool.Free(piece.data, piece.requested));
    }
    // Both endings must leave no block of either kind, and a further leak check must then succeed,
    // even right after one that reported a leak.
    CHECK(!pool.FirstBlock(MemPool::Fast) && !pool.FirstBlock(MemPool::Chip));
    CHECK(pool.CheckLeaks());
    return 0;
}
