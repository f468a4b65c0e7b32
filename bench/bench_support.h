#pragma once

// Pairwise timing for the benchmarks: in each iteration ours runs, then the
// floor, back to back, so both see the same caches and clock speed; and the
// run of a program's benchmarks before it prints its ratios.

#include <benchmark/benchmark.h>

#include <chrono>

// The sums of the time taken by ours and by the floor over a run, in seconds.
struct PairTimes {
    double ours = 0;
    double floor = 0;
};

inline double SecondsOf(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Times ours(), then floor(), adds both to the sums and answers ours' time
// in seconds (what the iteration reports with SetIterationTime).
template <class Ours, class Floor> double TimePair(PairTimes& times, Ours ours, Floor floor)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    ours();
    const auto middle = Clock::now();
    floor();
    const auto end = Clock::now();
    times.ours += SecondsOf(middle - start);
    times.floor += SecondsOf(end - middle);
    return SecondsOf(middle - start);
}

// Times `step` on the large scene, then on the small one, each iteration;
// `reset` (untimed) puts both back before the step when needed. Answers the
// large scene's time over the small one's: what a cost growing with the
// scene's size would show.
template <class Scene, class Step, class Reset>
double ScenePairRatio(benchmark::State& state, Scene& large, Scene& small, Step step, Reset reset)
{
    PairTimes times;
    for (auto _ : state) {
        reset(large, small);
        state.SetIterationTime(TimePair(
            times,
            [&] {
                step(large);
                benchmark::ClobberMemory();
            },
            [&] {
                step(small);
                benchmark::ClobberMemory();
            }));
    }
    return times.floor > 0 ? times.ours / times.floor : 0;
}

// Runs the benchmarks the command line selects; false for arguments it does
// not know (already reported). A program's main then prints its ratios.
inline bool RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}
