// Decompressing a 10 MB RTF body against copying the same 10 MB with
// memcpy, measured pairwise in one run. The figure to read is the "ratio"
// counter (ours / floor); the target is 3 or less.
#include "bench/bench_rtf.h"
#include "bench/bench_support.h"
#include "tests/support/tnef_writer.h"
#include "tnef/compressed_rtf.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t BodySize = 10 * 1024 * 1024;

// Set at the end of the benchmark and read by main after the run, so it stays 0 when a filter
// leaves the benchmark out.
double ratio = 0;

void DecompressVsMemcpy(benchmark::State& state)
{
    // Both the body and its compressed form are built before the loop, so neither side's time
    // includes them.
    const std::string body = MakeRtfBody(BodySize);
    const std::string compressed = CompressedRtf(body);
    const auto* bytes = reinterpret_cast<const uint8_t*>(compressed.data());
    std::string out;
    std::vector<char> copy(BodySize);
    PairTimes times;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times,
            [&] {
                if (DecompressRtf(bytes, compressed.size(), out) != CompressedRtfStatus::Ok)
                    state.SkipWithError("did not decompress");
                // Nothing in the loop reads the output, so these two calls keep the compiler from
                // dropping the writes being timed; the floor does the same.
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            },
            [&] {
                std::memcpy(copy.data(), body.data(), BodySize);
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            }));
    }
    // Compared once, outside the timing; this checks what the last iteration left in out.
    if (out != body)
        state.SkipWithError("decompressed text differs");
    ratio = times.ours / times.floor;
    state.counters["ratio"] = ratio;
    state.counters["compressed_MB"] = double(compressed.size()) / (1024 * 1024);
    state.counters["floor_ms"] = times.floor * 1000 / double(state.iterations());
}
// Manual time makes the library use the seconds given to SetIterationTime instead of its own
// clock, which would cover both halves of the pair.
BENCHMARK(DecompressVsMemcpy)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv))
        return 1;
    std::printf("\nDecompress 10 MB RTF body / memcpy of 10 MB: ratio %.2f (target <= 3)\n", ratio);
    return 0;
}
