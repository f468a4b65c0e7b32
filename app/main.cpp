// tobrin [FILE...]: lists the attachments of TNEF streams (winmail.dat
// files, or the first TNEF part of a saved message or mbox) in a window and
// saves the ones the user picks. Each file gets its window in turn, the next
// once the last is closed (Control+Q closes it and shows no further one);
// without a file (started
// from the desktop's menu) the desktop's file chooser asks for one. A file
// that cannot be shown is said in a message box. It writes nothing to its
// output streams. Exit status: 0 when every file was shown (or the chooser
// was cancelled), 1 when one could not be, or the window system could not
// start or was lost.

#include "app/command_line.h"
#include "app/extractor_dialog.h"
#include "app/icon_data.h"
#include "controls/control_classes.h"
#include "controls/file_dialog.h"
#include "platform/desktop_open.h"
#include "platform/system.h"
#include "platform/window_system.h"
#include "window/message_loop.h"
#include "window/screen.h"

#include <string>

namespace {

constexpr int ExitShown = 0;
constexpr int ExitFailed = 1;

constexpr const char* MessageCaption = "Tobrin";

void Tell(const std::string& text) { ShowMessageBox(MessageCaption, text.c_str()); }

// One file's window, until it is closed; false after saying why the file
// cannot be shown. `quit` tells whether the user quit the program there.
bool ShowStream(const char* path, bool& quit)
{
    ExtractorDialog dialog;
    const bool shown = dialog.Run(path);
    quit = dialog.IsQuitRequested();
    if (shown)
        return true;
    const std::string& failure = dialog.GetReadFailure();
    Tell(failure.empty() ? std::string("`") + path + "': the window cannot be opened" : failure);
    return false;
}

// Asks the desktop's chooser for a stream to open. Cancelled ends quietly;
// a chooser that cannot run is said.
int ChooseAndShowStream()
{
    CFileDialog chooser;
    chooser.SetSaveMode(0);
    chooser.SetTitle("Open a TNEF Stream (winmail.dat)");
    bool quit = false;
    if (chooser.Run(nullptr))
        return ShowStream(chooser.GetFileName(), quit) ? ExitShown : ExitFailed;
    if (chooser.LastResult() == ChooserResult::Cancelled)
        return ExitShown;
    Tell("No file chooser could be started to pick a TNEF stream.");
    return ExitFailed;
}

} // namespace

namespace tobrin {

// The application body: a window for each file named on the command line,
// one after another, or for the one the user picks.
int main(int argc, char** argv)
{
    if (argc < 2)
        return ChooseAndShowStream();
    int code = ExitShown;
    for (int i = 1; i < argc; ++i) {
        bool quit = false;
        if (!ShowStream(argv[i], quit))
            code = ExitFailed;
        // Control+Q ends the program, not only its window.
        if (quit)
            break;
    }
    return code;
}

} // namespace tobrin

int main(int argc, char** argv)
{
    int count = 0;
    char** arguments = nullptr;
    if (!ArgumentsFromSystem(argc, argv, &count, &arguments))
        return ExitFailed;
    RegisterControlClasses();
    // A lost display ends the program with what a normal end removes.
    SetDisplayLostAction(RemoveEveryPrivateFolder);
    const WindowIcon icon { ProgramIconPixels, ProgramIconSide, ProgramIconSide };
    int code = ExitFailed;
    if (RegisterWindowClasses(&icon))
        code = tobrin::main(count, arguments);
    else
        ShowMessageBox("ORVANE Message", "Couldn't initialize the application instance.");
    ReleaseProgramCursor();
    ShutdownPlatform();
    FreeArguments(count, arguments);
    return code;
}
