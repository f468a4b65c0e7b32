#pragma once

#include "tnef/attachment_files.h"

#include <csignal>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// Files written into a directory under hidden staged names first, then
// given their final names, each in one rename, once it is known that they
// are wanted. A failed save thus never destroys the file that was there.
//
// Staged names are unpredictable and created exclusively, so neither a
// file already in the directory nor one written later in the same run can
// meet one. While a set is alive, SIGINT, SIGTERM and SIGHUP remove its
// staged files and end the process with 128 + the signal number.
class StagedFiles {
public:
    static constexpr std::size_t NameSize = 32;

    explicit StagedFiles(int directoryFd);
    ~StagedFiles(); // discards every file still staged
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes the bytes to a new staged file and answers its index, or -1
    // with errno set (nothing is left behind then).
    long Stage(const FileBytes& bytes);
    // Creates a new empty staged file open for writing: answers its index
    // and sets `fd` (the caller's to close), or -1 with errno set.
    long Open(int& fd);
    long Stage(const uint8_t* data, uint32_t size) { return Stage(HeldBytes(data, size)); }
    const char* StagedName(long index) const { return entries[std::size_t(index)].name; }
    int Directory() const { return directory; }

    // Gives a staged file its final name, replacing a regular file of that
    // name (whose permission bits it takes) or none. A link or another kind
    // of file is refused (ELOOP, ENXIO), and so is the name of a file still
    // staged (EEXIST); the staged file is then discarded.
    bool Commit(long index, const std::string& name);
    // The same into another directory on the same file system (a folder
    // inside this set's directory).
    bool CommitInto(long index, int targetDirectoryFd, const std::string& name);
    void Discard(long index);
    void DiscardAll();

private:
    struct Entry {
        char name[NameSize];
        bool staged;
    };
    void Remove(Entry& entry);
    static void OnSignal(int signal);

    static constexpr int SignalCount = 3;

    int directory;
    unsigned creationMode; // of a new staged file
    struct sigaction savedActions[SignalCount];
    bool replacedAction[SignalCount] = {};
    // Changed only while the signals above are blocked, so the handler
    // always finds it whole.
    std::vector<Entry> entries;
    std::unordered_set<std::string> stagedNames; // of the entries still staged
    StagedFiles* previous;
};
