#include "platform/desktop_open.h"

#include "foundation/signal_block.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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

// ---- Removal on a signal ----
// The folders that exist are listed for the signal handler, which removes
// them with calls a handler may make, then lets the signal end the process.

constexpr int EndingSignals[] = { SIGINT, SIGTERM, SIGHUP };
constexpr int EndingSignalCount = int(std::size(EndingSignals));
// Folders inside a private folder are followed this deep (the program
// writes none; an application opening a file may).
constexpr int DeepestFolder = 8;
// Rounds of reading a folder: entries removed while reading can hide others.
constexpr int RemovalRounds = 4;

// Changed only while the signals are blocked, so the handler finds it whole;
// never destroyed, so a signal during the program's last steps finds it too.
std::vector<std::string>& LivingFolders()
{
    static auto* folders = new std::vector<std::string>;
    return *folders;
}
struct sigaction savedActions[EndingSignalCount];
bool replacedAction[EndingSignalCount] = {};

// Blocks the signals whose handler reads the state below, while it changes.
struct SignalBlock : CSignalBlock {
    SignalBlock()
        : CSignalBlock(EndingSignals)
    {
    }
};

bool IsDotEntry(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// Removes what the open folder holds, with signal-safe calls only.
void EmptyFolderNow(int folder, int depthLeft)
{
    alignas(dirent64) char buffer[4096];
    for (int round = 0; round < RemovalRounds; ++round) {
        bool removed = false;
        ::lseek(folder, 0, SEEK_SET);
        for (ssize_t got; (got = ::getdents64(folder, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (IsDotEntry(entry->d_name))
                    continue;
                if (::unlinkat(folder, entry->d_name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (errno != EISDIR || depthLeft == 0)
                    continue;
                const int inner
                    = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner >= 0) {
                    EmptyFolderNow(inner, depthLeft - 1);
                    ::close(inner);
                }
                removed = ::unlinkat(folder, entry->d_name, AT_REMOVEDIR) == 0 || removed;
            }
        }
        if (!removed)
            return;
    }
}

void RemoveFolderNow(const char* path)
{
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    EmptyFolderNow(folder, DeepestFolder);
    ::close(folder);
    ::rmdir(path);
}

void RemoveFoldersAndEnd(int signal)
{
    for (const std::string& folder : LivingFolders())
        RemoveFolderNow(folder.c_str());
    // Delivered again once the handler returns, now to end the process.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Called with the signals blocked.
void ListFolder(const std::string& path)
{
    std::vector<std::string>& folders = LivingFolders();
    folders.push_back(path);
    if (folders.size() > 1)
        return;
    struct sigaction action = {};
    action.sa_handler = RemoveFoldersAndEnd;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < EndingSignalCount; ++i) {
        struct sigaction& saved = savedActions[i];
        replacedAction[i] = sigaction(EndingSignals[i], nullptr, &saved) == 0 && saved.sa_handler != SIG_IGN
            && sigaction(EndingSignals[i], &action, nullptr) == 0;
    }
}

// Called with the signals blocked; the signals' actions come back with the
// last folder.
void UnlistFolder(const std::string& path)
{
    std::vector<std::string>& folders = LivingFolders();
    const auto listed = std::find(folders.begin(), folders.end(), path);
    if (listed == folders.end())
        return;
    folders.erase(listed);
    if (!folders.empty())
        return;
    for (int i = 0; i < EndingSignalCount; ++i) {
        if (replacedAction[i])
            sigaction(EndingSignals[i], &savedActions[i], nullptr);
        replacedAction[i] = false;
    }
}

} // namespace

bool MakePrivateFolder(std::string& path, std::string& reason)
{
    std::string pattern = PrivateFolderBase();
    if (pattern.back() != '/')
        pattern += '/';
    pattern += "tobrin-XXXXXX";
    // Listed as it is made, so that no signal comes between.
    SignalBlock block;
    // mkdtemp makes the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) {
        reason = std::strerror(errno);
        return false;
    }
    ListFolder(pattern);
    path = pattern;
    return true;
}

void RemovePrivateFolder(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(path, error);
    SignalBlock block;
    UnlistFolder(path);
}

void RemoveEveryPrivateFolder()
{
    std::vector<std::string> folders;
    {
        SignalBlock block;
        folders = LivingFolders();
    }
    for (const std::string& folder : folders)
        RemovePrivateFolder(folder);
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
