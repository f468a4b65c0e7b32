/*
 * Runs a private Postfix and an smtp-sink behind it in a temporary folder, and sends messages in
 * with swaks. PostfixInstance::Start picks free ports, writes the configuration, has Postfix
 * create its queue and starts both servers; Stop ends them and deletes the folder. A message goes
 * from SendWithSwaks through Postfix to the sink, which writes it to a file that ReceivedMessages
 * reads back. Progress is read from Postfix's log, so logs and messages have to be fetched before
 * Stop. ChildProcess does the forking and reaping for the programs run here.
 */
#include "tests/postfix/postfix_instance.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Full paths, because execv does not search PATH. Unavailable checks these same four programs.
const char MasterProgram[] = "/usr/lib/postfix/sbin/master";
const char PostfixProgram[] = "/usr/sbin/postfix";
const char SinkProgram[] = "/usr/sbin/smtp-sink";
const char SwaksProgram[] = "/usr/bin/swaks";
// The unprivileged account smtp-sink runs as once its socket is open.
const char SinkUser[] = "nobody";

// Port and address go in network byte order. Port 0 asks the kernel to choose a free port at bind.
sockaddr_in Loopback(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The flush brings out write errors while they can still be reported. A file that did not open
// gives false as well.
bool WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out.flush());
}

// Gives an empty string when the file cannot be opened, so callers can add a log to an error text
// without checking that it exists.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program to its end; its exit status, or -1.
int RunProgram(const std::vector<std::string>& argv, const std::string& logFile)
{
    // -1 means that the fork failed or a signal ended the program. 126 and 127 can come from the
    // child's own setup in ChildProcess::Start.
    ChildProcess child;
    if (!child.Start(argv, logFile))
        return -1;
    return child.Wait();
}

// With mydestination empty no address is local, so all mail goes to the relay host, the sink. The
// brackets around its address turn off the MX lookup, and DNS is disabled too. Client limits of 0
// let a test open many connections at once from the same address.
std::string MainCf(const fs::path& folder, int sinkPort, const PostfixSettings& settings)
{
    std::string f = folder.string();
    std::ostringstream cf;
    cf << "compatibility_level = 3.6\n"
       << "queue_directory = " << f << "/queue\n"
       << "data_directory = " << f << "/data\n"
       << "mail_owner = postfix\nsetgid_group = postdrop\n"
       << "myhostname = tobrin-test.localdomain\nmydomain = localdomain\nmyorigin = $mydomain\n"
       << "mydestination =\nlocal_recipient_maps =\nalias_maps =\nalias_database =\n"
       << "inet_interfaces = 127.0.0.1\ninet_protocols = ipv4\nmynetworks = 127.0.0.0/8\n"
       << "relayhost = [127.0.0.1]:" << sinkPort << "\nsmtp_dns_support_level = disabled\n"
       << "maillog_file = " << f << "/maillog\nmaillog_file_prefixes = " << f << "\n"
       << "message_size_limit = " << settings.messageSizeLimit << "\n"
       << "smtpd_client_connection_count_limit = 0\nsmtpd_client_connection_rate_limit = 0\n"
       << "default_process_limit = 100\nbiff = no\n";
    // Without a milter none of these lines is written, and Postfix runs with its own defaults.
    if (!settings.milter.empty())
        cf << "smtpd_milters = " << settings.milter << "\n"
           << "milter_default_action = " << settings.milterDefaultAction << "\n"
           << "milter_protocol = 6\nmilter_connect_timeout = 5s\nmilter_command_timeout = 10s\n"
           << "milter_content_timeout = 30s\n";
    return cf.str();
}

