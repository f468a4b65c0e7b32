// tobrin-cli as whole processes against the plain tools moving the same
// bytes, measured pairwise in one run: `list` against `cat FILE`, `extract`
// against `cp FILE DIR/` (and, for many small attachments, against tar
// writing the same files; for large ones, against cp of the attachments'
// own bytes), and both fed through a pipe against `cat FILE | cat`. Each figure is the "ratio" counter (ours
// / floor, by wall time); "peak_MiB" is the largest resident size tobrin-cli reached.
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

using Command = std::vector<std::string>;

constexpr double KiBPerMiB = 1024;

const fs::path WorkDir = fs::temp_directory_path() / "tobrin-bench";
const fs::path OutDir = WorkDir / "cli-out";
const fs::path FloorDir = WorkDir / "cli-floor";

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

pid_t Spawn(const Command& command, int input, int output, int closeInChild)
{
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (closeInChild >= 0)
        posix_spawn_file_actions_addclose(&actions, closeInChild);
    pid_t child;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Waits for a child that must succeed; answers its peak resident size in KiB.
long Reap(pid_t child)
{
    int status = 0;
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    return usage.ru_maxrss;
}

// Runs a pipeline of one or two commands, the first reading nothing, the
// last writing to `outputPath`; answers the last one's peak in KiB.
long RunPipeline(const std::vector<Command>& commands, const char* outputPath = "/dev/null")
{
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int output = open(outputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    long peak = 0;
    if (commands.size() == 1) {
        peak = Reap(Spawn(commands[0], input, output, -1));
    } else {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            std::abort();
        pid_t writer = Spawn(commands[0], input, pipeFds[1], pipeFds[0]);
        pid_t reader = Spawn(commands[1], pipeFds[0], output, pipeFds[1]);
        close(pipeFds[0]);
        close(pipeFds[1]);
        Reap(writer);
        peak = Reap(reader);
    }
    close(input);
    close(output);
    return peak;
}

void Report(benchmark::State& state, const PairTimes& times, long peakKiB)
{
    const double iterations = double(state.iterations());
    state.counters["ours_ms"] = times.ours * 1000 / iterations;
    state.counters["floor_ms"] = times.floor * 1000 / iterations;
    state.counters["ratio"] = times.ours / times.floor;
    state.counters["peak_MiB"] = double(peakKiB) / KiBPerMiB;
}

// Times ours against the floor, pair by pair, keeping ours' largest peak.
void Compare(benchmark::State& state, const std::vector<Command>& ours, const std::vector<Command>& floor,
    const char* floorOutput = "/dev/null")
{
    PairTimes times;
    long peak = 0;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times, [&] { peak = std::max(peak, RunPipeline(ours)); },
            [&] { RunPipeline(floor, floorOutput); }));
    }
    Report(state, times, peak);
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

// Runs `make` in a child process, so the memory it takes never counts in
// the peaks measured later (a spawned child's peak includes its parent's).
template <class Make> void InChild(Make make)
{
    pid_t child = fork();
    if (child == 0) {
        make();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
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
    Command copy = { "cp" };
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
