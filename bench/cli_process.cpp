// tobrin-cli as whole processes against the plain tools moving the same
// bytes, measured pairwise in one run: `list` against `cat FILE`, `extract`
// against `cp FILE DIR/` (and, for many small attachments, against tar
// writing the same files; for large ones, against cp of the attachments'
// own bytes), and both fed through a pipe against `cat FILE | cat`. Each figure is the "ratio" counter (ours
// / floor, by wall time); "peak_MiB" is the largest resident size tobrin-cli reached.
#include "bench/bench_process.h"
#include "bench/bench_streams.h"
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Stream {
    const char* file;
    int attachments;
    std::size_t size;
};

constexpr Stream Large = { "large.tnef", 25, 1'900'000 };
constexpr Stream Small = { "small.tnef", 2000, 4096 };
constexpr Stream Huge = { "huge.tnef", 2, 128u * 1024 * 1024 };

std::string PathOf(const Stream& stream)
{
    return BenchStream(WorkDir, stream.file, stream.attachments, stream.size).string();
}

void ListFromFile(benchmark::State& state, Stream stream)
{
    const std::string path = PathOf(stream);
    Compare(state, { { TOBRIN_CLI, "list", path } }, { { "cat", path } });
}

void ListFromPipe(benchmark::State& state, Stream stream)
{
    const std::string path = PathOf(stream);
    Compare(state, { { "cat", path }, { TOBRIN_CLI, "list", "-" } }, { { "cat", path }, { "cat" } });
}

void ExtractFromFile(benchmark::State& state, Stream stream)
{
    const std::string path = PathOf(stream);
    fs::create_directories(OutDir);
    fs::create_directories(FloorDir);
    Compare(state, { { TOBRIN_CLI, "extract", "-C", OutDir.string(), path } },
        { { "cp", path, FloorDir.string() + "/" } });
}

void ExtractFromPipe(benchmark::State& state, Stream stream)
{
    const std::string path = PathOf(stream);
    fs::create_directories(OutDir);
    fs::create_directories(FloorDir);
    const std::string copy = (FloorDir / "piped.tnef").string();
    Compare(state, { { "cat", path }, { TOBRIN_CLI, "extract", "-C", OutDir.string(), "-" } },
        { { "cat", path }, { "cat" } }, copy.c_str());
}

// The same files written by tar from an archive of them: a floor that
// creates as many files as the stream holds (cp writes one).
void ExtractAgainstTar(benchmark::State& state, Stream stream)
{
    const std::string path = PathOf(stream);
    const fs::path unpacked = WorkDir / (std::string(stream.file) + ".files");
    const std::string archive = (WorkDir / (std::string(stream.file) + ".tar")).string();
    if (!fs::exists(archive)) {
        fs::create_directories(unpacked);
        RunPipeline({ { TOBRIN_CLI, "extract", "-C", unpacked.string(), path } });
        RunPipeline({ { "tar", "-cf", archive, "-C", unpacked.string(), "." } });
    }
    fs::create_directories(OutDir);
    fs::create_directories(FloorDir);
    Compare(state, { { TOBRIN_CLI, "extract", "-C", OutDir.string(), path } },
        { { "tar", "-xf", archive, "-C", FloorDir.string() } });
}

// Large attachments against cp of the very bytes extract writes (saved
// once from the stream), so the floor copies what ours copies.
void ExtractAgainstCpOfTheBytes(benchmark::State& state, Stream stream)
{
    const fs::path bytesDir = WorkDir / (std::string(stream.file) + ".bytes");
    const fs::path last = bytesDir / BenchAttachmentName(stream.attachments - 1);
    const std::string path = (WorkDir / stream.file).string();
    InChild([&] {
        BenchStream(WorkDir, stream.file, stream.attachments, stream.size);
        if (!fs::exists(last)) {
            fs::create_directories(bytesDir);
            RunPipeline({ { TOBRIN_CLI, "extract", "-C", bytesDir.string(), path } });
        }
    });
    BenchCommand copy = { "cp" };
    for (int i = 0; i < stream.attachments; ++i)
        copy.push_back((bytesDir / BenchAttachmentName(i)).string());
    copy.push_back(FloorDir.string() + "/");
    fs::create_directories(OutDir);
    fs::create_directories(FloorDir);
    Compare(state, { { TOBRIN_CLI, "extract", "-C", OutDir.string(), path } }, { copy });
}

// One attachment asked for: only it is written, so the floor is reading.
void ExtractOneFromFile(benchmark::State& state, Stream stream)
{
    const std::string path = PathOf(stream);
    fs::create_directories(OutDir);
    Compare(state, { { TOBRIN_CLI, "extract", "-C", OutDir.string(), path, BenchAttachmentName(7) } },
        { { "cat", path } });
}

} // namespace

BENCHMARK_CAPTURE(ListFromFile, large, Large)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(ListFromFile, small, Small)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(ListFromPipe, large, Large)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(ListFromPipe, small, Small)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(ExtractFromFile, large, Large)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(ExtractFromFile, small, Small)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(ExtractFromPipe, large, Large)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(ExtractFromPipe, small, Small)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(ExtractAgainstTar, small, Small)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(ExtractAgainstCpOfTheBytes, huge, Huge)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(ExtractOneFromFile, large, Large)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

BENCHMARK_MAIN();