// Only the services a relay needs, none chrooted (the queue is not a jail).
std::string MasterCf(int smtpPort)
{
    // Only the first line depends on the caller: it binds smtpd to the loopback port. A hyphen
    // takes Postfix's default for its column, and a 0 in the last column before the command sets
    // no process limit.
    std::ostringstream cf;
    cf << "127.0.0.1:" << smtpPort << " inet n - n - - smtpd\n"
       << "pickup unix n - n 60 1 pickup\n"
       << "cleanup unix n - n - 0 cleanup\n"
       << "qmgr unix n - n 300 1 qmgr\n"
       << "rewrite unix - - n - - trivial-rewrite\n"
       << "bounce unix - - n - 0 bounce\n"
       << "defer unix - - n - 0 bounce\n"
       << "trace unix - - n - 0 bounce\n"
       << "verify unix - - n - 1 verify\n"
       << "flush unix n - n 1000? 0 flush\n"
       << "proxymap unix - - n - - proxymap\n"
       << "smtp unix - - n - - smtp\n"
       << "relay unix - - n - - smtp\n"
       << "showq unix n - n - - showq\n"
       << "error unix - - n - - error\n"
       << "retry unix - - n - - error\n"
       << "discard unix - - n - - discard\n"
       << "anvil unix - - n - 1 anvil\n"
       << "scache unix - - n - 1 scache\n"
       << "postlog unix-dgram n - n - 1 postlogd\n";
    return cf.str();
}

// An account that does not exist gives false, as does a failed chown. The group becomes the
// account's primary group.
bool ChangeOwner(const fs::path& path, const char* user)
{
    const passwd* account = getpwnam(user);
    return account && chown(path.c_str(), account->pw_uid, account->pw_gid) == 0;
}

// smtp-sink's lines before the message end with its own three-line
// Received field ("by HOST (smtp-sink) ...").
std::string WithoutSinkLines(const std::string& dump)
{
    // The mark stands on the second line of the sink's field, so the message begins after the next
    // line end but one. A dump without the mark is returned whole.
    std::size_t mark = dump.find("(smtp-sink) with");
    if (mark == std::string::npos)
        return dump;
    std::size_t end = dump.find('\n', mark);
    // The third line of its Received field, folded under the second.
    end = dump.find('\n', end + 1);
    std::string message = end == std::string::npos ? std::string() : dump.substr(end + 1);
    // At most one line end is taken off, so further ones at the message's end stay.
    if (message.size() >= 1 && message.back() == '\n')
        message.pop_back();
    return message;
}

} // namespace

// Binds a socket to port 0, asks the kernel which port it chose, and closes the socket so that a
// server can bind the port in turn. Returns 0 when any step fails.
int FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// Tries to connect until something accepts or the time is up. The check comes after the attempt,
// so even a timeout of zero gives one try.
bool WaitForListener(int port, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        // Each try gets a new socket, because one whose connect failed cannot be relied on for
        // another.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(port);
        bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (connected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Returns true as soon as the fork succeeds. A program that cannot be run shows up only later, as
// exit status 126 or 127 or as a port that never listens.
bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& logFile)
{
    // An object holds one child at a time, so an earlier one is ended and reaped before its pid is
    // overwritten.
    Stop();
    pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Append mode lets a restarted program add to its earlier log. This descriptor closes at
        // execv, while the copies dup2 makes below stay open as standard output and error.
        int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        int null = open("/dev/null", O_RDONLY);
        if (log < 0 || null < 0)
            _exit(126);
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        // The pointers refer to the strings in argv, which live until execv replaces the process.
        // execv needs the null pointer as the end of the list.
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and stream buffers
        // copied from the test process, which would otherwise run or be written twice.
        _exit(127);
    }
    return true;
}

// Sends the signal and blocks until the child has ended.
void ChildProcess::Stop(int signal)
{
    // The guard matters beyond saving work: kill with 0 or -1 would signal a whole group of
    // processes or every one it may reach.
    if (pid <= 0)
        return;
    kill(pid, signal);
    int status = 0;
    // A signal that arrives during the wait only interrupts it, so the wait is taken up again;
    // otherwise the child would stay unreaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    pid = -1;
}

