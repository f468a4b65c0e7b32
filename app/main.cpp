// tobrin FILE: lists the attachments of one TNEF stream (a winmail.dat) in a
// window and saves the ones the user picks. Without exactly one argument, or
// with a file that is no TNEF stream, it ends at once and shows nothing. It
// writes nothing to its output streams and always exits with 0.

#include "app/command_line.h"
#include "app/extractor_dialog.h"
#include "app/icon_data.h"
#include "controls/control_classes.h"
#include "platform/system.h"
#include "platform/window_system.h"
#include "window/message_loop.h"
#include "window/screen.h"

namespace tobrin {

// The application body: one extractor run on the file named by argv[1].
int main(int argc, char** argv)
{
    ExtractorDialog dialog;
    if (argc == 2)
        dialog.Run(argv[1]);
    return 0;
}

} // namespace tobrin

int main(int argc, char** argv)
{
    int count = 0;
    char** arguments = nullptr;
    if (!ArgumentsFromSystem(argc, argv, &count, &arguments))
        return 0;
    // The window system starts only when there may be a window to show, so
    // a wrong command line ends without touching the display.
    if (count == 2) {
        RegisterControlClasses();
        const WindowIcon icon { ProgramIconPixels, ProgramIconSide, ProgramIconSide };
        if (!RegisterWindowClasses(&icon)) {
            ShowMessageBox("ORVANE Message", "Couldn't initialize the application instance.");
            FreeArguments(count, arguments);
            return 0;
        }
        tobrin::main(count, arguments);
        ReleaseProgramCursor();
        ShutdownPlatform();
    }
    FreeArguments(count, arguments);
    return 0;
}
