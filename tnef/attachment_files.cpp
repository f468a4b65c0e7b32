#include "tnef/attachment_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const uint8_t* data, uint32_t size)
{
    while (size) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= uint32_t(written);
    }
    return true;
}

// Writes everything, then closes; a failure of either fails the whole.
bool WriteAndClose(int fd, const uint8_t* data, uint32_t size)
{
    bool ok = WriteAll(fd, data, size);
    int writeError = errno;
    if (::close(fd) != 0)
        return false;
    errno = writeError;
    return ok;
}

// A regular file or nothing may stand under a name we write; anything else
// is refused with ELOOP (a link) or ENXIO.
bool MayReplace(int directoryFd, const char* name)
{
    struct stat info;
    if (::fstatat(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISREG(info.st_mode))
        return true;
    errno = S_ISLNK(info.st_mode) ? ELOOP : ENXIO;
    return false;
}

} // namespace

bool WriteRegularFile(int directoryFd, const char* name, const uint8_t* data, uint32_t size)
{
    // Non-blocking for the open alone, so a FIFO of that name cannot hang us.
    int fd = ::openat(directoryFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
        0666);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = ENXIO;
        return false;
    }
    if (ok) {
        int flags = ::fcntl(fd, F_GETFL);
        ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    if (!ok) {
        ::close(fd);
        return false;
    }
    return WriteAndClose(fd, data, size);
}

bool WritePrivateFile(int directoryFd, const char* name, const uint8_t* data, uint32_t size)
{
    if (::unlinkat(directoryFd, name, 0) != 0 && errno != ENOENT)
        return false;
    const int fd = ::openat(directoryFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The mode asked for is the mode given, whatever the umask says.
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return false;
    }
    return WriteAndClose(fd, data, size);
}

bool WriteStagedFile(int directoryFd, const uint8_t* data, uint32_t size, std::string& stagedName)
{
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".tobrin-%ld-%u.part", long(::getpid()), serial++);
        int fd = ::openat(directoryFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        stagedName = name;
        if (WriteAndClose(fd, data, size))
            return true;
        int error = errno;
        ::unlinkat(directoryFd, name, 0);
        errno = error;
        return false;
    }
    errno = EEXIST;
    return false;
}

bool CommitStagedFile(int directoryFd, const std::string& stagedName, const std::string& name)
{
    if (MayReplace(directoryFd, name.c_str()) && ::renameat(directoryFd, stagedName.c_str(), directoryFd, name.c_str()) == 0)
        return true;
    DiscardStagedFile(directoryFd, stagedName);
    return false;
}

void DiscardStagedFile(int directoryFd, const std::string& stagedName)
{
    int error = errno;
    ::unlinkat(directoryFd, stagedName.c_str(), 0);
    errno = error;
}

std::string SaveNameOf(const char* attachmentName)
{
    std::string name(attachmentName ? attachmentName : "");
    std::size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    if (name == "." || name == "..")
        name.clear();
    return name;
}

std::string RunFileNames::Claim(const std::string& name)
{
    std::string candidate = name;
    if (used.count(candidate)) {
        // The extension is the text from the last dot, unless the name starts there.
        std::size_t dot = name.rfind('.');
        if (dot == 0 || dot == std::string::npos)
            dot = name.size();
        std::string stem = name.substr(0, dot);
        std::string extension = name.substr(dot);
        for (unsigned n = 2; used.count(candidate); ++n)
            candidate = stem + " (" + std::to_string(n) + ")" + extension;
    }
    used.insert(candidate);
    return candidate;
}
