#pragma once

// Pairwise timing for the benchmarks: in each iteration ours runs, then the
// floor, back to back, so both see the same caches and clock speed.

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
