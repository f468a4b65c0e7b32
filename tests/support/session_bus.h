#pragma once

// A private session bus for tests (a dbus-daemon of the test's own, with no
// services to start on demand), and a program on it that answers for the
// desktop portal. Both are ended when their objects go.

#include <string>
#include <sys/types.h>
#include <vector>

// A started program whose first line of standard output is read; it is
// killed and collected when the object goes.
class LineProcess {
public:
    LineProcess() = default;
    ~LineProcess() { Stop(); }
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;

    // Starts the program (a path, or a name looked up on the PATH) and waits
    // up to timeoutMs for its first line, which `line` receives without its
    // newline. Its standard error goes to `errorPath`. False when it cannot
    // be started or prints no line in time.
    bool Start(const std::vector<std::string>& arguments, const std::string& errorPath, std::string& line,
        int timeoutMs = 10000);
    void Stop();

private:
    pid_t pid = -1;
    int output = -1;
};

class PrivateSessionBus {
public:
    // Starts dbus-daemon listening in `folder`; false, with Reason() saying
    // why, when it is not installed or does not come up.
    bool Start(const std::string& folder);
    void Stop() { daemon.Stop(); }
    // The bus's address while it runs.
    const std::string& Address() const { return address; }
    const std::string& Reason() const { return reason; }

private:
    LineProcess daemon;
    std::string address;
    std::string reason;
};
