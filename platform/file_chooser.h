#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The desktop's own file chooser (zenity, else kdialog), run as a child
// process with an argument vector, never through a shell. The caller's
// windows keep working while it is open: the pump is called every few
// milliseconds until the chooser ends.

enum class ChooserResult { Chosen, Cancelled, Failed, NotInstalled };

struct FileChooserRequest {
    std::string title;
    std::string proposedName; // a bare name is proposed in the current directory
    bool save = false;
    std::vector<std::string> patterns;
    std::string filterName;
    // The window the chooser belongs to, as the window system numbers it
    // (the X11 window id), or 0: the chooser then stays above it and opens
    // centred on it.
    uint64_t parentWindow = 0;
};

using ChooserPump = void (*)(void* context);

// No overwrite question is asked, and the process's current directory is
// left as it was. `chosen` receives the full path when the result is Chosen.
ChooserResult RunFileChooser(const FileChooserRequest& request, std::string& chosen, ChooserPump pump = nullptr,
    void* pumpContext = nullptr);

// The argument vector RunFileChooser would start for a chooser program
// ("zenity" or "kdialog"), with `absolutePath` as the proposed file.
std::vector<std::string> ChooserArguments(const std::string& program, const FileChooserRequest& request,
    const std::string& absolutePath);

// Test seam: while set, RunFileChooser answers through this function
// instead of starting a program.
using FileChooserOverride = ChooserResult (*)(const FileChooserRequest& request, std::string& chosen);
void SetFileChooserOverride(FileChooserOverride chooser);