// Gives the exit code, or -1 for a child ended by a signal, as after SIGKILL. Without a child the
// status stays 0 and so does the result. The pid is forgotten, so a later Stop does nothing.
int ChildProcess::Wait()
{
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Hands the child to the caller, who must end and reap it from then on; this object no longer
// knows it.
pid_t ChildProcess::Release()
{
    pid_t released = pid;
    pid = -1;
    return released;
}

// Also clears up after a Start that failed halfway, as the folder and the pids are recorded as
// soon as they are there.
PostfixInstance::~PostfixInstance() { Stop(); }

// Returns the first reason why an instance cannot run here, or an empty string when it can.
std::string PostfixInstance::Unavailable()
{
    if (geteuid() != 0)
        return "a private Postfix needs root: its master starts its services as their users";
    for (const char* program : { MasterProgram, PostfixProgram, SinkProgram, SwaksProgram })
        if (access(program, X_OK) != 0)
            return std::string(program) + " is not installed (scripts/setup.sh installs it)";
    return {};
}

// The order matters: ports before the configuration that names them, the configuration before
// Postfix's tool that reads it, and the queue before the master. On failure the error is set and
// the folder stays until Stop.
bool PostfixInstance::Start(const PostfixSettings& settings, std::string& error)
{
    // A writable array, because mkdtemp puts the chosen name in place of the X characters.
    char pattern[] = "/tmp/tobrin-postfix.XXXXXX";
    if (!mkdtemp(pattern)) {
        error = "cannot make the instance's folder";
        return false;
    }
    folder = pattern;
    fs::path root = folder;
    // The services reach their queue and the sink its folder as their own users.
    fs::permissions(root,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    // The names must match those that MainCf writes for the queue and data folders.
    for (const char* sub : { "conf", "queue", "data", "sink" })
        fs::create_directory(root / sub);
    smtpPort = FreeLoopbackPort();
    sinkPort = FreeLoopbackPort();
    // The data folder goes to the mail owner named in main.cf, and the sink folder to the account
    // that writes the dumps.
    if (!WriteFile(root / "conf/main.cf", MainCf(root, sinkPort, settings))
        || !WriteFile(root / "conf/master.cf", MasterCf(smtpPort)) || !ChangeOwner(root / "data", "postfix")
        || !ChangeOwner(root / "sink", SinkUser)) {
        error = "cannot write the configuration in " + folder;
        return false;
    }
    std::string setupLog = (root / "setup.log").string();
    // Postfix's own tool makes the queue's folders with their owners and modes.
    std::string conf = (root / "conf").string();
    if (RunProgram({ PostfixProgram, "-c", conf, "post-install", "create-missing" }, setupLog) != 0) {
        error = "postfix post-install failed: " + ReadFile(setupLog);
        return false;
    }
    ChildProcess sinkProcess;
    // The sink expands the time pattern and adds a random number, so each message gets a file of
    // its own. The last argument is the length of its connection backlog.
    std::vector<std::string> sinkArgs = { SinkProgram, "-u", SinkUser, "-d",
        (root / "sink/%Y%m%d%H%M%S.").string(), "127.0.0.1:" + std::to_string(sinkPort), "256" };
    std::vector<std::string> masterArgs = { MasterProgram, "-c", conf };
    ChildProcess masterProcess;
    if (!sinkProcess.Start(sinkArgs, (root / "sink.log").string())
        || !masterProcess.Start(masterArgs, (root / "master.log").string())) {
        error = "cannot start smtp-sink or master";
        return false;
    }
    // The instance stops them itself.
    sink = sinkProcess.Release();
    master = masterProcess.Release();
    // Both processes have only been forked so far. These waits show that they really serve their
    // ports, and take at most about 20 seconds together.
    if (!WaitForListener(smtpPort, std::chrono::seconds(15))
        || !WaitForListener(sinkPort, std::chrono::seconds(5))) {
        error = "Postfix did not start: " + Log() + ReadFile(root / "master.log");
        return false;
    }
    return true;
}

// Ends the master before the sink it delivers to, and both before the folder they write in is
// removed. Pids and folder name are cleared on the way, so a second call, such as the
// destructor's, finds nothing to do.
void PostfixInstance::Stop()
{
    // The master ends every service it started when it gets TERM.
    for (pid_t* process : { &master, &sink }) {
        if (*process <= 0)
            continue;
        kill(*process, SIGTERM);
        int status = 0;
        while (waitpid(*process, &status, 0) < 0 && errno == EINTR) { }
        *process = -1;
    }
    if (!folder.empty()) {
        // With an error code remove_all reports a failure instead of throwing, which matters
        // because the destructor comes through here.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        folder.clear();
    }
}

std::string PostfixInstance::Log() const { return ReadFile(fs::path(folder) / "maillog"); }

// Counts the successful deliveries in the mail log. Postfix logs one for each recipient, so this
// equals the number of messages only while each has a single recipient, as those from
// SendWithSwaks do.
std::size_t PostfixInstance::Deliveries() const
{
    std::string log = Log();
    std::size_t count = 0;
    for (std::size_t at = log.find("status=sent"); at != std::string::npos;
         at = log.find("status=sent", at + 1))
        ++count;
    return count;
}

// Reads the log again every 20 ms until the count is reached or the time is up, and returns the
// last number seen. That can be lower than asked after a timeout, or higher when more arrived.
std::size_t PostfixInstance::WaitForDeliveries(std::size_t count, std::chrono::milliseconds timeout) const
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t done = Deliveries();
    while (done < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = Deliveries();
    }
    return done;
}

std::vector<std::string> PostfixInstance::ReceivedMessages() const
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / "sink"))
        files.push_back(entry.path());
    // A directory is listed in no particular order, so the time of the last write puts the
    // messages roughly in order of arrival. Files with equal times may come either way round.
    std::sort(files.begin(), files.end(),
        [](const fs::path& a, const fs::path& b) { return fs::last_write_time(a) < fs::last_write_time(b); });
    std::vector<std::string> messages;
    for (const fs::path& file : files)
        messages.push_back(WithoutSinkLines(ReadFile(file)));
    return messages;
}

