/*
 * Runs a child program whose first output line is awaited, and uses it to bring up a private
 * dbus-daemon. PrivateSessionBus::Start writes a configuration into the test's folder, and the
 * line LineProcess reads back is the bus address. A failed start may leave a child or a pipe
 * behind in the object, which Stop, a new Start or the destructor then clears.
 */
#include "tests/support/session_bus.h"

#include "tests/support/whole_file.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A bus of the test's alone: it listens in the test's folder, lets every
// peer talk and own names, and starts no service of the machine's.
std::string BusConfiguration(const std::string& folder)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir="
        + folder
        + "</listen>\n"
          "  <auth>EXTERNAL</auth>\n"
          "  <policy context=\"default\">\n"
          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n"
          "    <allow own=\"*\"/>\n"
          "  </policy>\n"
          "</busconfig>\n";
}

} // namespace

// arguments must hold at least the program. On a timeout or an early end of output the result is
// false, and line may hold the part read so far.
bool LineProcess::Start(
    const std::vector<std::string>& arguments, const std::string& errorPath, std::string& line, int timeoutMs)
{
    Stop();
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child, except for the copy that dup2 makes as
    // its standard output.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without closing the parent's write end, read would not report the end of output when the
    // child exits.
    close(fds[1]);
    output = fds[0];
    if (failed) {
        pid = -1;
        return false;
    }
    // The deadline is fixed once, so interrupted calls and output that trickles in cannot extend
    // the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    line.clear();
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wait = { output, POLLIN, 0 };
        const int ready = poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char c;
        const ssize_t got = read(output, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

void LineProcess::Stop()
{
    // The guard matters: kill with pid -1 would signal every process the user may signal.
    // Resetting pid after waitpid makes a second Stop harmless.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    if (output >= 0) {
        close(output);
        output = -1;
    }
}

bool PrivateSessionBus::Start(const std::string& folder)
{
    const std::string configuration = folder + "/bus.conf";
    WriteWholeFile(configuration, BusConfiguration(folder));
    // With --nofork the started process is the daemon itself, so Stop ends the right one.
    if (!daemon.Start({ "dbus-daemon", "--config-file=" + configuration, "--nofork", "--print-address" },
            folder + "/bus.err", address)
        || address.empty()) {
        reason = "dbus-daemon did not start (" + ReadWholeFile(folder + "/bus.err") + ")";
        return false;
    }
    return true;
}
