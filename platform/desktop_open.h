#pragma once

#include <string>
#include <vector>

// Handing files to the desktop: a private folder for files the program
// writes only to show them, and the desktop's "open with the application for
// this type" (xdg-open), started with an argument vector, never a shell.

// Makes a new folder that only this user can enter (mode 0700) under
// $XDG_RUNTIME_DIR, else under the temporary folder ($TMPDIR, else /tmp).
// False, with the system's reason, when it cannot be made. While it
// exists, SIGINT, SIGTERM and SIGHUP remove it (and every other private
// folder) before they end the process as they would have; a signal the
// program ignores stays ignored.
bool MakePrivateFolder(std::string& path, std::string& reason);

// Removes the folder and everything in it; links in it are removed, never
// followed.
void RemovePrivateFolder(const std::string& path);

// Removes every private folder that still exists, for a program that ends
// without going through its owners (the display lost).
void RemoveEveryPrivateFolder();

// Starts xdg-open on the path and does not wait for it (it ends by itself;
// finished ones are collected on later calls). False, with the reason, when
// it cannot be started.
bool OpenWithDesktop(const std::string& path, std::string& reason);

// An opener that ended without opening its file: the path it was started
// on, and why in words ("xdg-open found no application or tool to open it
// (exit status 3)").
struct OpenerFailure {
    std::string path;
    std::string reason;
};

// The openers that failed since the last call, oldest first; finished ones
// are collected on the way.
std::vector<OpenerFailure> CollectOpenerFailures();

// Whether an opener started here may still be running.
bool AnyOpenerRunning();
