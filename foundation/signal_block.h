#pragma once

#include <csignal>
#include <pthread.h>
#include <span>

// Blocks the signals for as long as it lives (in the calling thread), so
// that a handler never finds a structure it reads half changed.
class CSignalBlock {
public:
    explicit CSignalBlock(std::span<const int> signals)
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : signals)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &saved);
    }
    ~CSignalBlock() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
    CSignalBlock(const CSignalBlock&) = delete;
    CSignalBlock& operator=(const CSignalBlock&) = delete;

private:
    sigset_t saved;
};
