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
