// Reading TNEF streams against plainly reading the same bytes, measured
// pairwise in one run (tobrin-cli's whole processes are in cli_process.cpp).
// The figure to read is the "ratio" counter (ours / floor).
#include "bench/bench_streams.h"
#include "tnef/tnef_reader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Both benchmarks keep their streams in this one folder, so the file names they pass to MakeStream
// have to differ.
const fs::path WorkDir = fs::temp_directory_path() / "tobrin-bench";

fs::path MakeStream(const char* name, int attachments, std::size_t size)
{
    return BenchStream(WorkDir, name, attachments, size);
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The floor: one fread of the whole file into one buffer.
double ReadPlainly(const fs::path& path)
{
    auto start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // The size query, the allocation and the open and close all fall inside the timed span, so the
    // floor is a little more than the bare fread.
    std::size_t size = fs::file_size(path);
    char* buffer = static_cast<char*>(std::malloc(size));
    std::size_t got = std::fread(buffer, 1, size, file);
    // Using a byte of the buffer keeps the compiler from dropping the read as unused.
    benchmark::DoNotOptimize(buffer[got / 2]);
    std::free(buffer);
    std::fclose(file);
    return Seconds(start);
}

double ReadAsTnef(const fs::path& path)
{
    auto start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    {
        // The inner block destroys the reader and the list before the clock is read, so their
        // teardown counts towards our time.
        TnefAttachmentList list;
        TnefReader reader;
        if (reader.Read(file, list) != TnefOk)
            std::abort();
        benchmark::DoNotOptimize(list.Count());
    }
    std::fclose(file);
    return Seconds(start);
}

// Each iteration runs the floor and then ours, so a slow drift of the machine touches both totals
// alike. Only our time goes to the library as the iteration time. The ratio is taken from the
// totals: 20 ms of floor and 30 ms of ours give 1.5, however many iterations ran.
template <typename Ours, typename Floor> void Paired(benchmark::State& state, Ours ours, Floor floor)
{
    double oursTotal = 0;
    double floorTotal = 0;
    for (auto _ : state) {
        floorTotal += floor();
        double seconds = ours();
        oursTotal += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["floor_ms"] = floorTotal * 1000 / double(state.iterations());
    state.counters["ratio"] = oursTotal / floorTotal;
}

void ReadLargeAttachments(benchmark::State& state)
{
    // The stream is made ahead of Paired, so the cost of making it is in neither total.
    fs::path path = MakeStream("large.tnef", 25, 1'900'000);
    Paired(
        state, [&] { return ReadAsTnef(path); }, [&] { return ReadPlainly(path); });
}

void ReadManySmallAttachments(benchmark::State& state)
{
    fs::path path = MakeStream("small.tnef", 2000, 4096);
    Paired(
        state, [&] { return ReadAsTnef(path); }, [&] { return ReadPlainly(path); });
}

} // namespace

BENCHMARK(ReadLargeAttachments)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ReadManySmallAttachments)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
