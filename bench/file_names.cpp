// Numbering repeated attachment names: 20,000 copies of one name against
// 20,000 distinct names, in one run. The figure is the "ratio" counter
// (repeats / distinct); numbering is linear when it stays near 1.
#include "bench/bench_support.h"
#include "tnef/attachment_files.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int NameCount = 20'000;

void ClaimAll(const std::vector<std::string>& asked)
{
    RunFileNames names;
    for (const std::string& name : asked)
        benchmark::DoNotOptimize(names.Claim(name));
}

void RepeatedNames(benchmark::State& state)
{
    const std::vector<std::string> repeated(NameCount, "a.txt");
    std::vector<std::string> distinct;
    for (int i = 0; i < NameCount; ++i)
        distinct.push_back("file-" + std::to_string(i) + ".txt");
    PairTimes times;
    for (auto _ : state)
        state.SetIterationTime(TimePair(
            times, [&] { ClaimAll(repeated); }, [&] { ClaimAll(distinct); }));
    state.counters["floor_ms"] = times.floor * 1000 / double(state.iterations());
    state.counters["ratio"] = times.ours / times.floor;
}

} // namespace

BENCHMARK(RepeatedNames)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

BENCHMARK_MAIN();
