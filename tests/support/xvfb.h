#pragma once

// An X server of the test's own for tests that need real windows (and for
// the end-to-end tests that drive the program with xdotool): Xvfb on a free
// display number, stopped again when the object goes. Tests skip, with the
// reason this gives, where it cannot be started.

#include <string>
#include <sys/types.h>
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

// Whether a program of that name is on the PATH.
bool IsProgramInstalled(const char* name);

// Runs the program (found on the PATH) with the arguments, its DISPLAY set
// to `display` when given, and waits for it: its exit status, or -1 when it
// could not be started or did not end normally within timeoutMs.
int RunProgram(
    const std::vector<std::string>& arguments, const char* display = nullptr, int timeoutMs = 10000);
