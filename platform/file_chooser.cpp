/*
 * Asks the user for a file or folder through the first desktop chooser that runs, and hands back a
 * result code, a path and a reason in words. RunFileChooser makes the proposed name absolute, then
 * walks the list from ChooserOrder and stops at the first result other than NotInstalled. The
 * portal is asked through a call; zenity and kdialog go through RunChooserProgram, which finds the
 * program, starts it with its stdout on a pipe, pumps the caller while reading, and then judges
 * the exit status. The one piece of state kept between calls is the override pointer, which
 * replaces the whole walk while it is set.
 */
#include "platform/file_chooser.h"

#include "platform/desktop_portal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

FileChooserOverride chooserOverride = nullptr;

// The longest one poll waits, and so the longest pause it puts between two pump calls while the
// child is silent.
constexpr int PumpIntervalMs = 20;

// The full path of a program found on PATH, or empty.
std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    // With "/usr/bin::/bin" the passes start at 0, 9 and 10, and the next start, 15, is past the
    // size of 14 and ends the loop. The comparison admits start == size, so an unset PATH makes
    // one pass over an empty entry and finds nothing.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty entry, which a shell reads as the current directory, is skipped.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string JoinPatterns(const std::vector<std::string>& patterns, const char* separator)
{
    std::string joined;
    for (const std::string& pattern : patterns) {
        // The separator goes in only once something has been joined, so none leads or trails a
        // list of non-empty patterns.
        if (!joined.empty())
            joined += separator;
        joined += pattern;
    }
    return joined;
}

// Starts the program with its stdout on a pipe; answers the read end or -1.
int Spawn(const std::string& program, const std::vector<std::string>& args, pid_t& child)
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made by dup2 loses the flag
    // and survives as its stdout. The parent must close its own write end too, or the read would
    // never see the end of the output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    // The pointers borrow the strings of args, which must stay unchanged until posix_spawn
    // returns; the list has to end in a null pointer.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed) {
        ::close(fds[0]);
        return -1;
    }
    return fds[0];
}

