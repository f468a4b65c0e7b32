// tobrin-milter beside a private Postfix (the tests' own instance), in one
// run: 500 messages (one in ten from Outlook with a winmail.dat) sent
// through Postfix with the milter against the same 500 without it, from
// the first connection to the last delivery at smtp-sink, the best of eleven
// rounds each ("ratio": with / without, wall time); and the milter's peak resident size (VmHWM) while
// 20 sessions each bring it the largest message at once, against 64 MiB
// plus twice that message ("ratio": peak / bound). The milter listens on a
// local socket, as the systemd unit's default. Needs root, as the tests'
// Postfix does.
#include "tests/postfix/mail_fixtures.h"
#include "tests/postfix/postfix_instance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int MessageCount = 500;
constexpr int Senders = 10;
constexpr int Rounds = 11;
constexpr int ConcurrentSessions = 20;
constexpr std::size_t LargestPadding = 4 * 1024 * 1024;
constexpr double BytesPerMiB = 1024.0 * 1024.0;

// A minimal SMTP client, so that the sender's own start-up (swaks is a
// Perl program) does not hide the milter's share of the time.
class SmtpConnection {
public:
    explicit SmtpConnection(int port)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~SmtpConnection()
    {
        if (fd >= 0)
            close(fd);
    }

    // The reply code to the message's end; 0 when the connection failed.
    int Send(const std::string& message)
    {
        if (fd < 0 || Reply() != 220 || Command("EHLO bench.localdomain\r\n") != 250
            || Command("MAIL FROM:<ann@example.org>\r\n") != 250
            || Command("RCPT TO:<bob@example.com>\r\n") != 250 || Command("DATA\r\n") != 354)
            return 0;
        int code = Command(message + ".\r\n");
        Command("QUIT\r\n");
        return code;
    }

private:
    int Command(const std::string& text)
    {
        for (std::size_t at = 0; at < text.size();) {
            ssize_t done = write(fd, text.data() + at, text.size() - at);
            if (done <= 0)
                return 0;
            at += std::size_t(done);
        }
        return Reply();
    }

    // Reads a whole reply (its last line has a space after the code).
    int Reply()
    {
        for (;;) {
            std::size_t end = pending.find("\r\n");
            if (end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                if (line.size() >= 4 && line[3] == ' ')
                    return std::atoi(line.c_str());
                continue;
            }
            char buffer[512];
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return 0;
            pending.append(buffer, std::size_t(got));
        }
    }

    int fd = -1;
    std::string pending;
};

// Sends `messages` from `senders` threads at once; the number accepted.
int SendAll(int port, const std::vector<std::string>& messages, int senders)
{
    std::atomic<int> next { 0 }, accepted { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < senders; ++i)
        threads.emplace_back([&]() {
            for (int m; (m = next++) < int(messages.size());)
                if (SmtpConnection(port).Send(messages[std::size_t(m)]) == 250)
                    ++accepted;
        });
    for (std::thread& thread : threads)
        thread.join();
    return accepted;
}

std::vector<std::string> MixedMessages()
{
    std::string stream = ReportStream(200 * 1000);
    std::string text(20 * 1000, 'x');
    for (std::size_t i = 76; i < text.size(); i += 78)
        text.replace(i, 2, "\r\n");
    std::vector<std::string> messages;
    for (int i = 0; i < MessageCount; ++i) {
        std::string subject = "Message " + std::to_string(i);
        messages.push_back(i % 10 == 0 ? OutlookTnefMessage(subject, "Report attached.", stream)
                                       : PlainMessage(subject, text));
    }
    return messages;
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A private Postfix, with tobrin-milter beside it when `withMilter`.
struct Setup {
    PostfixInstance postfix;
    ChildProcess milter;
    std::string socketPath;
    ~Setup()
    {
        milter.Stop();
        if (!socketPath.empty())
            unlink(socketPath.c_str());
    }

    bool Start(bool withMilter, benchmark::State& state)
    {
        PostfixSettings settings;
        // The milter listens on a local socket, as the unit's default one;
        // its name must be in main.cf before the instance's folder exists.
        socketPath = "/tmp/tobrin-bench-milter." + std::to_string(getpid()) + ".sock";
        if (withMilter)
            settings.milter = "unix:" + socketPath;
        std::string error;
        if (!postfix.Start(settings, error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        if (withMilter
            && (!milter.Start(
                    { TOBRIN_MILTER, "--foreground", "--user", "postfix", "--socket", "unix:" + socketPath },
                    postfix.Folder() + "/milter.log")
                || !WaitForFile(socketPath, 10s))) {
            state.SkipWithError("tobrin-milter did not start");
            return false;
        }
        return true;
    }
};

// Seconds from the first connection to the last delivery of one more
// round of `messages`; negative when not every message arrived.
double Deliver(Setup& setup, const std::vector<std::string>& messages, std::size_t deliveredBefore)
{
    auto start = std::chrono::steady_clock::now();
    int accepted = SendAll(setup.postfix.SmtpPort(), messages, Senders);
    std::size_t expected = deliveredBefore + messages.size();
    std::size_t delivered = setup.postfix.WaitForDeliveries(expected, 120s);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (accepted != int(messages.size()) || delivered != expected)
        return -1;
    return elapsed.count();
}

long PeakResidentBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6) * 1024;
    return -1;
}

void ThroughPostfix(benchmark::State& state)
{
    if (std::string why = PostfixInstance::Unavailable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<std::string> messages = MixedMessages();
    for (auto _ : state) {
        Setup plain, filtered;
        if (!plain.Start(false, state) || !filtered.Start(true, state))
            return;
        // Rounds taken in turn, the best of each kept: the machine's other
        // load only ever adds time.
        double without = 1e9, with = 1e9;
        for (int round = 0; round < Rounds; ++round) {
            double a = Deliver(plain, messages, std::size_t(round) * messages.size());
            double b = Deliver(filtered, messages, std::size_t(round) * messages.size());
            if (a <= 0 || b <= 0) {
                state.SkipWithError("not every message was delivered");
                return;
            }
            without = std::min(without, a);
            with = std::min(with, b);
        }
        state.SetIterationTime(with);
        state.counters["ratio"] = with / without;
        state.counters["without_s"] = without;
        state.counters["with_s"] = with;
    }
}

void MemoryUnderConcurrentSessions(benchmark::State& state)
{
    if (std::string why = PostfixInstance::Unavailable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::string largest = OutlookTnefMessage("Large", "A large report.", ReportStream(LargestPadding));
    std::vector<std::string> messages(ConcurrentSessions, largest);
    for (auto _ : state) {
        Setup setup;
        if (!setup.Start(true, state))
            return;
        auto start = std::chrono::steady_clock::now();
        int accepted = SendAll(setup.postfix.SmtpPort(), messages, ConcurrentSessions);
        setup.postfix.WaitForDeliveries(messages.size(), 120s);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (accepted != ConcurrentSessions) {
            state.SkipWithError("not every message was accepted");
            return;
        }
        double peak = double(PeakResidentBytes(setup.milter.Pid()));
        double bound = 64 * BytesPerMiB + 2 * double(largest.size());
        state.counters["ratio"] = peak / bound;
        state.counters["peak_MiB"] = peak / BytesPerMiB;
        state.counters["bound_MiB"] = bound / BytesPerMiB;
    }
}

} // namespace

BENCHMARK(ThroughPostfix)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryUnderConcurrentSessions)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
