#pragma once

// The framework's single error channel: failing operations store one line of
// text here and return false (or 0, or null); nothing throws or shows it.

enum ReportErrorOp : int {
    ErrGet = 0,
    ErrSet = 1,
    ErrClear = 2,
    ErrAppend = 3,
    ErrNoChipMemory = 4,
    ErrNoPublicMemory = 5,
    ErrNoFastMemory = 6,
};

// ErrGet answers the stored text (null when none is set); every other
// operation answers null.
const char* ReportError(int operation, const char* text = nullptr);
