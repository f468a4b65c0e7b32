/*
 * Makes and removes private folders, and starts xdg-open as a child process without waiting for
 * it. Each started child goes into one list for the whole process, which OpenWithDesktop sweeps
 * before it starts the next one. The list is shared without a lock, so calls belong on one thread.
 */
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

std::vector<pid_t>& StartedOpeners()
{
    static std::vector<pid_t> started;
    return started;
}

// Finished openers are waited for, so none is left as a zombie.
void CollectFinishedOpeners()
{
    std::vector<pid_t>& started = StartedOpeners();
    for (std::size_t i = 0; i < started.size();) {
        // Zero means still running; a finished child and an error (-1) both leave the list. The
        // last entry takes the freed place, so `i` stays to test it.
        if (::waitpid(started[i], nullptr, WNOHANG) != 0) {
            started[i] = started.back();
            started.pop_back();
        } else {
            ++i;
        }
    }
}

bool IsFolder(const char* path)
{
    struct stat info;
    // A relative value is refused, as is an unset variable, which arrives as null.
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
    // posix_spawnp returns the error number itself, so errno is not consulted; `argv` points into
    // `arguments`, which must outlive the call.
    const int failed = ::posix_spawnp(&child, OpenerProgram, nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        reason = failed == ENOENT ? std::string("xdg-open is not installed") : std::strerror(failed);
        return false;
    }
    StartedOpeners().push_back(child);
    return true;
}
