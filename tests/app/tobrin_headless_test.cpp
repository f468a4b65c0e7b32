// The window program on a machine without any display.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs the program with no display and no driver named; answers its exit
// status, or -1 when it was still running after the time limit.
int RunWithoutDisplay(const std::vector<std::string>& args)
{
    // This list replaces the child's whole environment, so a DISPLAY or SDL_VIDEODRIVER set for
    // the test run is not inherited.
    std::vector<std::string> environment = { "PATH=/usr/bin:/bin", "HOME=/tmp" };
    std::vector<char*> envp;
    // envp points into the strings of environment, so that vector must stay unchanged until the
    // spawn; the same holds for argv and all.
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = { TOBRIN_PROGRAM };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly; -2 means there is no child to wait for.
    if (failed)
        return -2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL only ends the child; the blocking wait then reaps it, so no zombie is left.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Exit statuses run from 0 to 255, so a negative answer cannot be mistaken for one; -3 stands
    // for an end by signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

} // namespace

// The window system cannot start: a failure, said on the error stream.
TEST(TobrinWithoutDisplay, EndsAtOnceInsteadOfWaitingOnAnInvisibleWindow)
{
    std::string sample = std::string(TOBRIN_SOURCE_DIR) + "/packaging/sample/sample.tnef";
    EXPECT_EQ(RunWithoutDisplay({ sample }), 1);
}
