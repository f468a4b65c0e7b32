#include "tnef/attachment_files.h"

#include "tnef/staged_files.h"
#include "tnef/tnef_names.h"

#include "foundation/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t CopyBufferSize = 128 * 1024;

// The copy of CopyRange through a buffer; EIO when the file holds fewer bytes.
bool CopyByReading(int from, off_t at, int to, uint64_t size)
{
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[CopyBufferSize]);
    if (!buffer) {
        errno = ENOMEM;
        return false;
    }
    while (size) {
        ssize_t got = ::pread(from, buffer.get(), size < CopyBufferSize ? size : CopyBufferSize, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        if (!WriteAll(to, buffer.get(), uint64_t(got)))
            return false;
        at += got;
        size -= uint64_t(got);
    }
    return true;
}

// Whether copy_file_range refuses this pair of files, so reading and
// writing must do it: another file system, a kernel without the call, a
// kind of file it cannot copy.
bool KernelCopyRefused(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

// Copies `size` bytes at `offset` of `from` to `to`, in the kernel as cp
// does, else through a buffer.
bool CopyRange(int from, uint64_t offset, int to, uint64_t size)
{
    off_t at = off_t(offset);
    while (size) {
        ssize_t copied = ::copy_file_range(from, &at, to, nullptr, size, 0);
        if (copied > 0) {
            size -= uint64_t(copied);
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        // Nothing copied where bytes remain: some file systems say so
        // instead of refusing; reading tells a file cut short apart.
        if (copied == 0 || KernelCopyRefused(errno))
            return CopyByReading(from, at, to, size);
        return false;
    }
    return true;
}

bool WriteBytes(int fd, const FileBytes& bytes)
{
    if (bytes.data || bytes.fd < 0)
        return WriteAll(fd, bytes.data, bytes.size);
    return CopyRange(bytes.fd, bytes.offset, fd, bytes.size);
}

} // namespace

bool WriteAll(int fd, const uint8_t* data, uint64_t size)
{
    while (size) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= uint64_t(written);
    }
    return true;
}

bool WriteAndClose(int fd, const FileBytes& bytes)
{
    bool ok = WriteBytes(fd, bytes);
    int writeError = errno;
    if (::close(fd) != 0)
        return false;
    errno = writeError;
    return ok;
}

bool WriteRegularFile(int directoryFd, const char* name, const FileBytes& bytes)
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
        const long index = staged.Stage(bytes);
        ok = index >= 0 && staged.Commit(index, base);
    }
    const int reason = errno;
    ::close(folderFd);
    errno = reason;
    return ok;
}

bool WritePrivateFile(int directoryFd, const char* name, const FileBytes& bytes)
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
    return WriteAndClose(fd, bytes);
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
    // A leading dot is no extension: ".profile" stays whole, while "a.tar.gz" becomes "a.tar".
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
        // A numbered name may itself be taken: with "a.txt" and "a (2).txt" both used, the next
        // "a.txt" becomes "a (3).txt" and 4 is remembered.
        do {
            candidate = name;
            CutNameKeepingExtension(candidate, MaxNameBytes, " (" + std::to_string(next++) + ")");
        } while (used.count(candidate));
    }
    used.insert(candidate);
    return candidate;
}