// Writes the message to a file, has swaks send it, and reads the server's verdict from the
// transcript. Each call uses its own file names, so several threads can send at once through the
// same scratch folder.
SmtpAnswer SendWithSwaks(int port, const std::string& message, const std::string& scratchFolder)
{
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%s", "message.XXXXXX");
    std::string path = scratchFolder + "/" + pattern;
    // Creates the file and writes the chosen name back into path, so path names the real file from
    // here on.
    int fd = mkstemp(path.data());
    SmtpAnswer answer;
    if (fd < 0)
        return answer;
    close(fd);
    std::string transcriptPath = path + ".out";
    // Without its fix-ups swaks sends the data as it is: the lines that
    // begin with a dot get another, and the final dot ends the message.
    std::string data;
    // Goes line by line, and a last line without a line end counts too. A line ".hidden" is sent
    // as "..hidden", and the receiver takes the extra dot off again.
    for (std::size_t at = 0; at < message.size();) {
        std::size_t end = message.find('\n', at);
        end = end == std::string::npos ? message.size() : end + 1;
        if (message[at] == '.')
            data += '.';
        data.append(message, at, end - at);
        at = end;
    }
    // swaks ends the data with CR LF itself.
    WriteFile(path, data + ".");
    answer.exitStatus = RunProgram(
        { SwaksProgram, "--server", "127.0.0.1:" + std::to_string(port), "--from", "ann@example.org", "--to",
            "bob@example.com", "--data", "@" + path, "--no-data-fixup", "--timeout", "60" },
        transcriptPath);
    answer.transcript = ReadFile(transcriptPath);
    unlink(path.c_str());
    unlink(transcriptPath.c_str());
    // The last reply line: "<-  250 ..." after the message, or the
    // refusal "<** 451 ..." that ended the transaction.
    std::istringstream lines(answer.transcript);
    for (std::string line; std::getline(lines, line);) {
        // "<** 451 ..." gives 451, as the number starts after the four characters of the mark.
        if (line.rfind("<** ", 0) == 0 && answer.finalCode / 100 != 4 && answer.finalCode / 100 != 5) {
            answer.finalCode = std::atoi(line.c_str() + 4);
            break;
        }
        // Replies to earlier commands are 250 as well; "queued" marks the one that accepts the
        // message itself.
        if (line.rfind("<-  250 ", 0) == 0 && line.find("queued") != std::string::npos) {
            answer.finalCode = 250;
            break;
        }
    }
    return answer;
}
