#pragma once

#include "platform/window_messages.h"

#include <string>
#include <vector>

// Dragging files out of a window onto another program (a file manager, a
// mail composer) by the X drag-and-drop protocol (XDND, version 5), as its
// source: the files are offered as text/uri-list, and a lone file also as
// XdndDirectSave0, so that a target that saves a file itself (a file
// manager) can ask for it to be written where it chose.
//
// DragFilesOut runs while the left button is held and the window holds the
// pointer capture (CapturePointer), which it keeps: it follows the pointer,
// tells the aware window under it (never one of the program's own) where
// the files are, and drops them when the button is let go over a window
// that accepts them. Escape ends the drag without a drop. The program's
// windows are not repainted meanwhile; what they were sent waits for the
// end of the drag (the button's release among it).

enum class DragOutcome {
    Dropped, // a target took the files
    Refused, // let go over nothing that takes them, or the target refused
    Cancelled, // Escape
    Unavailable, // the window system has no such drag (not X11), or it could not start
};

// `paths` are absolute paths of existing files. `why`, when given, says in
// words why the drag did not drop (empty after a drop).
DragOutcome DragFilesOut(
    WindowHandle window, const std::vector<std::string>& paths, std::string* why = nullptr);

// The text/uri-list the files are offered as: a file: URI per path, the
// bytes outside the unreserved set and "/" percent-escaped, each line
// ended by CR LF.
std::string FileUriList(const std::vector<std::string>& paths);

// Test seam: while set, DragFilesOut answers through this function.
using DragSourceOverride = DragOutcome (*)(const std::vector<std::string>& paths);
void SetDragSourceOverride(DragSourceOverride drag);
