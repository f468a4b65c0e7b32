// A stand-in drop target for the drag-out tests: an X window that takes
// file drops by the XDND protocol (version 5), as a file manager does.
//
//     xdnd_target DISPLAY LOG MODE [FOLDER]
//
// It opens a 200 x 150 window titled "XDND target" at 640, 520, prints "ready X Y"
// (its client area's top left corner on the screen) once it is shown, and
// appends to LOG what it was offered and given:
//   enter TYPE...      the types a source offered on entering
//   leave              the source left without a drop
//   drop               a drop came
//   uri-list TEXT      the text/uri-list it received (CR LF shown as "|")
//   direct NAME ANSWER the name a direct save proposed and the source's answer
// MODE says what it does with a drop:
//   uri     asks for text/uri-list
//   save    asks the source to save the file into FOLDER (XdndDirectSave0,
//           named by a URI with this host's name) when it offers that, else
//           asks for text/uri-list
//   refuse  answers every position with "not here"
// After a drop has been answered it sends XdndFinished and ends with 0; it
// ends with 1 when nothing happens for 20 seconds.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int IdleTimeoutMs = 20000;
constexpr long Version = 5;

Display* display = nullptr;
Window window = None;
std::ofstream log;

Atom Intern(const char* name) { return XInternAtom(display, name, False); }

std::string AtomName(Atom atom)
{
    if (atom == None)
        return "None";
    char* name = XGetAtomName(display, atom);
    std::string text = name ? name : "?";
    if (name)
        XFree(name);
    return text;
}

std::string Property(Window from, Atom property)
{
    Atom type;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(
            display, from, property, 0, 65536, False, AnyPropertyType, &type, &format, &count, &rest, &data)
            == Success
        && data && format == 8)
        text.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

void Send(Window to, Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(window);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

void Note(const std::string& line) { log << line << std::endl; }

std::string Bars(std::string text)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            shown += '|';
            ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    display = XOpenDisplay(argv[1]);
    if (!display)
        return 2;
    log.open(argv[2], std::ios::app);
    const std::string mode = argv[3];
    const std::string folder = argc > 4 ? argv[4] : "/tmp";

    const Atom aware = Intern("XdndAware"), enter = Intern("XdndEnter"), position = Intern("XdndPosition"),
               status = Intern("XdndStatus"), leave = Intern("XdndLeave"), drop = Intern("XdndDrop"),
               finished = Intern("XdndFinished"), selection = Intern("XdndSelection"),
               copy = Intern("XdndActionCopy"), uriList = Intern("text/uri-list"),
               directSave = Intern("XdndDirectSave0"), textPlain = Intern("text/plain"),
               typeList = Intern("XdndTypeList"), received = Intern("TARGET_RECEIVED");

    // Placed where the user asks (so the window manager keeps it there):
    // beside the program's window, not over it.
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 640, 520, 200, 150, 0, 0, 0xFFFFFF);
    XSizeHints hints = {};
    hints.flags = USPosition | USSize;
    hints.x = 640;
    hints.y = 520;
    hints.width = 200;
    hints.height = 150;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, "XDND target");
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    XChangeProperty(display, window, aware, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&Version), 1);
    XMapWindow(display, window);
    XFlush(display);

    Window source = None;
    bool offersDirectSave = false;
    bool shown = false;
    std::string proposedName;
    for (;;) {
        if (!XPending(display)) {
            pollfd wait = { ConnectionNumber(display), POLLIN, 0 };
            if (poll(&wait, 1, IdleTimeoutMs) <= 0)
                return 1;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && !shown) {
            shown = true;
            int x = 0, y = 0;
            Window child;
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
            std::printf("ready %d %d\n", x, y);
            std::fflush(stdout);
        }
        if (event.type == ClientMessage && event.xclient.message_type == enter) {
            source = Window(event.xclient.data.l[0]);
            std::string line = "enter";
            offersDirectSave = false;
            std::vector<Atom> types;
            if (event.xclient.data.l[1] & 1) {
                Atom type;
                int format;
                unsigned long count, rest;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(display, source, typeList, 0, 64, False, XA_ATOM, &type, &format,
                        &count, &rest, &data)
                        == Success
                    && data)
                    types.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
                if (data)
                    XFree(data);
            } else {
                for (int i = 2; i <= 4; ++i) {
                    if (event.xclient.data.l[i] != None)
                        types.push_back(Atom(event.xclient.data.l[i]));
                }
            }
            for (Atom type : types) {
                line += " " + AtomName(type);
                offersDirectSave = offersDirectSave || type == directSave;
            }
            Note(line);
        } else if (event.type == ClientMessage && event.xclient.message_type == position) {
            const bool accept = mode != "refuse";
            Send(Window(event.xclient.data.l[0]), status, accept ? 3 : 2, 0, 0, accept ? long(copy) : 0);
        } else if (event.type == ClientMessage && event.xclient.message_type == leave) {
            Note("leave");
        } else if (event.type == ClientMessage && event.xclient.message_type == drop) {
            Note("drop");
            const Time time = Time(event.xclient.data.l[2]);
            if (mode == "save" && offersDirectSave) {
                proposedName = Property(source, directSave);
                char host[256] = {};
                gethostname(host, sizeof host - 1);
                const std::string uri = std::string("file://") + host + folder + "/" + proposedName;
                XChangeProperty(display, source, directSave, textPlain, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uri.data()), int(uri.size()));
                XConvertSelection(display, selection, directSave, received, window, time);
            } else {
                XConvertSelection(display, selection, uriList, received, window, time);
            }
            XFlush(display);
        } else if (event.type == SelectionNotify) {
            const std::string answer
                = event.xselection.property == None ? std::string("(refused)") : Property(window, received);
            if (event.xselection.target == directSave)
                Note("direct " + proposedName + " " + answer);
            else
                Note("uri-list " + Bars(answer));
            Send(source, finished, event.xselection.property == None ? 0 : 1, long(copy), 0, 0);
            XCloseDisplay(display);
            return 0;
        }
    }
}
