#pragma once

// An X server of the test's own for tests that need real windows (and for
// the end-to-end tests that drive the program with xdotool): Xvfb on a free
// display number, stopped again when the object goes. Tests skip, with the
// reason this gives, where it cannot be started.

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts "Xvfb :N -screen 0 WxHxD" on a display number nobody uses and
    // waits (up to timeoutMs) until it takes connections. False, with
    // Reason() saying why, when Xvfb is not installed or does not come up.
    bool Start(int width = 1024, int height = 768, int depth = 24, int timeoutMs = 10000);
    void Stop();

    bool IsRunning() const { return pid > 0; }
    // ":N" while running.
    const std::string& Display() const { return display; }
    const std::string& Reason() const { return reason; }

private:
    pid_t pid = -1;
    std::string display;
    std::string reason;
};

// A window manager (openbox) on a display, for the checks that need framed
// windows: minimizing, transient dialogs, focus handed to new windows. It is
// ended when the object goes.
class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager() { Stop(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // False, with Reason() saying why, when openbox or xprop is not installed
    // or openbox has not taken the display within timeoutMs.
    bool Start(const std::string& display, int timeoutMs = 10000);
    void Stop();
    const std::string& Reason() const { return reason; }

private:
    pid_t pid = -1;
    std::string reason;
};

// What a shell command prints on its standard output, run with DISPLAY set
// to the display.
std::string CommandOutput(const std::string& display, const std::string& command);

// Sets an environment variable for the test (a null value removes it) and
// puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

// Starts the server for tests that drive programs with xdotool: an empty
// text when it runs, else why the tests skip (xdotool missing, or no server).
std::string StartServerForPrograms(XvfbServer& server);

// Whether a program of that name is on the PATH.
bool IsProgramInstalled(const char* name);

// Runs the program (found on the PATH) with the arguments, its DISPLAY set
// to `display` when given, and waits for it: its exit status, or -1 when it
// could not be started or did not end normally within timeoutMs.
int RunProgram(
    const std::vector<std::string>& arguments, const char* display = nullptr, int timeoutMs = 10000);

// Variables set for a started program, on top of the test's own environment.
using ProcessEnvironment = std::vector<std::pair<std::string, std::string>>;

// A started program whose standard output and error go to files (removed
// again when the object goes). It runs in `folder` when one is given; a
// program still running at the end is killed.
class ChildProcess {
public:
    ChildProcess(const char* program, const std::vector<std::string>& arguments,
        const ProcessEnvironment& environment, std::string outPath, std::string errPath,
        const std::string& folder = std::string());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool IsRunning();
    // The exit code, or -1 when the program did not end normally in time
    // (it is then killed).
    int Wait(int timeoutMs = 10000);
    // The signal that ended the program; 0 while it runs, when it exited,
    // or when Wait killed it.
    int EndingSignal() const;
    // Sends the program a signal; false when it has ended.
    bool Send(int signal);
    std::string Out() const;
    std::string Err() const;

private:
    std::string outPath;
    std::string errPath;
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

// Writes a leak sanitizer suppressions file to `path` and gives the path.
// SDL on X11 connects to the session bus, and libdbus keeps a block to the
// end of the process: not a leak of the program's. Only sanitizer builds
// read the file.
std::string WriteDbusLeakSuppressions(const std::string& path);

// Whether xdotool on the display finds a window whose whole title matches
// the pattern within timeoutMs; `options` go before --name ("--sync
// --onlyvisible" waits for one to be shown). xdotool prints the windows it
// finds; only its answer counts.
bool XdotoolFindsWindow(
    const std::string& display, const std::string& options, const std::string& title, int timeoutMs);

// Moves the pointer to the screen position and clicks the left button,
// with Control held when `control`.
bool XdotoolClickAt(const std::string& display, int x, int y, bool control = false);
