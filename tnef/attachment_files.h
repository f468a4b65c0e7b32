#pragma once

#include <cstdint>
#include <set>
#include <string>

// Writes `size` bytes to `name` relative to the directory `directoryFd`
// (AT_FDCWD for the current one), replacing an existing regular file. A
// symbolic link, FIFO or device of that name is refused, not followed or
// opened (errno ELOOP for a link, ENXIO for anything else that is not a
// regular file). Succeeds only when every byte was written and the file closed.
bool WriteRegularFile(int directoryFd, const char* name, const uint8_t* data, uint32_t size);

// Writes a new file that only its owner may read or write (mode 0600, never
// executable) in the directory, replacing what had that name before (a
// link is removed, not followed). For files written only to be shown.
bool WritePrivateFile(int directoryFd, const char* name, const uint8_t* data, uint32_t size);

// Staging: the bytes go to a new hidden file in the directory first, which
// then replaces the file of the final name in one rename (a regular file or
// none; a link or other kind is refused, errno as above). A failed save thus
// never destroys the file that was there, and staged files that are not
// wanted after all can be discarded.
bool WriteStagedFile(int directoryFd, const uint8_t* data, uint32_t size, std::string& stagedName);
bool CommitStagedFile(int directoryFd, const std::string& stagedName, const std::string& name);
void DiscardStagedFile(int directoryFd, const std::string& stagedName);

// The name an attachment is saved under: the text after its last
// backslash, slash or colon. Empty when nothing usable is left.
std::string SaveNameOf(const char* attachmentName);

// Hands out the names of one extraction run: a name this run already used
// is numbered before its extension ("a.txt", "a (2).txt", "a (3).txt"), so
// an attachment just saved is never overwritten by the next one.
class RunFileNames {
public:
    std::string Claim(const std::string& name);

private:
    std::set<std::string> used;
};
