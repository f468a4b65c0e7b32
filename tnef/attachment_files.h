#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

// Bytes to be written: held in memory, or `size` bytes at `offset` of the
// open file `fd`, copied by the kernel where it can.
struct FileBytes {
    const uint8_t* data = nullptr;
    int fd = -1;
    uint64_t offset = 0;
    uint32_t size = 0;
};

inline FileBytes HeldBytes(const uint8_t* data, uint32_t size)
{
    FileBytes bytes;
    bytes.data = data;
    bytes.size = size;
    return bytes;
}

// Writes `size` bytes to `name` relative to the directory `directoryFd`
// (AT_FDCWD for the current one), replacing an existing regular file (whose
// permission bits the new one keeps). The bytes go to a staged file beside
// it first, so a write that fails leaves the old file as it was. A
// symbolic link, FIFO or device of that name is refused, not followed or
// opened (errno ELOOP for a link, ENXIO for anything else that is not a
// regular file). Succeeds only when every byte was written and the file
// has its name.
bool WriteRegularFile(int directoryFd, const char* name, const FileBytes& bytes);

// Writes every byte to `fd` (retrying a write that was interrupted or short);
// false with errno set.
bool WriteAll(int fd, const uint8_t* data, uint64_t size);

// Writes every byte to `fd`, then closes it; a failure of either fails the whole.
bool WriteAndClose(int fd, const FileBytes& bytes);

// Why a write of WriteRegularFile failed, in words: a symbolic link or a
// file of another kind under the name says so, else the system's text.
const char* WriteFailureText(int error);

// Writes a new file that only its owner may read or write (mode 0600, never
// executable) in the directory, replacing what had that name before (a
// link is removed, not followed). For files written only to be shown.
bool WritePrivateFile(int directoryFd, const char* name, const FileBytes& bytes);

// The name an attachment is saved under: the text after its last
// backslash, slash or colon, with every control character (below 0x20,
// 0x7F, the C1 controls) and every bidirectional embedding, override and
// isolate made "_". Empty when nothing usable is left.
std::string SaveNameOf(const char* attachmentName);

// The folder an embedded message's own attachments are saved in: its save
// name without the extension. Empty when nothing usable is left.
std::string FolderNameOf(const char* attachmentName);

// Opens the folder `name` in `directoryFd`, making it when it is missing;
// answers its descriptor, or -1 with errno set. A symbolic link is never
// followed (ELOOP), and a file of another kind is not replaced (ENOTDIR).
int OpenFolder(int directoryFd, const std::string& name);

// Hands out the names of one extraction run: a name this run already used
// is numbered before its extension ("a.txt", "a (2).txt", "a (3).txt"), so
// an attachment just saved is never overwritten by the next one. A numbered
// name is kept within 255 bytes by cutting its stem. Each name costs about
// the same however often it repeats.
class RunFileNames {
public:
    std::string Claim(const std::string& name);
    // Marks a name as taken without handing it out.
    void Reserve(const std::string& name) { used.insert(name); }

private:
    std::unordered_set<std::string> used;
    // For each name asked for twice, the number its next copy tries first.
    std::unordered_map<std::string, unsigned> nextNumber;
};
