#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// A Postfix of a test's own, set up and torn down by it: a folder in /tmp
// holding its main.cf and master.cf, its queue, data directory and log, an
// SMTP server on a free loopback port and relaying everything to Postfix's
// own smtp-sink, which keeps each message it receives as a file. The
// master runs with -c on that folder, as root, so the machine's own
// configuration (none, on a set-up machine) is never read or touched.
// Everything it started is stopped and the folder removed when the
// instance goes, a failed test included.

// A loopback TCP port nobody listens on now.
int FreeLoopbackPort();

// Whether a TCP connection to 127.0.0.1:`port` is accepted within `timeout`.
bool WaitForListener(int port, std::chrono::milliseconds timeout);

struct PostfixSettings {
    std::string milter; // smtpd_milters, e.g. "inet:127.0.0.1:10027"; empty for none
    std::string milterDefaultAction = "tempfail";
    uint64_t messageSizeLimit = 64ull * 1024 * 1024;
};

class PostfixInstance {
public:
    PostfixInstance() = default;
    ~PostfixInstance();
    PostfixInstance(const PostfixInstance&) = delete;
    PostfixInstance& operator=(const PostfixInstance&) = delete;

    // Why Postfix cannot run here (not root, not installed); empty when it can.
    static std::string Unavailable();

    // False with `error` saying which step failed.
    bool Start(const PostfixSettings& settings, std::string& error);
    void Stop();

    int SmtpPort() const { return smtpPort; }
    const std::string& Folder() const { return folder; }

    // Waits until `count` deliveries to the sink are logged (or `timeout`);
    // the number logged.
    std::size_t WaitForDeliveries(std::size_t count, std::chrono::milliseconds timeout) const;
    std::size_t Deliveries() const;
    // The messages the sink received, oldest first, without the lines
    // smtp-sink puts before each (up to and with its own Received field)
    // and the empty line it adds after; line ends as it wrote them (LF).
    std::vector<std::string> ReceivedMessages() const;
    std::string Log() const;

private:
    std::string folder;
    int smtpPort = 0;
    int sinkPort = 0;
    pid_t master = -1;
    pid_t sink = -1;
};

// A program started by a test, its standard output and error in `logFile`.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::vector<std::string>& argv, const std::string& logFile);
    // Sends `signal` and waits for the process to end.
    void Stop(int signal = 15);
    // Waits for the process to end by itself; its exit status, or -1.
    int Wait();
    // Forgets the process: its new owner stops it.
    pid_t Release();
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
};

// Sends `message` (CR LF line ends, ending in one) through swaks to
// 127.0.0.1:`port`.
struct SmtpAnswer {
    int exitStatus = -1;
    int finalCode = 0; // the server's reply to the message's end (or the first refusal)
    std::string transcript;
};
SmtpAnswer SendWithSwaks(int port, const std::string& message, const std::string& scratchFolder);
