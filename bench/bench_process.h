#pragma once

// tobrin-cli and the plain tools as whole processes for the benchmarks:
// spawned with their standard input and output redirected, reaped for
// their peak resident size, and timed pairwise (ours, then the floor).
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

using BenchCommand = std::vector<std::string>;

inline constexpr double KiBPerMiB = 1024;

inline const std::filesystem::path WorkDir = std::filesystem::temp_directory_path() / "tobrin-bench";
inline const std::filesystem::path OutDir = WorkDir / "cli-out";
inline const std::filesystem::path FloorDir = WorkDir / "cli-floor";

inline pid_t Spawn(const BenchCommand& command, int input, int output, int closeInChild)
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
inline long Reap(pid_t child)
{
    int status = 0;
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    return usage.ru_maxrss;
}

// Runs a pipeline of one or two commands, the first reading nothing, the
// last writing to `outputPath`; answers the last one's peak in KiB.
inline long RunPipeline(const std::vector<BenchCommand>& commands, const char* outputPath = "/dev/null")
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

inline void Report(benchmark::State& state, const PairTimes& times, long peakKiB)
{
    const double iterations = double(state.iterations());
    state.counters["ours_ms"] = times.ours * 1000 / iterations;
    state.counters["floor_ms"] = times.floor * 1000 / iterations;
    state.counters["ratio"] = times.ours / times.floor;
    state.counters["peak_MiB"] = double(peakKiB) / KiBPerMiB;
}

// Times ours against the floor, pair by pair, keeping ours' largest peak.
inline void Compare(benchmark::State& state, const std::vector<BenchCommand>& ours,
    const std::vector<BenchCommand>& floor, const char* floorOutput = "/dev/null")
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

// Runs `make` in a child process, so the memory it takes never counts in
// the peaks measured later (a spawned child's peak includes its parent's).
template <class Make> inline void InChild(Make make)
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