// Collects the child's output while the pump keeps the caller's windows
// alive; answers the child's wait status.
int CollectOutput(int fd, pid_t child, std::string& output, ChooserPump pump, void* context)
{
    for (;;) {
        if (pump)
            pump(context);
        struct pollfd wait = { fd, POLLIN, 0 };
        int ready = ::poll(&wait, 1, PumpIntervalMs);
        // An interrupted poll is no failure: it falls to the next test and goes round again, as a
        // timeout does.
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        // A closed pipe also wakes poll, and read then answers 0, which is the normal way out of
        // the loop.
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    int status = 0;
    // Reaps the child, so that no zombie is left, and starts the wait again when a signal
    // interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

// Runs zenity or kdialog, when it is on the PATH; `why` says why it did not.
ChooserResult RunChooserProgram(const char* kind, const FileChooserRequest& request,
    const std::string& absolutePath, std::string& chosen, ChooserPump pump, void* pumpContext,
    std::string& why)
{
    std::string program = FindProgram(kind);
    if (program.empty()) {
        why = std::string(kind) + " is not installed";
        return ChooserResult::NotInstalled;
    }
    pid_t child;
    int fd = Spawn(program, ChooserArguments(kind, request, absolutePath), child);
    if (fd < 0) {
        why = std::string(kind) + " cannot be started: " + std::strerror(errno);
        return ChooserResult::Failed;
    }
    std::string output;
    int status = CollectOutput(fd, child, output, pump, pumpContext);
    // The exit status has a meaning only when the child exited by itself, so this test comes
    // before those on WEXITSTATUS.
    if (!WIFEXITED(status)) {
        why = std::string(kind) + " was ended by a signal";
        return ChooserResult::Failed;
    }
    // Both programs exit with 1 when the user dismisses the dialog, so this is told apart from the
    // other non-zero statuses, which count as failures.
    if (WEXITSTATUS(status) == 1)
        return ChooserResult::Cancelled;
    if (WEXITSTATUS(status) != 0) {
        why = std::string(kind) + " failed with exit status " + std::to_string(WEXITSTATUS(status));
        return ChooserResult::Failed;
    }
    // Only the one newline the program adds is removed; any other newline belongs to the file
    // name.
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    if (output.empty())
        return ChooserResult::Cancelled;
    chosen = output;
    return ChooserResult::Chosen;
}

// A folder chooser starts in the folder itself, which zenity takes as a
// path ending in a slash.
std::vector<std::string> FolderChooserArguments(
    const std::string& program, const FileChooserRequest& request, const std::string& absolutePath)
{
    std::vector<std::string> args;
    if (program == "kdialog") {
        args = { "kdialog", "--title", request.title };
        if (request.parentWindow != 0) {
            args.push_back("--attach");
            args.push_back(std::to_string(request.parentWindow));
        }
        args.push_back("--getexistingdirectory");
        args.push_back(absolutePath);
        return args;
    }
    // "/home/a" becomes "/home/a/", while "/" stays as it is.
    const std::string start
        = !absolutePath.empty() && absolutePath.back() == '/' ? absolutePath : absolutePath + "/";
    args = { "zenity", "--file-selection", "--directory", "--title=" + request.title, "--filename=" + start };
    if (request.parentWindow != 0)
        args.push_back("--attach=" + std::to_string(request.parentWindow));
    return args;
}

} // namespace

std::vector<std::string> ChooserArguments(
    const std::string& program, const FileChooserRequest& request, const std::string& absolutePath)
{
    std::vector<std::string> args;
    // Folder requests leave here, before save and the patterns are looked at.
    if (request.folder)
        return FolderChooserArguments(program, request, absolutePath);
    if (program == "kdialog") {
        args = { "kdialog", "--title", request.title };
        if (request.parentWindow != 0) {
            args.push_back("--attach");
            args.push_back(std::to_string(request.parentWindow));
        }
        args.push_back(request.save ? "--getsavefilename" : "--getopenfilename");
        args.push_back(absolutePath);
        // Patterns "*.txt" and "*.md" named "Text" give "*.txt *.md|Text" here; zenity below takes
        // the name first, "Text | *.txt *.md".
        if (!request.patterns.empty())
            args.push_back(JoinPatterns(request.patterns, " ") + "|"
                + (request.filterName.empty() ? std::string("Filter") : request.filterName));
        return args;
    }
    args = { "zenity", "--file-selection", "--title=" + request.title, "--filename=" + absolutePath };
    // Position 2 is just after "--file-selection"; the program name must stay at 0.
    if (request.save)
        args.insert(args.begin() + 2, "--save");
    if (request.parentWindow != 0)
        args.push_back("--attach=" + std::to_string(request.parentWindow));
    if (!request.patterns.empty())
        args.push_back(
            "--file-filter=" + (request.filterName.empty() ? std::string("Filter") : request.filterName)
            + " | " + JoinPatterns(request.patterns, " "));
    return args;
}

std::vector<ChooserKind> ChooserOrder()
{
    struct Named {
        const char* name;
        ChooserKind kind;
    };
    static constexpr Named Kinds[] = {
        { "portal", ChooserKind::Portal },
        { "zenity", ChooserKind::Zenity },
        { "kdialog", ChooserKind::Kdialog },
        { "builtin", ChooserKind::Builtin },
    };
    const char* forced = std::getenv("TOBRIN_FILE_CHOOSER");
    for (const Named& named : Kinds) {
        // The match is exact, so "Zenity" or an empty value falls through to the full order.
        if (forced && std::strcmp(forced, named.name) == 0)
            return { named.kind };
    }
    return { ChooserKind::Portal, ChooserKind::Zenity, ChooserKind::Kdialog, ChooserKind::Builtin };
}

ChooserResult RunFileChooser(const FileChooserRequest& request, std::string& chosen, ChooserPump pump,
    void* pumpContext, std::string* why)
{
    std::string ignored;
    // Binding to a local string when the caller gave none lets the rest write the reason without a
    // null test.
    std::string& failure = why ? *why : ignored;
    failure.clear();
    // The override is asked before the environment, the portal or PATH is looked at; the pump is
    // not called and the reason stays empty.
    if (chooserOverride)
        return chooserOverride(request, chosen);

    const std::string absolutePath = ProposedAbsolutePath(request.proposedName);
    // The reasons of every chooser passed over, in order.
    std::string passedOver;
    for (ChooserKind kind : ChooserOrder()) {
        // Builtin has no branch below, so it keeps this value and an empty reason, and adds
        // nothing to passedOver.
        ChooserResult result = ChooserResult::NotInstalled;
        std::string reason;
        if (kind == ChooserKind::Portal)
            result = RunPortalChooser(request, absolutePath, chosen, pump, pumpContext, &reason);
        else if (kind == ChooserKind::Zenity)
            result = RunChooserProgram("zenity", request, absolutePath, chosen, pump, pumpContext, reason);
        else if (kind == ChooserKind::Kdialog)
            result = RunChooserProgram("kdialog", request, absolutePath, chosen, pump, pumpContext, reason);
        // A chooser that failed or was cancelled ends the walk as well, so the user is not shown a
        // second dialog after dismissing the first.
        if (result != ChooserResult::NotInstalled) {
            failure = result == ChooserResult::Failed ? reason : std::string();
            return result;
        }
        // Two missing programs read "zenity is not installed; kdialog is not installed".
        if (!reason.empty())
            passedOver += (passedOver.empty() ? "" : "; ") + reason;
    }
    failure = passedOver;
    return ChooserResult::NotInstalled;
}

// In "/home/u" the name "a.txt" becomes "/home/u/a.txt", and an empty name becomes "/home/u/".
// Parts such as ".." are kept, not resolved. When the current directory cannot be read, the name
// comes back unchanged.
std::string ProposedAbsolutePath(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return name;
    std::string dir = cwd;
    // Only the root directory already ends in a slash; the test keeps "/" from giving "//a.txt".
    if (dir.back() != '/')
        dir += '/';
    return dir + name;
}

bool IsFileChooserOverridden() { return chooserOverride != nullptr; }

// Passing null brings the real choosers back.
void SetFileChooserOverride(FileChooserOverride chooser) { chooserOverride = chooser; }
