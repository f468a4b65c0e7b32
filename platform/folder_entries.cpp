/*
 * Lists a folder's entries and tells what a path names, following links in both cases so that a
 * link to a folder counts as one.
 */
#include "platform/folder_entries.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Whether the entry is a folder, a link being followed to what it names.
bool IsFolderEntry(int folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    // Some file systems leave the type unknown, so those entries are checked like links; a broken
    // link is no folder.
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat status;
    return ::fstatat(folder, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

bool ReadFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries, std::string& reason)
{
    entries.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        reason = std::strerror(errno);
        return false;
    }
    const int fd = ::dirfd(dir);
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared first, tells
        // them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        if (!IsDotOrDotDot(entry->d_name))
            entries.push_back({ entry->d_name, IsFolderEntry(fd, *entry) });
    }
    // Saved before closedir can change it.
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        reason = std::strerror(error);
        return false;
    }
    return true;
}

PathKind KindOfPath(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return PathKind::Missing;
    // Devices, sockets and pipes count as File too.
    return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::File;
}
