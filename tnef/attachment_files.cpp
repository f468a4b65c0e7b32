#include "tnef/attachment_files.h"

#include "tnef/staged_files.h"
#include "tnef/tnef_names.h"

#include "foundation/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

} // namespace

bool WriteAndClose(int fd, const uint8_t* data, uint32_t size)
{
    bool ok = WriteAll(fd, data, size);
    int writeError = errno;
    if (::close(fd) != 0)
        return false;
    errno = writeError;
    return ok;
}

bool WriteRegularFile(int directoryFd, const char* name, const uint8_t* data, uint32_t size)
{
    // Written whole under a staged name beside the target first, then
    // renamed over it: a write that fails midway leaves the old file.
    const std::string path(name ? name : "");
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        errno = EISDIR;
        return false;
    }
    const int folderFd = ::openat(directoryFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    bool ok;
    {
        StagedFiles staged(folderFd);
        const long index = staged.Stage(data, size);
        ok = index >= 0 && staged.Commit(index, base);
    }
    const int reason = errno;
    ::close(folderFd);
    errno = reason;
    return ok;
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

const char* WriteFailureText(int error)
{
    if (error == ELOOP)
        return "is a symbolic link, not followed";
    if (error == ENXIO)
        return "is not a regular file, not replaced";
    return std::strerror(error);
}

std::string SaveNameOf(const char* attachmentName)
{
    std::string name(attachmentName ? attachmentName : "");
    std::size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    if (name == "." || name == "..")
        name.clear();
    std::string tamed;
    tamed.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Char character = Utf8Decode(name.data(), name.size(), at);
        const unsigned char first = static_cast<unsigned char>(name[at]);
        if (first < 0x20 || first == 0x7F || IsDisplayControl(character.codePoint))
            tamed += '_';
        else
            tamed.append(name, at, character.length);
        at += character.length;
    }
    return tamed;
}

std::string FolderNameOf(const char* attachmentName)
{
    std::string name = SaveNameOf(attachmentName);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    // "..." less its extension would lead out of the directory.
    if (name == "." || name == "..")
        name.clear();
    return name;
}

int OpenFolder(int directoryFd, const std::string& name)
{
    constexpr mode_t FolderMode = 0777; // narrowed by the umask
    if (::mkdirat(directoryFd, name.c_str(), FolderMode) != 0 && errno != EEXIST)
        return -1;
    int fd = ::openat(directoryFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd < 0 && ::fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        errno = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
    return fd;
}

std::string RunFileNames::Claim(const std::string& name)
{
    std::string candidate = name;
    if (used.count(candidate)) {
        // Numbers already handed out for this name are not tried again.
        unsigned& next = nextNumber.try_emplace(name, 2).first->second;
        do {
            candidate = name;
            CutNameKeepingExtension(candidate, MaxNameBytes, " (" + std::to_string(next++) + ")");
        } while (used.count(candidate));
    }
    used.insert(candidate);
    return candidate;
}
