#include "platform/desktop_open.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const char* const OpenerProgram = "xdg-open";

struct StartedOpener {
    pid_t child;
    std::string path;
};

std::vector<StartedOpener>& StartedOpeners()
{
    static std::vector<StartedOpener> started;
    return started;
}

// The failures of ended openers not yet handed out.
std::vector<OpenerFailure>& EndedInFailure()
{
    static std::vector<OpenerFailure> failures;
    return failures;
}

// xdg-open's exit status in words, as its manual gives the codes.
std::string OpenerFailureText(int status)
{
    if (WIFSIGNALED(status))
        return std::string(OpenerProgram) + " was ended by signal " + std::to_string(WTERMSIG(status));
    const int code = WEXITSTATUS(status);
    const std::string tail = " (exit status " + std::to_string(code) + ")";
    switch (code) {
    case 1:
        return std::string(OpenerProgram) + " was given a wrong command line" + tail;
    case 2:
        return std::string(OpenerProgram) + " did not find the file" + tail;
    case 3:
        return std::string(OpenerProgram) + " found no application or tool to open it" + tail;
    case 4:
        return std::string(OpenerProgram) + " could not open it" + tail;
    default:
        return std::string(OpenerProgram) + " failed" + tail;
    }
}

// Finished openers are waited for, so none is left as a zombie; the ones
// that failed are kept for CollectOpenerFailures.
void CollectFinishedOpeners()
{
    std::vector<StartedOpener>& started = StartedOpeners();
    for (std::size_t i = 0; i < started.size();) {
        int status = 0;
        const pid_t ended = ::waitpid(started[i].child, &status, WNOHANG);
        if (ended == 0 || (ended < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        if (ended > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            EndedInFailure().push_back(OpenerFailure { started[i].path, OpenerFailureText(status) });
        started[i] = std::move(started.back());
        started.pop_back();
    }
}

bool IsFolder(const char* path)
{
    struct stat info;
    return path && path[0] == '/' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string PrivateFolderBase()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); IsFolder(runtime))
        return runtime;
    if (const char* temporary = std::getenv("TMPDIR"); IsFolder(temporary))
        return temporary;
    return "/tmp";
}

} // namespace

bool MakePrivateFolder(std::string& path, std::string& reason)
{
    std::string pattern = PrivateFolderBase();
    if (pattern.back() != '/')
        pattern += '/';
    pattern += "tobrin-XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) {
        reason = std::strerror(errno);
        return false;
    }
    path = pattern;
    return true;
}

void RemovePrivateFolder(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

bool OpenWithDesktop(const std::string& path, std::string& reason)
{
    CollectFinishedOpeners();
    std::vector<std::string> arguments = { OpenerProgram, path };
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int failed = ::posix_spawnp(&child, OpenerProgram, nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        reason = failed == ENOENT ? std::string("xdg-open is not installed") : std::strerror(failed);
        return false;
    }
    StartedOpeners().push_back(StartedOpener { child, path });
    return true;
}

std::vector<OpenerFailure> CollectOpenerFailures()
{
    CollectFinishedOpeners();
    std::vector<OpenerFailure> failures;
    failures.swap(EndedInFailure());
    return failures;
}

bool AnyOpenerRunning() { return !StartedOpeners().empty(); }
