// The MemSeg pool against malloc/free for display-list-sized pieces.
// Each iteration runs the same request sequence through both, timed in the
// same run; the counter "ratio" is time(MemSeg) / time(malloc).
//   AllThenFree: 10,000 pieces of 16..200 bytes taken, then all given back
//                in a shuffled order (many live blocks, merging on release).
//   Churn:       10,000 take/give pairs around a working set of 100 pieces
//                (a vertex list growing, titles rebuilt).
#include "foundation/memseg.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Builds one fixed workload and replays it through two interchangeable heaps, so malloc and the
// pool see identical sizes and release orders. AllThenFree and Churn are templates over the heap
// and need just Take and Give from it. Compare runs one of them on both heaps in each iteration,
// sums the two times separately and reports their quotient. Each sequence gives back what it took,
// so the one pool that lives through a Compare call starts each iteration with no piece
// outstanding.
constexpr std::size_t PieceCount = 10000;
constexpr std::size_t WorkingSet = 100;

struct Workload {
    std::vector<uint32_t> sizes;
    std::vector<std::size_t> releaseOrder; // AllThenFree: index of the piece to release
    std::vector<std::size_t> churnSlot; // Churn: which working-set slot to replace
};

// Built on the first call and shared from then on; the fixed seed makes the sequence the same in
// each run of the program.
const Workload& TheWorkload()
{
    static const Workload workload = [] {
        Workload w;
        uint32_t seed = 20240601;
        // The comma expression advances seed, then yields it without its low 8 bits, which repeat
        // with short periods in a generator modulo 2^32.
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
        // The remainder is 0..184, so sizes span 16..200 inclusive.
        for (std::size_t i = 0; i < PieceCount; ++i)
            w.sizes.push_back(16 + next() % 185);
        for (std::size_t i = 0; i < PieceCount; ++i)
            w.releaseOrder.push_back(i);
        // Swapping within 0..i keeps this a permutation, so AllThenFree releases each piece
        // exactly once.
        for (std::size_t i = PieceCount - 1; i > 0; --i)
            std::swap(w.releaseOrder[i], w.releaseOrder[next() % (i + 1)]);
        for (std::size_t i = 0; i < PieceCount; ++i)
            w.churnSlot.push_back(next() % WorkingSet);
        return w;
    }();
    return workload;
}

struct MallocHeap {
    void* Take(uint32_t size) { return std::malloc(size); }
    void Give(void* p) { std::free(p); }
};

struct PoolHeap {
    MemPool& pool;
    void* Take(uint32_t size) { return pool.AllocPublic(size); }
    void Give(void* p)
    {
        // A refused release ends the program, so no ratio is reported for a run in which a piece
        // stayed taken.
        if (!pool.Free(p))
            std::abort();
    }
};

template <typename Heap> void AllThenFree(Heap& heap, std::vector<void*>& pieces)
{
    const Workload& w = TheWorkload();
    for (std::size_t i = 0; i < PieceCount; ++i) {
        pieces[i] = heap.Take(w.sizes[i]);
        static_cast<unsigned char*>(pieces[i])[0] = 1;
    }
    benchmark::ClobberMemory();
    for (std::size_t index : w.releaseOrder)
        heap.Give(pieces[index]);
}

template <typename Heap> void Churn(Heap& heap, std::vector<void*>& pieces)
{
    const Workload& w = TheWorkload();
    for (std::size_t i = 0; i < WorkingSet; ++i)
        pieces[i] = heap.Take(w.sizes[i]);
    // The slot's old piece goes back before the new one is taken, so the live count drops to 99
    // and returns to 100. The sizes restart at index 0, already used for the initial fill.
    for (std::size_t i = 0; i < PieceCount; ++i) {
        void*& slot = pieces[w.churnSlot[i]];
        heap.Give(slot);
        slot = heap.Take(w.sizes[i]);
        static_cast<unsigned char*>(slot)[0] = 1;
    }
    benchmark::ClobberMemory();
    for (std::size_t i = 0; i < WorkingSet; ++i)
        heap.Give(pieces[i]);
}

template <typename Heap>
double Seconds(void (*run)(Heap&, std::vector<void*>&), Heap& heap, std::vector<void*>& pieces)
{
    const auto start = std::chrono::steady_clock::now();
    run(heap, pieces);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <void (*RunMalloc)(MallocHeap&, std::vector<void*>&),
    void (*RunPool)(PoolHeap&, std::vector<void*>&)>
void Compare(benchmark::State& state, const char* name)
{
    MemPool pool;
    MallocHeap floorHeap;
    PoolHeap poolHeap { pool };
    std::vector<void*> pieces(PieceCount);
    double floorTime = 0;
    double poolTime = 0;
    for (auto _ : state) {
        floorTime += Seconds(RunMalloc, floorHeap, pieces);
        poolTime += Seconds(RunPool, poolHeap, pieces);
    }
    // A quotient of summed times, so longer iterations weigh more than in a mean of per-iteration
    // ratios.
    const double ratio = floorTime > 0 ? poolTime / floorTime : 0;
    const double runs = static_cast<double>(state.iterations());
    state.counters["ratio"] = ratio;
    state.counters["memseg_us"] = poolTime / runs * 1e6;
    state.counters["malloc_us"] = floorTime / runs * 1e6;
    std::printf("%s: MemSeg %.1f us, malloc %.1f us per run of 10,000, ratio %.2f\n", name,
        poolTime / runs * 1e6, floorTime / runs * 1e6, ratio);
}

void BM_MemSegAllThenFree(benchmark::State& state)
{
    Compare<AllThenFree<MallocHeap>, AllThenFree<PoolHeap>>(state, "AllThenFree");
}

void BM_MemSegChurn(benchmark::State& state) { Compare<Churn<MallocHeap>, Churn<PoolHeap>>(state, "Churn"); }

} // namespace

BENCHMARK(BM_MemSegAllThenFree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemSegChurn)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
