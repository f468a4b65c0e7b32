#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The desktop's own file chooser: the desktop portal's, else zenity, else
// kdialog (run as a child process with an argument vector, never through a
// shell), else the framework's own, which the caller runs. The caller's
// windows keep working while one is open: the pump is called every few
// milliseconds until the chooser ends.

enum class ChooserResult { Chosen, Cancelled, Failed, NotInstalled };

enum class ChooserKind { Portal, Zenity, Kdialog, Builtin };

// The choosers to try, in order: all four, or only the one the environment
// variable TOBRIN_FILE_CHOOSER names ("portal", "zenity", "kdialog",
// "builtin"); any other value leaves the usual order.
std::vector<ChooserKind> ChooserOrder();

struct FileChooserRequest {
    std::string title;
    std::string proposedName; // a bare name is proposed in the current directory
    bool save = false;
    // A folder is chosen instead of a file: proposedName is the folder to
    // start in, and the answer is a folder; save and the type list are
    // left out.
    bool folder = false;
    std::vector<std::string> patterns;
    std::string filterName;
    // The window the chooser belongs to, as the window system numbers it
    // (the X11 window id), or 0: the chooser then stays above it and opens
    // centred on it.
    uint64_t parentWindow = 0;
};

using ChooserPump = void (*)(void* context);

// Tries the choosers of ChooserOrder up to the first that runs (a portal that
// is absent, refuses or does not answer in time, and a program that is not
// installed, are passed over). NotInstalled when none ran: the framework's
// own chooser is then the caller's to run, when the order has it. No
// overwrite question is asked, and the process's current directory is left
// as it was. `chosen` receives the full path when the result is Chosen;
// `why`, when given, says in words why no chooser ran (each one passed
// over: "kdialog is not installed") or why the one that ran failed, and is
// empty otherwise.
ChooserResult RunFileChooser(const FileChooserRequest& request, std::string& chosen,
    ChooserPump pump = nullptr, void* pumpContext = nullptr, std::string* why = nullptr);

// The proposed name as the choosers see it: a bare or relative name is taken
// from the current directory.
std::string ProposedAbsolutePath(const std::string& name);

// The argument vector RunFileChooser would start for a chooser program
// ("zenity" or "kdialog"), with `absolutePath` as the proposed file.
std::vector<std::string> ChooserArguments(
    const std::string& program, const FileChooserRequest& request, const std::string& absolutePath);

// Test seam: while set, RunFileChooser answers through this function
// instead of starting a program.
using FileChooserOverride = ChooserResult (*)(const FileChooserRequest& request, std::string& chosen);
void SetFileChooserOverride(FileChooserOverride chooser);
bool IsFileChooserOverridden();
