#include "app/milter_filter.h"
#include "app/milter_log.h"
#include "app/milter_options.h"

#include <libmilter/mfapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// The file of a local socket's SPEC (unix:PATH, local:PATH or a bare
// absolute path); empty for a network socket.
std::string SocketPath(const std::string& spec)
{
    for (const char* prefix : { "unix:", "local:" })
        if (spec.rfind(prefix, 0) == 0)
            return spec.substr(std::strlen(prefix));
    return spec.size() > 1 && spec[0] == '/' ? spec : std::string();
}

// Becomes `user` (its own group and supplementary groups), handing it the
// socket file first so that it can remove the socket when it stops.
bool DropPrivileges(const std::string& user, const std::string& socketPath)
{
    errno = 0;
    const passwd* account = getpwnam(user.c_str());
    if (!account) {
        std::fprintf(stderr, "tobrin-milter: no user '%s'\n", user.c_str());
        return false;
    }
    if (!socketPath.empty() && chown(socketPath.c_str(), account->pw_uid, account->pw_gid) != 0) {
        std::fprintf(stderr, "tobrin-milter: cannot hand %s to %s: %s\n", socketPath.c_str(), user.c_str(),
            std::strerror(errno));
        return false;
    }
    if (initgroups(account->pw_name, account->pw_gid) != 0 || setgid(account->pw_gid) != 0
        || setuid(account->pw_uid) != 0) {
        std::fprintf(stderr, "tobrin-milter: cannot become %s: %s\n", user.c_str(), std::strerror(errno));
        return false;
    }
    // A process that could regain root has not dropped it.
    if (account->pw_uid != 0 && setuid(0) == 0) {
        std::fprintf(stderr, "tobrin-milter: still able to become root after becoming %s\n", user.c_str());
        return false;
    }
    return true;
}

// Leaves the terminal and the starting process behind: a session of its
// own, the root directory as its working folder, standard streams on
// /dev/null. Before libmilter starts any thread.
bool Daemonise()
{
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child > 0)
        _exit(ExitOk);
    if (setsid() < 0 || chdir("/") != 0)
        return false;
    int null = open("/dev/null", O_RDWR);
    if (null < 0)
        return false;
    for (int stream = 0; stream < 3; ++stream)
        dup2(null, stream);
    if (null > 2)
        close(null);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    auto options = ParseMilterOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "tobrin-milter: %s\n%s", error.c_str(), MilterUsage);
        return ExitUsage;
    }
    if (options->help) {
        std::fputs(MilterUsage, stdout);
        return ExitOk;
    }
    if (options->version) {
        std::printf("tobrin-milter %s\n", TOBRIN_VERSION);
        return ExitOk;
    }

    // Open the socket while still privileged and attached to the terminal,
    // so that a wrong SPEC is said where it was typed.
    if (!RegisterMilterFilter(*options))
        return ExitFailure;
    if (smfi_setconn(options->socket.data()) != MI_SUCCESS || smfi_opensocket(true) != MI_SUCCESS) {
        std::fprintf(stderr, "tobrin-milter: cannot listen on %s\n", options->socket.c_str());
        return ExitFailure;
    }
    if (!options->user.empty() && !DropPrivileges(options->user, SocketPath(options->socket)))
        return ExitFailure;
    if (!options->foreground && !Daemonise()) {
        std::fprintf(stderr, "tobrin-milter: cannot run in the background: %s\n", std::strerror(errno));
        return ExitFailure;
    }
    StartMilterLog(options->foreground ? MilterLogTarget::StandardError : MilterLogTarget::SystemLog);
    MilterLog(MilterLogLevel::Info, "listening on " + options->socket);
    int status = smfi_main();
    MilterLog(MilterLogLevel::Info, "stopped");
    return status == MI_SUCCESS ? ExitOk : ExitFailure;
}
