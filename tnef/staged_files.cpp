#include "tnef/staged_files.h"

#include "foundation/signal_block.h"
#include "tnef/attachment_files.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int CleanedSignals[] = { SIGINT, SIGTERM, SIGHUP };
constexpr int SignalExitBase = 128;
constexpr mode_t PermissionBits = 0777;
constexpr mode_t NewFileMode = 0666; // narrowed by the umask
constexpr int NameAttempts = 100;

// The set whose files a signal removes; the newest set alive.
StagedFiles* volatile activeSet = nullptr;

// Blocks the signals whose handler reads the state below, while it changes.
struct SignalBlock : CSignalBlock {
    SignalBlock()
        : CSignalBlock(CleanedSignals)
    {
    }
};

uint64_t RandomBits()
{
    uint64_t bits;
    if (getrandom(&bits, sizeof bits, 0) == sizeof bits)
        return bits;
    // Without the kernel's generator: the clock and the process, mixed.
    static uint64_t state = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ (uint64_t(::getpid()) << 32);
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

mode_t CurrentUmask()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

StagedFiles::StagedFiles(int directoryFd)
    : directory(directoryFd)
    , creationMode(NewFileMode & ~CurrentUmask())
    , previous(activeSet)
{
    activeSet = this;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    static_assert(std::size(CleanedSignals) == SignalCount);
    for (int i = 0; i < SignalCount; ++i) {
        // A signal the caller chose to ignore stays ignored.
        struct sigaction& saved = savedActions[i];
        if (sigaction(CleanedSignals[i], nullptr, &saved) != 0 || saved.sa_handler == SIG_IGN)
            continue;
        replacedAction[i] = sigaction(CleanedSignals[i], &action, nullptr) == 0;
    }
}

StagedFiles::~StagedFiles()
{
    DiscardAll();
    SignalBlock block;
    activeSet = previous;
    if (previous)
        return; // the older set keeps the handlers
    for (int i = 0; i < SignalCount; ++i) {
        if (replacedAction[i])
            sigaction(CleanedSignals[i], &savedActions[i], nullptr);
    }
}

void StagedFiles::OnSignal(int signal)
{
    StagedFiles* oldest = nullptr;
    for (StagedFiles* set = activeSet; set; set = set->previous) {
        for (Entry& entry : set->entries) {
            if (entry.staged)
                ::unlinkat(set->directory, entry.name, 0);
        }
        oldest = set;
    }
    // A handler the program had before the first set (its own clean-up)
    // runs next and ends the process its way.
    for (int i = 0; oldest && i < SignalCount; ++i) {
        const struct sigaction& earlier = oldest->savedActions[i];
        if (CleanedSignals[i] == signal && oldest->replacedAction[i] && !(earlier.sa_flags & SA_SIGINFO)
            && earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN) {
            earlier.sa_handler(signal);
            // What it raised again to end the process is delivered now.
            sigset_t own;
            sigemptyset(&own);
            sigaddset(&own, signal);
            pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
        }
    }
    ::_exit(SignalExitBase + signal);
}

long StagedFiles::Stage(const FileBytes& bytes)
{
    int fd;
    const long index = Open(fd);
    if (index < 0)
        return -1;
    if (WriteAndClose(fd, bytes))
        return index;
    Discard(index);
    return -1;
}

long StagedFiles::Open(int& fd)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        Entry entry = {};
        std::snprintf(entry.name, sizeof entry.name, ".tobrin-%016llx.part",
            static_cast<unsigned long long>(RandomBits()));
        entry.staged = true;
        {
            // Listed before it exists, so a signal right after creation removes it.
            SignalBlock block;
            entries.push_back(entry);
            fd = ::openat(
                directory, entry.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode);
            if (fd < 0)
                entries.pop_back();
        }
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        stagedNames.insert(entry.name);
        return long(entries.size() - 1);
    }
    errno = EEXIST;
    return -1;
}

namespace {

// A regular file or nothing may stand under a name we write; anything else
// is refused with ELOOP (a link) or ENXIO. `replaces` tells which.
bool MayReplace(int directory, const std::string& name, struct stat& existing, bool& replaces)
{
    replaces = false;
    if (::fstatat(directory, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISREG(existing.st_mode)) {
        errno = S_ISLNK(existing.st_mode) ? ELOOP : ENXIO;
        return false;
    }
    replaces = true;
    return true;
}

} // namespace

bool StagedFiles::Commit(long index, const std::string& name) { return CommitInto(index, directory, name); }

bool StagedFiles::CommitInto(long index, int target, const std::string& name)
{
    Entry& entry = entries[std::size_t(index)];
    if (!entry.staged)
        return false;
    // Never over another file of the set still waiting for its name.
    if (target == directory && stagedNames.count(name)) {
        Discard(index);
        errno = EEXIST;
        return false;
    }
    struct stat existing;
    bool replaces;
    bool ok = MayReplace(target, name, existing, replaces);
    if (ok && replaces && (existing.st_mode & PermissionBits) != creationMode)
        ok = ::fchmodat(directory, entry.name, existing.st_mode & PermissionBits, AT_SYMLINK_NOFOLLOW) == 0;
    if (ok) {
        SignalBlock block;
        // Swapping the two names replaces the file as one step too, and
        // spares the flush some file systems make when a rename replaces a
        // file; the old file, now under the staged name, is then removed.
        if (replaces && ::renameat2(directory, entry.name, target, name.c_str(), RENAME_EXCHANGE) == 0) {
            ::unlinkat(directory, entry.name, 0);
        } else {
            ok = ::renameat(directory, entry.name, target, name.c_str()) == 0;
        }
        if (ok)
            entry.staged = false;
    }
    if (ok) {
        stagedNames.erase(entry.name);
        return true;
    }
    Discard(index);
    return false;
}

void StagedFiles::Discard(long index) { Remove(entries[std::size_t(index)]); }

void StagedFiles::DiscardAll()
{
    for (Entry& entry : entries)
        Remove(entry);
}

void StagedFiles::Remove(Entry& entry)
{
    if (!entry.staged)
        return;
    int error = errno;
    {
        SignalBlock block;
        ::unlinkat(directory, entry.name, 0);
        entry.staged = false;
    }
    stagedNames.erase(entry.name);
    errno = error;
}
