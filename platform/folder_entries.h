#pragma once

#include <string>
#include <vector>

// The entries of a folder on disk, for a file chooser of the framework's
// own. Names are bytes as the file system holds them.

struct FolderEntry {
    std::string name;
    bool isFolder = false; // a folder, or a link to one
};

// Reads the folder's entries, "." and ".." left out, in the order the file
// system gives them. False, with the system's reason, when the folder cannot
// be read.
bool ReadFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries, std::string& reason);

// What a path names on disk.
enum class PathKind { Missing, Folder, File };
PathKind KindOfPath(const std::string& path);
