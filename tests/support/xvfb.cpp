/*
 * Starts, watches and ends the programs that window tests need: an X server, a window manager,
 * one-shot tools and a child whose output lands in files. The first three are launched with
 * posix_spawnp from arrays built by the helpers at the top and polled against a deadline, so a
 * hung program gives a failure result instead of a stuck test. The server has to come first, as
 * its display text is what the window manager and the xdotool calls work on. Objects that hold a
 * pid clear or mark it after ending the child, since the system may reuse the number.
 */
#include "tests/support/xvfb.h"

#include "tests/support/whole_file.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Cut to whole milliseconds and held at 0 or above: 0.6 ms left gives 0, as does a deadline that
// has passed. poll would take a negative value as a wait without end.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The process's environment with DISPLAY replaced (or left out when null).
std::vector<std::string> EnvironmentWithDisplay(const char* display)
{
    std::vector<std::string> entries;
    // The "=" is part of the comparison, so DISPLAY=:0 is dropped while a name such as
    // DISPLAY_SIZE stays.
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
            entries.emplace_back(*entry);
    }
    if (display)
        entries.emplace_back(std::string("DISPLAY=") + display);
    return entries;
}

// Builds the null-terminated array the spawn calls expect. The pointers lead into the strings' own
// buffers, so the vector must outlive the result and stay unchanged while it is in use.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for the child to end within the time: its wait status, or -1.
int WaitFor(pid_t child, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // WNOHANG gives 0 at once while the child runs. When the pid comes back the child is also
        // reaped, and must not be waited for again.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return status;
        if (done < 0 && errno != EINTR)
            return -1;
        if (MillisecondsLeft(deadline) == 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// SIGTERM lets the child clean up; SIGKILL, which cannot be caught, follows after 3 s. The waits
// also reap the child, so no zombie is left.
void EndChild(pid_t child)
{
    kill(child, SIGTERM);
    if (WaitFor(child, 3000) == -1) {
        kill(child, SIGKILL);
        WaitFor(child, 3000);
    }
}

// Reads the display number Xvfb writes once it is ready (-displayfd).
bool ReadDisplayNumber(int fd, Clock::time_point deadline, std::string& number)
{
    char buffer[32];
    std::size_t used = 0;
    // The number may arrive in pieces: "9" and then "9\n" make "99\n", the newline ends the loop
    // and the digits give "99". One byte is held back for the NUL.
    while (used < sizeof buffer - 1) {
        pollfd ready { fd, POLLIN, 0 };
        const int polled = poll(&ready, 1, MillisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        const ssize_t got = read(fd, buffer + used, sizeof buffer - 1 - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += std::size_t(got);
        if (std::memchr(buffer, '\n', used))
            break;
    }
    buffer[used] = '\0';
    number.clear();
    for (std::size_t i = 0; i < used && buffer[i] >= '0' && buffer[i] <= '9'; ++i)
        number += buffer[i];
    return !number.empty();
}

} // namespace

// Keeps the pointer to the name, not a copy, so the name must live as long as the object, as a
// string literal does.
ScopedEnvironment::ScopedEnvironment(const char* variable, const char* value)
    : name(variable)
{
    // Copied, since the setenv below may invalidate what getenv returned. An empty optional means
    // the variable was unset, which differs from an empty value.
    if (const char* old = std::getenv(variable))
        previous = old;
    if (value)
        setenv(variable, value, 1);
    else
        unsetenv(variable);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (previous)
        setenv(name, previous->c_str(), 1);
    else
        unsetenv(name);
}

std::string StartServerForPrograms(XvfbServer& server)
{
    if (!IsProgramInstalled("xdotool"))
        return "xdotool is not installed (Debian: apt-get install xdotool)";
    if (!server.Start())
        return "no X server for the program checks: " + server.Reason();
    return std::string();
}

bool IsProgramInstalled(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!name || !*name || !path)
        return false;
    std::string folders = path;
    std::size_t start = 0;
    // The <= also covers an empty last entry: for "/bin:" start reaches 5, the size, and the empty
    // folder is taken as the current one. Then start is 6 and the loop ends.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

int RunProgram(const std::vector<std::string>& arguments, const char* display, int timeoutMs)
{
    if (arguments.empty())
        return -1;
    std::vector<std::string> argv = arguments;
    std::vector<std::string> environment = EnvironmentWithDisplay(display ? display : std::getenv("DISPLAY"));
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(environment);
    pid_t child = -1;
    if (posix_spawnp(&child, argPointers[0], nullptr, nullptr, argPointers.data(), envPointers.data()) != 0)
        return -1;
    const int status = WaitFor(child, timeoutMs);
    if (status == -1) {
        EndChild(child);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool XvfbServer::Start(int width, int height, int depth, int timeoutMs)
{
    Stop();
    reason.clear();
    if (!IsProgramInstalled("Xvfb")) {
        reason = "Xvfb is not installed (Debian: apt-get install xvfb)";
        return false;
    }
    // Xvfb picks a free display number itself and tells it through the pipe
    // once it accepts connections.
    int channel[2];
    if (pipe(channel) != 0) {
        reason = std::string("no pipe for Xvfb: ") + std::strerror(errno);
        return false;
    }
    // The write end is left open across the exec, because Xvfb writes to it under the number
    // passed as text after -displayfd.
    fcntl(channel[0], F_SETFD, FD_CLOEXEC);
    const std::string screen
        = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    std::vector<std::string> argv = { "Xvfb", "-displayfd", std::to_string(channel[1]), "-screen", "0",
        screen, "-nolisten", "tcp", "-noreset" };
    std::vector<char*> argPointers = Pointers(argv);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "Xvfb", nullptr, nullptr, argPointers.data(), environ);
    // While the parent held this end open, the read below would see no end of file if Xvfb died
    // early, and would wait out the whole timeout.
    close(channel[1]);
    if (spawned != 0) {
        close(channel[0]);
        reason = std::string("Xvfb could not be started: ") + std::strerror(spawned);
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string number;
    const bool told = ReadDisplayNumber(channel[0], deadline, number);
    close(channel[0]);
    if (!told) {
        // pid is not set yet, so Stop could not end this child.
        EndChild(child);
        reason = "Xvfb did not come up within " + std::to_string(timeoutMs) + " ms";
        return false;
    }
    // Its socket, for the clients that look there first.
    const std::string socket = "/tmp/.X11-unix/X" + number;
    struct stat info;
    // Uses what is left of the same deadline. A socket that does not appear is no failure, as Xvfb
    // has already reported its number.
    while (stat(socket.c_str(), &info) != 0 && MillisecondsLeft(deadline) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pid = child;
    display = ":" + number;
    return true;
}

bool WindowManager::Start(const std::string& display, int timeoutMs)
{
    Stop();
    reason.clear();
    for (const char* program : { "openbox", "xprop" }) {
        if (!IsProgramInstalled(program)) {
            reason = std::string(program) + " is not installed (run scripts/setup.sh)";
            return false;
        }
    }
    std::vector<std::string> argv = { "openbox", "--sm-disable" };
    std::vector<std::string> environment = EnvironmentWithDisplay(display.c_str());
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned
        = posix_spawnp(&child, "openbox", &actions, nullptr, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        reason = std::string("openbox could not be started: ") + std::strerror(spawned);
        return false;
    }
    // Set before the wait, so that Stop can end the child after a timeout.
    pid = child;
    // Running once it names itself on the root window.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (MillisecondsLeft(deadline) > 0) {
        if (CommandOutput(display, "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id")
            != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Stop();
    reason = "openbox did not take the display within " + std::to_string(timeoutMs) + " ms";
    return false;
}

void WindowManager::Stop()
{
    if (pid > 0)
        EndChild(pid);
    // A further Stop, such as the destructor's, then does not signal a pid that may belong to
    // another process.
    pid = -1;
}

std::string CommandOutput(const std::string& display, const std::string& command)
{
    // The assignment and the redirection cover one simple command: in "a | b" just a would get
    // DISPLAY and just b would lose its errors.
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::string text;
    if (std::FILE* pipe = popen(line.c_str(), "r")) {
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe))
            text += chunk;
        pclose(pipe);
    }
    return text;
}

void XvfbServer::Stop()
{
    if (pid > 0)
        EndChild(pid);
    pid = -1;
    display.clear();
}

ChildProcess::ChildProcess(const char* program, const std::vector<std::string>& arguments,
    const ProcessEnvironment& environment, std::string out, std::string err, const std::string& folder)
    : outPath(std::move(out))
    , errPath(std::move(err))
{
    pid = fork();
    if (pid == 0) {
        // Opened before the chdir, so relative paths count from the test's folder, where Out and
        // Err read them.
        const int outFile = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFile = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit leaves without running the exit handlers inherited from the test. Wait gives 127
        // for a failed setup and a failed execv alike.
        if (outFile < 0 || errFile < 0 || (!folder.empty() && chdir(folder.c_str()) != 0))
            _exit(127);
        dup2(outFile, 1);
        dup2(errFile, 2);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    if (pid > 0 && !ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
}

bool ChildProcess::IsRunning()
{
    // Stores the status when the end is first noticed; after that, ended keeps waitpid from being
    // called on a reaped pid.
    if (pid > 0 && !ended && waitpid(pid, &status, WNOHANG) == pid)
        ended = true;
    return pid > 0 && !ended;
}

int ChildProcess::Wait(int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsRunning()) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The status is not taken here and stays 0, so EndingSignal does not report this
            // SIGKILL.
            waitpid(pid, nullptr, 0);
            ended = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ended is set by IsRunning or Wait, so a signal shows here only after one of them, or Send, has
// noticed the end.
int ChildProcess::EndingSignal() const { return ended && WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

// IsRunning goes first because kill also succeeds on a child that has ended but is not yet reaped.
bool ChildProcess::Send(int signal) { return IsRunning() && kill(pid, signal) == 0; }

std::string ChildProcess::Out() const { return ReadWholeFile(outPath); }

std::string ChildProcess::Err() const { return ReadWholeFile(errPath); }

std::string WriteDbusLeakSuppressions(const std::string& path)
{
    WriteWholeFile(path, "leak:libdbus-1.so\n");
    return path;
}

bool XdotoolFindsWindow(
    const std::string& display, const std::string& options, const std::string& title, int timeoutMs)
{
    // The title "Notes" becomes '^Notes$'. It is a regular expression within single quotes, so it
    // must not contain a single quote. The options are left unquoted for the shell to split into
    // words.
    const std::string command = "xdotool search " + options + " --name '^" + title + "$' >/dev/null";
    if (RunProgram({ "sh", "-c", command }, display.c_str(), timeoutMs) != 0)
        return false;
    // A window is mapped a moment before its program has drawn it and takes
    // input; on a loaded machine a click sent at once can be lost.
    if (options.find("--sync") != std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return true;
}

bool XdotoolClickAt(const std::string& display, int x, int y, bool control)
{
    std::vector<std::string> command
        = { "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y) };
    // The commands run in order within one xdotool call; keyup comes last so that Control does not
    // stay down for later input.
    if (control)
        command.insert(command.end(), { "keydown", "ctrl", "click", "1", "keyup", "ctrl" });
    else
        command.insert(command.end(), { "click", "1" });
    return RunProgram(command, display.c_str()) == 0;
}
